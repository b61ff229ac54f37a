/*
 * Chooses the next tap on a running board by reading live game state. The bootstrap scope supplies
 * the state machine, camera and interaction module, and the scene scope supplies the ECS world and
 * the conveyor; each is looked up again on every call, because scopes come and go. Choose filters
 * the carriers, scores the run each would send and returns one carrier with its screen point, or
 * nothing when it is better to wait. It taps nothing itself.
 */
#include "game/board_player.h"

#include <algorithm>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/states/game_machine.h"
#include "core/views/entity_components.h"
#include "engine/di/lifetime_scope.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/scene_scope.h"
#include "services/interaction/interaction_module.h"

namespace tidewind {
namespace {
engine::LifetimeScope* Root() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
}

engine::ecs::World* World() {
    auto* scope = ScopeH::FindScope<SceneScope>();
    return scope ? scope->World() : nullptr;
}

std::shared_ptr<InteractionModule> Interaction() {
    auto* root = Root();
    return root ? root->TryResolve<InteractionModule>() : nullptr;
}

// The room other carriers have for this run's colour.
int HomeFor(const std::vector<Carrier*>& carriers, Carrier* from, Block* top) {
    // Adds up free places over all the other carriers that would take the run, so the room may be
    // spread over several of them and a run can count as having a home without fitting in one.
    int room = 0;
    for (auto* c : carriers) {
        if (c == from || c->IsComplete() || !c->CanBeginTransfer() || c->IsFull()) continue;
        if (c->CanTransferBlock(top) && top->IsCompatibleWith(*c)) room += c->GetAvailableSpaceCount();
    }
    return room;
}
}  // namespace

bool BoardPlayer::Playing() {
    auto* root = Root();
    auto machine = root ? root->TryResolve<GameMachine>() : nullptr;
    if (!machine) return false;
    auto state = machine->ActiveStateName();
    if ((state != "GamePlayingState" && state != "GameTutorialState") || !World() ||
        engine::SceneManager::GetActiveScene().buildIndex != 4)
        return false;
    // the scene curtain holds the board's touches until it has opened; a guided level lets one
    // carrier through
    auto interaction = Interaction();
    if (!interaction || !interaction->IsInteractionRestricted()) return true;
    // While the board is restricted it counts as playable only if one of the shown carriers is the
    // one let through.
    for (auto* carrier : Carriers())
        if (Accepts(carrier)) return true;
    return false;
}

bool BoardPlayer::Accepts(Carrier* carrier) {
    auto interaction = Interaction();
    return !interaction || !interaction->IsInteractionRestricted() ||
           interaction->RestrictedInteractable() == static_cast<IInteractable*>(carrier);
}

std::vector<Carrier*> BoardPlayer::Carriers() {
    auto* world = World();
    return world ? EnabledBehaviours<Carrier>(*world) : std::vector<Carrier*>{};
}

Conveyor* BoardPlayer::TheConveyor() {
    auto* scope = ScopeH::FindScope<SceneScope>();
    if (!scope || !scope->Container()) return nullptr;
    // The raw pointer has no share in ownership, so ask again after a scene change instead of
    // keeping it.
    return scope->Container()->TryResolve<Conveyor>().get();
}

int BoardPlayer::BlocksOnConveyor() {
    auto* world = World();
    if (!world) return 0;
    auto& slots = world->GetPool<ConveyorSlotView>();
    int n = 0;
    for (int i = 0; i < slots.Count(); ++i)
        if (auto* slot = slots.Get(slots.EntityAt(i)).Behaviour)
            n += static_cast<int>(slot->GetElements().size());
    return n;
}

std::optional<engine::Vector2> BoardPlayer::TapPoint(Carrier* carrier) {
    auto* root = Root();
    auto camera = root ? root->TryResolve<engine::Camera>() : nullptr;
    auto* box = carrier->GetComponentInChildren<engine::BoxCollider>();
    if (!camera || !box) return std::nullopt;
    auto p = camera->WorldToScreenPoint(box->transform()->TransformPoint(box->center));
    // A point with z at or below 0 isn't in front of the camera, and its x and y could still fall
    // within the screen, so depth is tested too.
    if (p.z <= 0 || p.x < 0 || p.x > engine::Screen::width() || p.y < 0 || p.y > engine::Screen::height())
        return std::nullopt;
    return engine::Vector2{p.x, p.y};
}

std::optional<BoardPlayer::Choice> BoardPlayer::Choose(int64_t idleFrames) {
    auto carriers = Carriers();
    // each run is sent once the last has settled
    for (auto* c : carriers)
        if (c->IsTransferringOrAddingBlocks()) return std::nullopt;
    // A full conveyor can take no more blocks, so a player who wants to win waits. One who wants
    // to lose goes on.
    auto* conveyor = TheConveyor();
    if (conveyor && !_policy.lose &&
        conveyor->GetOccupiedSlotCount(false) >= conveyor->GetTotalSlotCount(true))
        return std::nullopt;
    struct Candidate {
        Carrier* carrier;
        engine::Vector2 point;
        double score;
        bool homed;
    };
    std::vector<Candidate> candidates;
    // Scores are whole numbers, so adding a noise below 1 only settles ties. The draws come from
    // the seeded generator, which lets a run be repeated.
    std::uniform_real_distribution<double> noise(0, 1);
    for (auto* c : carriers) {
        if (c->IsComplete() || c->IsEmpty() || !c->CanInteract() || !c->CanBeginTransfer() ||
            c->CanComplete() || !Accepts(c))
            continue;
        auto point = TapPoint(c);
        if (!point) continue;
        std::vector<Block*> top;
        c->FindNextTransferBlocks(top);
        // Has to come before top.front() below, which needs at least one block.
        if (top.empty()) continue;
        int n = static_cast<int>(top.size());
        int home = HomeFor(carriers, c, top.front());
        // A run of 3 with 4 free places scores 1000 + 30 + 3 = 1033, and with 2 places 20 + 3 =
        // 23. Sent from a one-colour carrier, the first drops to 533. When losing, a run of 3 with
        // no place at all scores 103.
        bool homed = home >= n;
        // to win: a run that has a home, the longest first, never breaking a carrier of one colour;
        // to lose: a run with no home at all
        double score = _policy.lose ? (home == 0 ? 100 : 0) + n
                                    : (homed ? 1000 : 0) + std::min(home, n) * 10 + n -
                                          (c->AreAllBlocksSameColor() ? 500 : 0);
        candidates.push_back({c, *point, score + noise(_rng), homed});
    }
    if (candidates.empty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.score > b.score; });
    auto pick = candidates.front();
    if (!_policy.lose && noise(_rng) < _policy.wander) pick = candidates[_rng() % candidates.size()];
    // Blocks still riding may open up room, so a run without a home is held back until the wait is
    // used up: with a patience of 90 it waits at 89 idle frames and is tapped at 90. An empty
    // conveyor is not waited for.
    if (!_policy.lose && !pick.homed && BlocksOnConveyor() > 0 && idleFrames < _policy.patience)
        return std::nullopt;
    return Choice{pick.carrier, pick.point};
}

}  // namespace tidewind
