#include "game/render_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/colors/colors.h"
#include "core/data_containers/data_assets.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"
#include "engine/ui/text_layout.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/grid/grid.h"
#include "gameplay/visuals/conveyor_visual_systems.h"

namespace tidewind {

namespace {
// The carrier whose merged group mesh the renderer is; null for anything else.
Carrier* GroupCarrierOf(const engine::Renderer* renderer) {
    auto* groups = renderer->transform()->parent();
    auto* owner = groups ? groups->parent() : nullptr;
    auto* carrier = owner ? owner->gameObject()->GetComponent<Carrier>() : nullptr;
    if (!carrier) return nullptr;
    for (auto* g : carrier->GroupBlocks)
        if (g == renderer) return carrier;
    return nullptr;
}
}  // namespace

bool WriteRenderProbe(const std::string& path, const engine::RenderFrame& frame) {
    if (frame.cameras.empty()) {
        engine::Log::Error("[RenderProbe] Nothing was drawn; no probe written to {}", path);
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file) {
        engine::Log::Error("[RenderProbe] Cannot write {}", path);
        return false;
    }
    // the last pass is the one on top
    const auto& pass = frame.cameras.back();
    const engine::Camera* camera = pass.camera;
    auto write = [&](const char* kind, int carrier, engine::Vector3Int c, engine::Vector3 world,
                     engine::Color color) {
        engine::Vector3 s = camera->WorldToScreenPoint(world);
        if (s.z <= 0) return;
        std::fprintf(file.get(), "%s %d %d %d %d %.1f %.1f %.4f %.4f %.4f\n", kind, carrier, c.x, c.y, c.z,
                     s.x, s.y, color.r, color.g, color.b);
    };
    // a block's colour is the one its colour type asks for, not whatever it is drawn in
    auto colors = DataAssets::Load<Colors>("Data/Colors");
    for (int i = 0; i < pass.commandCount; ++i) {
        const auto& command = frame.commands[pass.firstCommand + i];
        const auto* renderer = command.renderer;
        if (!renderer && command.material && command.material->shader() &&
            command.material->shader()->kind() == engine::ShaderKind::OutlineFill) {
            // an outline: the top of what it surrounds, in the outline's colour
            auto b = command.mesh->bounds();
            engine::Vector3 top =
                command.matrix.MultiplyPoint3x4(b.center + engine::Vector3{0, b.extents.y, 0});
            write("outline", 0, {}, top, command.GetColor(engine::ShaderIds::OutlineColor()));
            continue;
        }
        if (!renderer || command.subMesh != 0) continue;
        engine::Color color = command.FindProperty(engine::ShaderIds::Color())
                                  ? command.GetColor(engine::ShaderIds::Color())
                                  : engine::Color::white();
        auto* go = renderer->gameObject();
        if (auto* block = go->GetComponent<Block>()) {
            auto* carrier = dynamic_cast<Carrier*>(block->Container());
            if (!carrier) continue;
            const auto* entry = colors ? &colors->Get(block->GetColorType()) : nullptr;
            if (!entry || !entry->Material) continue;
            auto b = renderer->bounds();
            write("block", carrier->GetInstanceID(), carrier->GetBlockCoordinate(block),
                  b.center + engine::Vector3{0, b.extents.y, 0}, entry->Material->color());
        } else if (auto* carrier = GroupCarrierOf(renderer)) {
            // a merged group stands in for its blocks: they are where it is drawn
            for (auto* block : carrier->GetBlocks()) {
                if (carrier->GetGroupBlockOf(block) != renderer || !block->MeshRenderer()) continue;
                const auto* entry = colors ? &colors->Get(block->GetColorType()) : nullptr;
                if (!entry || !entry->Material) continue;
                auto b = block->MeshRenderer()->bounds();
                write("block", carrier->GetInstanceID(), carrier->GetBlockCoordinate(block),
                      b.center + engine::Vector3{0, b.extents.y, 0}, entry->Material->color());
            }
        } else if (go->GetComponentInParent<ConveyorBlock>()) {
            // a piece of the stretched block over a run of slots (slot mode), in its run's colour
            auto b = renderer->bounds();
            write("slotrun", 0, {}, b.center + engine::Vector3{0, b.extents.y, 0}, color);
        } else if (auto* parent = go->transform()->parent();
                   parent && parent->gameObject()->GetComponent<engine::SplineFollower>() &&
                   !parent->gameObject()->GetComponent<ConveyorSlot>()) {
            // a direction arrow riding the track
            write("arrow", 0, {}, renderer->bounds().center, color);
        } else if (auto* tile = go->GetComponentInParent<CellMesh>(); tile && tile->Cell()) {
            // a floor tile: the middle of its top, under the cell's coordinate
            auto b = renderer->bounds();
            auto c = tile->Cell()->Coordinate;
            write("floor", 0, {c.x, c.y, 0}, b.center + engine::Vector3{0, b.extents.y, 0}, color);
        } else if (go->GetComponent<engine::SplineMesh>()) {
            auto* spline = go->GetComponent<engine::Spline>();
            for (int k = 1; spline && k < 20; ++k)
                write("conveyor", 0, {}, spline->EvaluatePosition(k / 20.0), color);
        }
    }
    // Particle effects: per system (in the order first drawn), its live sprites' count, their
    // middle on screen and their mean colour.
    struct Effect {
        const engine::ParticleSystem* system;
        int count = 0, shown = 0;
        float x = 0, y = 0;
        engine::Color sum{0, 0, 0, 0};
    };
    std::vector<Effect> effects;
    for (int k = 0; k < pass.particleCount; ++k) {
        const auto& p = frame.particles[pass.firstParticle + k];
        auto it = std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.system == p.system; });
        if (it == effects.end()) it = effects.insert(effects.end(), Effect{p.system});
        ++it->count;
        it->sum = {it->sum.r + p.color.r, it->sum.g + p.color.g, it->sum.b + p.color.b, it->sum.a + p.color.a};
        engine::Vector3 sp = camera->WorldToScreenPoint(p.position);
        if (sp.z <= 0) continue;
        ++it->shown, it->x += sp.x, it->y += sp.y;
    }
    for (const auto& e : effects) {
        if (e.shown == 0 || !e.system) continue;
        float n = static_cast<float>(e.count);
        // by its template's name: a pooled copy's "(Clone)" says nothing here
        std::string name = e.system->gameObject()->name();
        if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
        std::fprintf(file.get(), "effect %s %d %.1f %.1f %.4f %.4f %.4f %.4f\n", name.c_str(),
                     e.count, e.x / e.shown, e.y / e.shown, e.sum.r / n, e.sum.g / n, e.sum.b / n, e.sum.a / n);
    }
    // Texts: where their glyphs were drawn, as a box in pixels from the lower left.
    for (size_t order = 0; order < frame.canvas.size(); ++order) {
        const auto& item = frame.canvas[order];
        if (!item.textInfo || item.textInfo->vertices.empty()) continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : item.textInfo->vertices) {
            engine::Vector2 s = item.LocalToScreen({v.x, v.y});
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
        // A masked text shows only inside its mask.
        if (item.clipped) {
            engine::Rect cut = engine::IntersectRects({x0, y0, x1 - x0, y1 - y0}, item.clip);
            if (cut.width <= 0 || cut.height <= 0) continue;
            x0 = cut.x, y0 = cut.y, x1 = cut.x + cut.width, y1 = cut.y + cut.height;
        }
        std::string shown(item.text);
        for (char& c : shown)
            if (c == '\n' || c == '"') c = ' ';
        std::fprintf(file.get(), "text %d %d %d %d \"%s\"\n", static_cast<int>(std::floor(x0)),
                     static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(x1)),
                     static_cast<int>(std::ceil(y1)), shown.c_str());
        std::fprintf(file.get(), "order %zu\n", order);
    }
    // Images with a sprite: their box, the alpha they were drawn with and the sprite.
    for (size_t order = 0; order < frame.canvas.size(); ++order) {
        const auto& item = frame.canvas[order];
        if (item.kind != engine::CanvasItemKind::Image || item.sprite.empty()) continue;
        engine::Rect box = item.VisibleBox();
        float x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
        std::fprintf(file.get(), "image %d %d %d %d %.3f %.*s\n", static_cast<int>(std::floor(x0)),
                     static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(x1)),
                     static_cast<int>(std::ceil(y1)), item.color.a, static_cast<int>(item.sprite.size()),
                     item.sprite.data());
        std::fprintf(file.get(), "order %zu\n", order);
    }
    return true;
}

}  // namespace tidewind
