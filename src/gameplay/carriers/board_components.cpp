/*
 * Teaches the template registry to build the board's components from JSON, by named fields for
 * plain members and by reader functions where a value needs loading or converting. Registration
 * runs once, before templates using these names are read. A malformed list is reported through the
 * reader and skipped, so the rest of the template still loads.
 */
#include "gameplay/carriers/board_components.h"

#include "core/views/renderer_property_registry.h"
#include "engine/object/component_registry.h"
#include "engine/render/render_assets.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/scene_registry.h"

namespace tidewind {

namespace {
using engine::ComponentRegistry;
using engine::TemplateReader;

// A template without the field keeps the renderer's present materials, and so does one whose field
// is not a list. Entries that are not strings are dropped, so the later ones move up: a path, a
// number and a path give two materials.
void ReadMaterials(engine::Renderer& r, const nlohmann::json& j, TemplateReader& reader) {
    auto it = j.find("materials");
    if (it == j.end()) return;
    if (!it->is_array()) return reader.Warn("field \"materials\" is not a list of material paths");
    std::vector<engine::MaterialPtr> materials;
    for (auto& m : *it)
        if (m.is_string()) materials.push_back(engine::RenderAssets::LoadMaterial(m.get<std::string>()));
    r.SetSharedMaterials(std::move(materials));
}

void ReadPropertyRegistry(RendererPropertyRegistry& r, const nlohmann::json& j, TemplateReader& reader) {
    // read here rather than as a field: the registry remaps its own renderer list on a clone
    if (auto it = j.find("Renderers"); it != j.end())
        if (!engine::FieldIO<std::vector<engine::Renderer*>>::Read(*it, r.Renderers, reader))
            reader.Warn("RendererPropertyRegistry \"Renderers\" must list renderer references");
    // The definitions are optional and independent of the renderer list above: either may be
    // missing or rejected without stopping the other.
    auto it = j.find("PropertyDefinitions");
    if (it == j.end()) return;
    if (!it->is_array()) return reader.Warn("RendererPropertyRegistry \"PropertyDefinitions\" is not a list");
    for (auto& d : *it) {
        if (!d.is_object()) continue;
        // A missing key falls back to an empty string or to material index 0, so an entry naming
        // just its two properties addresses the first material.
        r.PropertyDefinitions.push_back({d.value("PropertyKey", std::string()),
                                         d.value("ShaderPropertyName", std::string()),
                                         d.value("MaterialIndex", 0)});
    }
}
}  // namespace

void RegisterBoardComponents() {
    // Carrier serves as the marker for the whole set: once it is known, a repeated call returns
    // before registering anything twice.
    if (ComponentRegistry::Find("Carrier")) return;
    // The two renderer parts are tested one by one, since they may already be registered without
    // the board's own components.
    if (!ComponentRegistry::Find("SkinnedMeshRenderer"))
        ComponentRegistry::Register<engine::SkinnedMeshRenderer>("SkinnedMeshRenderer")
            .Reader([](engine::SkinnedMeshRenderer& r, const nlohmann::json& j, TemplateReader& reader) {
                if (auto it = j.find("mesh"); it != j.end() && it->is_string())
                    r.sharedMesh = engine::RenderAssets::LoadMesh(it->get<std::string>());
                ReadMaterials(r, j, reader);
            });
    if (!ComponentRegistry::Find("RendererPropertyRegistry"))
        ComponentRegistry::Register<RendererPropertyRegistry>("RendererPropertyRegistry")
            .Reader(ReadPropertyRegistry);
    // The quoted names are the keys templates use. A member can be renamed freely, but changing
    // its string cuts off the existing templates.
    ComponentRegistry::Register<Carrier>("Carrier")
        .Field("ModelParent", &Carrier::ModelParent)
        .Field("BlockParent", &Carrier::BlockParent)
        .Field("FrontPoint", &Carrier::FrontPoint)
        .Field("TransferProjectPoint", &Carrier::TransferProjectPoint)
        .Field("HeadRenderer", &Carrier::HeadRenderer)
        .Field("BackTopRenderer", &Carrier::BackTopRenderer)
        .Field("BackRearRenderer", &Carrier::BackRearRenderer)
        .Field("View", &Carrier::View)
        .Field("Checkmark", &Carrier::Checkmark)
        .Field("Highlight", &Carrier::Highlight)
        .Field("LeftTire", &Carrier::LeftTire)
        .Field("RightTire", &Carrier::RightTire)
        .Field("Pivot", &Carrier::Pivot)
        .Field("GroupBlocks", &Carrier::GroupBlocks)
        .Field("GroupBlockFilters", &Carrier::GroupBlockFilters);
    ComponentRegistry::Register<Block>("Block");
    ComponentRegistry::Register<ConveyorSlot>("ConveyorSlot");
    SceneRegistry::DeclareType<Carrier>();
    SceneRegistry::DeclareType<Block>();
    SceneRegistry::DeclareType<ConveyorSlot>();
}

}  // namespace tidewind
