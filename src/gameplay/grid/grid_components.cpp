/*
 * Tells the template and data-asset loaders how to fill the floor's types from JSON.
 * RegisterGridComponents ties each type name to a reader function or to plain fields, and the
 * readers copy in the keys they find. An absent key leaves the member's default in place, so a
 * template may be sparse. A malformed pair or list entry is warned about and passed over, and
 * reading goes on with the rest.
 */
#include "core/data_containers/data_assets.h"
#include "core/vocabulary/enum_names.h"
#include "engine/object/component_registry.h"
#include "gameplay/grid/grid.h"
#include "gameplay/level/scene_registry.h"

namespace tidewind {

namespace {
using engine::TemplateReader;

// Returns true only when `out` was written; an absent key or a wrong shape leaves it as it was.
// [2, 3.5] is refused whole, because 3.5 is not stored as an integer.
bool ReadPair(const nlohmann::json& j, const char* key, engine::Vector2Int& out, TemplateReader& reader) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
        !(*it)[1].is_number_integer()) {
        reader.Warn(fmt::format("\"{}\" must be two whole numbers", key));
        return false;
    }
    out = {(*it)[0].get<int>(), (*it)[1].get<int>()};
    return true;
}

void ReadGridConfig(GridConfig& c, const nlohmann::json& j, TemplateReader& reader) {
    // The match is exact: any string but "Hex", "hex" included, gives Rect without a warning.
    if (auto it = j.find("Type"); it != j.end() && it->is_string())
        c.Type = it->get<std::string>() == "Hex" ? GridType::Hex : GridType::Rect;
    if (auto it = j.find("CellPrefab"); it != j.end())
        engine::FieldIO<engine::GameObject*>::Read(*it, c.CellPrefab, reader);
    if (auto it = j.find("OuterRadius"); it != j.end() && it->is_number()) c.OuterRadius = it->get<float>();
    ReadPair(j, "MinSize", c.MinSize, reader);
    ReadPair(j, "MaxSize", c.MaxSize, reader);
}

void ReadCellElements(CellElements& c, const nlohmann::json& j, TemplateReader& reader) {
    auto it = j.find("Collection");
    if (it == j.end()) return;
    if (!it->is_array()) return reader.Warn("\"Collection\" must list {\"Type\", \"Prefab\"} entries");
    for (const auto& entry : *it) {
        // The object and key checks must come first: the entry is const, and operator[] on a const
        // json object has undefined behaviour for a missing key.
        auto type = entry.is_object() && entry.contains("Type") && entry["Type"].is_string()
                        ? ParseEnum<CellElementType>(entry["Type"].get<std::string>())
                        : std::nullopt;
        if (!type) {
            reader.Warn(fmt::format("cell element entry {} skipped: no such element type", entry.dump()));
            continue;
        }
        // The entry goes in before its prefab is read, so the prefab is filled in place. A type
        // without "Prefab" stays in the list with a null one, and a type listed twice is kept
        // twice.
        c.Collection.push_back({*type, {}});
        if (auto p = entry.find("Prefab"); p != entry.end())
            engine::FieldIO<engine::GameObject*>::Read(*p, c.Collection.back().second.Prefab, reader);
    }
}

void ReadElement(CellElementBase& e, const nlohmann::json& j, TemplateReader& reader) {
    // An unknown name resets the type to None rather than keeping the earlier value.
    if (auto it = j.find("ElementType"); it != j.end() && it->is_string())
        e.ElementType = ParseEnum<CellElementType>(it->get<std::string>()).value_or(CellElementType::None);
    if (auto it = j.find("Priority"); it != j.end() && it->is_number_integer()) e.Priority = it->get<int>();
    if (auto it = j.find("Offset"); it != j.end())
        engine::FieldIO<engine::Vector3>::Read(*it, e.Offset, reader);
    ReadPair(j, "Size", e.Size, reader);
}
}  // namespace

void RegisterGridComponents() {
    using engine::ComponentRegistry;
    // Makes a second call return before anything is registered twice.
    if (ComponentRegistry::Find("Grid")) return;
    DataAssets::Register<GridConfig>("GridConfig").Reader(ReadGridConfig);
    DataAssets::Register<CellElements>("CellElements").Reader(ReadCellElements);
    ComponentRegistry::Register<GridContainer>("GridContainer");
    ComponentRegistry::Register<Grid>("Grid")
        .Field("LayoutType", &Grid::LayoutType)
        .Field("Pivot", &Grid::Pivot);
    ComponentRegistry::Register<RectCell>("RectCell");
    ComponentRegistry::Register<HexCell>("HexCell");
    ComponentRegistry::Register<CellMesh>("CellMesh")
        .Reader(
            [](CellMesh& e, const nlohmann::json& j, TemplateReader& reader) { ReadElement(e, j, reader); });
    SceneRegistry::DeclareType<CellMesh, CellElementBase>();
}

}  // namespace tidewind
