/*
 * Keeps the life count, the next life's deadline and the end of the unlimited period in preference
 * values, with no second copy in the object. Lives come back only while Tick is being called; the
 * getters just read. Every time comparison goes through Now(), so a replaced clock moves the
 * refill and the unlimited period together.
 */
#pragma once
#include <functional>
#include <memory>

#include "core/bootstrap/installer_base.h"
#include "core/prefs/prefs.h"
#include "engine/bus/message_bus.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/container_builder.h"

namespace tidewind {

class INotificationService;

// The last life was spent.
struct OutOfLivesMessage {};

// The player's lives: five at most, one back every 30 minutes, none spent while unlimited.
class LifeModule : public ModuleBase, public engine::ITickable {
public:
    using Interfaces = engine::TypeList<engine::ITickable>;
    using Clock = std::function<engine::DateTimeOffset()>;

    static constexpr int MaxLife = 5;
    static constexpr double NextLifeMinutes = 30.0;

    explicit LifeModule(engine::IObjectResolver& resolver);

    void Tick() override;

    int GetCurrentLife() const { return _life.Value(); }
    int GetMaxLife() const { return MaxLife; }
    // A count above MaxLife is full as well, so Tick leaves it alone.
    bool IsLifeFull() const { return _life.Value() > MaxLife - 1; }
    bool IsEnabled() const { return true; }
    bool IsUnlimited() const;
    bool IsLifeAvailable() const { return _life.Value() > 0 || IsUnlimited(); }
    engine::TimeSpan GetRemainingTime() const;
    engine::TimeSpan GetUnlimitedTime() const;

    void GainLife();
    void SpendLife();
    void RefillLife();
    void AddUnlimitedTime(engine::TimeSpan span);

    // The game clock (UTC) by default; tests drive their own.
    void SetClock(Clock clock) { _clock = std::move(clock); }

private:
    engine::DateTimeOffset Now() const { return _clock(); }
    void CancelFullLifeNotification();

    engine::Publisher<OutOfLivesMessage> _outOfLivesPub;
    PrefInt _life;
    // Has no value until Tick starts the timer; reaching full clears it.
    PrefTimestamp _nextLifeTimestamp;
    PrefTimestamp _unlimitedLifeTimestamp;
    // Not owned, and used for notifications long after construction, so the resolver must outlive
    // this module.
    engine::IObjectResolver* _resolver;
    Clock _clock;
};

}  // namespace tidewind
