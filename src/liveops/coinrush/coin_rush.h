#pragma once
#include "liveops/framework/event_purchases.h"
#include "liveops/framework/live_ops_base.h"
#include "services/purchasing/purchasing_module.h"

namespace tidewind {

class CoinRushSheet;
struct CoinRushSheetRow;

// A ladder of steps, each asking for won levels and paying gold. Wins count while the rush is
// joined; the gold of full steps can be collected once the rush has been bought in this window.
class CoinRush : public LiveOpsBase {
public:
    static constexpr const char* StoreProductId = "com.brolune.tidewind.coinrush2";
    static constexpr const char* Placement = "coin_rush_complete";

    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::CoinRush; }
    void Initialize() override;
    void Complete() override;
    bool CanShow() const override;
    engine::Task<> ApplyHomeAction() override;

    // The step the player is on is full.
    bool IsCompleted() const;
    // Wins shown on a step: the wins past the earlier steps, held to the step's need.
    static int StepWins(int winCount, int offset, int need);
    const CoinRushSheet* Sheet() const;

    bool Active() const;
    int Progress() const;
    int WinCount() const;
    // Takes the gold of `steps` full steps; only while the rush is joined and bought.
    bool Collect(int amount, int steps, StatefulComponent* homeView, std::optional<engine::Vector3> from);

protected:
    void OnLevelWin(const LevelWinMessage&) override;

private:
    void OnPurchase(const FulfillPurchaseArgs& args);
    bool Joined() const;
    EventPurchases _purchases;
};

}  // namespace tidewind
