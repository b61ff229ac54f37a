#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/di/entry_points.h"
#include "engine/di/object_resolver.h"
#include "engine/di/type_name.h"

namespace tidewind::engine {

class LifetimeScope;

enum class Lifetime {
    Transient,  // a new object on every resolve
    Singleton,  // one object, owned by the scope that registered it
    Scoped,     // one object per scope that resolves it
};

// How a class declares every interface it implements, for AsImplementedInterfaces:
//   using Interfaces = TypeList<IFoo, IBar>;
// A derived class's list replaces its base's; join them with TypeListConcat.
template <class... T>
struct TypeList {};

template <class A, class B>
struct TypeListConcat;
template <class... A, class... B>
struct TypeListConcat<TypeList<A...>, TypeList<B...>> {
    using type = TypeList<A..., B...>;
};
template <class A, class B>
using TypeListConcat_t = typename TypeListConcat<A, B>::type;

namespace detail {
using ErasedPtr = std::shared_ptr<void>;
// Turns the implementation's pointer into one of a service type.
using Caster = ErasedPtr (*)(const ErasedPtr& impl);

struct EntryPoints {
    IInitializable* initializable = nullptr;
    IStartable* startable = nullptr;
    ITickable* tickable = nullptr;
    IDisposable* disposable = nullptr;
    IInjectable* injectable = nullptr;
};

enum class RegistrationKind { Factory, Instance, Component };

struct Registration {
    std::string implName;
    RegistrationKind kind = RegistrationKind::Factory;
    Lifetime lifetime = Lifetime::Singleton;
    std::function<ErasedPtr(IObjectResolver&)> factory;
    ErasedPtr instance;
    std::vector<std::pair<std::type_index, Caster>> services;
    std::type_index selfType = typeid(void);
    Caster selfCaster = nullptr;
    EntryPoints (*entryPoints)(const ErasedPtr& impl) = nullptr;
    // The registered type has a lifecycle step, so the build creates it.
    bool eager = false;

    void AddService(std::type_index type, Caster caster) {
        for (auto& s : services)
            if (s.first == type) return;
        services.emplace_back(type, caster);
    }
};

template <class T>
ErasedPtr CastTo(const ErasedPtr& impl) {
    return impl;
}
template <class T, class I>
ErasedPtr CastAs(const ErasedPtr& impl) {
    return std::static_pointer_cast<I>(std::static_pointer_cast<T>(impl));
}

template <class I, class T>
I* Find(T* object) {
    if constexpr (std::is_base_of_v<I, T>) {
        return object;
    } else if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<I*>(object);
    } else {
        return nullptr;
    }
}

// Runtime type wins: an instance registered under a base still takes its steps.
template <class T>
EntryPoints EntryPointsOf(const ErasedPtr& impl) {
    auto* object = static_cast<T*>(impl.get());
    return {Find<IInitializable>(object), Find<IStartable>(object), Find<ITickable>(object),
            Find<IDisposable>(object), Find<IInjectable>(object)};
}

template <class T>
constexpr bool HasLifecycle = std::is_base_of_v<IInitializable, T> || std::is_base_of_v<IStartable, T> ||
                              std::is_base_of_v<ITickable, T>;

template <class T>
std::shared_ptr<T> Construct(IObjectResolver& resolver) {
    std::shared_ptr<T> object;
    if constexpr (std::is_constructible_v<T, IObjectResolver&>) {
        object = std::make_shared<T>(resolver);
    } else {
        static_assert(std::is_default_constructible_v<T>,
                      "Register<T> without a factory needs T(IObjectResolver&) or T()");
        object = std::make_shared<T>();
    }
    if constexpr (std::is_base_of_v<IInjectable, T>) static_cast<IInjectable&>(*object).Inject(resolver);
    return object;
}
}  // namespace detail

// Fluent service types of one registration. Without any As call the
// registration is under its own type only.
template <class T>
class RegistrationBuilder {
public:
    explicit RegistrationBuilder(detail::Registration& registration) : _registration(&registration) {}

