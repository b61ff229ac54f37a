/*
 * Opens an SDL window with an OpenGL context, turns its events into the engine's input queues, and
 * draws frames into it or, without a window, into a null backend. RenderLoop builds the frame and
 * picks the target; Window passes it to the GL backend and swaps buffers. The SDL and GL handles
 * live in one Impl, and a Create that fails after the window exists swaps in a fresh Impl so its
 * destructor undoes the finished steps. Screen holds the size in drawable pixels, which the mouse
 * and finger conversions read, so it must be current before events are handled.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include "engine/console/console_overlay.h"
#include "engine/console/debug_console.h"
#include "engine/input/key_input.h"
#include "engine/input/text_input.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/render/driver_pins.h"
#include "engine/render/gl_backend.h"
#include "engine/render/graphics_device.h"
#include "engine/render/screen.h"

namespace tidewind::engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool textEntry = false;
    std::unique_ptr<GLRenderBackend> backend;
    bool quit = false;

    // Teardown runs in reverse of Create: overlay and backend need the context, and the context
    // needs its window.
    ~Impl() {
        if (context) ConsoleOverlay::Shutdown();
        backend.reset();  // its GL objects go while the context lives
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // An Impl that never got a window made no lasting SDL_InitSubSystem call, so it must not
        // quit the subsystem.
        if (window || context) {
            IMG_Quit();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    void UpdateScreenSize() {
        int w = 0, h = 0;
        // Drawable pixels can outnumber window points on a high-DPI display, and rendering works
        // in pixels.
        SDL_GL_GetDrawableSize(window, &w, &h);
        Screen::SetResolution(w, h);
    }

    // The platform's text entry (and its input method) runs while a field is edited or the
    // developer console is open, and is off otherwise, so no input method sits over the game.
    void SyncTextEntry() {
        bool wanted = TextInput::Wanted() || (ConsoleOverlay::Initialized() && DebugConsole::IsVisible());
        // The cached flag keeps SDL from being called on every poll; only a change starts or stops
        // text entry.
        if (wanted == textEntry) return;
        textEntry = wanted;
        if (wanted)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    // With an 800x600 window over a 1600x1200 drawable both scales are 2, so the point (100, 50)
    // becomes (200, 1200 - 100) = (200, 1100). The std::max guards the division when a window side
    // is 0.
    Vector2 MousePoint(int x, int y) const {
        // Window points to drawable pixels, flipped to a lower-left origin.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        float sx = static_cast<float>(Screen::width()) / std::max(1, ww);
        float sy = static_cast<float>(Screen::height()) / std::max(1, wh);
        return {x * sx, Screen::height() - y * sy};
    }
};

namespace {
// Works on scancodes, which name physical key positions whatever the keyboard layout. The ranges
// are mapped by offset, so Key must keep its letters, Alpha1 to Alpha9 and F1 to F12 consecutive:
// SDL_SCANCODE_C lies 2 past A and gives Key::A + 2.
Key KeyOf(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    // SDL places 0 after 9, so 0 is outside this range and has its own case below.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_GRAVE:
            return Key::BackQuote;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        default:
            return Key::None;
    }
}
// An editing key of the field being typed into; Ctrl+V pastes the clipboard's text.
void EditKeyDown(const SDL_Keysym& key) {
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    // Matches the layout's key symbol, not the scancode, so Ctrl+V follows the letter V on any
    // layout. Plain characters fall to the default because they arrive separately as
    // SDL_TEXTINPUT.
    switch (key.sym) {
        case SDLK_BACKSPACE:
            return TextInput::EnqueueKey(EditKey::Backspace);
        case SDLK_DELETE:
            return TextInput::EnqueueKey(EditKey::Delete);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return TextInput::EnqueueKey(EditKey::Return);
        case SDLK_TAB:
            return TextInput::EnqueueKey(EditKey::Tab, shift);
        case SDLK_ESCAPE:
            return TextInput::EnqueueKey(EditKey::Escape);
        case SDLK_LEFT:
            return TextInput::EnqueueKey(EditKey::Left);
        case SDLK_RIGHT:
            return TextInput::EnqueueKey(EditKey::Right);
        case SDLK_HOME:
            return TextInput::EnqueueKey(EditKey::Home);
        case SDLK_END:
            return TextInput::EnqueueKey(EditKey::End);
        case SDLK_v:
            if ((key.mod & KMOD_CTRL) != 0 && SDL_HasClipboardText()) {
                // SDL hands over ownership of this buffer; it is freed below, so the pointer must
                // not be kept past EnqueueText.
                char* text = SDL_GetClipboardText();
                if (text) TextInput::EnqueueText(text);
                SDL_free(text);
            }
            return;
        default:
            return;
    }
}
}  // namespace

Window::Window() : _impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Window::~Window() = default;

// Only looks for a non-empty X11 or Wayland variable and connects to nothing, so Create can still
// fail after a true result.
bool Window::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool Window::isOpen() const {
    return _impl->window != nullptr;
}

// On an open window this returns true at once and ignores the new size and title.
bool Window::Create(int width, int height, const std::string& title) {
    if (isOpen()) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("[Render] No video: {}", SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    auto& d = *_impl;
    d.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d.window) {
        Log::Error("[Render] Could not open a {}x{} window: {}", width, height, SDL_GetError());
        // No window was stored, so Impl's destructor would skip this; the subsystem is released by
        // hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    d.context = SDL_GL_CreateContext(d.window);
    if (!d.context) {
        Log::Error("[Render] No OpenGL 3.3 core context: {}", SDL_GetError());
        // The error is logged before the teardown, whose SDL calls could replace it. After this
        // assignment d refers to a destroyed Impl and must not be used.
        _impl = std::make_unique<Impl>();
        return false;
    }
    PinGlDriverModules();
    {
        // Measured on the real window rather than taken from the arguments: a 1280x720 request at
        // a display scale of 2 gives 2560x1440 pixels to check.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(d.window, &w, &h);
        if (auto problem = GLRenderBackend::SizeProblem(w, h); !problem.empty()) {
            // it would open and never show a frame
            Log::Error("[Render] A {}x{} window is refused: {}", w, h, problem);
            _impl = std::make_unique<Impl>();
            // The flag sits in Window, not in Impl, so it survives the reset and RenderLoop can
            // tell this refusal from other failures.
            _sizeRefused = true;
            return false;
        }
    }
    // Failure here is tolerated: the window still draws, only without waiting for the display.
    if (SDL_GL_SetSwapInterval(1) != 0) Log::Warning("[Render] No vsync: {}", SDL_GetError());
    IMG_Init(IMG_INIT_PNG);
    d.backend = std::make_unique<GLRenderBackend>();
    if (!d.backend->Initialize()) {
        _impl = std::make_unique<Impl>();
        return false;
    }
    GraphicsDevice::ReadFromCurrentContext();
    ConsoleOverlay::Init(d.window, d.context);
    // The backend calls this hook to put the console over the frame; it stays unset when the
    // overlay did not start.
    if (ConsoleOverlay::Initialized()) d.backend->drawOver = [] { ConsoleOverlay::Render(); };
    d.UpdateScreenSize();
    // SDL starts with text entry on; it goes off until a field wants it
    d.textEntry = SDL_IsTextInputActive() == SDL_TRUE;
    d.SyncTextEntry();
    Log::Info("[Render] Window {}x{} open", Screen::width(), Screen::height());
    return true;
}

// Empties SDL's queue, sending each event to the overlay first and then to the key, text or
// pointer path. The quit flag is not cleared here, so once set, later calls return true as well.
bool Window::PollEvents() {
    auto& d = *_impl;
    SDL_Event e;
    auto send = [this](PointerEventType type, int64_t id, Vector2 p, bool touch, bool pressed) {
        if (_pointer) _pointer({type, id, p, touch, pressed});
    };
    // Runs before the queue is read, so a field or console opened since the last poll has text
    // entry on.
    d.SyncTextEntry();
    while (SDL_PollEvent(&e)) {
        // what the developer overlay takes (typing, clicks on it) never reaches the game
        if (ConsoleOverlay::ProcessEvent(e)) continue;
        switch (e.type) {
            case SDL_KEYDOWN:
                // while a field is edited the keys type into it, not into the game's shortcuts
                if (TextInput::Wanted()) {
                    EditKeyDown(e.key.keysym);
                    break;
                }
                KeyInput::EnqueueKey(KeyOf(e.key.keysym.scancode), true);
                break;
            case SDL_KEYUP:
                // Releases reach the game even while a field is edited, so a key held down when
                // editing began does not stay pressed.
                KeyInput::EnqueueKey(KeyOf(e.key.keysym.scancode), false);
                break;
            case SDL_TEXTINPUT:
                if (TextInput::Wanted()) TextInput::EnqueueText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                if (TextInput::Wanted()) TextInput::EnqueueComposition(e.edit.text);
                break;
            case SDL_QUIT:
                d.quit = true;
                break;
            case SDL_WINDOWEVENT:
                // Takes effect at once, so pointer events later in the same queue are scaled with
                // the new size.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) d.UpdateScreenSize();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) d.quit = true;
                break;
            // Touches arrive as fingers too; their mouse copies are dropped.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                KeyInput::EnqueueMouseButton(e.button.button == SDL_BUTTON_LEFT     ? 0
                                             : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                                    : -1,
                                             e.type == SDL_MOUSEBUTTONDOWN);
                KeyInput::SetMousePosition(d.MousePoint(e.button.x, e.button.y));
                // Right and middle buttons go only to KeyInput; pointer events come from the left
                // button alone.
                if (e.button.button != SDL_BUTTON_LEFT) break;
                send(e.type == SDL_MOUSEBUTTONDOWN ? PointerEventType::Down : PointerEventType::Up, 0,
                     d.MousePoint(e.button.x, e.button.y), false, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                KeyInput::SetMousePosition(d.MousePoint(e.motion.x, e.motion.y));
                // The button mask tells a drag from a hover, since moves are sent in both cases.
                send(PointerEventType::Move, 0, d.MousePoint(e.motion.x, e.motion.y), false,
                     (e.motion.state & SDL_BUTTON_LMASK) != 0);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window with y pointing down. At
                // 1920x1080, (0.25, 0.25) becomes (480, 810).
                Vector2 p{e.tfinger.x * Screen::width(), (1 - e.tfinger.y) * Screen::height()};
                auto type = e.type == SDL_FINGERDOWN ? PointerEventType::Down
                            : e.type == SDL_FINGERUP ? PointerEventType::Up
                                                     : PointerEventType::Move;
                // The mouse uses id 0, so finger ids are shifted by one: finger 0 is sent as 1.
                send(type, static_cast<int64_t>(e.tfinger.fingerId) + 1, p, true,
                     type != PointerEventType::Up);
                break;
            }
            default:
                break;
        }
    }
    return d.quit;
}

void Window::Draw(const RenderFrame& frame) {
    auto& d = *_impl;
    if (!d.backend) return;
    d.backend->Render(frame);
    SDL_GL_SwapWindow(d.window);
}

// The first pass makes the backend meet the frame's sprites; a second is drawn only when that pass
// had to leave some out.
void Window::DrawWhole(const RenderFrame& frame) {
    Draw(frame);
    if (FinishSpriteLoads()) Draw(frame);
}

// Like the other calls that go through the backend, gives false before a successful Create.
bool Window::SaveScreenshot(const std::string& path) const {
    return _impl->backend && _impl->backend->SaveScreenshot(path);
}

bool Window::FinishSpriteLoads() {
    return _impl->backend && _impl->backend->FinishSpriteLoads();
}

const GLRenderBackend* Window::backend() const {
    return _impl->backend.get();
}

bool Window::ReadPixel(int x, int y, Color& out) const {
    return _impl->backend && _impl->backend->ReadPixel(x, y, out);
}

RenderLoop::RenderLoop() = default;
RenderLoop::~RenderLoop() = default;

bool RenderLoop::Create(int width, int height, bool headless) {
    // Set before any early return, so a headless run has a screen size too.
    Screen::SetResolution(width, height);
    if (headless) return false;
    if (!Window::DisplayAvailable()) {
        Log::Info("[Render] No display; drawing headless");
        return false;
    }
    auto window = std::make_unique<Window>();
    if (!window->Create(width, height)) {
        // A refused size returns without the headless warning; the caller learns the cause from
        // SizeRefused.
        if ((_sizeRefused = window->SizeRefused())) return false;
        Log::Warning("[Render] No window; drawing headless");
        Screen::SetResolution(width, height);
        return false;
    }
    // Through the touch hub, which also hands them to the UI.
    window->SetPointerCallback([](const PointerEvent& e) { TouchInput::Enqueue(e); });
    // Stored only after Create succeeded, so a non-null _window stands for an opened one.
    _window = std::move(window);
    return true;
}

// Without a window this is false, so a headless run gets no quit request from here.
bool RenderLoop::PollEvents() {
    return _window && _window->PollEvents();
}

void RenderLoop::Draw() {
    // The frame is kept in a member because SaveScreenshot may have to draw the same one again.
    RenderPipeline::Build(_frame);
    if (_window)
        _window->Draw(_frame);
    else
        _null.Render(_frame);
}

bool RenderLoop::SaveScreenshot(const std::string& path) const {
    if (!_window) {
        Log::Error("[Render] A screenshot needs a window; {} not written", path);
        return false;
    }
    if (_window->FinishSpriteLoads()) _window->Draw(_frame);
    return _window->SaveScreenshot(path);
}

}  // namespace tidewind::engine
