#pragma once

namespace tidewind::engine {

class IObjectResolver;

// Lifecycle steps the container drives on the single-instance objects it
// holds, each in registration order.

// Run inside the build; an error stops the build.
class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Initialize() = 0;
};

// Run once at the first frame after the build, ahead of the first tick.
class IStartable {
public:
    virtual ~IStartable() = default;
    virtual void Start() = 0;
};

// Run every frame.
class ITickable {
public:
    virtual ~ITickable() = default;
    virtual void Tick() = 0;
};

// Run when the scope ends, before its objects are dropped.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

// An object that takes its dependencies from a resolver after it exists:
// objects the container did not create, and default-constructed ones it did.
class IInjectable {
public:
    virtual ~IInjectable() = default;
    virtual void Inject(IObjectResolver& resolver) = 0;
};

}  // namespace tidewind::engine