    RegistrationBuilder& AsSelf() {
        _registration->AddService(typeid(T), &detail::CastTo<T>);
        return *this;
    }
    template <class... I>
    RegistrationBuilder& As() {
        (Add<I>(), ...);
        return *this;
    }
    RegistrationBuilder& AsImplementedInterfaces() {
        if constexpr (requires { typename T::Interfaces; }) AddList(typename T::Interfaces{});
        return *this;
    }

private:
    template <class I>
    void Add() {
        static_assert(std::is_convertible_v<T*, I*>, "a registration's service must be a public base of it");
        if constexpr (std::is_same_v<T, I>) {
            AsSelf();
        } else {
            _registration->AddService(typeid(I), &detail::CastAs<T, I>);
        }
    }
    template <class... I>
    void AddList(TypeList<I...>) {
        (Add<I>(), ...);
    }

    detail::Registration* _registration;
};

// Collects registrations and build callbacks; Build makes the root scope,
// LifetimeScope::CreateChild a child one.
class ContainerBuilder {
public:
    ContainerBuilder() = default;
    ContainerBuilder(ContainerBuilder&&) = default;
    ContainerBuilder& operator=(ContainerBuilder&&) = default;

    // `factory(IObjectResolver&)` returns a shared_ptr (or unique_ptr) to T or a type derived from it.
    template <class T, class F>
    RegistrationBuilder<T> Register(Lifetime lifetime, F factory) {
        auto& r = Add<T>(detail::RegistrationKind::Factory, lifetime);
        r.factory = [f = std::move(factory)](IObjectResolver& resolver) -> detail::ErasedPtr {
            std::shared_ptr<T> object = f(resolver);
            return object;
        };
        return RegistrationBuilder<T>(r);
    }

    // Constructs T(IObjectResolver&), else T(); an injectable T is injected after.
    template <class T>
    RegistrationBuilder<T> Register(Lifetime lifetime) {
        auto& r = Add<T>(detail::RegistrationKind::Factory, lifetime);
        r.factory = [](IObjectResolver& resolver) -> detail::ErasedPtr {
            return detail::Construct<T>(resolver);
        };
        return RegistrationBuilder<T>(r);
    }

    // An object made elsewhere; the scope shares its ownership and does not inject it.
    template <class T>
    RegistrationBuilder<T> RegisterInstance(std::shared_ptr<T> instance) {
        if (!instance) throw std::invalid_argument("RegisterInstance of a null " + TypeName<T>());
        auto& r = Add<T>(detail::RegistrationKind::Instance, Lifetime::Singleton);
        r.instance = std::move(instance);
        return RegistrationBuilder<T>(r);
    }

    // An engine component, not owned; injected from the scope when it builds.
    template <class T>
    RegistrationBuilder<T> RegisterComponent(T* component) {
        if (!component) throw std::invalid_argument("RegisterComponent of a null " + TypeName<T>());
        auto& r = Add<T>(detail::RegistrationKind::Component, Lifetime::Singleton);
        r.instance = std::shared_ptr<T>(std::shared_ptr<T>(), component);
        return RegistrationBuilder<T>(r);
    }

    // Run after the build, in registration order, before the initialise steps.
    void RegisterBuildCallback(std::function<void(IObjectResolver&)> callback) {
        _buildCallbacks.push_back(std::move(callback));
    }

    // Builds the root scope: creates the objects with lifecycle steps, runs the
    // build callbacks and the initialise steps. Errors of those propagate.
    std::shared_ptr<LifetimeScope> Build();

    size_t Count() const { return _registrations.size(); }

private:
    friend class LifetimeScope;

    template <class T>
    detail::Registration& Add(detail::RegistrationKind kind, Lifetime lifetime) {
        auto r = std::make_unique<detail::Registration>();
        r->implName = TypeName<T>();
        r->kind = kind;
        r->lifetime = lifetime;
        r->selfType = typeid(T);
        r->selfCaster = &detail::CastTo<T>;
        r->entryPoints = &detail::EntryPointsOf<T>;
        r->eager = kind == detail::RegistrationKind::Factory && lifetime != Lifetime::Transient &&
                   detail::HasLifecycle<T>;
        _registrations.push_back(std::move(r));
        return *_registrations.back();
    }

    std::vector<std::unique_ptr<detail::Registration>> _registrations;
    std::vector<std::function<void(IObjectResolver&)>> _buildCallbacks;
};

}  // namespace tidewind::engine
