/*
 * Draws a ladder of packs and takes the player up it one claim at a time. Setup fills the table of
 * products, builds the pack elements, places them in their slots and then listens for purchases. A
 * press on the top pack records a target id and a claiming flag; a free pack goes straight to
 * Claim, while a paid one gets there through the purchase listener. Claim saves the step and
 * grants the items before it waits for anything, then removes the top element, lets the derived
 * ladder add to the end and slides the rest up.
 */
#include "liveops/ladders/ladder_sub_monitors.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/extensions/text_extensions.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/prefs/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "liveops/eventviews/event_views.h"
#include "liveops/eventviews/gift_flight.h"
#include "liveops/ladders/ladder_events.h"
#include "liveops/scheduler/live_ops_module.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/role_utils.h"

namespace tidewind {
namespace {

namespace Ext = StatefulComponentExtensions;

// Entries of type None are dropped, so the result can be shorter than the list, or empty.
std::vector<FulfillPayout> ToPayouts(const std::vector<ItemArgs>& items) {
    std::vector<FulfillPayout> out;
    for (const auto& i : items)
        if (i.Type != Item::None) out.push_back({i.Type, static_cast<double>(i.Quantity)});
    return out;
}

ContainerView* ContainerOf(StatefulComponent* view, ContainerRole role) {
    auto* e = Ext::GetContainer(view, role);
    return e ? e->Container.Get() : nullptr;
}

}  // namespace

void LadderSubMonitorBase::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
    _shop = resolver.TryResolve<Shop>();
    _purchasingModule = resolver.TryResolve<PurchasingModule>();
    _fulfillPurchaseHandler = resolver.TryResolve<FulfillPurchaseHandler>();
    // The event object is matched by its type and then cast; if it is not a ladder the controller
    // stays null and the progress reads as 0.
    for (auto& e : resolver.ResolveAll<LiveOpsBase>())
        if (e && e->Type() == Event()) _controller = std::dynamic_pointer_cast<LadderEventBase>(e);
    if (auto bus = resolver.TryResolve<engine::MessageBus>())
        *_subscriptions += bus->Subscribe<PurchaseCompleteMessage>([this](const PurchaseCompleteMessage& m) {
            // a failed or cancelled payment leaves no pack waiting for it
            if (m.Result != PurchaseResult::Completed && *_targetId) {
                // Only a paid target is released here. A free pack does not depend on any payment,
                // so its claim goes on undisturbed.
                auto pack = Pack(**_targetId);
                if (pack && !pack->IsFree()) {
                    _targetId->reset();
                    _claiming = false;
                }
            }
        });
}

int LadderSubMonitorBase::Progress() const {
    return _controller ? _controller->Progress().Value() : 0;
}

// Progress counts the packs taken and ids start at 1, so the next pack is progress + 1. With
// progress 2, six rows and three slots the limited result is 3, 4, 5; without the limit it is 3,
// 4, 5, 6. A negative progress is read as 0.
std::vector<int> LadderSubMonitorBase::VisibleIds(int progress, int rowCount, int slots, bool limitToSlots) {
    std::vector<int> ids;
    for (int p = std::max(progress, 0); p < rowCount; ++p) {
        if (limitToSlots && static_cast<int>(ids.size()) >= slots) break;
        ids.push_back(p + 1);
    }
    return ids;
}

// An empty string means that no product sells the tier; callers test for it before they ask the
// store for anything.
std::string LadderSubMonitorBase::ProductIdOf(int tier) const {
    if (tier <= 0) return {};
    auto it = _productIdByTier->find(tier);
    return it == _productIdByTier->end() ? std::string{} : it->second;
}

