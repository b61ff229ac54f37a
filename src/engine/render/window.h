#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/input/pointer_event.h"
#include "engine/math/math.h"
#include "engine/render/render_pipeline.h"

namespace tidewind::engine {

class GLRenderBackend;

// The game's window: an SDL2 window with an OpenGL 3.3 core context, vsync on.
class Window {
public:
    using PointerCallback = std::function<void(const PointerEvent&)>;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a display to open a window on is there.
    static bool DisplayAvailable();
    // False, with a log line, when no window or context can be had.
    bool Create(int width, int height, const std::string& title = "Tidewind");
    // The last Create was refused for a size the context cannot draw.
    bool SizeRefused() const { return _sizeRefused; }
    bool isOpen() const;
    // Handles pending events; true once the window asked to close.
    bool PollEvents();
    // Draws the frame and shows it.
    void Draw(const RenderFrame& frame);
    // Draws the frame with every sprite picture it names, waiting for those still being decoded:
    // for pictures and checks, never for the game's own frames.
    void DrawWhole(const RenderFrame& frame);
    bool SaveScreenshot(const std::string& path) const;
    bool ReadPixel(int x, int y, Color& out) const;
    // Waits for the sprite pictures being decoded and uploads them; true when the last frame
    // left one out (draw it again to see it whole).
    bool FinishSpriteLoads();
    // The backend drawing into it; null before Create.
    const GLRenderBackend* backend() const;
    void SetPointerCallback(PointerCallback callback) { _pointer = std::move(callback); }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    PointerCallback _pointer;
    bool _sizeRefused = false;
};

// What the app's main loop drives: a window when there is a display and the run
// is not headless, else the null backend at the same screen size.
class RenderLoop {
public:
    RenderLoop();
    ~RenderLoop();
    // True when a window opened.
    bool Create(int width, int height, bool headless);
    bool hasWindow() const { return _window != nullptr; }
    // No window: the size asked for is more than the context can draw.
    bool SizeRefused() const { return _sizeRefused; }
    bool PollEvents();
    // Builds the frame from the scene and draws it.
    void Draw();
    // The last drawn frame as PNG; needs a window. A frame that left out sprites still being
    // decoded is drawn again once they are, so the picture holds everything it shows.
    bool SaveScreenshot(const std::string& path) const;
    Window* window() const { return _window.get(); }
    const NullRenderBackend& nullBackend() const { return _null; }
    const RenderFrame& frame() const { return _frame; }

private:
    std::unique_ptr<Window> _window;
    NullRenderBackend _null;
    RenderFrame _frame;
    bool _sizeRefused = false;
};

}  // namespace tidewind::engine
