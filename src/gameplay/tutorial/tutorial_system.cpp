#include "gameplay/tutorial/tutorial_system.h"

#include "core/prefs/prefs.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "gameplay/level/level_messages.h"
#include "services/tutorial/tutorial_module.h"

namespace tidewind {
namespace {
// Each tutorial shows once per try: its play never counts, so the limit is never reached.
constexpr int PlayCount = 1;
}  // namespace

std::optional<TutorialSystem::Due> TutorialSystem::DueTutorial(int level, const FeatureSheet* features) {
    if (level == 0) return Due{"FirstLevelTutorial"};
    if (level == 1) return Due{"SecondLevelTutorial"};
    FeatureType feature = FeatureType::None;
    // the sheet counts levels from 1: the feature unlocked by the level being played
    if (features && features->TryGetUnlockedFeature(level + 1, feature))
        return Due{"FeatureTutorial", feature};
    return std::nullopt;
}

void TutorialSystem::Inject(engine::IObjectResolver& resolver) {
    _tutorialModule = resolver.TryResolve<TutorialModule>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

void TutorialSystem::OnAwake() {
    SystemBase::OnAwake();
    if (_remoteConfigModule)
        _levelAnimationConfig = _remoteConfigModule->GetDataClassNew<LevelAnimationConfig>();
}

void TutorialSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelTransitionCompleteMessage>(
        bag, [this](const LevelTransitionCompleteMessage&) { OnLevelTransitionComplete(); });
    Subscribe<LevelAnimationEnterCompleteMessage>(
        bag, [this](const LevelAnimationEnterCompleteMessage&) { OnLevelAnimationEnterComplete(); });
}

// Exactly one of the two moments counts: after the camera entry by default, after the
// level's drive-in when that is switched on.
void TutorialSystem::OnLevelTransitionComplete() {
    if (!_levelAnimationConfig.Enter) HandleTutorial();
}

void TutorialSystem::OnLevelAnimationEnterComplete() {
    if (_levelAnimationConfig.Enter) HandleTutorial();
}

void TutorialSystem::HandleTutorial() {
    if (!_tutorialModule) return;
    auto due = DueTutorial(Prefs::Level.Value(), _sheetContainer ? _sheetContainer->Features.get() : nullptr);
    if (!due) return;
    TutorialModule::Installation installation;
    if (due->Tutorial == "FeatureTutorial") {
        auto feature = std::make_shared<FeatureType>(due->Feature);
        installation = [feature](engine::ContainerBuilder& builder) {
            builder.RegisterInstance(feature).AsSelf();
        };
    }
    // not awaited: the runner plays it over the level
    _tutorialModule->TryPlay(due->Tutorial, std::move(installation), PlayCount).Forget();
}

}  // namespace tidewind
