#pragma once
// Blocks for the loose-block physics without a level build: the tests and the physics benchmark.
#include <memory>

#include "core/views/entity_components.h"
#include "engine/ecs/world.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "gameplay/blocks/block.h"
#include "gameplay/conveyor/conveyor.h"

namespace tidewind::test {

// A block ready to go loose at `at`: a kinematic body and a sphere, bound to its entity in the
// world as a rent binds it, with the tags the physics systems look for.
inline Block* MakeLooseReadyBlock(const std::shared_ptr<engine::ecs::World>& world, engine::Vector3 at,
                                  float radius) {
    auto* go = engine::GameObject::Create("Block");
    go->transform()->SetPosition(at);
    auto* block = go->AddComponent<Block>();
    go->AddComponent<engine::Rigidbody>()->isKinematic = true;
    go->AddComponent<engine::SphereCollider>()->radius = radius;
    int e = world->NewEntity();
    block->World = world;
    GameBehaviourBase::InstanceIDToEntity[block->gameObject()->GetInstanceID()] = world->Pack(e);
    block->OnRent();
    world->GetPool<BlockView>().Ensure(e).Behaviour = block;
    world->GetPool<Enabled>().Ensure(e);
    world->GetPool<BlockPhysicsActive>().Ensure(e);
    return block;
}

}  // namespace tidewind::test
