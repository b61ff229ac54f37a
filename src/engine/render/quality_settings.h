#pragma once

namespace tidewind::engine {

// The frame and quality settings the game asks for at start. The window paces itself to the
// frame rate already; the rest is kept for the renderer and for whoever asks.
struct QualitySettings {
    enum class ShadowResolution { Low, Medium, High, VeryHigh };

    static inline int targetFrameRate = 60;
    static inline int qualityLevel = 0;
    static inline bool shadows = false;
    static inline ShadowResolution shadowResolution = ShadowResolution::Medium;
    static inline int antiAliasing = 0;
    // The resolution drawn at, in pixels; 0 until the game sets it (then the screen's is used).
    static inline int renderWidth = 0;
    static inline int renderHeight = 0;
    static inline bool fullScreen = false;

    static void SetRenderResolution(int width, int height, bool full) {
        renderWidth = width;
        renderHeight = height;
        fullScreen = full;
    }
    static void Reset() {
        targetFrameRate = 60;
        qualityLevel = 0;
        shadows = false;
        shadowResolution = ShadowResolution::Medium;
        antiAliasing = 0;
        SetRenderResolution(0, 0, false);
    }
};

}  // namespace tidewind::engine
