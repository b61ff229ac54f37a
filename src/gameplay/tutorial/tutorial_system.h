#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/vocabulary/game_enums.h"
#include "data/remote/remote_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class FeatureSheet;
class RemoteConfigModule;
class SheetContainer;
class TutorialModule;

// Asks the tutorial runner for the level's tutorial once the level has been entered: the
// first two levels' guided taps, else the card of a feature that unlocks on this level.
class TutorialSystem : public SystemBase {
public:
    // What is due on the 0-based level: the tutorial screen's class and, for a feature card,
    // the feature it announces. None when nothing is due.
    struct Due {
        std::string Tutorial;
        FeatureType Feature = FeatureType::None;
        bool operator==(const Due&) const = default;
    };
    static std::optional<Due> DueTutorial(int level, const FeatureSheet* features);

    void OnAwake() override;
    void OnLevelTransitionComplete();
    void OnLevelAnimationEnterComplete();
    void HandleTutorial();

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<TutorialModule> _tutorialModule;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    LevelAnimationConfig _levelAnimationConfig;
};

}  // namespace tidewind
