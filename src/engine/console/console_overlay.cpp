/*
 * Draws the debug console, a frame-rate readout and caller-supplied panels with Dear ImGui over
 * SDL and OpenGL. Init creates the context and backends, ProcessEvent feeds input and reports
 * whether the overlay claims it, Render builds and draws one frame, and Shutdown tears it down;
 * until Init has run, events and rendering are ignored. The functions share one static State,
 * while visibility, commands and log lines come from DebugConsole. With TIDEWIND_DEBUG_TOOLS off,
 * the same functions do nothing.
 */
#include "engine/console/console_overlay.h"

#if TIDEWIND_DEBUG_TOOLS
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/console/debug_console.h"
#endif

namespace tidewind::engine {

#if TIDEWIND_DEBUG_TOOLS
namespace {
struct State {
    bool initialized = false;
    std::vector<ConsoleOverlay::Panel> panels;
    char input[256] = {};
    bool focusInput = false;
    // The number of log lines at the last draw; a different number means the log has changed.
    size_t shownLines = 0;
};
State& S() {
    static State s;
    return s;
}

ImVec4 LevelColor(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return {1.0f, 0.45f, 0.4f, 1};
        case LogLevel::Warning:
            return {1.0f, 0.85f, 0.35f, 1};
        case LogLevel::Debug:
            return {0.6f, 0.6f, 0.6f, 1};
        default:
            return {0.92f, 0.92f, 0.92f, 1};
    }
}

void DrawPerformance() {
    const auto& io = ImGui::GetIO();
    // The pivot {1, 0} puts the window's top right corner at this point, so it grows leftwards as
    // the text gets wider.
    ImGui::SetNextWindowPos({io.DisplaySize.x - 8, 8}, ImGuiCond_Always, {1, 0});
    ImGui::SetNextWindowBgAlpha(0.6f);
    constexpr auto flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##performance", nullptr, flags))
        ImGui::Text("%.0f fps  %.2f ms", io.Framerate, io.Framerate > 0 ? 1000.0f / io.Framerate : 0.0f);
    ImGui::End();
}

void DrawConsole() {
    auto& s = S();
    const auto& io = ImGui::GetIO();
    // Position and size are applied only when the window appears, so it can be moved and resized
    // while open.
    ImGui::SetNextWindowPos({8, 8}, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize({io.DisplaySize.x - 16, io.DisplaySize.y * 0.55f}, ImGuiCond_Appearing);
    ImGui::SetNextWindowBgAlpha(0.88f);
    bool open = true;
    if (!ImGui::Begin("Console", &open, ImGuiWindowFlags_NoCollapse)) {
        // Dear ImGui requires End after Begin even when Begin returns false for a clipped window.
        ImGui::End();
        return;
    }
    if (ImGui::CollapsingHeader("Commands")) {
        for (auto& c : DebugConsole::Commands()) {
            std::string usage = c.name;
            for (auto& p : c.params) usage += " <" + p.name + ">";
            ImGui::BulletText("%s", usage.c_str());
            if (!c.description.empty()) {
                ImGui::SameLine();
                ImGui::TextDisabled("%s", c.description.c_str());
            }
        }
    }
    // Height kept free for the separator and the input line; the negative child height below means
    // all the rest but this.
    float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("log", {0, -footer}, false, ImGuiWindowFlags_HorizontalScrollbar);
    const auto& lines = DebugConsole::LogLines();
    for (auto& line : lines) {
        ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(line.level));
        // Log text is passed unformatted, so a percent sign in it is not taken as a format code.
        ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
        ImGui::PopStyleColor();
    }
    // follow new lines while at the bottom
    if (lines.size() != s.shownLines && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 20)
        ImGui::SetScrollHereY(1);
    s.shownLines = lines.size();
    ImGui::EndChild();
    ImGui::Separator();
    if (s.focusInput || ImGui::IsWindowAppearing()) {
        // Must come before the InputText call, because it gives focus to the next widget.
        ImGui::SetKeyboardFocusHere();
        s.focusInput = false;
    }
    ImGui::PushItemWidth(-1);
    // Returns true on Enter only. The buffer holds 255 bytes and a terminator.
    if (ImGui::InputText("##command", s.input, sizeof s.input, ImGuiInputTextFlags_EnterReturnsTrue)) {
        std::string line = s.input;
        s.input[0] = 0;
        if (!line.empty()) {
            // Echoed before the command runs, so the echo precedes whatever the command logs.
            Log::Info("> {}", line);
            DebugConsole::Execute(line);
        }
        // Enter takes focus from the field; this gives it back on the next frame, so commands can
        // be typed in a row.
        s.focusInput = true;
    }
    ImGui::PopItemWidth();
    ImGui::End();
    // The window's close button clears open, which has to be passed on or the console would be
    // drawn again next frame.
    if (!open) DebugConsole::SetVisible(false);
}
}  // namespace

