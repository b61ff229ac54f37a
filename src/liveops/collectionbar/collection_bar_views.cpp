/*
 * Shows the collection bar twice, as a scrolling screen of milestones and as a home widget that
 * also earns and claims. On a win the widget books the tokens at once but leaves the drawn bar
 * alone; the next CollectionBarUpdateMessage grants the due milestones and then plays the bar from
 * the old count to the new. Granting comes first so that a broken animation costs no reward. Until
 * the reveal, the economy's update interceptor holds the counters of the granted items, and the
 * flow either leaves the release to the reveal or does it itself. Both views draw a milestone
 * through ShowCollectionBarReward.
 */
#include "liveops/collectionbar/collection_bar_views.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "gameplay/level/level_messages.h"
#include "liveops/collectionbar/collection_bar.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

// Start scale for the badge's pop: too small to see, yet not zero.
constexpr float kAlmostZero = 0.001f;

// Runs on unscaled time, as the tweens here do, so a wait and its tween stay in step whatever the
// time scale is. Cancelling the token is how HandleFlow is broken off in mid-animation.
engine::Task<> Wait(float seconds, engine::CancellationToken token) {
    return engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime, engine::PlayerLoopTiming::Update,
                         token);
}

engine::CanvasGroup* GroupOf(engine::GameObject* object) {
    return object ? object->GetComponent<engine::CanvasGroup>() : nullptr;
}

}  // namespace

void ShowCollectionBarReward(StatefulComponent* view, const Shop* shop, const engine::SpritePtr& chest,
                             const CollectionBarSheetRow& row) {
    if (!view) return;
    // A row with several rewards has no single quantity to show, so the object is hidden. An empty
    // row keeps it on and leaves image and text as they were.
    bool single = row.Rewards.size() < 2;
    if (auto* quantity = Ext::GetObject(view, ObjectRole::Quantity))
        if (auto* go = quantity->Object.Get()) go->SetActive(single);
    if (row.Rewards.size() == 1) {
        EventViews::ShowReward(view, shop, row.Rewards[0].Type, row.Rewards[0].Quantity, ImageRole::Item);
    } else if (!row.Rewards.empty()) {
        IconInfo icon;
        icon.Sprite = chest;
        // Without a chest sprite the image keeps its former content; the quantity text is blanked
        // in either case.
        if (chest) Ext::SetImage(view, ImageRole::Item, icon);
        Ext::SetText(view, TextRole::Quantity, "");
    }
}

// ---- the event's screen ----

void CollectionBarSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _model = resolver.TryResolve<CollectionBar>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _shop = resolver.TryResolve<Shop>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
}

void CollectionBarSubMonitor::Setup() {
    SubMonitorBase::Setup();
    _currentProgressData = _model ? _model->GetCurrentProgressData() : nullptr;
    auto* sheet = _sheetContainer ? _sheetContainer->CollectionBar.get() : nullptr;
    if (auto* scroll = GetObject(ObjectRole::Scroll)) _list = scroll->GetComponent<EventRecyclingList>();
    if (auto* list = _list.Get(); list && sheet) {
        int count = sheet->Count();
        list->Initialize(this, count);
        int current = _currentProgressData ? _currentProgressData->Id : 1;
        // The list runs from the last milestone down, so the current one sits at index count -
        // current. Starting one index earlier puts the next milestone first: with 10 rows and
        // current 3 that is index 6, milestone 4. On the last milestone the result of -1 is
        // clamped to 0.
        list->RefillCells(std::clamp(count - current - 1, 0, count));
    }
    if (_currentProgressData && _model) {
        ShowCollectionBarReward(View(), _shop.get(), ChestSprite, *_currentProgressData);
        int need = _currentProgressData->Token;
        int t = std::min(_model->GetCurrentTokenCount(), need);
        SetText(TextRole::Token, std::to_string(t) + "/" + std::to_string(need));
        EventViews::SetFill(GetImage(ImageRole::Fill), EventViews::Fill(t, need, "A milestone's Token"));
    }
    _info->Bind(View());
    if (auto* info = _info->View(); info && _model) {
        // The amounts come from the same TokensFor that OnLevelWin books, so the info view and the
        // real payout agree.
        Ext::SetText(info, TextRole::Normal, "+" + std::to_string(_model->TokensFor(ThemeType::Default)));
        Ext::SetText(info, TextRole::Hard, "+" + std::to_string(_model->TokensFor(ThemeType::Hard)));
        Ext::SetText(info, TextRole::SuperHard,
                     "+" + std::to_string(_model->TokensFor(ThemeType::SuperHard)));
    }
}