void LadderSubMonitorBase::Setup() {
    SubMonitorBase::Setup();
    // The table has to be filled first: building the ladder reads it for prices, and the listener
    // loop below walks it. Each listener's id is kept beside its product, because OnDestroy needs
    // both to remove it.
    FillTiers();
    BeforeLadder();
    BuildLadder();
    if (_purchasingModule)
        for (auto& [tier, id] : *_productIdByTier)
            _listeners->emplace_back(id, _purchasingModule->AddPurchaseListener(
                                             id, [this](const FulfillPurchaseArgs& a) { OnPurchase(a); }));
    AfterLadder();
}

void LadderSubMonitorBase::BuildLadder() {
    int rows = RowCount();
    auto ids = VisibleIds(Progress(), rows, SlotCount(), LimitToSlots());
    if (!LimitToSlots() && static_cast<int>(ids.size()) > SlotCount())
        engine::Log::Warning(
            "[{}] {} packs left but {} slots: the packs past the last slot wait off the ladder",
            EnumName(Event()), ids.size(), SlotCount());
    for (int id : ids) {
        auto pack = Pack(id);
        if (!pack) {
            engine::Log::Warning("[{}] No pack with id {}: the ladder's rows must be numbered 1, 2, 3 ...",
                                 EnumName(Event()), id);
            // The gap is skipped, so the packs after it move one slot nearer the top.
            continue;
        }
        AddPackElement(*pack);
    }
    UpdateProgressView(false).Forget();
}

void LadderSubMonitorBase::FillItems(StatefulComponent* list, const std::vector<FulfillPayout>& items) {
    auto* container = ContainerOf(list, ContainerRole::Item);
    if (!container) return;
    // Emptied first, so filling the same list again does not pile new items on the old ones.
    container->Clear();
    for (const auto& item : items) {
        auto* view = container->AddStatefulComponent();
        if (!view) break;
        if (_shop)
            if (auto it = _shop->Icons.find(item.Type); it != _shop->Icons.end())
                Ext::SetImage(view, ImageRole::Icon, it->second.Sprite);
        Ext::SetText(view, TextRole::Quantity,
                     Shop::FormatItemQuantity(item.Type, static_cast<int>(item.Quantity)));
    }
}

// New elements join the end of the queue, so packs must be added in rising id order: the front of
// the queue is what CurrentId offers to the player. The element's instance id is mapped back to
// its pack for that lookup.
void LadderSubMonitorBase::AddPackElement(const LadderPack& pack) {
    auto* container = ContainerOf(View(), ContainerRole::Item);
    auto* element = container ? container->AddStatefulComponent() : nullptr;
    if (!element) return;
    std::string price;
    if (pack.IsFree()) {
        price = Phrase::FreeUpper();
    } else {
        std::string product = ProductIdOf(pack.Price);
        if (product.empty())
            engine::Log::Warning(
                "[{}] Pack {} has price tier {}, which no product sells; it cannot be bought",
                EnumName(Event()), pack.Id, pack.Price);
        else if (_purchasingModule)
            price = _purchasingModule->GetProductMetadata(product).LocalizedPriceString;
    }
    if (auto* text = Ext::GetText(element, TextRole::Price); text && text->StyledText.Get())
        Extensions::SetTextWithoutInvalidChars(text->StyledText.Get(), price);
    else
        Ext::SetText(element, TextRole::Price, price);
    FillItems(element, pack.Items);
    // The button keeps a copy of the id alone, since the pack reference may be gone by the time of
    // a press; OnPackPressed reads the row again.
    int id = pack.Id;
    Ext::SetButtonListener(element, ButtonRole::Buy, [this, id] { OnPackPressed(id); });
    _progressElements->push_back(element);
    (*_elementIds)[element->gameObject()->GetInstanceID()] = pack.Id;
}

// The top pack is the first element that still exists; destroyed ones ahead of it are passed over.
// With none left the result is empty and no press can match it.
std::optional<int> LadderSubMonitorBase::CurrentId() const {
    for (auto& e : *_progressElements)
        if (auto* v = e.Get()) {
            auto it = _elementIds->find(v->gameObject()->GetInstanceID());
            return it == _elementIds->end() ? std::nullopt : std::optional<int>(it->second);
        }
    return std::nullopt;
}

