/*
 * Draws the battle pass screen from the BattlePass model and its sheet, and passes taps back to
 * the model. Setup fills the header and hands this object to a recycling list, which uses
 * GetObject to make a row, ProvideData to fill it and ReturnObject to drop it. A claim goes to the
 * model first and the rows are then refilled from the stored flags, so they keep no claim state of
 * their own. The tutorial and the reward pop-over are coroutines that share one cancellation
 * source and one motion group, both cancelled in OnDestroy.
 */
#include "liveops/battlepass/battle_pass_sub_monitor.h"

#include <algorithm>

#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "liveops/battlepass/battle_pass.h"
#include "services/purchasing/products.h"
#include "services/purchasing/purchasing_module.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {
// Scale the reward pop-over grows from and shrinks to: too small to see, yet not an exact zero.
constexpr float kAlmostZero = 0.001f;
}

// These lookups may come back null, so the code below checks each service before using it and
// shows less when one is absent.
void BattlePassSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _model = resolver.TryResolve<BattlePass>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _shop = resolver.TryResolve<Shop>();
    _purchasing = resolver.TryResolve<PurchasingModule>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
}

void BattlePassSubMonitor::Setup() {
    SubMonitorBase::Setup();
    // Serves the header and the first scroll position in this method; ProvideData asks the model
    // again, because the level can move on while the screen is open.
    _currentLevelData = _model ? _model->GetCurrentLevelData() : nullptr;
    _buyView = GetInnerComponent(InnerComponentRole::Buy);
    if (_buyView) {
        _buyView->gameObject()->SetActive(false);
        Ext::SetButtonListener(_buyView, ButtonRole::Close,
                               [this] { _buyView->gameObject()->SetActive(false); });
        Ext::SetButtonListener(_buyView, ButtonRole::Buy, [this] {
            if (_purchasing) _purchasing->StartPurchase(Products::BattlePass, "", BattlePass::Placement);
        });
        if (_purchasing)
            Ext::SetText(_buyView, TextRole::Price,
                         _purchasing->GetProductMetadata(Products::BattlePass).LocalizedPriceString);
    }
    if (_purchasing) {
        // The callback holds a handle instead of `this`, so a purchase that finishes after the
        // screen is gone finds null and does nothing.
        engine::Handle<BattlePassSubMonitor> self(this);
        // OnDestroy needs this id to remove the listener; it stays -1 when there is no purchasing
        // module.
        _listenerId =
            _purchasing->AddPurchaseListener(Products::BattlePass, [self](const FulfillPurchaseArgs&) {
                if (auto* s = self.Get()) s->OnPurchased();
            });
    }
    _info->Bind(View());
    SetButtonListener(ButtonRole::Activate, [this] { OpenBuyView(); });
    if (auto* activate = GetButton(ButtonRole::Activate))
        activate->gameObject()->SetActive(!(_model && _model->Premium.Value()));
    if (_currentLevelData && _model) {
        int need = _currentLevelData->KeyCount;
        // Capped at the need, so a level needing 10 keys with 14 in hand reads "10/10".
        int k = std::min(need, _model->GetCurrentKeyCount());
        SetText(TextRole::Progress, std::to_string(_currentLevelData->Id));
        SetText(TextRole::Item, std::to_string(k) + "/" + std::to_string(need));
        EventViews::SetFill(GetImage(ImageRole::Fill), EventViews::Fill(k, need, "A pass level's KeyCount"));
    }
    // This is the base overload that looks up an object by role; the overload taking an int,
    // further down, makes list rows.
    if (auto* scroll = GetObject(ObjectRole::Scroll)) _list = scroll->GetComponent<EventRecyclingList>();
    auto* list = _list.Get();
    auto* sheet = _sheetContainer ? _sheetContainer->BattlePass.get() : nullptr;
    if (!list || !sheet) return;
    list->Initialize(this, sheet->Count());
    // The list must be initialized before either branch fills it. Without the tutorial it opens
    // two rows before the current level: level 7 starts at index 5, while levels 0 to 2 start at
    // 0.
    if (_model && _model->IsTutorialRequired())
        Tutorial().Forget();
    else
        list->RefillCells(std::max((_currentLevelData ? _currentLevelData->Id : 0) - 2, 0));
}

void BattlePassSubMonitor::Render() {
    SubMonitorBase::Render();
    auto left = EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), LiveOps::BattlePass);
    SetText(TextRole::Time, left);
    if (_buyView && _buyView->gameObject()->activeSelf()) Ext::SetText(_buyView, TextRole::Time, left);
}

