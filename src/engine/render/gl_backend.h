#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/render/render_pipeline.h"

namespace tidewind::engine {

// Draws frames with OpenGL 3.3 core into an offscreen target that is then shown
// in the current context's window, so the last frame can be read back at any time.
// Needs a current GL context for its whole life.
class GLRenderBackend : public RenderBackend {
public:
    GLRenderBackend();
    ~GLRenderBackend() override;
    // Compiles the shaders; false, with a log line, when the context cannot.
    bool Initialize();
    // Whether the current context can draw a frame of this size: each side within its viewport
    // and buffer limits, and the frame's buffers (the window's and the offscreen target, 16 bytes
    // a pixel) within kMaxFramePixels. Empty when it can, else why not.
    static std::string SizeProblem(int width, int height);
    static constexpr long long kMaxFramePixels = 8192LL * 8192;
    void Render(const RenderFrame& frame) override;
    // The last rendered frame as a PNG file.
    bool SaveScreenshot(const std::string& path) const;
    // The colour of a pixel of the last frame (origin lower-left), for checks.
    bool ReadPixel(int x, int y, Color& out) const;
    // What drawing the last frame's canvas cost the driver: draw calls and vertex uploads.
    struct UiDrawCounts {
        int drawCalls = 0;
        int bufferUploads = 0;
    };
    UiDrawCounts LastUiDrawCounts() const;
    // What the sprites cost since the backend started: pictures decoded from their files on the
    // game thread and the time that took, and pictures handed to the driver.
    struct SpriteLoadCounts {
        int gameThreadDecodes = 0;
        double gameThreadDecodeSeconds = 0;
        int uploads = 0;
    };
    SpriteLoadCounts SpriteCounts() const;
    // Sprite pictures are decoded on a thread of their own; what a frame draws before its picture
    // is there is left out of it. Waits for every picture asked for and uploads them; true when
    // the last frame left something out (draw it again to see it whole).
    bool FinishSpriteLoads();
    // What the last frame left out for pictures still being decoded.
    int SpritesWaiting() const;
    // Drawn over the frame into the same target before it is shown (the developer overlay), so
    // screenshots hold it too.
    std::function<void()> drawOver;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace tidewind::engine
