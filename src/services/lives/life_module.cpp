/*
 * Gives lives back against a stored deadline instead of a running countdown, so time spent with
 * the game closed is settled by the first Tick afterwards. SpendLife only lowers the count; the
 * next Tick sees that lives are short and sets a deadline if there is none. Reaching full through
 * GainLife or RefillLife removes the deadline and cancels the full-life notification.
 */
#include "services/lives/life_module.h"

#include <algorithm>
#include <cmath>

#include "core/prefs/time_provider.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/notifications/notifications.h"

namespace tidewind {
namespace {
const engine::TimeSpan Period = engine::TimeSpan::FromMinutes(LifeModule::NextLifeMinutes);
}

LifeModule::LifeModule(engine::IObjectResolver& resolver)
    : _outOfLivesPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<OutOfLivesMessage>()),
      _life(Prefs::Life),
      _nextLifeTimestamp(Prefs::NextLifeTimestamp),
      _unlimitedLifeTimestamp(Prefs::UnlimitedLifeTimestamp),
      _resolver(&resolver),
      _clock([] { return TimeProvider::UtcNow(); }) {}

void LifeModule::Tick() {
    if (IsLifeFull()) return;
    auto now = Now();
    if (!_nextLifeTimestamp.HasValue()) {
        _nextLifeTimestamp.Set(now + Period);
        return;
    }
    auto remaining = _nextLifeTimestamp.Value() - now;
    if (remaining > Period) {
        // The clock went back (or a far time was stored): never wait more than one period.
        _nextLifeTimestamp.Set(now + Period);
        return;
    }
    if (remaining > engine::TimeSpan::Zero()) return;

    double overdue = (-remaining).TotalMinutes();
    // The extra one is the life due at the deadline itself: 65 minutes overdue gives floor(65 /
    // 30) + 1 = 3.
    double periods = std::floor(overdue / NextLifeMinutes) + 1;
    int room = MaxLife - GetCurrentLife();
    // The minimum is taken between doubles, so a huge absence is cut to the free room before the
    // cast to int.
    int toAdd = static_cast<int>(std::min(periods, static_cast<double>(room)));
    for (int i = 0; i < toAdd; ++i) GainLife();

    if (IsLifeFull()) {
        _nextLifeTimestamp.DeleteValue();
    } else {
        // Keeps the part of a period already waited: 65 minutes overdue is 5 minutes into the next
        // one, which leaves 25.
        _nextLifeTimestamp.Set(
            now + engine::TimeSpan::FromMinutes(NextLifeMinutes - std::fmod(overdue, NextLifeMinutes)));
    }
}

bool LifeModule::IsUnlimited() const {
    return _unlimitedLifeTimestamp.Value() > Now();
}

engine::TimeSpan LifeModule::GetRemainingTime() const {
    if (IsLifeFull() || !_nextLifeTimestamp.HasValue()) return engine::TimeSpan::Zero();
    // Negative between the deadline passing and the Tick that settles it.
    return std::min(_nextLifeTimestamp.Value() - Now(), Period);
}

engine::TimeSpan LifeModule::GetUnlimitedTime() const {
    return _unlimitedLifeTimestamp.Value() - Now();
}

void LifeModule::GainLife() {
    if (IsLifeFull()) return;
    _life.Set(_life.Plus(1));
    if (IsLifeFull()) {
        _nextLifeTimestamp.DeleteValue();
        CancelFullLifeNotification();
    }
}

void LifeModule::SpendLife() {
    if (IsUnlimited() || GetCurrentLife() <= 0) return;
    int lives = GetCurrentLife() - 1;
    _life.Set(lives);
    if (lives == 0) _outOfLivesPub.Publish({});
    // Counts a full period for each missing life: with 2 lives left the notification is set for (5
    // - 2) * 30 = 90 minutes from now.
    if (auto notifications = _resolver->TryResolve<INotificationService>()) {
        // a count above full (debug console) schedules nothing in the past
        auto fireTime = Now().ToLocalTime() +
                        engine::TimeSpan::FromMinutes(std::max(0, MaxLife - lives) * NextLifeMinutes);
        notifications->Schedule(Notifications::FullLife, fireTime);
    }
}

void LifeModule::RefillLife() {
    _life.Set(MaxLife);
    _nextLifeTimestamp.DeleteValue();
    CancelFullLifeNotification();
}

void LifeModule::AddUnlimitedTime(engine::TimeSpan span) {
    auto now = Now();
    auto end = _unlimitedLifeTimestamp.Value();
    // Extends a running period and restarts an expired one: adding 30 minutes to 10 remaining
    // gives 40, while an end already past gives 30 from now.
    _unlimitedLifeTimestamp.Set((end > now ? end : now) + span);
}

void LifeModule::CancelFullLifeNotification() {
    if (auto notifications = _resolver->TryResolve<INotificationService>())
        notifications->Cancel(Notifications::FullLife);
}

}  // namespace tidewind
