#pragma once

namespace tidewind::engine {

// The size of what is drawn to, in pixels: the window's drawable, or a fixed
// portrait size when headless.
class Screen {
public:
    static int width() { return _width; }
    static int height() { return _height; }
    static float dpi() { return _dpi; }
    // Set by the window when it opens or is resized; tests set it directly.
    static void SetResolution(int width, int height) {
        _width = width > 0 ? width : 1;
        _height = height > 0 ? height : 1;
    }
    static void SetDpi(float dpi) { _dpi = dpi; }

    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

private:
    static inline int _width = kDefaultWidth;
    static inline int _height = kDefaultHeight;
    static inline float _dpi = 160;
};

}  // namespace tidewind::engine