std::vector<StatefulComponent*> LadderSubMonitorBase::PackElements() const {
    std::vector<StatefulComponent*> out;
    for (auto& e : *_progressElements)
        if (e.Get()) out.push_back(e.Get());
    return out;
}

engine::Task<> LadderSubMonitorBase::UpdateProgressView(bool withMotion) {
    // The object can be destroyed while the slides run, so after the wait members are reached only
    // through this handle.
    engine::Handle<LadderSubMonitorBase> self(this);
    // The slot objects are hidden while the packs are laid out, and those that hold a pack come
    // back on at the end.
    for (auto& slot : Containers)
        if (slot.Get()) slot.Get()->gameObject()->SetActive(false);
    OnLayout(withMotion);
    std::vector<engine::Task<>> slides;
    std::vector<engine::Handle<StatefulComponent>> alive;
    for (auto& e : *_progressElements)
        if (e.Get()) alive.push_back(e);
    // Packs take slots by their order among the living elements, not by id, so removing the first
    // one shifts each of the others up by one.
    int shown = 0;
    for (size_t i = 0; i < alive.size(); ++i) {
        auto element = alive[i];
        // a pack without a slot waits hidden until the ladder moves up to it
        bool placed = i < Containers.size() && Containers[i].Get();
        element.Get()->gameObject()->SetActive(placed);
        if (!placed) continue;
        ++shown;
        // Only the first pack is unlocked, which matches the check in OnPackPressed.
        StateRole state = i == 0 ? StateRole::Unlock : StateRole::Lock;
        auto target = Containers[i].Get()->position();
        // the pack just added at the bottom appears in place
        bool last = LimitToSlots() && i + 1 == Containers.size();
        // With three slots on a limited ladder, the element at index 2 is set in place at once
        // while those at 0 and 1 slide.
        if (!withMotion || last) {
            element.Get()->transform()->SetPosition(target);
            Ext::SetState(element.Get(), state);
            continue;
        }
        // The start position is read now and captured by value, so each frame is worked out from
        // fixed ends. The new state is set only on arrival: a pack moving to the top unlocks when
        // it gets there.
        auto start = element.Get()->transform()->position();
        auto motion = engine::Tween::Create(0.0f, 1.0f, 0.5f)
                          .WithEase(engine::Ease::InOutBack)
                          .WithClock(engine::TweenClock::Unscaled)
                          .WithOnComplete([element, state] { Ext::SetState(element.Get(), state); })
                          .Bind([element, start, target](float t) {
                              if (auto* e = element.Get())
                                  e->transform()->SetPosition(start + (target - start) * t);
                          });
        slides.push_back(motion.ToTask());
    }
    co_await engine::WhenAll(std::move(slides));
    auto* me = self.Get();
    if (!me) co_return;
    for (int i = 0; i < static_cast<int>(me->Containers.size()); ++i)
        if (auto* slot = me->Containers[static_cast<size_t>(i)].Get())
            slot->gameObject()->SetActive(i < shown);
}

void LadderSubMonitorBase::OnPackPressed(int rowId) {
    // only the pack at the top is taken, once, until it has left the ladder
    if (_claiming || CurrentId() != rowId) return;
    auto pack = Pack(rowId);
    if (!pack) return;
    if (pack->IsFree()) {
        *_targetId = rowId;
        // Set before Claim starts, so a second press on the same pack is turned away while the
        // first is still being handled.
        _claiming = true;
        Claim(*pack, std::nullopt).Forget();
        return;
    }
    std::string product = ProductIdOf(pack->Price);
    if (product.empty()) {
        engine::Log::Warning("[{}] Pack {} has no product for price tier {}; nothing is bought",
                             EnumName(Event()), rowId, pack->Price);
        return;
    }
    if (!_purchasingModule) return;
    *_targetId = rowId;
    // The target and the flag are both in place before the store is called, so an answer that
    // arrives during the call finds its pack.
    _claiming = true;
    _purchasingModule->StartPurchase(product, fmt::format("progress_{}", Progress()), Placement());
    // a purchase the store refused to start leaves nothing pending
    if (!_purchasingModule->IsPurchaseInProgress() && *_targetId) {
        // Claim resets the target itself, so a target still set here means no claim took it over.
        // Had one done so, the flag would be for Claim to clear.
        _targetId->reset();
        _claiming = false;
    }
}