void CollectionBarSubMonitor::Render() {
    SubMonitorBase::Render();
    SetText(TextRole::Time,
            EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), LiveOps::CollectionBar));
}

void CollectionBarSubMonitor::OnDestroy() {
    _info->Close();
}

// Indexes run against the milestones: the last index is milestone 1 and takes the First container,
// index 0 is the highest and takes Last. In a list of one both tests hold and First wins.
engine::GameObject* CollectionBarSubMonitor::GetObject(int index) {
    auto* list = _list.Get();
    int count = list ? list->TotalCount() : 0;
    auto role = index == count - 1 ? ContainerRole::First
                : index == 0       ? ContainerRole::Last
                                   : ContainerRole::Normal;
    auto* container = GetContainer(role);
    auto* view = container ? container->AddStatefulComponent() : nullptr;
    return view ? view->gameObject() : nullptr;
}

// Which container made the cell is not recorded, so all three are asked to drop it before the
// object is destroyed. Cells are not pooled: GetObject adds a new one each time.
void CollectionBarSubMonitor::ReturnObject(engine::Transform* item) {
    if (!item) return;
    for (auto role : {ContainerRole::First, ContainerRole::Last, ContainerRole::Normal})
        if (auto* container = GetContainer(role)) container->Remove(item->gameObject());
    engine::Object::Destroy(item->gameObject());
}

void CollectionBarSubMonitor::ProvideData(engine::Transform* item, int index) {
    auto* view = item ? item->GetComponent<StatefulComponent>() : nullptr;
    auto* sheet = _sheetContainer ? _sheetContainer->CollectionBar.get() : nullptr;
    // Turns the index into an id: with 10 rows, index 0 is milestone 10 and index 9 is milestone
    // 1.
    const auto* row = sheet ? sheet->Find(sheet->Count() - index) : nullptr;
    if (!view || !row || !_model) return;
    int current = _model->GetCurrentProgress();
    auto* currentRow = _model->GetCurrentProgressData();
    Ext::SetText(view, TextRole::Progress, std::to_string(row->Id));
    ShowCollectionBarReward(view, _shop.get(), ChestSprite, *row);
    // The current milestone can be claimed only when it is the last one, and then no row lies
    // above it. The second test therefore opens the finished bar as a whole, the current row
    // included.
    bool unlocked = row->Id < current || (currentRow && currentRow->Claim.Value());
    Ext::SetState(view, unlocked ? StateRole::Unlock : StateRole::Lock);
    // Comes last because the current row has also been given Lock or Unlock just above.
    if (row->Id == current) Ext::SetState(view, StateRole::Current);
}

// ---- the home widget ----

float CollectionBarHomeElement::SegmentSeconds(float from, float to) {
    // Time grows with the stretch to fill, but a tiny or empty stretch still gets the minimum.
    return std::max((to - from) * SegmentSecondsPerFill, MinSegmentSeconds);
}

void CollectionBarHomeElement::Inject(engine::IObjectResolver& resolver) {
    _model = resolver.TryResolve<CollectionBar>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _shop = resolver.TryResolve<Shop>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _fulfill = resolver.TryResolve<FulfillPurchaseHandler>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    // Held as a raw pointer, so it is valid only as long as another owner keeps the Monitors
    // alive.
    _monitors = resolver.TryResolve<Monitors>().get();
    auto bus = resolver.TryResolve<engine::MessageBus>();
    if (!bus) return;
    // Should Inject run again, dropping the old subscriptions first keeps one win from being
    // booked twice. The handlers capture this, so OnDestroy has to dispose of them as well.
    _subscriptions->Dispose();
    *_subscriptions += bus->Subscribe<LevelWinMessage>([this](const LevelWinMessage& m) { OnLevelWin(m); });
    *_subscriptions += bus->Subscribe<LevelLoseMessage>([this](const LevelLoseMessage&) {
        if (_model && !_model->IsLocked()) SetupBar();
    });
    *_subscriptions += bus->SubscribeAsync<CollectionBarUpdateMessage>(
        [this](const CollectionBarUpdateMessage& m, engine::CancellationToken token) {
            return OnCollectionBarUpdate(m, token);
        });
}

void CollectionBarHomeElement::Setup() {
    ElementBase::Setup();
    _claimView = GetInnerComponent(InnerComponentRole::Claim);
    SetButtonListener(ButtonRole::Select, [this] { OpenEvent(); });
    SetupBar();
}

