/*
 * Runs a view's life from rent to return. OnRent injects the services, ties the object to an
 * entity, subscribes to messages and announces the view; OnReturn takes this down again and
 * announces the return. The static map is keyed by game object, so behaviours on the same object
 * share one entity, and the entity is unpacked through EntityAlive before each use. The Inject
 * calls for colours and materials gather the child registries on demand and leave the painting to
 * ViewPainter.
 */
#include "core/views/game_behaviour_base.h"

#include <string>

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/views/view_painter.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"

namespace tidewind {
using engine::Log;

std::unordered_map<int, engine::ecs::PackedEntity> GameBehaviourBase::InstanceIDToEntity;
bool GameBehaviourBase::_applicationQuitting = false;

void GameBehaviourBase::Inject(engine::IObjectResolver& resolver) {
    // Every service here is optional and may be null, so later code tests each one before use.
    World = resolver.TryResolve<engine::ecs::World>();
    _bus = resolver.TryResolve<engine::MessageBus>();
    // Cleared first, so that injecting from a resolver without a bus does not leave publishers of
    // an earlier one.
    _gameBehaviourRentedPub.reset();
    _gameBehaviourReturnedPub.reset();
    if (_bus) {
        _gameBehaviourRentedPub = _bus->GetPublisher<GameBehaviourRentedMessage>();
        _gameBehaviourReturnedPub = _bus->GetPublisher<GameBehaviourReturnedMessage>();
    }
    Colors = resolver.TryResolve<tidewind::Colors>();
    ViewServices = resolver.TryResolve<IViewServices>();
    auto theme = resolver.TryResolve<ThemeType>();
    Theme = theme ? *theme : ThemeType::Default;
    PropertyBlock = resolver.TryResolve<engine::MaterialPropertyBlock>();
}

void GameBehaviourBase::OnRent() {
    // A second call during the same rent does nothing, so messages are not subscribed twice and
    // the rent is announced once.
    if (_isRented) return;
    _isRented = true;
    // Has to come before the rest, which relies on World, ViewServices and the publishers.
    ScopeH::InjectIfNotScoped<SceneScopeBase>(*this);

    int id = gameObject() ? gameObject()->GetInstanceID() : GetInstanceID();
    auto found = InstanceIDToEntity.find(id);
    // Another behaviour on this object may have taken an entity already; it is reused instead of
    // creating a second one.
    if (found != InstanceIDToEntity.end()) {
        _entity = found->second;
    } else if (World && !World->IsDisposed()) {
        _entity = World->Pack(World->NewEntity());
    } else {
        _entity = {};
    }
    // An empty entity is not recorded, so a later rent can still create a real one.
    if (_entity.Owner) InstanceIDToEntity[id] = _entity;

    // What BuildMessages adds to the bag stays subscribed until OnReturn disposes of it.
    engine::DisposableBag bag;
    BuildMessages(bag);
    _messageDisposable = std::move(bag);

    // Drops the source cancelled by the last return; otherwise ReturnToken would hand out a token
    // that is already cancelled.
    _returnCts.reset();
    SceneLoadToken = ViewServices ? ViewServices->SceneLoadToken() : engine::CancellationToken{};
    OnShown();
    // Published last, so receivers find the view with its entity and subscriptions in place.
    if (_gameBehaviourRentedPub) _gameBehaviourRentedPub->Publish({this});
}

void GameBehaviourBase::OnReturn() {
    _isRented = false;
    int entity;
    // The check keeps a shared entity from being deleted again by the next behaviour on the
    // object.
    if (EntityAlive(entity)) World->DelEntity(entity);
    InstanceIDToEntity.erase(gameObject() ? gameObject()->GetInstanceID() : GetInstanceID());
    // Pointers to child components, gathered again on first use in the next rent.
    _rendererPropertyRegistries.clear();
    _messageDisposable.Dispose();
    // The cancel source and the motion group are created on demand, so either may be missing.
    if (_returnCts) _returnCts->Cancel();
    if (_objectMotionHandle) _objectMotionHandle->Cancel();
    if (_gameBehaviourReturnedPub) _gameBehaviourReturnedPub->Publish({this});
}

void GameBehaviourBase::OnCreated() {
    OnRent();
}

void GameBehaviourBase::OnShown() {
    int entity;
    if (!EntityAlive(entity)) return;
    World->GetPool<Enabled>().Ensure(entity);
}

void GameBehaviourBase::OnHidden() {
    int entity;
    if (!EntityAlive(entity)) return;
    auto& pool = World->GetPool<Enabled>();
    if (pool.Has(entity)) pool.Del(entity);
}

void GameBehaviourBase::OnDestroyed() {
    // During shutdown both the pool check and the return are skipped.
    if (_applicationQuitting) return;
    // A pooled view has to go back to its pool; destroying it loses the clone.
    if (ViewServices && ViewServices->IsObjectPooled(gameObject()))
        throw std::logic_error("There is a PrefabModule leak. " + gameObject()->name());
    // Destruction is the return for a view outside the pool.
    OnReturn();
}

// Callers pass an uninitialised int, so `entity` may be read only after a true result.
bool GameBehaviourBase::EntityAlive(int& entity) const {
    return World && World->Unpack(_entity, entity);
}

int GameBehaviourBase::EntityID() const {
    int entity;
    return EntityAlive(entity) ? entity : -1;
}

engine::CancellationToken GameBehaviourBase::ReturnToken() {
    // Created on the first request; all tokens of one rent come from this source and are cancelled
    // together in OnReturn.
    if (!_returnCts) _returnCts = std::make_unique<engine::CancellationTokenSource>();
    return _returnCts->Token();
}

// Ties a motion to the rent: OnReturn cancels the whole group.
void GameBehaviourBase::Register(engine::MotionHandle handle) {
    if (!_objectMotionHandle) _objectMotionHandle = std::make_unique<engine::MotionGroup>();
    _objectMotionHandle->Add(handle);
}

void GameBehaviourBase::FillPropertyRegistries() {
    // Searched only while the list is empty, so once it is filled, children added during the rent
    // are not picked up.
    if (_rendererPropertyRegistries.empty() && gameObject())
        gameObject()->GetComponentsInChildren(false, _rendererPropertyRegistries);
}

engine::MaterialPropertyBlock& GameBehaviourBase::SharedBlock() {
    // Without a scene scope's block the views still share one.
    static engine::MaterialPropertyBlock fallback;
    return PropertyBlock ? *PropertyBlock : fallback;
}

void GameBehaviourBase::InjectColorType(ColorType colorType, engine::Color colorOffset) {
    FillPropertyRegistries();
    for (auto* registry : _rendererPropertyRegistries) InjectColorType(colorType, *registry, colorOffset);
}

void GameBehaviourBase::InjectColorType(ColorType colorType, RendererPropertyRegistry& propertyRegistry,
                                        engine::Color colorOffset) {
    // An empty palette for views without injected colours, as the painter takes a reference.
    static const tidewind::Colors none;
    ViewPainter::InjectColorType(Colors ? *Colors : none, colorType, propertyRegistry, colorOffset,
                                 SharedBlock());
}

void GameBehaviourBase::InjectColorType(ColorType colorType, engine::GameObject* targetObject,
                                        engine::Color colorOffset) {
    // A part's colour may be kept by a registry above it (a carrier's head by the carrier's).
    auto* registry = targetObject ? targetObject->GetComponentInParent<RendererPropertyRegistry>(true) : nullptr;
    if (!registry) {
        Log::Error("[GameBehaviourBase] No RendererPropertyRegistry on \"{}\"",
                   targetObject ? targetObject->name() : std::string("null"));
        return;
    }
    InjectColorType(colorType, *registry, colorOffset);
}

void GameBehaviourBase::InjectTheme(ThemeType themeType) {
    if (_rendererThemeRegistries.empty() && gameObject())
        gameObject()->GetComponentsInChildren(false, _rendererThemeRegistries);
    for (auto* registry : _rendererThemeRegistries) registry->ApplyTheme(themeType);
}

void GameBehaviourBase::InjectMaterial(const engine::MaterialPtr& material) {
    // A null material leaves the current ones in place.
    if (!material) return;
    FillPropertyRegistries();
    for (auto* registry : _rendererPropertyRegistries) ViewPainter::InjectMaterial(material, *registry);
}

void GameBehaviourBase::GetCutoutRenderers(std::vector<engine::Renderer*>& list) const {
    // The result replaces the caller's list, also when there is no object.
    list.clear();
    if (!gameObject()) return;
    for (auto* renderer : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
        auto material = renderer->sharedMaterial();
        if (!material || !material->shader()) continue;
        // Matches anywhere in the shader's name, and case counts: "UI/StencilMaskSoft" passes,
        // "UI/stencilmask" does not.
        if (material->shader()->name().find("StencilMask") == std::string::npos) continue;
        list.push_back(renderer->gameObject()->GetComponent<engine::Renderer>());
    }
}

}  // namespace tidewind
