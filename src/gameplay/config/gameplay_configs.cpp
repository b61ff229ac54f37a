/*
 * Reads the gameplay data assets from JSON and answers lookups on them. RegisterGameplayDataAssets
 * ties each asset name to its class and must run before those assets are loaded. Simple members
 * are registered as fields, while maps keyed by an enum and mesh paths need the custom readers
 * here. The readers warn about bad map entries and carry on, so one wrong key does not lose the
 * rest. Later lookups handle what is absent: GetSize logs and gives null, and
 * PrefabCollection::Get falls back to the None template.
 */
#include "gameplay/config/gameplay_configs.h"

#include "core/data_containers/data_assets.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/game_enums.h"
#include "engine/log/log.h"
#include "engine/render/render_assets.h"

namespace tidewind {

using engine::Log;

// The pointer leads into the map and is not a copy. It survives the insertion of other sizes, but
// not the erasure of its entry or the end of the config.
const CarrierConfig::SizeArgs* CarrierConfig::GetSize(PhysicsType type) const {
    auto it = Sizes.find(type);
    if (it != Sizes.end()) return &it->second;
    Log::Error("[CarrierConfig] No sizes for physics type {0}; the board is left empty",
               static_cast<int>(type));
    return nullptr;
}

namespace {
// Matches the whole name, case included, so "free" gives nullopt. The names are listed by hand: a
// new physics type needs a row here before an asset can use it.
std::optional<PhysicsType> ParsePhysicsType(const std::string& name) {
    static const std::pair<const char*, PhysicsType> names[] = {{"None", PhysicsType::None},
                                                                {"Free", PhysicsType::Free},
                                                                {"FreeAdaptive", PhysicsType::FreeAdaptive},
                                                                {"FreePlus", PhysicsType::FreePlus},
                                                                {"SandLoop", PhysicsType::SandLoop},
                                                                {"SandLoopLite", PhysicsType::SandLoopLite},
                                                                {"FlatCubes", PhysicsType::FlatCubes},
                                                                {"NoTraffic", PhysicsType::NoTraffic}};
    for (auto& [n, t] : names)
        if (name == n) return t;
    return std::nullopt;
}

void ReadSizes(CarrierConfig& c, const nlohmann::json& j, engine::TemplateReader& reader) {
    auto it = j.find("Sizes");
    // A missing section is accepted silently and leaves the map as it was; a section of the wrong
    // kind gets a warning.
    if (it == j.end()) return;
    if (!it->is_object()) return reader.Warn("CarrierConfig \"Sizes\" must map physics types to sizes");
    for (auto& [key, entry] : it->items()) {
        auto type = ParsePhysicsType(key);
        // Catches both an unknown name and a value that is not an object; either way only this
        // entry is dropped.
        if (!type || !entry.is_object()) {
            reader.Warn(fmt::format("CarrierConfig size \"{}\" skipped: no such physics type", key));
            continue;
        }
        // Starts from the defaults for every entry. One that gives only SlotElementCount = 4 keeps
        // ContainerSize (1,1,1) and ScaleMultiplier 1.
        CarrierConfig::SizeArgs args;
        // Picks the reader from the member's own type; decay strips the reference that decltype
        // gives for out. An absent field is fine, while an unreadable one warns and the entry is
        // still stored.
        auto field = [&](const char* name, auto& out) {
            auto f = entry.find(name);
            if (f != entry.end() && !engine::FieldIO<std::decay_t<decltype(out)>>::Read(*f, out, reader))
                reader.Warn(fmt::format("CarrierConfig size \"{}\": \"{}\" unreadable", key, name));
        };
        field("ContainerSize", args.ContainerSize);
        field("ContainerOffset", args.ContainerOffset);
        field("ScaleMultiplier", args.ScaleMultiplier);
        field("SingleColorMultiplier", args.SingleColorMultiplier);
        field("SlotElementCount", args.SlotElementCount);
        field("SplineLengthBlockMultiplier", args.SplineLengthBlockMultiplier);
        // Replaces the whole entry, so values from an earlier read of the same type are not merged
        // in.
        c.Sizes[*type] = args;
    }
}

// Shared by block and carrier templates, which both keep their entries in the Collection they
// inherit.
template <class T>
void ReadPrefabs(T& c, const nlohmann::json& j, engine::TemplateReader& reader) {
    auto it = j.find("Collection");
    if (it == j.end()) return;
    if (!it->is_object()) return reader.Warn("\"Collection\" must map feature names to templates");
    for (auto& [key, entry] : it->items()) {
        auto type = ParseEnum<FeatureType>(key);
        if (!type || !entry.is_object()) {
            reader.Warn(fmt::format("template entry \"{}\" skipped: no such feature type", key));
            continue;
        }
        // Creates the entry even when it has no "Prefab". TryGet then succeeds with an empty
        // handle, while Get moves on to the None template.
        auto& data = c.Collection[*type];
        if (auto p = entry.find("Prefab"); p != entry.end())
            engine::FieldIO<engine::Handle<engine::GameObject>>::Read(*p, data.Prefab, reader);
    }
}

void ReadMeshes(BlockConfig& b, const nlohmann::json& j, engine::TemplateReader&) {
    // Pairs each JSON key with a pointer to the member it fills, so a new mesh needs only another
    // row.
    std::pair<const char*, engine::MeshPtr BlockConfig::*> meshes[] = {
        {"BeveledMesh", &BlockConfig::BeveledMesh},
        {"FlatMesh", &BlockConfig::FlatMesh},
        {"CornerMesh", &BlockConfig::CornerMesh},
        {"MiddleMesh", &BlockConfig::MiddleMesh},
        {"SphereMesh", &BlockConfig::SphereMesh},
        {"GroupBeveledMesh", &BlockConfig::GroupBeveledMesh},
        {"GroupCornerMesh", &BlockConfig::GroupCornerMesh},
        {"GroupCenterMesh", &BlockConfig::GroupCenterMesh}};
    for (auto& [key, member] : meshes) {
        // A key that is absent or not a string leaves its mesh unchanged, without a warning.
        auto it = j.find(key);
        if (it != j.end() && it->is_string())
            b.*member = engine::RenderAssets::LoadMesh(it->get<std::string>());
    }
}
}  // namespace

engine::GameObject* PrefabCollection::Get(FeatureType type) const {
    auto it = Collection.find(type);
    // Falls back both when the feature has no entry and when its template is empty or destroyed.
    // The None entry's handle can be dead as well, so callers must still check for null.
    if (it == Collection.end() || !it->second.Prefab.Get()) it = Collection.find(FeatureType::None);
    return it == Collection.end() ? nullptr : it->second.Prefab.Get();
}

// Has no fallback and does not check that the template is alive. On false, data is left untouched.
bool PrefabCollection::TryGet(FeatureType type, Data& data) const {
    auto it = Collection.find(type);
    if (it == Collection.end()) return false;
    data = it->second;
    return true;
}

void RegisterGameplayDataAssets() {
    // CarrierConfig stands for the whole set: if it is registered, everything below is taken to be
    // registered too. Keep it first and registered here, or a second call would register the
    // others again.
    if (DataAssets::Find("CarrierConfig")) return;
    // The strings are the names that the data is looked up by, so renaming a C++ member does not
    // require changing its string, and changing a string breaks assets that use the old one.
    DataAssets::Register<CarrierConfig>("CarrierConfig").Reader(ReadSizes);
    DataAssets::Register<Blocks>("Blocks").Reader(ReadPrefabs<Blocks>);
    DataAssets::Register<Carriers>("Carriers").Reader(ReadPrefabs<Carriers>);
    DataAssets::Register<CameraConfig>("CameraConfig")
        .Field("CenterOffset", &CameraConfig::CenterOffset)
        .Field("FramingSize", &CameraConfig::FramingSize)
        .Field("TopOffset", &CameraConfig::TopOffset)
        .Field("BottomOffset", &CameraConfig::BottomOffset)
        .Field("LeftOffset", &CameraConfig::LeftOffset)
        .Field("RightOffset", &CameraConfig::RightOffset);
    DataAssets::Register<ConveyorConfig>("ConveyorConfig")
        .Field("Speed", &ConveyorConfig::Speed)
        .Field("ConveyorHeight", &ConveyorConfig::ConveyorHeight)
        .Field("EndPrefab", &ConveyorConfig::EndPrefab)
        .Field("ShinePrefab", &ConveyorConfig::ShinePrefab)
        .Field("ColliderPrefab", &ConveyorConfig::ColliderPrefab)
        .Field("ArrowPrefab", &ConveyorConfig::ArrowPrefab)
        .Field("SlotPrefab", &ConveyorConfig::SlotPrefab)
        .Field("ViewPrefab", &ConveyorConfig::ViewPrefab)
        .Field("ArrowPerDistance", &ConveyorConfig::ArrowPerDistance)
        .Field("SlotElementOffset", &ConveyorConfig::SlotElementOffset)
        .Field("SlotCollisionDistance", &ConveyorConfig::SlotCollisionDistance)
        .Field("ClosestSlotDepth", &ConveyorConfig::ClosestSlotDepth)
        .Field("CarrierTriggerOffset", &ConveyorConfig::CarrierTriggerOffset)
        .Field("LoanSystemSlotCount", &ConveyorConfig::LoanSystemSlotCount)
        .Field("SideRedColor", &ConveyorConfig::SideRedColor)
        .Field("RedRatio", &ConveyorConfig::RedRatio)
        .Field("ColorPingPongModifier", &ConveyorConfig::ColorPingPongModifier)
        .Field("ColorLerpModifier", &ConveyorConfig::ColorLerpModifier);
    // Uses both routes: ReadMeshes turns path strings into loaded meshes, and the field list
    // covers the templates and numbers.
    DataAssets::Register<BlockConfig>("BlockConfig")
        .Reader(ReadMeshes)
        .Field("ConveyorBlock", &BlockConfig::ConveyorBlock)
        .Field("BlockGroupShapePrefab", &BlockConfig::BlockGroupShapePrefab)
        .Field("ConveyorForce", &BlockConfig::ConveyorForce)
        .Field("Mass", &BlockConfig::Mass)
        .Field("Drag", &BlockConfig::Drag)
        .Field("AngularDrag", &BlockConfig::AngularDrag)
        .Field("InitialImpulseForce", &BlockConfig::InitialImpulseForce)
        .Field("MaxLinearVelocity", &BlockConfig::MaxLinearVelocity)
        .Field("ForceDirectionOffset", &BlockConfig::ForceDirectionOffset)
        .Field("BakeSampleCount", &BlockConfig::BakeSampleCount)
        .Field("CellSize", &BlockConfig::CellSize)
        .Field("MaxSearchRadius", &BlockConfig::MaxSearchRadius);
}

}  // namespace tidewind
