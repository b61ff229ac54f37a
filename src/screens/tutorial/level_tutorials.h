#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "services/tutorial/tutorial_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace engine {
class LifetimeScope;
}
class Boosters;
class Carrier;
class Features;
class HighlightMonitor;
class InteractionModule;
class SceneModule;
class SheetContainer;
class TutorialMonitor;

// A level tutorial: a screen the tutorial runner opens over the level and plays.
class TutorialBase : public MonitorBase, public ITutorial {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    // Its object's name.
    std::string GetSaveKey() const override;

    TutorialMonitor* Main = nullptr;
    HighlightMonitor* Highlight = nullptr;
    std::shared_ptr<InteractionModule> Interaction;
};

// The first and second level's guided taps: hand, text and mask over the board's carriers.
class GuidedTutorialBase : public TutorialBase {
public:
    static constexpr float TextBack = 3.25f;
    static constexpr float HandForward = 2.0f;
    static constexpr float MaskAlpha = 0.75f;

    void Inject(engine::IObjectResolver& resolver) override;
    // The level's shown carriers in the order they entered its world; none outside a level.
    std::vector<Carrier*> StoreCarriers() const;

protected:
    // Text, hand, the only tappable carrier, highlights and mask; ends at the accepted tap.
    engine::Task<> GuideFirstTap(Carrier* target, const std::string& text, engine::CancellationToken token);
    // Text, hand, mask and highlights off.
    void ClearGuide();
    // Ends when the carrier is full, or when nothing on the board can fill it any more (the
    // board has settled), or when it is gone: a board that cannot fill it never holds the level
    // in the tutorial.
    engine::Task<> WaitUntilFull(Carrier* carrier, engine::CancellationToken token);
    // The play's token, ended too by the level scene's going.
    std::unique_ptr<engine::CancellationTokenSource> Link(engine::CancellationToken token) const;

    // Only the tutorial's carrier may be tapped until the level ends; its scene's going drops it.
    void Restrict(Carrier* target);

    std::shared_ptr<SceneModule> _sceneModule;
    FreshOnCopy<engine::CancellationRegistration> _sceneGone;
};

class FirstLevelTutorial : public GuidedTutorialBase {
public:
    engine::Task<bool> Play(engine::CancellationToken token) override;
};

class SecondLevelTutorial : public GuidedTutorialBase {
public:
    engine::Task<bool> Play(engine::CancellationToken token) override;
};

// A card tutorial: title, text, icon and the one clickable Claim button.
class CardTutorialBase : public TutorialBase {
public:
    void Setup() override;

protected:
    engine::Task<> WaitForClaim(engine::CancellationToken token);

private:
    std::shared_ptr<engine::TaskCompletionSource<>> _claim;
};

// The card of a level feature that unlocks on this level.
class FeatureTutorial : public CardTutorialBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& scope) override;
    engine::Task<bool> Play(engine::CancellationToken token) override;
    FeatureType UnlockedFeature() const { return _unlockedFeature; }

private:
    std::shared_ptr<Features> _features;
    std::shared_ptr<SheetContainer> _sheetContainer;
    FeatureType _unlockedFeature = FeatureType::None;
};

// The card of a newly unlocked booster; nothing starts it yet.
class BoosterTutorial : public CardTutorialBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& scope) override;
    engine::Task<bool> Play(engine::CancellationToken token) override;

private:
    std::shared_ptr<Boosters> _boosters;
    std::shared_ptr<SheetContainer> _sheetContainer;
    BoosterType _unlockedBooster = BoosterType::None;
};

// The runner's way to the tutorial screens, through the screen registry.
class TutorialScreens : public ITutorialScreens {
public:
    explicit TutorialScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}
    ITutorial* Find(std::string_view typeName) override;
    void Open(ITutorial& tutorial) override;
    void Close(ITutorial& tutorial) override;

private:
    Monitors* Registry();
    engine::IObjectResolver& _resolver;
};

// Declares the tutorial screens to the template registry and the screens' scope.
void RegisterTutorialScreenTypes();

}  // namespace tidewind
