/*
 * Ties the outlines of an object's mesh filters to its enabled state. Awake finds the outline
 * module and collects the filters once; enabling registers one outline per filter that has a mesh,
 * and disabling removes them. Update compares the public settings with the applied copies and
 * registers everything anew on a difference or a loss. The module is held weakly, so without it
 * these steps do nothing.
 */
#include "services/outline/outline_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "engine/object/game_object.h"

namespace tidewind {
namespace {
// Compares squared distance, so the limit is a distance of 0.00001: one channel off by 0.001 gives
// 0.000001 and counts as changed.
bool ColorChanged(engine::Color a, engine::Color b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da >= 1e-10f;
}

// The tolerance grows with the widths, about 0.000002 near 2. The tiny floor matters when both are
// 0: without it 0 >= 0 would report a change every frame.
bool WidthChanged(float a, float b) {
    float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8 * std::numeric_limits<float>::denorm_min());
    return std::fabs(a - b) >= tolerance;
}
}  // namespace

void OutlineRenderer::Awake() {
    if (auto* scope = ScopeH::FindScope<BootstrapScope>(); scope && scope->Container())
        _outlineModule = scope->Container()->TryResolve<OutlineModule>();
    _meshFilters.clear();
    for (auto* filter : gameObject()->GetComponentsInChildren<engine::MeshFilter>(false))
        _meshFilters.emplace_back(filter);
}

void OutlineRenderer::OnEnable() {
    AddOutlines();
}

void OutlineRenderer::OnDisable() {
    RemoveOutlines();
}

void OutlineRenderer::Update() {
    bool changed = Mode != _mode || ColorChanged(Color, _color) || WidthChanged(Width, _width);
    // a scene load makes the module forget every outline, ours included when we were enabled
    // before it ended: they come back the frame after
    if (!changed && !Lost()) return;
    // Stored before the outlines are added again, because AddOutlines reads the stored colour and
    // mode.
    _mode = Mode;
    _color = Color;
    _width = Width;
    RemoveOutlines();
    AddOutlines();
}

// Checking the first entity is enough for a scene load, which clears the module's whole list at
// once. With no outlines of our own nothing can be lost, which avoids pointless rebuilding.
bool OutlineRenderer::Lost() const {
    auto module = _outlineModule.lock();
    if (!module || _outlineEntities.empty()) return false;
    const auto& registered = module->Entities();
    return std::find(registered.begin(), registered.end(), _outlineEntities.front()) == registered.end();
}

void OutlineRenderer::AddOutlines() {
    auto module = _outlineModule.lock();
    if (!module) return;
    for (auto& handle : _meshFilters)
        if (auto* filter = handle.Get(); filter && filter->sharedMesh)
            _outlineEntities.push_back(
                module->Add(filter->gameObject(), filter->sharedMesh, _color, Width, _mode));
}

void OutlineRenderer::RemoveOutlines() {
    if (auto module = _outlineModule.lock())
        for (const auto& entity : _outlineEntities) module->Remove(entity);
    // Cleared even when the module is gone, so that stale entities do not mix with those added
    // later.
    _outlineEntities.clear();
}

}  // namespace tidewind
