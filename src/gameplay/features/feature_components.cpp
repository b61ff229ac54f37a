/*
 * Tells the engine's component registry which feature components exist and which members can be
 * filled in from outside, pairing a string name with a member pointer. Group features are then
 * declared to the scene registry as well, and the boosters add their own types through
 * RegisterBoosterTypes. State that the code sets during play, such as colours and carrier lists,
 * is left out of the field lists.
 */
#include "gameplay/features/feature_components.h"

#include "core/data_containers/asset_refs.h"
#include "engine/object/component_registry.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/carrier_groups.h"
#include "gameplay/features/hidden_features.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/level/scene_registry.h"

namespace tidewind {

void RegisterFeatureComponents() {
    using engine::ComponentRegistry;
    // IceCarrier is the first type registered, so finding it means an earlier call has been here.
    // That one name guards the whole function: a repeated call also skips the boosters and the
    // scene declarations below.
    if (ComponentRegistry::Find("IceCarrier")) return;
    ComponentRegistry::Register<IceCarrier>("IceCarrier")
        .Field("Model", &IceCarrier::Model)
        .Field("BreakParticlePoint", &IceCarrier::BreakParticlePoint);
    ComponentRegistry::Register<RockCarrier>("RockCarrier")
        .Field("Barrier", &RockCarrier::Barrier)
        .Field("Model", &RockCarrier::Model);
    ComponentRegistry::Register<TagCarrier>("TagCarrier").Field("Model", &TagCarrier::Model);
    ComponentRegistry::Register<TunnelCarrier>("TunnelCarrier")
        .Field("Covers", &TunnelCarrier::Covers)
        .Field("ViewPrefab", &TunnelCarrier::ViewPrefab)
        .Field("ViewParent", &TunnelCarrier::ViewParent);
    // HiddenMaterial goes through a reader because it has to be looked up as a material asset.
    // When the key is absent the member stays null, and HiddenBlock::ProcessFeature then leaves
    // the renderer's material alone. TheBlock isn't listed, since OnCreated finds it on the same
    // object.
    ComponentRegistry::Register<HiddenBlock>("HiddenBlock")
        .Field("MeshRenderer", &HiddenBlock::MeshRenderer)
        .Reader([](HiddenBlock& b, const nlohmann::json& j, engine::TemplateReader&) {
            if (auto it = j.find("HiddenMaterial"); it != j.end())
                b.HiddenMaterial = AssetRefs::ReadMaterial(*it);
        });
    // View is not a field: it is the instance that OnRent sets up from ViewPrefab and ViewParent.
    ComponentRegistry::Register<HiddenCarrier>("HiddenCarrier")
        .Field("Model", &HiddenCarrier::Model)
        .Field("ViewPrefab", &HiddenCarrier::ViewPrefab)
        .Field("ViewParent", &HiddenCarrier::ViewParent);
    ComponentRegistry::Register<KeyBlockGroup>("KeyBlockGroup").Field("Model", &KeyBlockGroup::Model);
    ComponentRegistry::Register<LockCarrierGroup>("LockCarrierGroup")
        .Field("Lock", &LockCarrierGroup::Lock)
        .Field("UnlockPoint", &LockCarrierGroup::UnlockPoint)
        .Field("ForwardOffset", &LockCarrierGroup::ForwardOffset)
        .Field("FrontDoor", &LockCarrierGroup::FrontDoor)
        .Field("TopDoor", &LockCarrierGroup::TopDoor)
        .Field("Left", &LockCarrierGroup::Left)
        .Field("Right", &LockCarrierGroup::Right)
        .Field("Center", &LockCarrierGroup::Center)
        .Field("Door", &LockCarrierGroup::Door)
        .Field("CenterScaleOffset", &LockCarrierGroup::CenterScaleOffset)
        .Field("DoorScaleOffset", &LockCarrierGroup::DoorScaleOffset);
    ComponentRegistry::Register<CarpetCarrierGroupControl>("CarpetCarrierGroupControl")
        .Field("Model", &CarpetCarrierGroupControl::Model)
        .Field("Left", &CarpetCarrierGroupControl::Left)
        .Field("Right", &CarpetCarrierGroupControl::Right)
        .Field("WidthOffset", &CarpetCarrierGroupControl::WidthOffset);
    // Model, Left, Right and WidthOffset are listed again because both carpets declare their own;
    // the shared base class has no data members.
    ComponentRegistry::Register<CarpetCarrierGroupV2>("CarpetCarrierGroupV2")
        .Field("Model", &CarpetCarrierGroupV2::Model)
        .Field("Left", &CarpetCarrierGroupV2::Left)
        .Field("Right", &CarpetCarrierGroupV2::Right)
        .Field("WidthOffset", &CarpetCarrierGroupV2::WidthOffset)
        .Field("Carpet", &CarpetCarrierGroupV2::Carpet)
        .Field("ForwardOffset", &CarpetCarrierGroupV2::ForwardOffset)
        .Field("BackOffset", &CarpetCarrierGroupV2::BackOffset)
        .Field("DividerPrefab", &CarpetCarrierGroupV2::DividerPrefab)
        .Field("Roll", &CarpetCarrierGroupV2::Roll);
    ComponentRegistry::Register<ConnectedCarrierGroup>("ConnectedCarrierGroup")
        .Field("Model", &ConnectedCarrierGroup::Model)
        .Field("Left", &ConnectedCarrierGroup::Left)
        .Field("Right", &ConnectedCarrierGroup::Right)
        .Field("WidthOffset", &ConnectedCarrierGroup::WidthOffset)
        .Field("TileModel", &ConnectedCarrierGroup::TileModel);
    RegisterBoosterTypes();
    SceneRegistry::DeclareType<KeyBlockGroup>();
    SceneRegistry::DeclareType<LockCarrierGroup>();
    // Names the base class too, the type by which CarpetCarrierGroupSystem holds its carpets.
    SceneRegistry::DeclareType<CarpetCarrierGroupControl, CarpetCarrierGroup>();
    SceneRegistry::DeclareType<ConnectedCarrierGroup>();
}

}  // namespace tidewind