void CollectionBarHomeElement::OnActivated() {
    ElementBase::OnActivated();
    SetState(StateRole::Reset);
}

void CollectionBarHomeElement::OnDestroy() {
    // This token ends the waits of HandleFlow; the next line stops the tweens that were started
    // beside them.
    _destroyed->Cancel();
    _motions->Cancel();
    _subscriptions->Dispose();
}

void CollectionBarHomeElement::Render() {
    ElementBase::Render();
    SetText(TextRole::Time,
            EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), LiveOps::CollectionBar));
}

void CollectionBarHomeElement::SetupBar() {
    if (!_model) return;
    _currentProgressData = _model->GetCurrentProgressData();
    if (!_currentProgressData) return;
    int need = _currentProgressData->Token;
    // The milestone and count stored here are what the player sees, and HandleFlow fills the bar
    // from them. They must keep their old values between a win and its flow, because the flow adds
    // _currentTotalReward itself: 8 drawn and 5 won has to start from 8, not from 13.
    _currentTokenCount = std::min(_model->GetCurrentTokenCount(), need);
    SetText(TextRole::Token, std::to_string(_currentTokenCount) + "/" + std::to_string(need));
    EventViews::SetFill(GetImage(ImageRole::Fill),
                        EventViews::Fill(_currentTokenCount, need, "A milestone's Token"));
    ShowCollectionBarReward(View(), _shop.get(), ChestSprite, *_currentProgressData);
}

void CollectionBarHomeElement::OpenEvent() {
    // A tap during the claim flow is ignored, so the event's screen does not open over the running
    // animation.
    if (_isInClaim || !_scheduler) return;
    _scheduler->Show(LiveOps::CollectionBar, LiveOpsImpressionTrigger::Manual).Forget();
}

void CollectionBarHomeElement::OnLevelWin(const LevelWinMessage& message) {
    // A full bar earns nothing more. Otherwise the tokens enter the balance right here, while the
    // drawn bar waits for HandleFlow; _currentTotalReward keeps the amount for it and
    // _isUpdateRequired tells it that there is a win to play.
    if (!_model || _model->IsLocked() || _model->IsProgressComplete()) return;
    _currentTotalReward = _model->TokensFor(message.Theme);
    if (_economyModule) {
        EconomyTransaction t;
        t.Placement = "level_win";
        t.Item = Item::CollectionBarToken;
        t.Units = _currentTotalReward;
        _economyModule->Add(t);
    }
    _isUpdateRequired = true;
    // The message may come without a list; when there is one, the tokens join the win's other
    // rewards.
    if (message.Rewards)
        message.Rewards->push_back(RewardInfo{Item::CollectionBarToken, _currentTotalReward});
}

// Grants what is due before any of it is shown: it marks the rows, pays them out and leaves the
// payouts in _fulfillPayouts for HandleFlow or Run to reveal. Two rows with 1 and 3 rewards leave
// 4 payouts. With nothing due, both lists end empty and the interceptor is not switched on.
void CollectionBarHomeElement::HandleRewardPayouts() {
    _claimableProgresses->clear();
    _fulfillPayouts->clear();
    if (!_model) return;
    *_claimableProgresses = _model->GetClaimableProgresses();
    if (_claimableProgresses->empty()) return;
    std::vector<Item> items;
    for (auto* row : *_claimableProgresses)
        for (const auto& reward : row->Rewards) items.push_back(reward.Type);
    // Has to precede the payouts, or the counters would show the new amounts before the reveal.
    if (_economyModule) _economyModule->EnableUpdateInterceptor(items);
    // the claimed marks and the rewards reach the file together
    engine::PreferenceBatch batch;
    for (auto* row : *_claimableProgresses) {
        // From here on GetClaimableProgresses leaves the row out, so a second message cannot pay
        // it again; _claimableProgresses still holds it for the animation.
        row->Claim.Set(true);
        if (_analyticsModule) {
            LiveOpsMilestoneArgs args;
            args.MilestoneLevel = row->Id;
            _analyticsModule->LiveOpsMilestoneCompleted(LiveOps::CollectionBar, args);
        }
        for (const auto& reward : row->Rewards) {
            FulfillPayout payout{reward.Type, static_cast<double>(reward.Quantity)};
            if (_fulfill) _fulfill->HandleFreePayout(payout, "collection_bar");
            _fulfillPayouts->push_back(payout);
            if (_analyticsModule) {
                LiveOpsItemTransactionArgs args;
                args.MilestoneLevel = row->Id;
                args.Item = reward.Type;
                args.TransactionType = TransactionType::In;
                args.NbUnits = reward.Quantity;
                _analyticsModule->LiveOpsItemTransaction(LiveOps::CollectionBar, args);
            }
        }
    }
}

