/*
 * Builds the table from which a level's gameplay systems are made. Each row pairs a name with two
 * type-erased functions, one that creates the system and one that registers it in a container, so
 * the caller can handle every system through SystemBase without knowing its class.
 * SceneScope::HandleSystems walks the rows once per scope: it creates a system, adds it to the
 * world's group, then registers that same object. The table holds recipes and no live systems, so
 * it can outlast the scenes built from it.
 */
#include "gameplay/level/level_systems.h"

#include "gameplay/camera/camera_systems.h"
#include "gameplay/camera/level_animation_system.h"
#include "gameplay/carriers/carrier_systems.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/carrier_groups.h"
#include "gameplay/features/hidden_features.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/level/level_build_system.h"
#include "gameplay/outcome/outcome_systems.h"
#include "gameplay/physics/block_physics_systems.h"
#include "gameplay/transfer/transfer_systems.h"
#include "gameplay/tutorial/tutorial_system.h"
#include "gameplay/visuals/block_visual_systems.h"
#include "gameplay/visuals/conveyor_visual_systems.h"

namespace tidewind {

namespace {
// T is known only here and is baked into the two lambdas, which capture nothing. It must derive
// from SystemBase and be default-constructible; dependencies arrive later through the resolver
// that SceneScope sets.
template <class T>
LevelSystemEntry Of(std::string_view name) {
    // The entry's Name is a view that owns no text, so pass a string literal or other storage that
    // outlives the table. Create makes a new object on each call.
    return {
        name, [] { return std::static_pointer_cast<SystemBase>(std::make_shared<T>()); },
        [](engine::ContainerBuilder& builder, const std::shared_ptr<SystemBase>& system) {
            // The cast back to T is unchecked: give Register only an object made by the same
            // entry's Create. It shares ownership with the pointer passed in, so the container and
            // the system group refer to one instance.
            builder.RegisterInstance(std::static_pointer_cast<T>(system)).AsSelf().AsImplementedInterfaces();
        }};
}
}  // namespace

// The list is built on the first call and then reused, so the returned reference stays valid for
// the rest of the program's normal run.
const std::vector<LevelSystemEntry>& LevelSystems() {
    // Row order is behaviour, not layout: moving a row, or inserting one in the middle, shifts
    // when that system is created and woken relative to the others. Listing a type twice would
    // create and register two separate instances of it.
    static const std::vector<LevelSystemEntry> list{
        Of<BlockCarrierMeshSystem>("BlockCarrierMeshSystem"),
        Of<BlockDarkSystem>("BlockDarkSystem"),
        Of<BlockGroupShapeSystem>("BlockGroupShapeSystem"),
        Of<BlockNextTransferSystem>("BlockNextTransferSystem"),
        Of<BlockOutlineSystem>("BlockOutlineSystem"),
        Of<BlockPhysicsSystem>("BlockPhysicsSystem"),
        Of<BlockSlotMeshSystem>("BlockSlotMeshSystem"),
        Of<BlockTransferSystem>("BlockTransferSystem"),
        Of<BlockTriggerSystem>("BlockTriggerSystem"),
        Of<HiddenBlockSystem>("HiddenBlockSystem"),
        Of<KeyBlockGroupSystem>("KeyBlockGroupSystem"),
        Of<CapacityBoosterSystem>("CapacityBoosterSystem"),
        Of<ShuffleBoosterSystem>("ShuffleBoosterSystem"),
        Of<UndoBoosterSystem>("UndoBoosterSystem"),
        Of<CarpetCarrierGroupSystem>("CarpetCarrierGroupSystem"),
        Of<CarrierBlockCreateSystem>("CarrierBlockCreateSystem"),
        Of<CarrierOutlineSystem>("CarrierOutlineSystem"),
        Of<CarrierSelectSystem>("CarrierSelectSystem"),
        Of<CarrierVisibilitySystem>("CarrierVisibilitySystem"),
        Of<ConnectedCarrierGroupSystem>("ConnectedCarrierGroupSystem"),
        Of<HiddenCarrierSystem>("HiddenCarrierSystem"),
        Of<IceCarrierSystem>("IceCarrierSystem"),
        Of<LockCarrierGroupSystem>("LockCarrierGroupSystem"),
        Of<RockCarrierSystem>("RockCarrierSystem"),
        Of<TagCarrierSystem>("TagCarrierSystem"),
        Of<TunnelCarrierSystem>("TunnelCarrierSystem"),
        Of<ConveyorArrowSystem>("ConveyorArrowSystem"),
        Of<ConveyorBlockGroupSystem>("ConveyorBlockGroupSystem"),
        Of<ConveyorColliderSystem>("ConveyorColliderSystem"),
        Of<ConveyorEndMeshSystem>("ConveyorEndMeshSystem"),
        Of<ConveyorRedSystem>("ConveyorRedSystem"),
        Of<ConveyorSlotActivateSystem>("ConveyorSlotActivateSystem"),
        Of<ConveyorSlotCollisionSystem>("ConveyorSlotCollisionSystem"),
        Of<ConveyorSlotCreateSystem>("ConveyorSlotCreateSystem"),
        Of<ConveyorSlotLinkSystem>("ConveyorSlotLinkSystem"),
        Of<ConveyorSlotMergeSystem>("ConveyorSlotMergeSystem"),
        Of<ConveyorSpeedSystem>("ConveyorSpeedSystem"),
        Of<CameraBoundsSystem>("CameraBoundsSystem"),
        Of<CameraTransitionSystem>("CameraTransitionSystem"),
        Of<LevelAnimationSystem>("LevelAnimationSystem"),
        Of<LevelBuildSystem>("LevelBuildSystem"),
        Of<LevelEnvironmentSystem>("LevelEnvironmentSystem"),
        Of<LoseSystem>("LoseSystem"),
        Of<ReviveSystem>("ReviveSystem"),
        Of<TutorialSystem>("TutorialSystem"),
        Of<WinSystem>("WinSystem"),
        Of<BoosterSystem>("BoosterSystem"),
    };
    return list;
}

}  // namespace tidewind
