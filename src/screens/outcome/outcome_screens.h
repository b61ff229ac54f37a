#pragma once
#include "services/views/outcome_screens.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class Monitors;

// The end-of-level screens as the outcome states see them: the revive, lose and win screens
// of the screen layer, found when first asked for.
class OutcomeScreens : public ILevelOutcomeScreens {
public:
    explicit OutcomeScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    void ShowRevive() override;
    void ShowLose() override;
    void SetResults(const WinResultArgs& args) override;
    const WinResultArgs& Results() const override;
    void ShowWin() override;

private:
    Monitors* Layer() const;

    engine::IObjectResolver& _resolver;
    // What the win screen holds while the screen layer is not there (tests of the states).
    WinResultArgs _results;
};

}  // namespace tidewind
