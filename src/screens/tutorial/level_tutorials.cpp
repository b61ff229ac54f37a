/*
 * Runs the guided tutorials of the first two levels and the cards that present an unlocked feature
 * or booster. A guided tutorial masks the board, limits input to one carrier, waits for the tap,
 * then waits until another carrier is full. A card shows its texts and pictures and waits for its
 * Claim button; its SetCustomScope must come before Play, which reads the type stored there.
 * TutorialScreens finds these screens by type name and opens or closes them. The caller's token
 * cancels the waits, and for guided tutorials a scene load does so too.
 */
#include "screens/tutorial/level_tutorials.h"

#include "core/data_containers/core_data_assets.h"
#include "core/views/entity_components.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/lifetime_scope.h"
#include "engine/di/object_resolver.h"
#include "engine/ecs/world.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/features/boosters.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "services/interaction/interaction_module.h"
#include "services/localization/localization.h"
#include "services/scenes/scene_module.h"

namespace tidewind {
namespace {
// How long the board must stay still before a carrier that is not full never will be.
constexpr float SettledSeconds = 1.0f;

// False as soon as one conveyor slot holds an element or one carrier is moving blocks. Entities
// without a behaviour are skipped, and a world with no slots and no carriers counts as settled.
bool BoardSettled(engine::ecs::World& world) {
    auto& slots = world.GetPool<ConveyorSlotView>();
    for (int i = 0; i < slots.Count(); ++i)
        if (auto* slot = slots.Get(slots.EntityAt(i)).Behaviour; slot && slot->HasElement()) return false;
    auto& carriers = world.GetPool<CarrierView>();
    for (int i = 0; i < carriers.Count(); ++i)
        if (auto* c = carriers.Get(carriers.EntityAt(i)).Behaviour; c && c->IsTransferringOrAddingBlocks())
            return false;
    return true;
}

engine::Vector3 PivotOf(Carrier* carrier) {
    return carrier->Pivot ? carrier->Pivot->position() : carrier->transform()->position();
}
}  // namespace

// All three may be null, and later code checks each before use. Main and Highlight are taken
// without ownership, while Interaction is shared, which lets Restrict watch it through a weak
// pointer.
void TutorialBase::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    Main = resolver.TryResolve<TutorialMonitor>().get();
    Highlight = resolver.TryResolve<HighlightMonitor>().get();
    Interaction = resolver.TryResolve<InteractionModule>();
}

// The key is the object's name, so renaming the object gives the tutorial a new key.
std::string TutorialBase::GetSaveKey() const {
    return gameObject()->name();
}

void GuidedTutorialBase::Inject(engine::IObjectResolver& resolver) {
    TutorialBase::Inject(resolver);
    _sceneModule = resolver.TryResolve<SceneModule>();
}

// An empty list also stands for a missing scene or world, so the callers' count check covers that
// too. The order matters, because the Play methods pick their carriers by index.
std::vector<Carrier*> GuidedTutorialBase::StoreCarriers() const {
    auto* scene = _sceneModule ? _sceneModule->Container() : nullptr;
    auto world = scene ? scene->TryResolve<engine::ecs::World>() : nullptr;
    // spare carriers stay hidden until a booster calls them: never the one to tap
    return world ? EnabledBehaviours<Carrier>(*world) : std::vector<Carrier*>{};
}

// Cancelled by the caller's token or by the scene load, whichever comes first. The Play methods
// keep the returned source in a local for as long as they use its token.
std::unique_ptr<engine::CancellationTokenSource> GuidedTutorialBase::Link(
    engine::CancellationToken token) const {
    std::vector<engine::CancellationToken> tokens{token};
    if (_sceneModule) tokens.push_back(_sceneModule->SceneLoadToken());
    return engine::CancellationTokenSource::CreateLinked(tokens);
}

