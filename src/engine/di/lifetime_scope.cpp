/*
 * Turns collected registrations into a live scope, resolves services through it and its parents,
 * and tears it down again. Build moves the registrations into slots, runs the build steps and then
 * hooks the scope to the frame loop. A lookup finds the nearest scope that knows the type,
 * Instantiate applies the lifetime, and Create runs the factory. Lookups that find nothing are
 * noted in a record shared by all scopes.
 */
#include "engine/di/lifetime_scope.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>

#include "engine/di/resolve_misses.h"
#include "engine/log/log.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {

namespace {
// The registrations being created right now, innermost last; finds cycles.
thread_local std::vector<const detail::Registration*> creating;

std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Keeps one failing Start, Tick or Dispose step from stopping the others. Inject and Initialize
// are called without it, so their errors end the build.
template <class Step>
void RunLogged(const std::string& name, const char* step, Step&& run) {
    try {
        run();
    } catch (...) {
        Log::Error("{} {} error: {}", name, step, ErrorText(std::current_exception()));
    }
}
}  // namespace

std::shared_ptr<LifetimeScope> ContainerBuilder::Build() {
    return LifetimeScope::Build(nullptr, std::move(*this));
}

std::shared_ptr<LifetimeScope> LifetimeScope::CreateChild(
    const std::function<void(ContainerBuilder&)>& configure) {
    ThrowIfDisposed();
    ContainerBuilder builder;
    if (configure) configure(builder);
    return Build(this, std::move(builder));
}

std::shared_ptr<LifetimeScope> LifetimeScope::Build(LifetimeScope* parent, ContainerBuilder&& builder) {
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<LifetimeScope> scope(new LifetimeScope(parent));
    auto registrations = std::move(builder._registrations);
    auto callbacks = std::move(builder._buildCallbacks);
    scope->_slots.reserve(registrations.size());
    for (auto& r : registrations) {
        if (r->services.empty()) r->AddService(r->selfType, r->selfCaster);
        size_t index = scope->_slots.size();
        // Services refer to a slot by index. A registration under two interfaces gets two entries
        // with the same index, so a singleton is one object through both.
        for (auto& [type, caster] : r->services) scope->_services[type].emplace_back(index, caster);
        scope->_slots.push_back({std::move(r), nullptr});
        auto& slot = scope->_slots.back();
        if (slot.registration->kind != detail::RegistrationKind::Factory)
            slot.instance = slot.registration->instance;
    }
    // Linked before the build steps run, so disposing the parent during them also reaches this
    // child.
    if (parent) parent->_children.push_back(scope);
    try {
        scope->RunBuildSteps(callbacks);
    } catch (...) {
        // Objects already created get their Dispose step before the error reaches the caller.
        scope->Dispose();
        throw;
    }
    scope->StartTicking();
    return scope;
}

void LifetimeScope::RunBuildSteps(std::vector<std::function<void(IObjectResolver&)>>& callbacks) {
    // Components were made by the engine; this scope provides for them.
    for (auto& slot : _slots) {
        if (slot.registration->kind != detail::RegistrationKind::Component) continue;
        if (auto* injectable = slot.registration->entryPoints(slot.instance).injectable)
            injectable->Inject(*this);
    }
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].registration->eager) Instantiate(i, *this);
    for (auto& callback : callbacks) callback(*this);
    // By index: an initialise step may create later singletons.
    for (size_t i = 0; i < _slots.size(); ++i) {
        // Empty slots belong to transients and to objects that nothing has resolved yet.
        if (!_slots[i].instance) continue;
        if (auto* initializable = _slots[i].registration->entryPoints(_slots[i].instance).initializable)
            initializable->Initialize();
    }
}

// Takes a snapshot: an object first resolved after this point is not added to the start or tick
// lists. The name pointers stay valid because each registration has its own heap allocation, held
// by its slot.
void LifetimeScope::StartTicking() {
    for (auto& slot : _slots) {
        if (!slot.instance) continue;
        auto steps = slot.registration->entryPoints(slot.instance);
        if (steps.startable) _startables.emplace_back(steps.startable, &slot.registration->implName);
        if (steps.tickable) _tickables.emplace_back(steps.tickable, &slot.registration->implName);
    }
    if (_startables.empty() && _tickables.empty()) return;
    // A weak reference, so the frame loop does not keep the scope alive. The lock in the callback
    // holds it for the length of one frame.
    std::weak_ptr<LifetimeScope> self = weak_from_this();
    _frameCallback = FrameLoop::Main().AddCallback(PlayerLoopTiming::Update, LoopOrder::Container, [self] {
        if (auto scope = self.lock()) scope->OnFrame();
    });
}

