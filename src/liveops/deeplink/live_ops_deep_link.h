#pragma once
#include <optional>

#include "liveops/deeplink/deep_link_module.h"
#include "liveops/framework/live_ops_base.h"
#include "screens/liveops/live_ops_monitor.h"

namespace tidewind {

class LiveOpsModule;
class SheetContainer;

// Opens the event a deep link names: at once on the home screen, or on the next home entry
// when the link arrived while the game was starting towards home.
class LiveOpsDeepLink : public LiveOpsBase {
public:
    explicit LiveOpsDeepLink(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::DeepLink; }
    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;

    // Opens the named event, or the popup that says why it cannot be shown.
    void HandleDeepLink(const DeepLinkInfo& info);
    // Whether the event may be opened by a link now: its slot is open, it may show in home and,
    // for an event the scheduler runs in windows, it is joined and its window has not ended.
    bool CanOpen(LiveOps liveOps) const;
    // Why CanOpen is false, for the popup that tells the player.
    LiveOpsUnavailableReason UnavailableReason(LiveOps liveOps) const;
    const std::optional<DeepLinkInfo>& Pending() const { return _deepLinkInfo; }

private:
    void OnDeepLink(const DeepLinkActivatedMessage& message);
    std::shared_ptr<LiveOpsModule> Scheduler() const;

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::optional<DeepLinkInfo> _deepLinkInfo;
};

}  // namespace tidewind