engine::Task<> CollectionBarHomeElement::OnCollectionBarUpdate(const CollectionBarUpdateMessage&,
                                                               engine::CancellationToken token) {
    // These two frames lie outside the try, so a cancel here leaves before anything has been
    // granted or held.
    auto frames = engine::DelayFrame(2, engine::PlayerLoopTiming::Update, token);
    co_await frames;
    HandleRewardPayouts();
    try {
        auto run = Run(token);
        co_await run;
    } catch (const engine::OperationCanceledException&) {
        // A cancel releases the counters, the raycaster and the claim flag, and is then passed on
        // to the publisher. The other failures below get the same release but are logged and end
        // here.
        if (_economyModule) _economyModule->DisableUpdateInterceptor();
        if (_monitors) _monitors->RestoreRaycaster(this);
        _isInClaim = false;
        throw;
    } catch (const std::exception& e) {
        engine::Log::Error("[CollectionBarHomeElement] The claim could not be shown: {}", e.what());
        // what was claimed is granted; the counters it held must not stay frozen
        if (_economyModule) _economyModule->DisableUpdateInterceptor();
        if (_monitors) _monitors->RestoreRaycaster(this);
        _isInClaim = false;
    }
}

engine::Task<> CollectionBarHomeElement::Run(engine::CancellationToken token) {
    auto flow = HandleFlow();
    co_await flow;
    // HandleFlow empties the list when it takes on the reveal itself, so payouts found here have
    // not been shown yet.
    if (_fulfillPayouts->empty()) co_return;
    // milestones claimed without a pending win (a restart between the win and this home entry)
    // still show what they paid, and the reveal releases the held counters
    auto* reveal = _monitors ? _monitors->TryGet<FulfillRewardMonitor>() : nullptr;
    auto payouts = *_fulfillPayouts;
    _fulfillPayouts->clear();
    *_shown = payouts;
    if (!reveal) {
        // With no reveal to release the held counters, it has to be done here.
        if (_economyModule) _economyModule->DisableUpdateInterceptor();
        co_return;
    }
    auto shown = reveal->Show(payouts, 0);
    co_await shown;
    (void)token;
}

