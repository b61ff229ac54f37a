#pragma once
#include <memory>

#include "core/extensions/direction.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/object/object.h"

namespace tidewind {
namespace engine {
class CanvasGroup;
}
class IMonitor;

// A show or hide motion. Apply completes when the motion has ended or was
// cancelled; it never raises the cancellation.
class ITransition {
public:
    virtual ~ITransition() = default;
    virtual engine::Task<> Apply(IMonitor& monitor, engine::CancellationToken token) const = 0;
    // A copy that outlives the caller's value, for motions that run on.
    virtual std::shared_ptr<const ITransition> Clone() const = 0;
};

class NoTransition final : public ITransition {
public:
    static const NoTransition Instance;
    engine::Task<> Apply(IMonitor& monitor, engine::CancellationToken token) const override;
    std::shared_ptr<const ITransition> Clone() const override { return std::make_shared<NoTransition>(); }
};

// The group's alpha from 0 to 1; the monitor is not used.
class FadeTransition final : public ITransition {
public:
    FadeTransition(engine::CanvasGroup* group, float duration);
    engine::Handle<engine::CanvasGroup> CanvasGroup;
    float Duration = 0.2f;
    engine::Task<> Apply(IMonitor& monitor, engine::CancellationToken token) const override;
    std::shared_ptr<const ITransition> Clone() const override {
        return std::make_shared<FadeTransition>(*this);
    }
};

// Scales the view's Popup object in from almost nothing.
class PopupTransition final : public ITransition {
public:
    explicit PopupTransition(float duration) : Duration(duration) {}
    float Duration = 0.25f;
    engine::Task<> Apply(IMonitor& monitor, engine::CancellationToken token) const override;
    std::shared_ptr<const ITransition> Clone() const override {
        return std::make_shared<PopupTransition>(*this);
    }
};

// Moves the view's Page sideways in or out.
class SlideTransition final : public ITransition {
public:
    SlideTransition(tidewind::Direction direction, bool activating, float duration)
        : Direction(direction), Activating(activating), Duration(duration) {}
    tidewind::Direction Direction = tidewind::Direction::Left;
    bool Activating = true;
    float Duration = 0.3f;
    // How far the page starts (or ends) off its place.
    static float Offset(tidewind::Direction direction, float pageWidth);
    engine::Task<> Apply(IMonitor& monitor, engine::CancellationToken token) const override;
    std::shared_ptr<const ITransition> Clone() const override {
        return std::make_shared<SlideTransition>(*this);
    }
};

}  // namespace tidewind