// Returns after the interaction or, without an interaction module, at once. The guide stays on
// screen, so the caller has to remove it with ClearGuide. The target must exist, as its pivot is
// read first.
engine::Task<> GuidedTutorialBase::GuideFirstTap(Carrier* target, const std::string& text,
                                                 engine::CancellationToken token) {
    engine::Vector3 pivot = PivotOf(target);
    // The text takes the camera's x but the carrier's y and z; without a camera it lines up with
    // the carrier.
    float cameraX = _camera ? _camera->transform()->position().x : pivot.x;
    if (Main) {
        Main->SetText(text, 0, engine::Vector3{cameraX, pivot.y, pivot.z - TextBack});
        Main->SetHand(pivot + engine::Vector3{0, 0, HandForward}, {0, 0});
    }
    Restrict(target);
    // only the carrier that takes the tap shows through the mask: a second lit one reads as
    // tappable too
    if (target && target->Highlight) target->Highlight->SetActive(true);
    if (Highlight) Highlight->ShowMask(MaskAlpha);
    if (Interaction) {
        auto tap = Interaction->OnInteractAsync(token);
        co_await tap;
    }
}

void GuidedTutorialBase::Restrict(Carrier* target) {
    if (!Interaction) return;
    Interaction->SetRestrictedInteractable(target);
    if (!_sceneModule) return;
    // A pooled carrier comes back in later levels: the allowed one must not outlive its level.
    std::weak_ptr<InteractionModule> interaction = Interaction;
    IInteractable* allowed = target;
    *_sceneGone = _sceneModule->SceneLoadToken().Register([interaction, allowed] {
        if (auto i = interaction.lock(); i && i->RestrictedInteractable() == allowed)
            i->SetRestrictedInteractable(nullptr);
    });
}

// Leaves the tap restriction as it is; SecondLevelTutorial changes that itself. The highlight goes
// off on every carrier in the list, so the target need not be passed in.
void GuidedTutorialBase::ClearGuide() {
    if (Main) {
        Main->ClearText();
        Main->HideHand();
    }
    if (Highlight) Highlight->ClearMask();
    // the highlights go with the mask they stood out from
    for (auto* carrier : StoreCarriers())
        if (carrier->Highlight) carrier->Highlight->SetActive(false);
}

// Returns when the carrier is full, gone or without a world, and also when the board has been
// still for SettledSeconds, so the tutorial does not hang on a carrier that will not fill. The
// caller is not told which of these ended the wait.
engine::Task<> GuidedTutorialBase::WaitUntilFull(Carrier* carrier, engine::CancellationToken token) {
    engine::Handle<Carrier> watched(carrier);
    float still = 0;
    auto scene = _sceneModule;
    // The reference to still stays valid because it lives in this coroutine, which is suspended
    // below while the condition is polled.
    auto done = [watched, scene, &still] {
        auto* c = watched.Get();
        if (!c || c->IsFull()) return true;
        auto* container = scene ? scene->Container() : nullptr;
        auto world = container ? container->TryResolve<engine::ecs::World>() : nullptr;
        if (!world) return true;
        // Frame times add up only while the board rests, and any movement starts the count over:
        // after 0.9 s of rest and one moving block, a full second is needed again.
        still = BoardSettled(*world) ? still + engine::Time::deltaTime() : 0;
        return still >= SettledSeconds;
    };
    auto wait = engine::WaitUntil(done, engine::PlayerLoopTiming::Update, token);
    co_await wait;
    if (auto* c = watched.Get(); c && !c->IsFull())
        engine::Log::Warning("[{}] The board settled with the carrier not full; the tutorial ends",
                             gameObject()->name());
}

// The tap on the first carrier is followed by a wait for the second to fill. The second is kept as
// a handle because it may go away during the guide, and it is asked again before use.
engine::Task<bool> FirstLevelTutorial::Play(engine::CancellationToken playToken) {
    auto linked = Link(playToken);
    auto token = linked->Token();
    auto carriers = StoreCarriers();
    if (carriers.size() < 2) {
        engine::Log::Warning("[FirstLevelTutorial] The level has fewer than two carriers; nothing to guide");
        co_return false;
    }
    engine::Handle<Carrier> first(carriers[0]), second(carriers[1]);
    auto guide = GuideFirstTap(carriers[0], Phrase::FirstLevelTutorial(), token);
    co_await guide;
    ClearGuide();
    if (!second.Get()) co_return false;
    auto full = WaitUntilFull(second.Get(), token);
    co_await full;
    co_return false;
}

