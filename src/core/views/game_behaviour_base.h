#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/colors/colors.h"
#include "core/colors/theme_type.h"
#include "core/themes/theme_registries.h"
#include "core/views/entity_components.h"
#include "core/views/pooled_object.h"
#include "core/views/renderer_property_registry.h"
#include "core/views/view_services.h"
#include "engine/async/cancellation.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/di/entry_points.h"
#include "engine/ecs/world.h"
#include "engine/object/component.h"
#include "engine/render/material.h"
#include "engine/tween/tween.h"

namespace tidewind {

class GameBehaviourBase;

struct GameBehaviourRentedMessage {
    GameBehaviourBase* Behaviour = nullptr;
};
struct GameBehaviourReturnedMessage {
    GameBehaviourBase* Behaviour = nullptr;
};

// Base of every pooled, entity-bound scene view. For exactly the time it is
// rented it owns one entity of the level world, its subscriptions, a return
// token and its running motions; rent and return are announced on the bus.
class GameBehaviourBase : public engine::Component, public IPooledObject, public engine::IInjectable {
public:
    // The entity of every rented view, by its object's instance id.
    static std::unordered_map<int, engine::ecs::PackedEntity> InstanceIDToEntity;

    GameBehaviourBase() = default;
    // A clone starts unrented: nothing of the original's rent is copied.
    GameBehaviourBase(const GameBehaviourBase& other) : engine::Component(other) {}

    void OnRent() override;
    void OnReturn() override;

    // -1 unless the entity is alive in its world.
    int EntityID() const;
    // Where an entity is expected.
    explicit operator int() const { return _entity.Id; }
    bool IsRented() const { return _isRented; }
    // Cancelled when the view goes back to its pool; fresh after each rent.
    engine::CancellationToken ReturnToken();
    engine::CancellationToken SceneLoadToken;
    std::shared_ptr<engine::ecs::World> World;

    // The motion is cancelled when the view is returned.
    void Register(engine::MotionHandle handle);

    // Gives the entity a BehaviourView<T> pointing here; again after every rent.
    template <class T>
    void RegisterView() {
        if (!World || World->IsDisposed()) return;
        int entity;
        if (!World->Unpack(_entity, entity)) return;
        auto& pool = World->template GetPool<BehaviourView<T>>();
        if (pool.Has(entity)) return;
        auto* self = dynamic_cast<T*>(this);
        if (!self) throw std::bad_cast();
        pool.Add(entity).Behaviour = self;
    }

    void InjectColorType(ColorType colorType, engine::Color colorOffset = engine::Color::clear());
    void InjectColorType(ColorType colorType, RendererPropertyRegistry& propertyRegistry,
                         engine::Color colorOffset = engine::Color::clear());
    void InjectColorType(ColorType colorType, engine::GameObject* targetObject,
                         engine::Color colorOffset = engine::Color::clear());
    void InjectTheme(ThemeType themeType);
    void InjectMaterial(const engine::MaterialPtr& material);
    void GetCutoutRenderers(std::vector<engine::Renderer*>& list) const;

    void Inject(engine::IObjectResolver& resolver) override;

    // Set at shutdown, so the objects torn down with the application raise no leak.
    static void SetApplicationQuitting(bool quitting) { _applicationQuitting = quitting; }

protected:
    virtual void OnCreated();
    virtual void OnFirstFrame() {}
    virtual void OnShown();
    virtual void OnHidden();
    virtual void OnDestroyed();
    virtual void BuildMessages(engine::DisposableBag& bag) { (void)bag; }

    std::shared_ptr<tidewind::Colors> Colors;
    // The pools' leak check and the scene's token.
    std::shared_ptr<IViewServices> ViewServices;
    ThemeType Theme = ThemeType::Default;
    std::shared_ptr<engine::MaterialPropertyBlock> PropertyBlock;
    engine::MessageBus* Bus() const { return _bus.get(); }
    // Nothing is sent before the view is injected.
    template <class T>
    void Publish(const T& message) {
        if (_bus) _bus->Publish(message);
    }

private:
    void Awake() final { OnCreated(); }
    void Start() final { OnFirstFrame(); }
    void OnEnable() final { OnShown(); }
    void OnDisable() final { OnHidden(); }
    void OnDestroy() final { OnDestroyed(); }

    bool EntityAlive(int& entity) const;
    void FillPropertyRegistries();
    engine::MaterialPropertyBlock& SharedBlock();

    engine::ecs::PackedEntity _entity;
    bool _isRented = false;
    engine::DisposableBag _messageDisposable;
    std::unique_ptr<engine::CancellationTokenSource> _returnCts;
    std::shared_ptr<engine::MessageBus> _bus;
    std::optional<engine::Publisher<GameBehaviourRentedMessage>> _gameBehaviourRentedPub;
    std::optional<engine::Publisher<GameBehaviourReturnedMessage>> _gameBehaviourReturnedPub;
    std::unique_ptr<engine::MotionGroup> _objectMotionHandle;
    std::vector<RendererPropertyRegistry*> _rendererPropertyRegistries;
    std::vector<RendererThemeRegistry*> _rendererThemeRegistries;
    static bool _applicationQuitting;
};

}  // namespace tidewind