// Cancelling the token ends the waits of both coroutines, and the motion group stops their tweens,
// before the rest is torn down.
void BattlePassSubMonitor::OnDestroy() {
    _destroyed->Cancel();
    _motions->Cancel();
    _info->Close();
    if (_purchasing && _listenerId >= 0)
        _purchasing->RemovePurchaseListener(Products::BattlePass, _listenerId);
    // A cancelled tutorial returns without restoring the raycaster and leaves its flag set, so the
    // restore happens here.
    if (_tutorialRunning && _monitors) _monitors->RestoreRaycaster(this);
}

void BattlePassSubMonitor::OpenBuyView() {
    if (_buyView) _buyView->gameObject()->SetActive(true);
}

// Picks the container, and so the look, of a new row. The first and last rows win over the current
// level: with 30 rows and level 5, index 0 is First, 29 is Last, 5 is Lock and the others are
// Normal.
engine::GameObject* BattlePassSubMonitor::GetObject(int index) {
    auto* list = _list.Get();
    int last = list ? list->TotalCount() - 1 : 0;
    int current = _model ? _model->GetCurrentLevel() : 0;
    auto role = index == 0         ? ContainerRole::First
                : index == last    ? ContainerRole::Last
                : index == current ? ContainerRole::Lock
                                   : ContainerRole::Normal;
    auto* container = GetContainer(role);
    auto* view = container ? container->AddStatefulComponent() : nullptr;
    return view ? view->gameObject() : nullptr;
}

// The role a row was made with is not recorded, and the current level may have changed since, so
// all four containers are asked to let go of it before it is destroyed.
void BattlePassSubMonitor::ReturnObject(engine::Transform* item) {
    if (!item) return;
    // rows are cheap: a row scrolled away goes, and its container makes the next one
    for (auto role : {ContainerRole::First, ContainerRole::Last, ContainerRole::Lock, ContainerRole::Normal})
        if (auto* container = GetContainer(role)) container->Remove(item->gameObject());
    engine::Object::Destroy(item->gameObject());
}

// The list index doubles as the row id in the sheet lookup, so ids are expected to run from 0
// without gaps.
void BattlePassSubMonitor::ProvideData(engine::Transform* item, int index) {
    auto* view = item ? item->GetComponent<StatefulComponent>() : nullptr;
    auto* sheet = _sheetContainer ? _sheetContainer->BattlePass.get() : nullptr;
    const auto* row = sheet ? sheet->Find(index) : nullptr;
    auto* current = _model ? _model->GetCurrentLevelData() : nullptr;
    if (!view || !row || !current) return;
    // Earlier levels are unlocked, and the current one is too once its keys are full. On level 4
    // with 6 of 10 keys, rows 0 to 3 are open; row 4 joins them at 10.
    bool unlocked =
        row->Id < current->Id || (row->Id == current->Id && _model->GetCurrentKeyCount() >= row->KeyCount);
    Ext::SetState(view, unlocked ? StateRole::Unlock : StateRole::Lock);
    Ext::SetText(view, TextRole::Progress, row->Id == 0 ? std::string() : std::to_string(row->Id));
    FillPart(Ext::GetInnerComponent(view, InnerComponentRole::Free), *row, false, unlocked);
    FillPart(Ext::GetInnerComponent(view, InnerComponentRole::Paid), *row, true, unlocked);
}

