// A pointer-down over a screen as full as the shop: thousands of graphics, scroll views with masks,
// a few levels of layout nodes. Only the graphics under the point may cost a walk up their parents.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

using namespace tidewind::engine;

namespace {
RectTransform* Node(Transform* parent, Vector2 position, Vector2 size) {
    auto* go = GameObject::Create<RectTransform>("Node");
    auto* rt = static_cast<RectTransform*>(go->transform());
    if (parent) rt->SetParent(parent, false);
    rt->SetPivot({0, 0});
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

void BM_RaycastAFullScreen(benchmark::State& state) {
    SceneManager::Reset();
    auto* canvas = Node(nullptr, {0, 0}, {540, 960});
    canvas->gameObject()->AddComponent<Canvas>();
    auto* raycaster = canvas->gameObject()->AddComponent<GraphicRaycaster>();
    for (int view = 0; view < 8; ++view) {
        auto* viewport = Node(canvas, {0, view * 120.0f}, {540, 120});
        viewport->gameObject()->AddComponent<RectMask2D>();
        for (int row = 0; row < 25; ++row) {
            Transform* parent = Node(viewport, {row * 40.0f, 0}, {40, 120});
            for (int depth = 0; depth < 4; ++depth) parent = Node(parent, {0, 0}, {40, 120});
            for (int icon = 0; icon < 10; ++icon)
                Node(parent, {0, icon * 12.0f}, {40, 12})->gameObject()->AddComponent<Image>();
        }
    }
    std::vector<RaycastResult> hits;
    for (auto _ : state) {
        hits.clear();
        raycaster->Raycast({270, 500}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    SceneManager::Reset();
}
BENCHMARK(BM_RaycastAFullScreen)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