void LifetimeScope::OnFrame() {
    // Any step may end this scope (which empties the lists): stop at once then.
    // Its objects are dropped after the frame's steps, not under the running one.
    _inFrame = true;
    // A destructor does this so that it happens on every way out of the frame.
    struct Leave {
        LifetimeScope* scope;
        ~Leave() {
            scope->_inFrame = false;
            Release(scope->_deferredRelease);
        }
    } leave{this};
    if (!_started) {
        _started = true;
        for (size_t i = 0; !_disposed && i < _startables.size(); ++i) {
            auto* startable = _startables[i].first;
            // The name lives in the registration, not in the list, so it survives a step that
            // disposes the scope and clears the list.
            RunLogged(*_startables[i].second, "Start", [startable] { startable->Start(); });
        }
    }
    for (size_t i = 0; !_disposed && i < _tickables.size(); ++i) {
        auto* tickable = _tickables[i].first;
        RunLogged(*_tickables[i].second, "Tick", [tickable] { tickable->Tick(); });
    }
}

LifetimeScope::~LifetimeScope() {
    Dispose();
}

// Pops from the back because a vector does not promise the order in which it destroys its
// elements.
void LifetimeScope::Release(std::vector<detail::ErasedPtr>& objects) {
    while (!objects.empty()) objects.pop_back();
}

void LifetimeScope::Dispose() {
    if (_disposed) return;
    // Set first, so a Dispose call made from within a dispose step returns at once, and those
    // steps can no longer resolve.
    _disposed = true;
    // Moved out because each child erases itself from its parent's list while it is disposed,
    // which would upset a loop over that list.
    auto children = std::move(_children);
    _children.clear();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto child = it->lock()) child->Dispose();
    if (_frameCallback) FrameLoop::Main().RemoveCallback(_frameCallback);
    _frameCallback = 0;
    _startables.clear();
    _tickables.clear();

    // All dispose steps run before any object is dropped, so a step can still use the other
    // objects it holds.
    for (auto& slot : _slots) {
        if (!slot.instance) continue;
        if (auto* disposable = slot.registration->entryPoints(slot.instance).disposable)
            RunLogged(slot.registration->implName, "Dispose", [disposable] { disposable->Dispose(); });
    }
    for (auto& created : _scopedFromParents) {
        if (auto* disposable = created.registration->entryPoints(created.instance).disposable)
            RunLogged(created.registration->implName, "Dispose", [disposable] { disposable->Dispose(); });
    }
    // Dropped last to first, so an object outlives whatever was registered after it.
    std::vector<detail::ErasedPtr> dropped;
    for (auto& slot : _slots) dropped.push_back(std::move(slot.instance));
    // Added after the slots' objects, so these are released before them.
    for (auto& created : _scopedFromParents) dropped.push_back(std::move(created.instance));
    _scopedFromParents.clear();
    if (_inFrame) {
        _deferredRelease = std::move(dropped);
    } else {
        Release(dropped);
    }

    if (_parent) {
        auto& siblings = _parent->_children;
        // When the destructor is the caller, this scope's own weak pointer has already expired, so
        // the null test is what removes it.
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [this](auto& w) {
                                          auto s = w.lock();
                                          return !s || s.get() == this;
                                      }),
                       siblings.end());
        _parent = nullptr;
    }
}

void LifetimeScope::ThrowIfDisposed() const {
    if (_disposed) throw ResolveException("The scope has been disposed");
}

