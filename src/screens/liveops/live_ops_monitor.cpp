#include "screens/liveops/live_ops_monitor.h"

#include <fmt/format.h>

#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/localization/localization.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace {

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

std::string ReplaceArg(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

std::string FormatTwo(const std::string& pattern, const std::string& a, const std::string& b) {
    return ReplaceArg(ReplaceArg(pattern, "{0}", a), "{1}", b);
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
    _activateTimer = Util::UniTimer(CloseGuardSeconds).SetUnscaled();
}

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
    if (_currentType != LiveOps::None) co_return _currentView.Get();
    _currentType = liveOps;
    std::string path;
    if (_liveOpsData) {
        auto it = _liveOpsData->DataByType.find(liveOps);
        if (it != _liveOpsData->DataByType.end()) path = it->second.MonitorTemplate;
    }
    if (_monitors) _monitors->Additive<LiveOpsMonitor>(&NoTransition::Instance);
    if (path.empty()) throw std::runtime_error("no live-op screen for " + EnumName(liveOps));
    engine::Handle<LiveOpsMonitor> self(this);
    auto load = AddSubMonitor(path);
    StatefulComponent* view = co_await load;
    if (!self.Get() || _currentType != liveOps) co_return view;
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

void LiveOpsUnavailableMonitor::Show(LiveOps liveOps) {
    auto* row = _sheetContainer && _sheetContainer->LiveOps ? _sheetContainer->LiveOps->Find(liveOps) : nullptr;
    if (!row) return;
    std::string name = Extensions::ToLocalizedName(liveOps);
    SetText(TextRole::Title, name);
    if (_liveOpsData) {
        auto it = _liveOpsData->DataByType.find(liveOps);
        if (it != _liveOpsData->DataByType.end()) SetImage(ImageRole::Icon, it->second.HomeIcon2);
    }
    std::string desc;
    if (row->IntervalTimestampUtc.HasValue()) {
        auto at = row->IntervalTimestampUtc.Value();
        std::string day = fmt::format("{} {}", at.Day(), kMonths[(at.Month() + 11) % 12]);
        desc = FormatTwo(Phrase::LiveOpsUnavailableDate(), name, day);
    } else {
        auto* slots = _sheetContainer->HomeLiveOps.get();
        auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
        // neither cooling down nor in a slot: the plain name says enough
        desc = slot ? FormatTwo(Phrase::LiveOpsUnavailableLevel(), name, std::to_string(slot->UnlockLevel)) : name;
    }
    SetText(TextRole::Desc, desc);
    if (_monitors) _monitors->Additive<LiveOpsUnavailableMonitor>();
}

void LiveOpsUnavailableMonitor::OnCloseClicked() {
    if (_monitors) _monitors->Deactivate<LiveOpsUnavailableMonitor>(&NoTransition::Instance);
}

}  // namespace tidewind