engine::Task<> CollectionBarHomeElement::HandleFlow() {
    if (!_model || _model->IsLocked()) co_return;
    // No win to play: the bar just follows the model, and any payouts are left for Run.
    if (!_isUpdateRequired) {
        SetupBar();
        co_return;
    }
    // The waits follow the widget's own life: OnDestroy cancels this token.
    auto token = _destroyed->Token();
    engine::Handle<CollectionBarHomeElement> self(this);
    // Cleared before the first wait, so that a further message does not play the same win again.
    _isUpdateRequired = false;
    _isInClaim = true;
    _segments->clear();
    // Stays off until the end of the flow, apart from the reveal; after an exception
    // OnCollectionBarUpdate restores it.
    if (_monitors) _monitors->DisableRaycaster(this);
    SetState(StateRole::Reset);
    SetState(StateRole::Claim);
    if (_claimView) {
        Ext::SetText(_claimView, TextRole::Quantity, "+" + std::to_string(_currentTotalReward));
        Ext::SetText(_claimView, TextRole::Multiplier, "x" + std::to_string(_currentMultiplier));
    }
    engine::Handle<engine::CanvasGroup> background(
        GroupOf(GetImage(ImageRole::Background) ? GetImage(ImageRole::Background)->gameObject() : nullptr));
    if (background.Get())
        engine::Tween::Create(0.f, 1.f, 0.25f)
            .WithClock(engine::TweenClock::Unscaled)
            .WithDelay(0.3f)
            .Bind([background](float a) {
                if (auto* g = background.Get()) g->alpha = a;
            })
            .AddTo(*_motions);
    auto* item = _claimView ? Ext::GetObject(_claimView, ObjectRole::Item) : nullptr;
    engine::Handle<engine::Transform> badge(item && item->Object.Get() ? item->Object->transform() : nullptr);
    if (badge.Get()) {
        badge->gameObject()->SetActive(true);
        badge->SetLocalScale({kAlmostZero, kAlmostZero, kAlmostZero});
        engine::Tween::Create(kAlmostZero, 1.f, 0.35f)
            .WithClock(engine::TweenClock::Unscaled)
            .WithDelay(0.4f)
            .WithEase(engine::Ease::OutBack)
            .Bind([badge](float s) {
                if (auto* t = badge.Get()) t->SetLocalScale({s, s, s});
            })
            .AddTo(*_motions);
    }
    // Waits out the longest tween started above: the badge takes 0.4 + 0.35 = 0.75 seconds, the
    // background 0.3 + 0.25 = 0.55. The tweens themselves are not awaited, so a changed delay or
    // length needs a changed wait.
    auto popped = Wait(0.75f, token);
    co_await popped;
    if (background.Get())
        engine::Tween::Create(1.f, 0.f, 0.3f)
            .WithClock(engine::TweenClock::Unscaled)
            .WithDelay(0.5f)
            .Bind([background](float a) {
                if (auto* g = background.Get()) g->alpha = a;
            })
            .AddTo(*_motions);
    // Again delay plus length of the fade, 0.5 + 0.3 seconds.
    auto faded = Wait(0.8f, token);
    co_await faded;
    // the tokens fly into the bar's token icon
    auto* tokenImage = GetImage(ImageRole::Token);
    if (badge.Get() && tokenImage) {
        engine::Vector3 from = badge->position(), to = tokenImage->transform()->position();
        engine::Tween::Create(1.f, 0.42f, 0.35f)
            .WithClock(engine::TweenClock::Unscaled)
            .WithEase(engine::Ease::InQuad)
            .Bind([badge](float s) {
                if (auto* t = badge.Get()) t->SetLocalScale({s, s, s});
            })
            .AddTo(*_motions);
        engine::Tween::Create(0.f, 1.f, 0.35f)
            .WithClock(engine::TweenClock::Unscaled)
            .WithEase(engine::Ease::InQuad)
            .Bind([badge, from, to](float t) {
                auto* b = badge.Get();
                if (!b) return;
                // The bow is zero at t = 0 and t = 1, so the badge leaves and lands exactly on its
                // two points. At t = 0.5 the sine is 1 and the OutExpo factor about 0.97, so h is
                // about 3.04 and the badge swings some 1.5 units towards negative x.
                float h = std::sin(std::numbers::pi_v<float> * t) *
                          engine::Evaluate(engine::Ease::OutExpo, t) * std::numbers::pi_v<float>;
                engine::Vector3 at = from + (to - from) * std::clamp(t, 0.f, 1.f);
                at.x -= 0.5f * h;
                b->SetPosition(at);
            })
            .AddTo(*_motions);
        auto flown = Wait(0.35f, token);
        co_await flown;
    }
    if (!self.Get()) co_return;
    if (auto* car = GetObject(ObjectRole::ParticleCar)) car->SetActive(true);
    if (badge.Get()) badge->gameObject()->SetActive(false);
    // the bar fills milestone by milestone
    int used = 0;
    // At least one round, so a win that completes no milestone still moves the bar. Otherwise
    // there is one round for each claimed milestone, and tokens that spill into the next one are
    // drawn by SetupBar at the end.
    int n = std::max<int>(1, static_cast<int>(_claimableProgresses->size()));
    auto* fill = GetImage(ImageRole::Fill);
    engine::Handle<engine::RectTransform> fillRect(fill ? fill->rectTransform() : nullptr);
    for (int i = 0; i < n; ++i) {
        // The first round takes the milestone on display, which may be partly filled already; the
        // later ones come from the claimed list and start empty.
        const CollectionBarSheetRow* milestone = i == 0 ? _currentProgressData : (*_claimableProgresses)[i];
        if (!milestone) break;
        if (i > 0) {
            if (auto* particle = GetObject(ObjectRole::ParticleItem)) particle->SetActive(true);
            engine::Handle<engine::Transform> icon(
                GetObject(ObjectRole::Item) ? GetObject(ObjectRole::Item)->transform() : nullptr);
            auto shrink = engine::Tween::Create(1.f, 0.f, 0.3f)
                              .WithClock(engine::TweenClock::Unscaled)
                              .WithEase(engine::Ease::InOutBack)
                              .Bind([icon](float s) {
                                  // InOutBack overshoots its end, which would make the scale
                                  // negative and mirror the icon for a moment.
                                  s = std::max(s, 0.f);
                                  if (auto* t = icon.Get()) t->SetLocalScale({s, s, s});
                              });
            shrink.AddTo(*_motions);
            auto shrunk = Wait(0.3f, token);
            co_await shrunk;
            // Swapped while the icon is shrunk to nothing, so the change itself is not seen.
            ShowCollectionBarReward(View(), _shop.get(), ChestSprite, *milestone);
            engine::Tween::Create(0.25f, 1.f, 0.075f)
                .WithClock(engine::TweenClock::Unscaled)
                .Bind([icon](float s) {
                    if (auto* t = icon.Get()) t->SetLocalScale({s, s, s});
                })
                .AddTo(*_motions);
            auto grown = Wait(0.075f, token);
            co_await grown;
        }
        int from = i == 0 ? _currentTokenCount : 0;
        int required = milestone->Token;
        // Spends the win across the rounds, with used as the part already spent. Take 8/10 drawn,
        // a win of 9 and a next milestone of 5: the first round goes from 8 to 10 and spends 2,
        // the second from 0 to 5 and spends 5, and the last 2 are left for SetupBar.
        int to = std::min(required, _currentTotalReward + from - used);
        used += to - from;
        float end = EventViews::Fill(to, required, "A milestone's Token");
        // The first round starts at the edge as it is drawn, so the bar does not jump when the
        // tween begins.
        float start = i == 0 && fillRect.Get() ? fillRect->anchorMax().x : 0.f;
        float seconds = SegmentSeconds(start, end);
        _segments->push_back({milestone->Id, from, to, required, seconds});
        // Number and bar use the same seconds and the same ease, so the count matches the fill all
        // the way.
        engine::Tween::Create(from, to, seconds)
            .WithClock(engine::TweenClock::Unscaled)
            .WithEase(engine::Ease::OutQuad)
            .Bind([this, self, required](int value) {
                if (self.Get())
                    SetText(TextRole::Token, std::to_string(value) + "/" + std::to_string(required));
            })
            .AddTo(*_motions);
        engine::Tween::Create(start, end, seconds)
            .WithClock(engine::TweenClock::Unscaled)
            .WithEase(engine::Ease::OutQuad)
            .Bind([fillRect](float x) {
                if (auto* r = fillRect.Get()) r->SetAnchorMax({x, r->anchorMax().y});
            })
            .AddTo(*_motions);
        auto filled = Wait(seconds, token);
        co_await filled;
    }
    if (!_fulfillPayouts->empty() && _monitors) {
        auto* reveal = _monitors->TryGet<FulfillRewardMonitor>();
        auto payouts = *_fulfillPayouts;
        // Emptied before the reveal, because an empty list tells Run that these payouts are dealt
        // with.
        _fulfillPayouts->clear();
        *_shown = payouts;
        // The raycaster is given back for the reveal and taken again after it, so the restore at
        // the end of the flow still has its counterpart.
        _monitors->RestoreRaycaster(this);
        if (reveal) {
            auto shown = reveal->Show(payouts, 0);
            co_await shown;
        } else if (_economyModule) {
            _economyModule->DisableUpdateInterceptor();
        }
        _monitors->DisableRaycaster(this);
    }
    if (!self.Get()) co_return;
    // Reads the model again, which draws any spill-over in the next milestone and sets the
    // starting point for the next win.
    SetupBar();
    SetState(StateRole::Reset);
    _isInClaim = false;
    if (_monitors) _monitors->RestoreRaycaster(this);
}

// Ties the two type names to their classes in the component registry. When the data has no
// ChestSprite string the member stays as it was, and without a sprite a row with several rewards
// keeps the image it already has.
void RegisterCollectionBarTypes() {
    engine::ComponentRegistry::Register<CollectionBarSubMonitor>("CollectionBarSubMonitor")
        .Field("view", &StatefulView::view)
        .Reader([](CollectionBarSubMonitor& s, const nlohmann::json& j, engine::TemplateReader&) {
            if (auto it = j.find("ChestSprite"); it != j.end() && it->is_string())
                s.ChestSprite = engine::Sprites::Load(it->get<std::string>());
        });
    engine::ComponentRegistry::Register<CollectionBarHomeElement>("CollectionBarHomeElement")
        .Field("view", &StatefulView::view)
        .Reader([](CollectionBarHomeElement& s, const nlohmann::json& j, engine::TemplateReader&) {
            if (auto it = j.find("ChestSprite"); it != j.end() && it->is_string())
                s.ChestSprite = engine::Sprites::Load(it->get<std::string>());
        });
}

}  // namespace tidewind