// Needs three carriers: after the tap on the first it waits for the second to fill, and after the
// tap on the third it waits for the first. Handles are asked again after each wait, and a missing
// carrier ends the tutorial early.
engine::Task<bool> SecondLevelTutorial::Play(engine::CancellationToken playToken) {
    auto linked = Link(playToken);
    auto token = linked->Token();
    auto carriers = StoreCarriers();
    if (carriers.size() < 3) {
        engine::Log::Warning(
            "[SecondLevelTutorial] The level has fewer than three carriers; nothing to guide");
        co_return false;
    }
    engine::Handle<Carrier> first(carriers[0]), second(carriers[1]), third(carriers[2]);
    auto guide = GuideFirstTap(carriers[0], Phrase::SecondLevelTutorial(), token);
    co_await guide;
    // nothing is tappable while the first run finds its carrier
    if (Interaction) Interaction->SetRestrictedInteractable(nullptr);
    ClearGuide();
    if (!second.Get()) co_return false;
    auto secondFull = WaitUntilFull(second.Get(), token);
    co_await secondFull;

    // a third carrier with nothing to send could never take the guided tap
    if (!third.Get() || third.Get()->IsEmpty() || third.Get()->IsComplete()) co_return false;
    // This tap is guided by the hand alone, without text or mask.
    if (Main) Main->SetHand(PivotOf(third.Get()) + engine::Vector3{0, 0, HandForward}, {0, 0});
    if (Interaction) {
        Restrict(third.Get());
        auto tap = Interaction->OnInteractAsync(token);
        co_await tap;
    }
    if (Main) Main->HideHand();
    if (!first.Get()) co_return false;
    auto firstFull = WaitUntilFull(first.Get(), token);
    co_await firstFull;
    co_return false;
}

// The listener looks up _claim at the moment of the click, so a tap while no card is waiting does
// nothing.
void CardTutorialBase::Setup() {
    TutorialBase::Setup();
    if (auto* claim = GetButton(ButtonRole::Claim)) {
        engine::Handle<CardTutorialBase> self(this);
        claim->onClick.AddListener([self] {
            if (auto* s = self.Get(); s && s->_claim) s->_claim->TrySetResult();
        });
    }
}

// Completes when the listener from Setup sets the result, or ends through the token. Clicks are
// limited to the button's screen rectangle, measured after the canvas is placed. Each wait makes a
// new source, so an earlier tap cannot complete a later card.
engine::Task<> CardTutorialBase::WaitForClaim(engine::CancellationToken token) {
    auto* claim = GetButton(ButtonRole::Claim);
    auto* rect = claim ? claim->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    auto* canvas = GetCanvas() ? GetCanvas()->rootCanvas() : nullptr;
    if (!rect || !canvas || !_monitors) {
        engine::Log::Warning("[{}] No Claim button to wait for; the card closes at once",
                             gameObject()->name());
        co_return;
    }
    engine::CanvasSpace::PlaceOnScreen(*canvas);
    _monitors->SetClickableArea(engine::CanvasSpace::ScreenRect(*canvas, *rect));
    _claim = std::make_shared<engine::TaskCompletionSource<>>();
    auto click = engine::AttachExternalCancellation(_claim->GetTask(), token);
    co_await click;
    _claim.reset();
}

void FeatureTutorial::Inject(engine::IObjectResolver& resolver) {
    CardTutorialBase::Inject(resolver);
    _features = resolver.TryResolve<Features>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
}

