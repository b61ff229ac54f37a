/*
 * Plays the home screen's carrier animation. OnFirstFrame writes the level label, parks the
 * carrier at StartZ, hides the blocks and starts HandleAnimation, which drives the carrier to z 0
 * and then launches each block through ApplyBlockMotion. The animation spans many frames, so
 * objects are held by handle and looked up again after each wait. Every tween joins _motions,
 * which is cancelled when the carrier is destroyed.
 */
#include "gameplay/home/main_menu_carrier.h"

#include "core/prefs/prefs.h"
#include "engine/async/loop_awaiters.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/ui/graphic.h"
#include "gameplay/home/home_area_scene.h"

namespace tidewind {

std::string MainMenuCarrier::LevelText(int completedLevels) {
    return "Level\n" + std::to_string(completedLevels + 1);
}

void MainMenuCarrier::OnFirstFrame() {
    // the level number is read once, as the home scene comes up
    if (auto* view = View.Get())
        if (auto* text = view->GetComponentInChildren<engine::StyledText>(true))
            text->text = LevelText(Prefs::Level.Value());
    transform()->SetPosition({0, 0, StartZ});
    _blocks.clear();
    if (auto* parent = BlockParent.Get()) {
        auto children = parent->children();
        // Walking backwards sets the flight order: children A, B, C are stored as C, B, A.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            (*it)->gameObject()->SetActive(false);
            _blocks.emplace_back(*it);
        }
    }
    HandleAnimation().Forget();
}

engine::Task<> MainMenuCarrier::HandleAnimation() {
    // The carrier may be destroyed during any wait below. The handle then yields null, and the
    // coroutine ends before it touches a member.
    engine::Handle<MainMenuCarrier> self(this);
    co_await engine::DelayFrame(WaitFrames);
    if (!self.Get()) co_return;
    engine::Handle<engine::Transform> me(transform());
    auto drive = engine::Tween::Create(StartZ, 0.0f, DriveInSeconds)
                     .WithEase(engine::Ease::InOutBack)
                     .Bind([me](float z) {
                         // Only z is driven; x and y are read back at each step, so the tween does
                         // not undo a change to them.
                         if (auto* t = me.Get()) t->SetPosition({t->position().x, t->position().y, z});
                     });
    _motions.Add(drive);
    co_await drive;
    if (!self.Get()) co_return;
    // Reparenting comes before the flights because ApplyBlockMotion expresses both ends of a
    // flight in BlockParent's space.
    if (auto* parent = BlockParent.Get()) parent->SetParent(transform(), true);
    for (size_t i = 0; i < _blocks.size(); ++i) {
        auto* block = _blocks[i].Get();
        auto* point = BlockPoint.Get();
        if (block) {
            block->gameObject()->SetActive(true);
            // The block's current position is its destination, read before the motion moves it.
            // Without a BlockPoint both ends coincide and the block simply appears in place.
            ApplyBlockMotion(block, point ? point->position() : block->position(), block->position());
        }
        // This waits for the gap, not for the flight: at 0.01 s against 0.6 s, many blocks are in
        // the air together.
        co_await engine::Delay(BlockGapSeconds, false);
        if (!self.Get()) co_return;
    }
}

void MainMenuCarrier::ApplyBlockMotion(engine::Transform* block, engine::Vector3 from, engine::Vector3 to) {
    auto* parent = BlockParent.Get();
    if (!block || !parent) return;
    engine::Vector3 a = parent->InverseTransformPoint(from), b = parent->InverseTransformPoint(to);
    engine::Handle<engine::Transform> target(block);
    // Puts the block at its start at once, so it is not seen at its destination before the tween's
    // first step.
    block->SetLocalPosition(a);
    _motions.Add(engine::Tween::Create(a, b, BlockSeconds)
                     .WithEase(engine::Ease::InOutSine)
                     .Bind([target](engine::Vector3 p) {
                         if (auto* t = target.Get()) t->SetLocalPosition(p);
                     }));
}

void RegisterHomeCarrierTypes() {
    if (engine::ComponentRegistry::Find("MainMenuCarrier")) return;
    engine::ComponentRegistry::Register<MainMenuCarrier>("MainMenuCarrier")
        .Field("BlockParent", &MainMenuCarrier::BlockParent)
        .Field("BlockPoint", &MainMenuCarrier::BlockPoint)
        .Field("View", &MainMenuCarrier::View);
    engine::ComponentRegistry::Register<HomeAreaScene>("HomeAreaScene").Field("Car", &HomeAreaScene::Car);
}

}  // namespace tidewind