void LadderSubMonitorBase::OnPurchase(const FulfillPurchaseArgs& args) {
    // A purchase counts only while this view is active and a pack is waiting for payment.
    if (!gameObject()->activeInHierarchy() || !*_targetId) return;
    auto pack = Pack(**_targetId);
    // the same packs are sold in the shop: only a purchase started here takes the ladder's pack
    if (!pack || pack->IsFree() || ProductIdOf(pack->Price) != args.ProductId ||
        args.Placement != Placement())
        return;
    // The arguments are passed on so that Claim can tell a paid pack from a free one.
    Claim(*pack, args).Forget();
}

// The pack and the purchase are taken by value because the coroutine outlives its callers, whose
// copies are locals that end while it is still waiting.
engine::Task<> LadderSubMonitorBase::Claim(LadderPack pack, std::optional<FulfillPurchaseArgs> purchase) {
    engine::Handle<LadderSubMonitorBase> self(this);
    if (!*_targetId) co_return;
    {
        // the step up the ladder and its pack reach the file together (nothing here waits)
        engine::PreferenceBatch batch;
        // The step is one pack at a time: taking pack 3 at progress 2 stores 3, so the new
        // progress equals the id of the pack just taken.
        if (_controller) _controller->Progress().Set(Progress() + 1);
        std::vector<Item> shown;
        for (const auto& item : pack.Items) shown.push_back(item.Type);
        if (auto economy = _resolver ? _resolver->TryResolve<EconomyModule>() : nullptr)
            economy->EnableUpdateInterceptor(shown);
        if (auto* reveal = _monitors ? _monitors->TryGet<FulfillRewardMonitor>() : nullptr)
            reveal->Show(pack.Items, 0).Forget();
        if (_fulfillPurchaseHandler) {
            if (purchase) {
                // the ladder's items replace what the store's product carries; the transaction is
                // recorded so the purchase layer does not grant the product again
                FulfillPurchaseArgs granted = *purchase;
                // Only the payouts are swapped in the copy; the other purchase details reach the
                // handler as they came.
                granted.FulfillPayouts = pack.Items;
                _fulfillPurchaseHandler->HandlePurchase(granted, Placement());
            } else {
                for (const auto& item : pack.Items)
                    _fulfillPurchaseHandler->HandleFreePayout(item, Placement());
            }
        }
    }
    // The target goes as soon as the grant is made, but the claiming flag stays up until the
    // element has left the ladder, which keeps presses out during the wait below.
    _targetId->reset();
    // The wait captures its own pointer to the purchasing module rather than this object, which
    // may be destroyed before the purchase ends.
    auto purchasing = _purchasingModule;
    if (purchasing && purchasing->IsPurchaseInProgress()) {
        std::function<bool()> busy = [purchasing] { return purchasing->IsPurchaseInProgress(); };
        co_await engine::WaitWhile(busy);
    }
    auto* me = self.Get();
    if (!me) co_return;
    // Dead handles at the front are cleared first, so the element removed below is the one
    // CurrentId was treating as the top pack.
    while (!me->_progressElements->empty() && !me->_progressElements->front().Get())
        me->_progressElements->pop_front();
    if (!me->_progressElements->empty()) {
        auto* head = me->_progressElements->front().Get();
        me->_progressElements->pop_front();
        if (auto* container = ContainerOf(me->View(), ContainerRole::Item))
            container->Remove(head->gameObject(), me->DropsTakenElements());
    }
    // Cleared before the slide, so the next pack can be pressed while the ladder is still moving.
    me->_claiming = false;
    int progress = me->Progress();
    // Runs before the layout, so that a pack added here is given its slot in the same pass.
    me->AfterClaim(progress);
    auto layout = me->UpdateProgressView(true);
    co_await layout;
}

