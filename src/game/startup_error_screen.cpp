/*
 * Builds a full-window panel with a title and the wrapped error text out of plain UI objects, then
 * runs its own small draw loop until the window is closed, the frame limit is reached or about 30
 * seconds pass. Lines does the wrapping, and AddLine places each result through Child. The call
 * blocks until that loop ends.
 */
#include "game/startup_error_screen.h"

#include <chrono>
#include <vector>

#include "engine/log/log_text.h"
#include "engine/object/game_object.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind {
using namespace engine;

namespace {
constexpr size_t kLineLength = 36;
constexpr size_t kMaxLines = 8;

// The error's first line, cleaned, broken at spaces into lines the window can hold.
std::vector<std::string> Lines(const std::string& error) {
    // When there is no newline, find returns npos and substr keeps the whole text.
    std::string text = LogExcerpt(error.substr(0, error.find('\n')));
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size() && lines.size() < kMaxLines) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // A word longer than a line is cut to 36 characters and its remainder dropped, because
        // start moves past the whole word.
        std::string word = text.substr(start, std::min(end - start, kLineLength));
        start = end + 1;
        // Two spaces in a row give an empty word, which would otherwise add a stray space.
        if (word.empty()) continue;
        // The 1 is the joining space: a line of 30 takes a word of 5 (36 in all), but a word of 6
        // makes 37 and starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // If the loop stopped because eight lines were full, the word begun after them is left out
    // here, which keeps the limit exact.
    if (!line.empty() && lines.size() < kMaxLines) lines.push_back(line);
    return lines;
}

// A child of `parent` between the anchors, `size` beyond them, placed by `pivot`.
GameObject* Child(RectTransform* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 size) {
    auto* go = GameObject::Create<RectTransform>(name);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetParent(parent, false);
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    return go;
}

// One text line, `row` lines down from the upper third of the screen.
void AddLine(RectTransform* parent, const std::string& text, int row, int size, Color color) {
    // Anchored along the top edge and stretched across the parent, 40 narrower than it and 40
    // high. At a screen height of 720, row 0 sits 240 down and row 2 sits 320 down.
    auto* go = Child(parent, "Line", {0, 1}, {1, 1}, {0.5f, 1}, {-40, 40});
    static_cast<RectTransform*>(go->transform())
        ->SetAnchoredPosition({0, -static_cast<float>(Screen::height()) / 3 - 40.0f * row});
    auto* label = go->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = TextAlignment::Center;
    label->color = color;
}
}  // namespace

void ShowStartupError(RenderLoop& render, const std::string& error, std::optional<int64_t> frames) {
    auto* canvasGo = GameObject::Create<RectTransform>("Startup Error");
    auto* root = static_cast<RectTransform*>(canvasGo->transform());
    root->SetPivot({0, 0});
    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    root->SetSizeDelta(screen);
    auto* canvas = canvasGo->AddComponent<Canvas>();
    canvas->sortingOrder = 32767;  // over every screen

    // centred and oversized, so it covers the window whatever the canvas makes of the root's pivot
    auto* image = Child(root, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, screen * 2)->AddComponent<Image>();
    image->color = {0.12f, 0.05f, 0.07f, 1};

    AddLine(root, "Tidewind could not start", 0, 28, {1, 0.45f, 0.4f, 1});
    // Starting at 2 leaves row 1 blank under the title.
    int row = 2;
    for (const auto& line : Lines(error)) AddLine(root, line, row++, 20, Color::white());

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Without a frame count only the window or the clock ends the loop. A count of 0 or less is
    // raised to 1, so the error is drawn at least once.
    for (int64_t drawn = 0; !frames || drawn < std::max<int64_t>(*frames, 1); ++drawn) {
        render.Draw();
        if (render.PollEvents() || std::chrono::steady_clock::now() > until) break;
    }
}

}  // namespace tidewind
