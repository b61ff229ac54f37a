/*
 * Opens the live event that a deep link names, or tells the player why it cannot be opened. A link
 * that arrives in the main menu is handled at once; one that arrives during bootstrap is held
 * until ApplyHomeAction runs. Either way HandleDeepLink turns the value into an event, asks
 * CanOpen, and then shows the event or passes UnavailableReason to a popup.
 */
#include "liveops/deeplink/live_ops_deep_link.h"

#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "liveops/scheduler/live_ops_module.h"
#include "screens/liveops/live_ops_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace {
// The states are matched by name, so these strings must equal the names the game machine uses.
constexpr const char* kMainMenuState = "GameMainMenuState";
constexpr const char* kBootstrapState = "GameBootstrapState";

// Wording for the log line; the popup receives the enum value itself. Having no default case lets
// the compiler warn when a new reason is not listed.
const char* ReasonName(LiveOpsUnavailableReason reason) {
    switch (reason) {
        case LiveOpsUnavailableReason::NoEntry:
            return "no home entry";
        case LiveOpsUnavailableReason::Locked:
            return "locked";
        case LiveOpsUnavailableReason::CoolingDown:
            return "cooling down";
        case LiveOpsUnavailableReason::SwitchedOff:
            return "switched off";
        case LiveOpsUnavailableReason::NotItsTurn:
            return "not its turn";
        case LiveOpsUnavailableReason::NotStarted:
            return "not started";
        case LiveOpsUnavailableReason::Ended:
            return "ended";
    }
    return "";
}
}  // namespace

LiveOpsDeepLink::LiveOpsDeepLink(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver), _sheetContainer(resolver.TryResolve<SheetContainer>()) {}

// Looked up on each use and may be null, so callers check it first.
std::shared_ptr<LiveOpsModule> LiveOpsDeepLink::Scheduler() const {
    return _resolver.TryResolve<LiveOpsModule>();
}

void LiveOpsDeepLink::Initialize() {
    LiveOpsBase::Initialize();
    if (_bus)
        _subscriptions += _bus->Subscribe<DeepLinkActivatedMessage>(
            [this](const DeepLinkActivatedMessage& m) { OnDeepLink(m); });
}

void LiveOpsDeepLink::OnDeepLink(const DeepLinkActivatedMessage& message) {
    const DeepLinkInfo* info = nullptr;
    // The first Event part wins: "Event/A&Event/B" leads to A, and B is ignored.
    for (const auto& i : message.Infos)
        if (i.Type == DeepLinkType::Event) {
            info = &i;
            break;
        }
    if (!info) return;
    auto machine = _resolver.TryResolve<GameMachine>();
    if (machine && machine->IsInState(kMainMenuState)) {
        HandleDeepLink(*info);
    } else if (machine && machine->IsInState(kBootstrapState) && Prefs::Level.Value() >= 2) {
        // Holds one link; a second one that arrives during bootstrap replaces the first. At level
        // 1 the link is dropped instead.
        _deepLinkInfo = *info;
    } else {
        engine::Log::Info("[LiveOpsDeepLink] Link to \"{}\" dropped: the game is not on its way home",
                          engine::LogExcerpt(info->Value));
    }
}

engine::Task<> LiveOpsDeepLink::ApplyHomeAction() {
    if (!_deepLinkInfo) co_return;
    auto info = *_deepLinkInfo;
    // Cleared before it is handled, so the same link is not opened again on the next home entry.
    _deepLinkInfo.reset();
    HandleDeepLink(info);
    auto monitors = _resolver.TryResolve<Monitors>();
    while (monitors && monitors->IsActive<LiveOpsUnavailableMonitor>()) co_await engine::NextFrame();
}

// Needs an unlocked home slot and the scheduler's consent to show the event at home. An event that
// can be auto-joined must also be joined, not yet ready to complete, and showable; for the others
// the first checks are enough.
bool LiveOpsDeepLink::CanOpen(LiveOps liveOps) const {
    auto scheduler = Scheduler();
    auto* slots = _sheetContainer ? _sheetContainer->HomeLiveOps.get() : nullptr;
    auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
    if (!scheduler || !slot || slot->IsLocked() || !scheduler->CanShowInHome(liveOps)) return false;
    // an event that runs in windows shows only its own running window, never a stale one
    if (scheduler->CanAutoJoin(liveOps))
        return scheduler->IsJoined(liveOps) && !scheduler->CanComplete(liveOps) &&
               scheduler->CanShow(liveOps);
    return true;
}

// The first matching reason wins, so the order of the checks decides what the player reads: an
// event that is both locked and cooling down is reported as locked. It is meant for events that
// CanOpen has refused; for an open one it would still name a reason.
LiveOpsUnavailableReason LiveOpsDeepLink::UnavailableReason(LiveOps liveOps) const {
    using Reason = LiveOpsUnavailableReason;
    auto scheduler = Scheduler();
    auto* slots = _sheetContainer ? _sheetContainer->HomeLiveOps.get() : nullptr;
    auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
    auto* row =
        _sheetContainer && _sheetContainer->LiveOps ? _sheetContainer->LiveOps->Find(liveOps) : nullptr;
    auto* event = scheduler ? scheduler->Instance(liveOps) : nullptr;
    // Must stay first, since the checks below dereference all four pointers.
    if (!slot || !scheduler || !row || !event) return Reason::NoEntry;
    if (slot->IsLocked()) return Reason::Locked;
    // a cooldown that has run out is no reason: the popup never names a day gone by
    if (row->IntervalTimestampUtc.HasValue() && row->IntervalTimestampUtc.Value() > scheduler->UtcNow())
        return Reason::CoolingDown;
    if (event->IsSwitchedOff()) return Reason::SwitchedOff;
    // The event itself declines to be shown, which is reported as ended whether or not the player
    // had joined.
    if (!event->CanShowInHome() || !event->CanShow()) return Reason::Ended;
    if (scheduler->IsJoined(liveOps))
        return scheduler->CanComplete(liveOps) ? Reason::Ended : Reason::NotStarted;
    // For an event the player has not joined, the slot decides: if it currently holds a different
    // event the answer is NotItsTurn, otherwise NotStarted.
    return slot->GetCurrent() != liveOps ? Reason::NotItsTurn : Reason::NotStarted;
}

void LiveOpsDeepLink::HandleDeepLink(const DeepLinkInfo& info) {
    // names only: a number would reach any event, even one without a screen
    auto liveOps = engine::EnumFromName<LiveOps>(TrimBlanks(info.Value), true);
    // None is a valid enum name but not an event, so it is refused along with unknown names.
    if (!liveOps || *liveOps == LiveOps::None) {
        engine::Log::Warning("[LiveOpsDeepLink] \"{}\" is not an event; link ignored",
                             engine::LogExcerpt(info.Value));
        return;
    }
    auto monitors = _resolver.TryResolve<Monitors>();
    if (CanOpen(*liveOps)) {
        if (auto scheduler = Scheduler())
            scheduler->Show(*liveOps, LiveOpsImpressionTrigger::Automatic).Forget();
        return;
    }
    auto reason = UnavailableReason(*liveOps);
    engine::Log::Info("[LiveOpsDeepLink] {} cannot be shown now: {}", EnumName(*liveOps), ReasonName(reason));
    // The popup is optional: without its monitor the refusal appears in the log alone.
    if (auto* unavailable = monitors ? monitors->TryGet<LiveOpsUnavailableMonitor>() : nullptr)
        unavailable->Show(*liveOps, reason);
}

}  // namespace tidewind