void LadderSubMonitorBase::Render() {
    SubMonitorBase::Render();
    // an event that is not joined has no window: its time stays blank rather than "0s", and its
    // timer icon goes with it rather than stand alone under the title
    std::string left = EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), Event());
    SetText(TextRole::Time, left);
    if (auto* time = GetText(TextRole::Time); time && time->Graphic())
        if (auto* timer = time->Graphic()->transform()->parent())
            timer->gameObject()->SetActive(!left.empty());
}

// The purchase listeners and the bus subscription capture this object, so both are removed before
// the base is torn down; otherwise a later purchase would call into a destroyed view.
void LadderSubMonitorBase::OnDestroy() {
    if (_purchasingModule)
        for (auto& [product, id] : *_listeners) _purchasingModule->RemovePurchaseListener(product, id);
    _listeners->clear();
    _subscriptions->Dispose();
    SubMonitorBase::OnDestroy();
}

// A missing sheet gives zero rows and so an empty ladder.
int GarageSaleSubMonitor::RowCount() const {
    return _sheetContainer && _sheetContainer->GarageSale ? _sheetContainer->GarageSale->Count() : 0;
}

std::optional<LadderPack> GarageSaleSubMonitor::Pack(int id) const {
    auto* row =
        _sheetContainer && _sheetContainer->GarageSale ? _sheetContainer->GarageSale->Find(id) : nullptr;
    if (!row) return std::nullopt;
    // This ladder has no gifts, so the third field stays empty.
    return LadderPack{row->Id, ToPayouts(row->Items), {}, row->Price};
}

void GarageSaleSubMonitor::FillTiers() {
    *_productIdByTier = {
        {1, Products::Pack1}, {2, Products::Pack2}, {3, Products::Pack3}, {4, Products::Pack4}};
}

int LondonTripSubMonitor::RowCount() const {
    return _sheetContainer && _sheetContainer->LondonTrip ? _sheetContainer->LondonTrip->Count() : 0;
}

std::optional<LadderPack> LondonTripSubMonitor::Pack(int id) const {
    auto* row =
        _sheetContainer && _sheetContainer->LondonTrip ? _sheetContainer->LondonTrip->Find(id) : nullptr;
    if (!row) return std::nullopt;
    return LadderPack{row->Id, ToPayouts(row->Items), ToPayouts(row->Gift), row->Price};
}

void LondonTripSubMonitor::FillTiers() {
    _productIdByTier->clear();
    for (const char* id : Products::Packs) {
        std::string_view name = Products::ShortName(id);
        // The tier is the number after the four letters of "pack": a name such as "pack12" gives
        // tier 12. Names without that word are skipped, and so are those where no number follows,
        // because stoi throws.
        auto at = name.find("pack");
        if (at == std::string_view::npos) continue;
        try {
            (*_productIdByTier)[std::stoi(std::string(name.substr(at + 4)))] = id;
        } catch (const std::exception&) {
        }
    }
}

// The share of packs taken, kept between 0 and 1: 3 of 12 gives 0.25. An empty ladder counts as
// full, which also avoids dividing by zero.
float LondonTripSubMonitor::BarFill(int progress, int rowCount) {
    if (rowCount <= 0) return 1;
    return std::clamp(static_cast<float>(progress) / static_cast<float>(rowCount), 0.0f, 1.0f);
}

// Finds the pack that enters the last slot after a claim. With four slots and progress 3 the slots
// hold packs 4 to 7, so 7 is the new one; if the sheet has only six rows there is nothing to add.
std::optional<int> LondonTripSubMonitor::NextPackId(int progress, int slots, int rowCount) {
    if (rowCount >= progress + slots) return progress + slots;
    return std::nullopt;
}

