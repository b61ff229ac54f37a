/*
 * Runs two popups for live events: a host that shows an event's own screen, and a notice that
 * explains why an event cannot be shown. The host looks up the event's template path in
 * LiveOpsData, activates itself, loads the template as a sub-monitor and holds the view until
 * deactivation clears it. _currentType ties these steps together: it is claimed before the load
 * starts, compared when the load ends and reset on deactivation. The notice picks a localized
 * phrase by reason, fills in the name, day or level from the sheets, and activates itself once its
 * texts are set.
 */
#include "screens/liveops/live_ops_monitor.h"

#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/localization/localization.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace {

// The search resumes behind the inserted value, so a value that itself contains the placeholder is
// not replaced again without end. The placeholder must not be empty, because an empty one matches
// at every position.
std::string ReplaceArg(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// The placeholders may stand in either order, which leaves word order to the translation: "{1}:
// {0}" with "Regatta" and "12" gives "12: Regatta".
std::string FormatTwo(const std::string& pattern, const std::string& a, const std::string& b) {
    return ReplaceArg(ReplaceArg(pattern, "{0}", a), "{1}", b);
}

// The phrase of a reason that needs only the event's name.
std::string ReasonPhrase(LiveOpsUnavailableReason reason) {
    switch (reason) {
        case LiveOpsUnavailableReason::SwitchedOff:
            return Phrase::LiveOpsUnavailableOff();
        case LiveOpsUnavailableReason::NotItsTurn:
            return Phrase::LiveOpsUnavailableTurn();
        case LiveOpsUnavailableReason::NotStarted:
            return Phrase::LiveOpsUnavailableNotStarted();
        // Show calls this for four reasons, so the default stands for Ended.
        default:
            return Phrase::LiveOpsUnavailableEnded();
    }
}

}  // namespace

void LiveOpsMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _liveOpsData = resolver.TryResolve<LiveOpsData>();
}

void LiveOpsMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] { OnCloseClicked(); });
}

void LiveOpsMonitor::OnActivated() {
    MonitorBase::OnActivated();
    // Unscaled time lets the guard run out even while the game's time scale is zero.
    _activateTimer = Util::UniTimer(CloseGuardSeconds).SetUnscaled();
}

// Resetting the type is what lets the next Show pass its first check. It also tells a load still
// in flight that its event is no longer wanted.
void LiveOpsMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    RemoveSubMonitor();
    _currentView = nullptr;
    _currentType = LiveOps::None;
}

void LiveOpsMonitor::OnCloseClicked() {
    // a tap that opened the host must not close it at once
    if (!_activateTimer.IsExpired()) return;
    if (_monitors) _monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

engine::Task<StatefulComponent*> LiveOpsMonitor::Show(LiveOps liveOps) {
    // A repeated call gets the view of the first one, which is null while that first load is still
    // running. The event asked for is not compared, so another event has to wait until the host is
    // closed.
    if (_currentType != LiveOps::None) co_return _currentView.Get();
    // Claimed before the first suspension, so a second Show during the load already finds the host
    // taken.
    _currentType = liveOps;
    std::string path;
    if (_liveOpsData) {
        auto it = _liveOpsData->DataByType.find(liveOps);
        if (it != _liveOpsData->DataByType.end()) path = it->second.MonitorTemplate;
    }
    if (_monitors) _monitors->Additive<LiveOpsMonitor>(&NoTransition::Instance);
    // Missing data, an event without an entry and an entry without a template all arrive here as
    // an empty path.
    if (path.empty()) throw std::runtime_error("no live-op screen for " + EnumName(liveOps));
    engine::Handle<LiveOpsMonitor> self(this);
    auto load = AddSubMonitor(path);
    StatefulComponent* view = co_await load;
    // The host may have been destroyed, or closed and perhaps reopened for another event, during
    // the load. The handle is tested first because _currentType can be read only while the host
    // exists. A view that comes too late is returned but not recorded as current.
    if (!self.Get() || _currentType != liveOps) co_return view;
    // A template with its own close button gets the same guarded handler as the host's button.
    if (view && view->HasButton(RoleValue(ButtonRole::Close)))
        StatefulComponentExtensions::SetButtonListener(view, ButtonRole::Close, [this] { OnCloseClicked(); });
    _currentView = view;
    co_return view;
}

void LiveOpsUnavailableMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _liveOpsData = resolver.TryResolve<LiveOpsData>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
}

void LiveOpsUnavailableMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] { OnCloseClicked(); });
}

std::string LiveOpsUnavailableMonitor::FormatDay(const engine::DateTimeOffset& utc) {
    // Day and month are taken from the value as it stands, with no conversion to the player's time
    // zone here.
    return FormatTwo(Phrase::DayOfMonth(), std::to_string(utc.Day()), Phrase::MonthName(utc.Month()));
}

void LiveOpsUnavailableMonitor::Show(LiveOps liveOps, LiveOpsUnavailableReason reason) {
    auto* row = _sheetContainer && _sheetContainer->LiveOps ? _sheetContainer->LiveOps->Find(liveOps) : nullptr;
    // Without a sheet row the notice does not open. Past this check _sheetContainer is known to be
    // set, which the slot lookup below relies on.
    if (!row) return;
    std::string name = Extensions::ToLocalizedName(liveOps);
    SetText(TextRole::Title, name);
    if (_liveOpsData) {
        auto it = _liveOpsData->DataByType.find(liveOps);
        if (it != _liveOpsData->DataByType.end()) SetImage(ImageRole::Icon, it->second.HomeIcon2);
    }
    auto* slots = _sheetContainer->HomeLiveOps.get();
    auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
    std::string desc = name;  // no slot and no other reason: the plain name says enough
    switch (reason) {
        case LiveOpsUnavailableReason::CoolingDown:
            // A cooldown without a date falls through to the level text, and if the event has no
            // slot either, the plain name remains.
            if (row->IntervalTimestampUtc.HasValue()) {
                desc = FormatTwo(Phrase::LiveOpsUnavailableDate(), name,
                                 FormatDay(row->IntervalTimestampUtc.Value()));
                break;
            }
            [[fallthrough]];
        case LiveOpsUnavailableReason::Locked:
            // A slot with UnlockLevel 12 puts the event's name at {0} and "12" at {1}.
            if (slot)
                desc = FormatTwo(Phrase::LiveOpsUnavailableLevel(), name, std::to_string(slot->UnlockLevel));
            break;
        case LiveOpsUnavailableReason::SwitchedOff:
        case LiveOpsUnavailableReason::NotItsTurn:
        case LiveOpsUnavailableReason::NotStarted:
        case LiveOpsUnavailableReason::Ended:
            desc = ReplaceArg(ReasonPhrase(reason), "{0}", name);
            break;
        case LiveOpsUnavailableReason::NoEntry:
            break;
    }
    SetText(TextRole::Desc, desc);
    if (_monitors) _monitors->Additive<LiveOpsUnavailableMonitor>();
}

void LiveOpsUnavailableMonitor::OnCloseClicked() {
    if (_monitors) _monitors->Deactivate<LiveOpsUnavailableMonitor>(&NoTransition::Instance);
}

}  // namespace tidewind