// A missing scope, or one without a feature, resets the type to None, so that the feature of an
// earlier opening is not shown again.
void FeatureTutorial::SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& scope) {
    auto feature = scope ? scope->TryResolve<FeatureType>() : nullptr;
    _unlockedFeature = feature ? *feature : FeatureType::None;
}

// Without the Features data the card still shows its texts and waits for Claim; only the icon is
// left untouched.
engine::Task<bool> FeatureTutorial::Play(engine::CancellationToken token) {
    SetText(TextRole::Title, Extensions::ToLocalizedName(_unlockedFeature));
    SetText(TextRole::Desc, Extensions::ToLocalizedDesc(_unlockedFeature));
    if (_features) {
        const auto& entry = _features->Get(_unlockedFeature);
        if (auto* icon = GetImage(ImageRole::Icon)) {
            SetImage(ImageRole::Icon, entry.Icon);
            float s = entry.IconScaleMultiplier;
            icon->transform()->SetLocalScale({s, s, s});
        }
    }
    auto claim = WaitForClaim(token);
    co_await claim;
    co_return false;
}

void BoosterTutorial::Inject(engine::IObjectResolver& resolver) {
    CardTutorialBase::Inject(resolver);
    _boosters = resolver.TryResolve<Boosters>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
}

void BoosterTutorial::SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& scope) {
    auto booster = scope ? scope->TryResolve<BoosterType>() : nullptr;
    _unlockedBooster = booster ? *booster : BoosterType::None;
}

engine::Task<bool> BoosterTutorial::Play(engine::CancellationToken token) {
    SetText(TextRole::Title, Extensions::ToLocalizedName(_unlockedBooster));
    SetText(TextRole::Desc, Extensions::ToLocalizedDesc(_unlockedBooster));
    if (_boosters) {
        const auto& entry = _boosters->Get(_unlockedBooster);
        SetImage(ImageRole::Background, entry.Background);
        SetImage(ImageRole::Icon, entry.Icon);
    }
    auto claim = WaitForClaim(token);
    co_await claim;
    co_return false;
}

Monitors* TutorialScreens::Registry() {
    return _resolver.TryResolve<Monitors>().get();
}

// These names match the ones in RegisterTutorialScreenTypes, so a new tutorial needs an entry in
// both places. An unknown name or a missing registry gives null.
ITutorial* TutorialScreens::Find(std::string_view typeName) {
    auto* monitors = Registry();
    if (!monitors) return nullptr;
    if (typeName == "FirstLevelTutorial") return monitors->Get<FirstLevelTutorial>();
    if (typeName == "SecondLevelTutorial") return monitors->Get<SecondLevelTutorial>();
    if (typeName == "FeatureTutorial") return monitors->Get<FeatureTutorial>();
    if (typeName == "BoosterTutorial") return monitors->Get<BoosterTutorial>();
    return nullptr;
}

// Applied to the object, typeid gives its concrete class, so the actual tutorial is opened and not
// TutorialBase. An ITutorial that is not a TutorialBase is ignored.
void TutorialScreens::Open(ITutorial& tutorial) {
    auto* screen = dynamic_cast<TutorialBase*>(&tutorial);
    if (auto* monitors = Registry(); monitors && screen) monitors->Additive(typeid(*screen));
}

void TutorialScreens::Close(ITutorial& tutorial) {
    auto* screen = dynamic_cast<TutorialBase*>(&tutorial);
    if (auto* monitors = Registry(); monitors && screen) monitors->Deactivate(screen);
}

void RegisterTutorialScreenTypes() {
    // The four types are registered together, so finding the first is enough to make a repeated
    // call do nothing.
    if (engine::ComponentRegistry::Find("FirstLevelTutorial")) return;
    RegisterMonitorType<FirstLevelTutorial>("FirstLevelTutorial");
    RegisterMonitorType<SecondLevelTutorial>("SecondLevelTutorial");
    RegisterMonitorType<FeatureTutorial>("FeatureTutorial");
    RegisterMonitorType<BoosterTutorial>("BoosterTutorial");
}

}  // namespace tidewind