void LondonTripSubMonitor::BeforeLadder() {
    if (auto* gift = GetInnerComponent(InnerComponentRole::Gift)) {
        // Noted before any flight moves the gift, since HandleGift needs the resting place each
        // time it prepares one.
        _giftHome = gift->transform()->localPosition();
        if (!gift->GetComponent<GiftBoxElement>())
            engine::Log::Warning("[LondonTrip] The gift view has no gift box: a gift is shown unopened.");
    }
    SetButtonListener(ButtonRole::Collect, [this] { SetState(StateRole::Reset); });
    _giftSprites->clear();
    _giftColours->clear();
    for (size_t i = 0; i < GiftSprites.size(); ++i) {
        _giftSprites->push_back(engine::Sprites::Load(GiftSprites[i]));
        int32_t role = 0;
        bool known = i < GiftColorStates.size() &&
                     RoleUtils::TryGetRoleId(RoleUtils::StateRoleType(), GiftColorStates[i], role);
        if (i < GiftColorStates.size() && !known)
            engine::Log::Warning("[LondonTrip] Gift colour \"{}\" is no state; its gifts keep their colour",
                                 GiftColorStates[i]);
        // An entry is added for each sprite even when its colour is not known, so the two lists
        // stay matched by index.
        _giftColours->push_back(static_cast<StateRole>(role));
    }
    BuildGiftPoints();
}

void LondonTripSubMonitor::AfterLadder() {
    SetState(StateRole::Reset);
}

void LondonTripSubMonitor::BuildGiftPoints() {
    auto* container = ContainerOf(View(), ContainerRole::Point);
    auto* sheet = _sheetContainer ? _sheetContainer->LondonTrip.get() : nullptr;
    if (!container || !sheet) return;
    int rows = RowCount();
    auto* parent = dynamic_cast<engine::RectTransform*>(container->Root());
    // Without a rect the width is 0 and the points all land on the same spot.
    float width = parent ? parent->rect().width : 0;
    for (size_t n = 0; n < sheet->GiftedIds.size(); ++n) {
        int id = sheet->GiftedIds[n];
        auto* point = container->AddStatefulComponent();
        if (!point) break;
        (*_pointViewById)[id] = point;
        // Points sit along the bar at the fill their id stands for, less 35: with 12 rows and a
        // width of 400, id 3 lands at 0.25 * 400 - 35 = 65.
        if (auto* rect = dynamic_cast<engine::RectTransform*>(point->transform()))
            rect->SetAnchoredPosition({BarFill(id, rows) * width - 35, 0});
        Ext::SetText(point, TextRole::Count, std::to_string(id));
        // The sprites repeat when there are more gifts than pictures: with three sprites the
        // fourth gift uses the first again.
        if (!GiftSprites.empty()) Ext::SetImage(point, ImageRole::Icon, GiftSprites[n % GiftSprites.size()]);
        Ext::SetState(point, Progress() < id ? StateRole::Uncomplete : StateRole::Complete);
    }
}