// Runs again on the same part at each refresh, so it starts from the Reset state and sets its
// buttons up anew.
void BattlePassSubMonitor::FillPart(StatefulComponent* part, const BattlePassSheetRow& row, bool paid,
                                    bool unlocked) {
    if (!part || !_model) return;
    const auto& rewards = paid ? row.PaidRewards : row.FreeRewards;
    const auto& flag = paid ? row.PaidClaim : row.FreeClaim;
    Ext::SetState(part, StateRole::Reset);
    // A single reward shows its own icon and quantity; otherwise a chest stands in and the
    // quantity text is blanked.
    if (rewards.size() == 1) {
        EventViews::ShowReward(part, _shop.get(), rewards[0].Type, rewards[0].Quantity, ImageRole::Item);
    } else {
        // Paid chests repeat by row id: with three sprites, row 7 takes index 1. The empty check
        // also keeps the modulo from dividing by zero.
        engine::SpritePtr chest =
            paid ? (PaidChestSprites.empty() ? nullptr : PaidChestSprites[row.Id % PaidChestSprites.size()])
                 : FreeChestSprite;
        if (chest) Ext::SetImage(part, ImageRole::Item, chest);
        Ext::SetText(part, TextRole::Quantity, "");
    }
    bool hasRewards = BattlePass::HasRewards(row, paid);
    bool claimable = unlocked && !flag.Value() && hasRewards;
    // A paid track without the pass shows Lock even on a reached level; a free track not yet
    // reached stays in Reset.
    if (paid && !_model->Premium.Value())
        Ext::SetState(part, StateRole::Lock);
    else if (unlocked)
        // a track with nothing to claim shows as done, the same way the badge leaves it out
        Ext::SetState(part, flag.Value() || !hasRewards ? StateRole::Completed : StateRole::Claim);
    if (auto* button = Ext::GetButton(part, ButtonRole::Claim)) {
        // Without this, each refill would add one more listener and a single tap would call Claim
        // several times.
        button->onClick.RemoveAllListeners();
        button->interactable = claimable && (!paid || _model->Premium.Value());
        // Copied so that the listener carries the id and not a reference to the row.
        int id = row.Id;
        engine::Handle<StatefulComponent> p(part);
        button->onClick.AddListener([this, p, id, paid] { Claim(p.Get(), id, paid); });
    }
    if (auto* activate = paid && Ext::HasButton(part, ButtonRole::Activate)
                             ? Ext::GetButton(part, ButtonRole::Activate)
                             : nullptr) {
        activate->onClick.RemoveAllListeners();
        activate->onClick.AddListener([this] { OpenBuyView(); });
    }
}

// The button is disarmed before the model is asked, and the reward is settled in the model before
// anything is animated. A refused claim returns early and leaves the button disarmed until the row
// is next filled.
void BattlePassSubMonitor::Claim(StatefulComponent* part, int rowId, bool paid) {
    if (auto* button = part ? Ext::GetButton(part, ButtonRole::Claim) : nullptr) button->interactable = false;
    if (!_model || !_model->Claim(rowId, paid)) return;
    auto* sheet = _sheetContainer ? _sheetContainer->BattlePass.get() : nullptr;
    const auto* row = sheet ? sheet->Find(rowId) : nullptr;
    auto* last = _model->GetLastProgressData();
    RefreshRows();
    if (!row || !part) return;
    const auto& rewards = paid ? row->PaidRewards : row->FreeRewards;
    // Several rewards open the pop-over on any row. A single one does so only near the end: if the
    // last progress row has Id 30, that means rows 29 and up.
    int milestone = rowId + 1;
    if (rewards.size() > 1 || (last && milestone >= last->Id)) RewardPopOver(part, rewards).Forget();
}

void BattlePassSubMonitor::RefreshRows() {
    if (auto* list = _list.Get()) list->RefreshCells();
}

// FillPart reads the Premium flag, so the model must have set it before the rows are refreshed
// here.
void BattlePassSubMonitor::OnPurchased() {
    if (!gameObject()->activeInHierarchy()) return;
    // the model opened the pass and switched the advertisements off; this shows it
    RefreshRows();
    if (_buyView) _buyView->gameObject()->SetActive(false);
    if (auto* activate = GetButton(ButtonRole::Activate)) activate->gameObject()->SetActive(false);
}

// Shows the list from its end and then scrolls to the first row, with the raycaster disabled
// meanwhile. The tutorial flag is stored before the first wait, so leaving halfway still counts as
// seen.
engine::Task<> BattlePassSubMonitor::Tutorial() {
    auto token = _destroyed->Token();
    _tutorialRunning = true;
    if (_monitors) _monitors->DisableRaycaster(this);
    if (_model) _model->Tutorial.Set(true);
    engine::Handle<BattlePassSubMonitor> self(this);
    try {
        auto* list = _list.Get();
        if (list) list->RefillCells(list->TotalCount() - 1);
        auto wait =
            engine::Delay(1.2f, engine::DelayType::DeltaTime, engine::PlayerLoopTiming::Update, token);
        co_await wait;
        // The list is fetched again because it may have gone during the wait.
        if (auto* l = _list.Get()) l->ScrollToCenter(0, 3.6f).AddTo(*_motions);
        auto scroll =
            engine::Delay(3.f, engine::DelayType::DeltaTime, engine::PlayerLoopTiming::Update, token);
        co_await scroll;
    } catch (const engine::OperationCanceledException&) {
        // Leaves without touching members, since the screen is being destroyed; OnDestroy restores
        // the raycaster.
        co_return;
    }
    if (!self.Get()) co_return;
    _tutorialRunning = false;
    if (_monitors) _monitors->RestoreRaycaster(this);
}