void ConsoleOverlay::Init(SDL_Window* window, void* glContext) {
    auto& s = S();
    if (s.initialized) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    auto& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written beside the player's files
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // The log writes German phrases and box-drawing reports: a font that has them, where there is one.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x205E,
                                     0x2190, 0x21FF, 0x2500, 0x257F, 0};
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        // Adding a font from a path that does not exist trips an assertion in Dear ImGui, so the
        // file is probed first. If neither font loads, the built-in one is used.
        if (FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            if (io.Fonts->AddFontFromFileTTF(path, 14.0f, nullptr, ranges)) break;
        }
    }
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    DebugConsole::CaptureLog();
    s.initialized = true;
}

void ConsoleOverlay::Shutdown() {
    auto& s = S();
    if (!s.initialized) return;
    // The backends go before the context, because their shutdown still uses it.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    s.initialized = false;
    s.panels.clear();
}

bool ConsoleOverlay::Initialized() {
    return S().initialized;
}

bool ConsoleOverlay::ProcessEvent(const SDL_Event& event) {
    auto& s = S();
    if (!s.initialized) return false;
    // Handled before the visibility check, so the key can also open a hidden console. Repeats are
    // left out, or holding the key would make it flicker.
    if (event.type == SDL_KEYDOWN && !event.key.repeat &&
        (event.key.keysym.scancode == SDL_SCANCODE_GRAVE || event.key.keysym.scancode == SDL_SCANCODE_F1)) {
        DebugConsole::Toggle();
        s.focusInput = DebugConsole::IsVisible();
        return true;
    }
    // the toggle key's character is not typed into the line
    if (event.type == SDL_TEXTINPUT && event.text.text[0] == '`' && event.text.text[1] == 0) return true;
    // The performance readout is not counted here, since its window takes no input.
    if (!DebugConsole::IsVisible() && s.panels.empty()) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    const auto& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // The backend has seen the event either way; true is returned only if a widget wants
            // this kind of input. Events of other kinds are passed on to it but not claimed.
            return io.WantCaptureKeyboard;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_MOUSEMOTION:
            return io.WantCaptureMouse;
        default:
            return false;
    }
}

void ConsoleOverlay::AddPanel(Panel panel) {
    // Panels may be added before Init; they wait in the list until Render can draw them.
    S().panels.push_back(std::move(panel));
}

void ConsoleOverlay::Render() {
    auto& s = S();
    if (!s.initialized ||
        (!DebugConsole::IsVisible() && !DebugConsole::PerformanceOverlay() && s.panels.empty()))
        return;
    // The backends' new-frame calls come before ImGui::NewFrame, which uses the display size, time
    // and input they set.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (DebugConsole::PerformanceOverlay()) DrawPerformance();
    if (DebugConsole::IsVisible()) DrawConsole();
    // A panel returning false is removed. If the second of three does so at i = 1, the third moves
    // to index 1 and is still drawn this frame, so i must not advance.
    for (size_t i = 0; i < s.panels.size();) {
        if (s.panels[i]())
            ++i;
        else
            s.panels.erase(s.panels.begin() + static_cast<long>(i));
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

#else
void ConsoleOverlay::Init(SDL_Window*, void*) {}
void ConsoleOverlay::Shutdown() {}
// False leaves the event to the caller.
bool ConsoleOverlay::ProcessEvent(const SDL_Event&) {
    return false;
}
void ConsoleOverlay::Render() {}
void ConsoleOverlay::AddPanel(Panel) {}
bool ConsoleOverlay::Initialized() {
    return false;
}
#endif

}  // namespace tidewind::engine