// The nearest scope wins, and within it the last registration: with A then B under one interface,
// this returns B. A child's registration therefore hides its parent's. An unknown type gives null
// and is recorded, not thrown.
std::shared_ptr<void> LifetimeScope::ResolveErased(std::type_index type) {
    ThrowIfDisposed();
    // Not owning: an object keeping its resolver must not keep its scope alive.
    if (type == typeid(IObjectResolver))
        return {std::shared_ptr<void>(), static_cast<IObjectResolver*>(this)};
    if (type == typeid(LifetimeScope)) return {std::shared_ptr<void>(), this};
    for (LifetimeScope* scope = this; scope; scope = scope->_parent) {
        auto it = scope->_services.find(type);
        if (it == scope->_services.end()) continue;
        auto [index, caster] = it->second.back();
        return caster(scope->Instantiate(index, *this));
    }
    ResolveMisses::Record(type);
    return nullptr;
}

namespace {
struct Misses {
    std::set<std::type_index> seen;
    std::vector<std::string> names;
};
Misses& TheMisses() {
    static Misses misses;
    return misses;
}
}  // namespace

// Notes each type once, in the order of first miss. If demangling fails, the raw type name is
// kept; the readable buffer is malloc'ed, hence the free.
void ResolveMisses::Record(std::type_index type) {
    auto& m = TheMisses();
    if (!m.seen.insert(type).second) return;
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    m.names.emplace_back(status == 0 && readable ? readable : type.name());
    std::free(readable);
}

const std::vector<std::string>& ResolveMisses::Names() {
    return TheMisses().names;
}

void ResolveMisses::Clear() {
    TheMisses() = Misses{};
}

// Walks from the root down to this scope, so parents' objects come first, each scope's in
// registration order. No match leaves the output untouched and records no miss.
void LifetimeScope::ResolveAllErased(std::type_index type, std::vector<std::shared_ptr<void>>& out) {
    ThrowIfDisposed();
    std::vector<LifetimeScope*> chain;
    for (LifetimeScope* scope = this; scope; scope = scope->_parent) chain.push_back(scope);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto found = (*it)->_services.find(type);
        if (found == (*it)->_services.end()) continue;
        for (auto [index, caster] : found->second) out.push_back(caster((*it)->Instantiate(index, *this)));
    }
}

detail::ErasedPtr LifetimeScope::Instantiate(size_t index, LifetimeScope& requester) {
    // The slot list does not grow after the build, so this reference stays valid while a factory
    // resolves further objects.
    auto& slot = _slots[index];
    const auto& r = *slot.registration;
    if (r.kind != detail::RegistrationKind::Factory) return slot.instance;
    switch (r.lifetime) {
        case Lifetime::Transient:
            return Create(r, requester);
        case Lifetime::Scoped:
            // The registration was found in a parent, but the object belongs to the scope that
            // asked.
            if (&requester != this) return requester.ScopedInstance(r);
            [[fallthrough]];
        case Lifetime::Singleton:
            if (!slot.instance) {
                // Created with the owning scope as resolver, so a singleton requested through a
                // child never picks up the child's registrations.
                auto object = Create(r, *this);
                // A cycle through the factory may have filled it meanwhile; keep the first.
                if (!slot.instance) slot.instance = std::move(object);
            }
            return slot.instance;
    }
    return nullptr;
}

detail::ErasedPtr LifetimeScope::ScopedInstance(const detail::Registration& registration) {
    for (auto& created : _scopedFromParents)
        if (created.registration == &registration) return created.instance;
    auto object = Create(registration, *this);
    // Stored after its factory returns, so scoped objects it resolved on the way come earlier in
    // the list.
    _scopedFromParents.push_back({&registration, object});
    return object;
}

detail::ErasedPtr LifetimeScope::Create(const detail::Registration& registration, IObjectResolver& resolver) {
    // Meeting a registration already under creation on this thread means a cycle: A needing B
    // needing A reports "A -> B -> A".
    if (std::find(creating.begin(), creating.end(), &registration) != creating.end()) {
        std::string path;
        for (auto* r : creating) path += r->implName + " -> ";
        throw ResolveException("Circular dependency: " + path + registration.implName);
    }
    creating.push_back(&registration);
    // Pops on a throw too; a leftover entry would make later resolves look circular.
    struct Pop {
        ~Pop() { creating.pop_back(); }
    } pop;
    auto object = registration.factory(resolver);
    if (!object) throw ResolveException("The factory of " + registration.implName + " returned null");
    return object;
}

}  // namespace tidewind::engine
