#pragma once
#include <memory>
#include <vector>

namespace tidewind::engine::ecs {

class World;

// When a system's update runs.
enum class SystemStep { Frame, Fixed };

// One system of a group. The group sets World before OnAwake.
class System {
public:
    virtual ~System() = default;
    virtual void OnAwake() {}
    virtual void OnUpdate(float deltaTime) { (void)deltaTime; }
    virtual void Dispose() {}
    // Fixed-step systems update on physics steps only, the others on frames only.
    virtual SystemStep Step() const { return SystemStep::Frame; }

    World* GetWorld() const { return _world; }
    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

protected:
    World* _world = nullptr;

private:
    friend class SystemGroup;
    bool _enabled = true;
};

// Systems in adding order: one list to wake, one per frame, one per physics step.
class SystemGroup {
public:
    void Add(std::shared_ptr<System> system, bool enabled = true);

    void Awake(World& world);
    void Update(float deltaTime);
    void FixedUpdate(float deltaTime);
    void Dispose();

    const std::vector<std::shared_ptr<System>>& All() const { return _all; }
    const std::vector<System*>& FrameSystems() const { return _frame; }
    const std::vector<System*>& FixedSystems() const { return _fixed; }
    bool IsAwake() const { return _awake; }

private:
    std::vector<std::shared_ptr<System>> _all;  // wake order
    std::vector<System*> _frame, _fixed;
    bool _awake = false;
    bool _disposed = false;
};

}  // namespace tidewind::engine::ecs