// The bar is filled by moving the right anchor. With motion it starts from wherever the anchor is
// now, and nothing waits for it, so the handle guards against the bar being destroyed midway.
void LondonTripSubMonitor::OnLayout(bool withMotion) {
    auto* fill = GetImage(ImageRole::Progress);
    auto* rect = fill ? dynamic_cast<engine::RectTransform*>(fill->transform()) : nullptr;
    if (!rect) return;
    float to = BarFill(Progress(), RowCount());
    if (!withMotion) {
        rect->SetAnchorMax({to, 1});
        return;
    }
    engine::Handle<engine::RectTransform> target(rect);
    engine::Tween::Create(rect->anchorMax().x, to, 0.25f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([target](float x) {
            if (auto* r = target.Get()) r->SetAnchorMax({x, 1});
        });
}

// The new progress is also the id of the pack just taken, which is why it can be passed to
// HandleGift as an id. The next pack is queued first; the caller lays out the ladder afterwards.
void LondonTripSubMonitor::AfterClaim(int newProgress) {
    if (auto id = NextPackId(newProgress, SlotCount(), RowCount()))
        if (auto pack = Pack(*id)) AddPackElement(*pack);
    HandleGift(newProgress).Forget();
}

engine::Task<> LondonTripSubMonitor::HandleGift(int id) {
    auto* sheet = _sheetContainer ? _sheetContainer->LondonTrip.get() : nullptr;
    // Most of the work below is for gifted packs only; any other id ends here with the screen
    // state untouched.
    if (!sheet || std::find(sheet->GiftedIds.begin(), sheet->GiftedIds.end(), id) == sheet->GiftedIds.end())
        co_return;
    auto pack = Pack(id);
    if (!pack) co_return;
    // granted before any motion: closing the screen mid-flight loses nothing
    if (_fulfillPurchaseHandler)
        for (const auto& g : pack->Gift) _fulfillPurchaseHandler->HandleFreePayout(g, Placement());
    engine::Handle<LondonTripSubMonitor> self(this);
    // OnDestroy cancels this token, which ends the flight or the delay by an exception caught
    // below.
    auto token = _destroyed->Token();
    SetState(StateRole::Gift);
    auto* gift = GetInnerComponent(InnerComponentRole::Gift);
    // An id without a point on the bar gives an empty handle, hence the check before its state is
    // set at the end.
    engine::Handle<StatefulComponent> point = (*_pointViewById)[id];
    auto flight = GiftFlight::Prepare(gift, _giftHome, point.Get(), GetObject(ObjectRole::Fade), 0.2f,
                                      *_giftSprites, *_giftColours);
    try {
        co_await GiftFlight::Fly(flight, *_giftMotions, token);
        co_await GiftFlight::Open(gift, _shop.get(), pack->Gift);
        // Open is not given the token, so the screen may have gone during it without an exception;
        // the handle is what tells.
        if (!self.Get()) co_return;
        co_await engine::Delay(2.0f, engine::DelayType::UnscaledDeltaTime, engine::PlayerLoopTiming::Update,
                               token);
    } catch (const engine::OperationCanceledException&) {
        // Nothing needs undoing, as the gift was granted before the first wait.
        co_return;
    }
    auto* me = self.Get();
    if (!me) co_return;
    me->SetState(StateRole::Collect);
    // The point is marked complete only once the gift has been opened, later than the saved
    // progress; BuildGiftPoints would already draw it complete.
    if (auto* p = point.Get()) Ext::SetState(p, StateRole::Complete);
}

void LondonTripSubMonitor::OnDestroy() {
    // Both are cancelled before the base teardown, so a waiting HandleGift stops instead of
    // carrying on with a closed screen.
    _destroyed->Cancel();
    _giftMotions->Cancel();
    LadderSubMonitorBase::OnDestroy();
}

void RegisterLadderScreenTypes() {
    // Both types are registered together, so finding the first is enough to know that a repeated
    // call has nothing to do.
    if (engine::ComponentRegistry::Find("GarageSaleSubMonitor")) return;
    engine::ComponentRegistry::Register<GarageSaleSubMonitor>("GarageSaleSubMonitor")
        .Field("view", &StatefulView::view)
        .Field("Containers", &LadderSubMonitorBase::Containers);
    engine::ComponentRegistry::Register<LondonTripSubMonitor>("LondonTripSubMonitor")
        .Field("view", &StatefulView::view)
        .Field("Containers", &LadderSubMonitorBase::Containers)
        .Field("GiftSprites", &LondonTripSubMonitor::GiftSprites)
        .Field("GiftColorStates", &LondonTripSubMonitor::GiftColorStates);
}

}  // namespace tidewind