// The rewards are taken by value because the coroutine outlives the caller's reference. The raw
// `part` pointer is used only before the first wait; after that, handles guard the pop-over.
engine::Task<> BattlePassSubMonitor::RewardPopOver(StatefulComponent* part, std::vector<RewardArgs> rewards) {
    auto* container = GetContainer(ContainerRole::Reward);
    auto* group = container ? container->AddStatefulComponent() : nullptr;
    if (!group || !part) co_return;
    auto token = _destroyed->Token();
    if (auto* items = Ext::GetContainer(group, ContainerRole::Item); items && items->Container.Get()) {
        // Emptied first so that the icons of an earlier showing do not pile up.
        items->Container->Clear();
        for (const auto& reward : rewards)
            EventViews::ShowReward(items->Container->AddStatefulComponent(), _shop.get(), reward.Type,
                                   reward.Quantity, ImageRole::Item);
    }
    auto* rect = dynamic_cast<engine::RectTransform*>(group->transform());
    if (!rect) co_return;
    rect->SetLocalScale({kAlmostZero, kAlmostZero, kAlmostZero});
    // The order matters: attach to the part, move over its icon, then read the anchored position,
    // which the rise below takes as its base.
    rect->SetParent(part->transform(), false);
    if (auto* image = Ext::GetImage(part, ImageRole::Item)) rect->SetPosition(image->transform()->position());
    engine::Vector2 at = rect->anchoredPosition();
    engine::Handle<engine::RectTransform> r(rect);
    // Rises from 100 to 275 above the icon in one second, the same length as the 0.85 hold plus
    // the 0.15 exit. Tweens and waits both use unscaled time, so they stay in step when the game's
    // time scale changes.
    engine::Tween::Create(at.y + 100, at.y + 275, 1.f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([r, at](float y) {
            if (auto* x = r.Get()) x->SetAnchoredPosition({at.x, y});
        })
        .AddTo(*_motions);
    engine::Tween::Create(kAlmostZero, 1.f, 0.3f)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::OutBack)
        .Bind([r](float s) {
            if (auto* x = r.Get()) x->SetLocalScale({s, s, s});
        })
        .AddTo(*_motions);
    engine::Handle<engine::CanvasGroup> g(group->GetComponent<engine::CanvasGroup>());
    if (auto* cg = g.Get()) cg->alpha = 0;
    engine::Tween::Create(0.f, 1.f, 0.2f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([g](float a) {
            if (auto* x = g.Get()) x->alpha = a;
        })
        .AddTo(*_motions);
    try {
        auto hold = engine::Delay(0.85f, engine::DelayType::UnscaledDeltaTime,
                                  engine::PlayerLoopTiming::Update, token);
        co_await hold;
        // One value drives both scale and alpha, so the pop-over shrinks and fades together.
        engine::Tween::Create(1.f, kAlmostZero, 0.15f)
            .WithClock(engine::TweenClock::Unscaled)
            .Bind([r, g](float s) {
                if (auto* x = r.Get()) x->SetLocalScale({s, s, s});
                if (auto* y = g.Get()) y->alpha = s;
            })
            .AddTo(*_motions);
        auto out = engine::Delay(0.15f, engine::DelayType::UnscaledDeltaTime,
                                 engine::PlayerLoopTiming::Update, token);
        co_await out;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    // Moved back under the reward container and hidden, because the row it was attached to is
    // destroyed once it scrolls away.
    if (auto* x = r.Get()) {
        if (auto* c = GetContainer(ContainerRole::Reward)) x->SetParent(c->Root(), false);
        x->gameObject()->SetActive(false);
    }
}

void RegisterBattlePassTypes() {
    engine::ComponentRegistry::Register<BattlePassSubMonitor>("BattlePassSubMonitor")
        .Field("view", &StatefulView::view)
        .Reader([](BattlePassSubMonitor& s, const nlohmann::json& j, engine::TemplateReader&) {
            // A missing or non-string entry leaves the free chest null, and FillPart then sets no
            // chest image.
            if (auto it = j.find("FreeChestSprite"); it != j.end() && it->is_string())
                s.FreeChestSprite = engine::Sprites::Load(it->get<std::string>());
            // Array order sets the order in which paid chests repeat; entries that are not strings
            // are skipped, which shifts the later ones down.
            if (auto it = j.find("PaidChestSprites"); it != j.end() && it->is_array())
                for (const auto& path : *it)
                    if (path.is_string())
                        s.PaidChestSprites.push_back(engine::Sprites::Load(path.get<std::string>()));
        });
}

}  // namespace tidewind
