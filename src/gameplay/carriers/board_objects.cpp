/*
 * Assembles a usable carrier and block from engine primitives, giving them the child transforms
 * and collider that the gameplay code expects.
 */
#include "gameplay/carriers/board_objects.h"

#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"

namespace tidewind {

namespace {
engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    auto* go = engine::GameObject::Create(name);
    // With false the child keeps its local pose, so it sits at the parent's origin.
    go->transform()->SetParent(parent->transform(), false);
    return go;
}
void AddMesh(engine::GameObject* go, engine::MeshPtr mesh) {
    go->AddComponent<engine::MeshFilter>()->sharedMesh =
        mesh ? std::move(mesh) : engine::Mesh::BuiltIn("Cube");
    go->AddComponent<engine::MeshRenderer>();
}
}  // namespace

Carrier* CreatePlainCarrier(engine::Transform* parent) {
    auto* go = engine::GameObject::Create("Carrier");
    go->transform()->SetParent(parent, false);
    auto* model = Child(go, "Model");
    // Only the model child is flattened. BlockParent is its sibling, so blocks placed there do not
    // inherit the 0.2 height.
    model->transform()->SetLocalScale({1.0f, 0.2f, 1.0f});
    AddMesh(model, nullptr);
    model->AddComponent<engine::BoxCollider>();  // what a tap's ray hits
    auto* carrier = go->AddComponent<Carrier>();
    // Only these three references are filled. The others, such as Checkmark and HeadRenderer, keep
    // their defaults, and Carrier tests those before use.
    carrier->BlockParent = Child(go, "BlockParent")->transform();
    carrier->Pivot = Child(go, "Pivot")->transform();
    carrier->FrontPoint = Child(go, "FrontPoint")->transform();
    return carrier;
}

Block* CreatePlainBlock(const engine::MeshPtr& mesh) {
    auto* go = engine::GameObject::Create("Block");
    AddMesh(go, mesh);
    return go->AddComponent<Block>();
}

}  // namespace tidewind
