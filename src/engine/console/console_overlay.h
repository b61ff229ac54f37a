#pragma once
#include <functional>

union SDL_Event;
struct SDL_Window;

namespace tidewind::engine {

// The console's window over the game, drawn with Dear ImGui after the frame and before the swap.
// Exists in builds with the developer tools; elsewhere every call does nothing.
class ConsoleOverlay {
public:
    // With the window's GL context current.
    static void Init(SDL_Window* window, void* glContext);
    static void Shutdown();
    // True when the overlay keeps the event from the game (typing into it, clicking on it).
    static bool ProcessEvent(const SDL_Event& event);
    static void Render();
    // More windows drawn in the same frame (the SDK debugger), with ImGui calls; each returns
    // whether it still wants to be drawn.
    using Panel = std::function<bool()>;
    static void AddPanel(Panel panel);
    static bool Initialized();
};

}  // namespace tidewind::engine
