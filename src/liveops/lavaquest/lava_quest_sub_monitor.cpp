/*
 * Shows a streak event as a set of panels, one chosen by state, and plays the change between two
 * records of a run. Setup picks the panel from the stored preferences; SetGameState seeds the
 * generator from a record and rebuilds up to twelve figures on the stage of its level.
 * ShowProgress lays out both records to learn where the figures stand, then runs the player's hop,
 * the other hops and the falls in turn. The first entry of the figure list is the player's own,
 * and several steps depend on that order.
 */
#include "liveops/lavaquest/lava_quest_sub_monitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/util/extensions.h"
#include "core/vocabulary/extensions.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/rect_transform.h"
#include "liveops/lavaquest/lava_quest.h"
#include "liveops/scheduler/live_ops_module.h"
#include "screens/liveops/live_ops_monitor.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/effects/ui_motion_extensions.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace {

namespace Ext = StatefulComponentExtensions;
constexpr float kPi = 3.14159265358979f;

engine::Transform* AvatarTransform(StatefulComponent* element) {
    auto* image = Ext::GetImage(element, ImageRole::Avatar);
    return image ? image->transform() : nullptr;
}

// Fisher-Yates shuffle from the back, drawing from the caller's generator so that a seeded one
// gives the same order again.
template <class C>
void ShuffleWith(C& list, engine::RandomGenerator& random) {
    for (int n = static_cast<int>(list.size()); n >= 2;) {
        int j = random.Range(0, n);
        --n;
        std::swap(list[static_cast<size_t>(n)], list[static_cast<size_t>(j)]);
    }
}

}  // namespace

void LavaQuestSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _controller = resolver.TryResolve<LavaQuest>();
    _liveOpsModule = resolver.TryResolve<LiveOpsModule>();
    _avatars = resolver.TryResolve<Avatars>();
}

// Spreads the places over a nearly square grid, with x centred on 0 and y running from 0 to
// LayoutDepth before jitter. Twelve places give 4 columns and 3 rows; five give 3 columns and 2
// rows, the last row left short. Each place takes two draws, so changing the number or order of
// draws changes the look of seeded runs.
std::vector<engine::Vector3> LavaQuestSubMonitor::BuildPlayerOffsets(int count,
                                                                     engine::RandomGenerator& random) {
    std::vector<engine::Vector3> offsets;
    if (count <= 0) return offsets;
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    int rows = (count + columns - 1) / columns;
    // The jitter is at most a fifth of the gap between neighbours, so two of them keep at least
    // three fifths of it. A single column or row has no gap: it gets no jitter and sits in the
    // middle.
    float jitterX = columns >= 2 ? LayoutWidth / (columns - 1) * 0.2f : 0;
    float jitterY = rows >= 2 ? LayoutDepth / (rows - 1) * 0.2f : 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns && static_cast<int>(offsets.size()) < count; ++c) {
            float y = LayoutDepth * (rows == 1 ? 0.5f : static_cast<float>(r) / (rows - 1));
            float x = -LayoutWidth / 2 +
                      LayoutWidth * (columns == 1 ? 0.5f : static_cast<float>(c) / (columns - 1));
            float dx = random.Range(-jitterX, jitterX);
            float dy = random.Range(-jitterY, jitterY);
            offsets.push_back({x + dx, y + dy, 0});
        }
    return offsets;
}

// Three figures fall even when the number shown stays the same, unless fewer players than that
// were lost. Twelve figures on both sides give 3 for 100 to 70 players and 2 for 40 to 38; going
// from 12 to 5 figures with 20 to 5 players gives 7.
int LavaQuestSubMonitor::EliminatedCount(int fromFigures, int toFigures, int fromPlayers, int toPlayers) {
    int atLeast = std::max(fromFigures - toFigures, LavaQuest::MaxEliminateCount);
    return std::max(0, std::min(atLeast, fromPlayers - toPlayers));
}

void LavaQuestSubMonitor::CheckTemplate() const {
    // a template short of platforms or lava points still plays: the last one is used again
    size_t stages = 0;
    // Levels run from 0, the start, to 10, hence eleven stages; only those with a point object are
    // counted.
    for (auto& stage : Stages) stages += Ext::GetObject(stage.Get(), ObjectRole::Point) != nullptr;
    auto* points = Ext::GetObject(_gameView->Get(), ObjectRole::EliminatePoints);
    int eliminate = points && points->Transform() ? points->Transform()->childCount() : 0;
    if (stages != static_cast<size_t>(LavaQuest::MaxGameLevel) + 1 ||
        eliminate < LavaQuest::MaxPlayerElementCount)
        engine::Log::Warning(
            "[LavaQuestSubMonitor] The template has {} stages with a point (needs {}) and {} "
            "elimination points (needs {})",
            stages, LavaQuest::MaxGameLevel + 1, eliminate, LavaQuest::MaxPlayerElementCount);
}

void LavaQuestSubMonitor::SetProfileAvatar(StatefulComponent* view) {
    if (!_avatars || !view) return;
    try {
        Ext::SetImage(view, ImageRole::Avatar, _avatars->GetProfileAvatar(Prefs::PlayerProfile.Value()));
    } catch (const std::out_of_range&) {
        // an avatar id the asset no longer lists keeps the template's picture
    }
}

int LavaQuestSubMonitor::GrandPrize() const {
    return _controller ? _controller->GetNewGame().GrandPrize : 0;
}

void LavaQuestSubMonitor::Setup() {
    SubMonitorBase::Setup();
    *_infoView = GetInnerComponent(InnerComponentRole::Info);
    *_gameView = GetInnerComponent(InnerComponentRole::Game);
    *_searchView = GetInnerComponent(InnerComponentRole::Search);
    *_joinView = GetInnerComponent(InnerComponentRole::Join);
    *_failView = GetInnerComponent(InnerComponentRole::Fail);
    *_winView = GetInnerComponent(InnerComponentRole::Win);
    int grandPrize = GrandPrize();
    CheckTemplate();

    Ext::SetButtonListener(_infoView->Get(), ButtonRole::Continue, [this] {
        if (*_infoCancellation) (*_infoCancellation)->Cancel();
        if (auto* info = _infoView->Get()) info->gameObject()->SetActive(false);
    });
    for (auto [view, role] : {std::pair{_gameView->Get(), ButtonRole::Close},
                              {_joinView->Get(), ButtonRole::Close},
                              {_failView->Get(), ButtonRole::Close},
                              {_winView->Get(), ButtonRole::Continue}})
        Ext::SetButtonListener(view, role, [this] { CloseHost(); });
    Ext::SetButtonListener(_gameView->Get(), ButtonRole::Info, [this] { ShowInfo(); });
    // Cancelling makes the wait inside ShowProgress throw; LavaQuest::ApplyHomeAction catches that
    // and still settles the result.
    Ext::SetButtonListener(_gameView->Get(), ButtonRole::Continue, [this] {
        if (*_progressCancellation) (*_progressCancellation)->Cancel();
        CloseHost();
    });
    Ext::SetButtonListener(_joinView->Get(), ButtonRole::Join, [this] {
        if (_controller) _controller->JoinGame();
        ShowSearch();
    });
    Ext::SetButtonListener(_searchView->Get(), ButtonRole::Continue,
                           [this] { SetGameState(Prefs::LavaQuestGame.Value()); });

    SetState(StateRole::Reset);
    if (auto* info = _infoView->Get()) info->gameObject()->SetActive(false);
    if (auto* b = Ext::GetButton(_gameView->Get(), ButtonRole::Continue)) b->gameObject()->SetActive(false);
    // A joined run opens on the game panel; otherwise a cooldown that is still running opens on
    // fail, and anything else on join.
    auto now = _liveOpsModule ? _liveOpsModule->UtcNow() : TimeProvider::UtcNow();
    if (_liveOpsModule && _liveOpsModule->IsJoined(LiveOps::LavaQuest))
        SetGameState(Prefs::LavaQuestGame.Value());
    else
        SetState(Prefs::LavaQuestFailCooldownUtc.Value() > now ? StateRole::Fail : StateRole::Join);
    Ext::SetFormattedText(_joinView->Get(), TextRole::Desc, {std::to_string(LavaQuest::MaxGameLevel)});
    Ext::SetFormattedText(_joinView->Get(), TextRole::GrandPrize, {std::to_string(grandPrize)});
}

void LavaQuestSubMonitor::Render() {
    SubMonitorBase::Render();
    auto* fail = _failView->Get();
    if (!fail || !fail->gameObject()->activeInHierarchy()) return;
    auto now = _liveOpsModule ? _liveOpsModule->UtcNow() : TimeProvider::UtcNow();
    Ext::SetText(fail, TextRole::Time,
                 Extensions::ToReadableString(Prefs::LavaQuestFailCooldownUtc.Value() - now));
}

// Stops running waits and motions before the base class's own cleanup; a playback cut off here
// ends by cancellation.
void LavaQuestSubMonitor::OnDestroy() {
    if (*_progressCancellation) (*_progressCancellation)->Cancel();
    if (*_infoCancellation) (*_infoCancellation)->Cancel();
    SubMonitorBase::OnDestroy();
}

void LavaQuestSubMonitor::CloseHost() {
    if (_monitors) _monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

void LavaQuestSubMonitor::ShowInfo() {
    auto* info = _infoView->Get();
    if (!info) return;
    info->gameObject()->SetActive(true);
    *_infoCancellation = std::make_unique<engine::CancellationTokenSource>();
    UIMotionExtensions::ApplyOrderedOpen(info, ObjectRole::Panel, 0.25f, (*_infoCancellation)->Token())
        .Forget();
    Ext::SetFormattedText(info, TextRole::GrandPrize, {std::to_string(GrandPrize())});
}

void LavaQuestSubMonitor::ShowSearch() {
    SetState(StateRole::Search);
    auto* search = _searchView->Get();
    Ext::SetFormattedText(search, TextRole::GrandPrize, {std::to_string(GrandPrize())});
    if (!_avatars) return;
    SetProfileAvatar(Ext::GetInnerComponent(search, InnerComponentRole::MainPlayer));
    std::vector<engine::SpritePtr> sprites;
    for (auto& [id, data] : _avatars->Characters) sprites.push_back(data.Sprite);
    if (sprites.empty()) return;
    // the search scene is not part of the run's look: the shared generator shuffles it
    Util::Extensions::Shuffle(sprites);
    auto* players = Ext::GetObject(search, ObjectRole::Players);
    auto* parent = players ? players->Transform() : nullptr;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (auto* v = parent->GetChild(i)->gameObject()->GetComponent<StatefulComponent>())
            Ext::SetImage(v, ImageRole::Avatar, sprites[static_cast<size_t>(i) % sprites.size()]);
}

// Levels past the last stage use the last one: with 8 stages, level 10 gives index 7. A stage
// without a point gives the origin.
engine::Vector3 LavaQuestSubMonitor::StageCentre(int level) const {
    level = std::clamp(level, 0, static_cast<int>(Stages.size()) - 1);
    if (level < 0) return {};
    auto* stage = Stages[static_cast<size_t>(level)].Get();
    auto* point = Ext::GetObject(stage, ObjectRole::Point);
    return point && point->Transform() ? point->Transform()->position() : engine::Vector3{};
}

// Seeding comes first because CreatePlayers draws the offsets and then the avatar order from the
// same generator. The same record thus gives the same layout each time, and two records of one run
// with equal figure counts give each figure the same face.
void LavaQuestSubMonitor::SetGameState(const LavaQuestGame& game) {
    // Going through uint32_t keeps a negative seed from being sign-extended: -1 becomes
    // 4294967295.
    _random->Seed(static_cast<uint64_t>(static_cast<uint32_t>(game.Seed)));
    SetState(StateRole::Game);
    CreatePlayers(game);
    UpdateGameStateView(game);
}

void LavaQuestSubMonitor::CreatePlayers(const LavaQuestGame& game) {
    auto* gameView = _gameView->Get();
    auto* list = Ext::GetContainer(gameView, ContainerRole::Player);
    auto* container = list ? list->Container.Get() : nullptr;
    if (!container) return;
    container->Clear();
    int count = std::min(game.PlayerCount, LavaQuest::MaxPlayerElementCount);
    engine::Vector3 centre = StageCentre(game.CurrentLevel);
    auto offsets = BuildPlayerOffsets(count, *_random);
    // Offsets are in layout units; the root's world scale turns them into world distances, so the
    // group keeps its size relative to the container.
    float unit = UnitScale * (container->Root() ? container->Root()->lossyScale().x : 1.0f);

    _eliminatePositions->clear();
    if (auto* points = Ext::GetObject(gameView, ObjectRole::EliminatePoints); points && points->Transform()) {
        auto* parent = points->Transform();
        for (int i = 0; i < parent->childCount(); ++i)
            _eliminatePositions->push_back(parent->GetChild(i)->position());
        // Nearest to the stage first; ShowProgress hands these points out by index, so the first
        // to fall gets the closest one.
        std::stable_sort(_eliminatePositions->begin(), _eliminatePositions->end(), [&](auto a, auto b) {
            return engine::Vector3::Distance(a, centre) < engine::Vector3::Distance(b, centre);
        });
    }

    _players->clear();
    *_mainPlayer = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* element = container->AddStatefulComponent();
        if (!element) break;
        Ext::SetState(element, StateRole::Reset);
        auto* scale = Ext::GetObject(element, ObjectRole::Scale);
        float s = 1;
        // The player's own figure is index 0, stands just below the centre and is a little larger.
        // It leaves offsets[0] unused, which keeps figure and offset indices equal.
        if (i == 0) {
            *_mainPlayer = element;
            Ext::SetState(element, StateRole::MainPlayer);
            element->transform()->SetPosition(centre + engine::Vector3{0, -0.25f, 0} * unit);
            s = 1.15f;
        } else {
            // The start stage uses the full spread and later stages 40 percent of it, so an offset
            // of 100 becomes 40.
            float spread = game.CurrentLevel == 0 ? 1.0f : 0.4f;
            element->transform()->SetPosition(centre + offsets[static_cast<size_t>(i)] * (spread * unit));
        }
        if (scale && scale->Transform()) scale->Transform()->SetLocalScale({s, s, s});
        // Jumps turn the avatar and sinking lowers it, so both values are put back here.
        if (auto* avatar = AvatarTransform(element)) {
            avatar->SetLocalRotation(engine::Quaternion::identity());
            if (auto* rect = dynamic_cast<engine::RectTransform*>(avatar)) rect->SetAnchoredPosition({0, 0});
        }
        _players->push_back(element);
    }
    SetPlayerAvatars();
    UpdatePlayerRenderOrder();
}

void LavaQuestSubMonitor::SetPlayerAvatars() {
    if (!_avatars || _players->empty()) return;
    SetProfileAvatar(_mainPlayer->Get());
    // Skipping the first entry relies on the check for an empty list above. The figures are
    // shuffled, not the sprites, which are then dealt in the order of Characters and wrap round:
    // with 11 figures and 4 sprites the first three appear three times and the last twice.
    std::vector<engine::Handle<StatefulComponent>> others(_players->begin() + 1, _players->end());
    ShuffleWith(others, *_random);
    std::vector<engine::SpritePtr> sprites;
    for (auto& [id, data] : _avatars->Characters) sprites.push_back(data.Sprite);
    if (sprites.empty()) return;
    for (size_t j = 0; j < others.size(); ++j)
        Ext::SetImage(others[j].Get(), ImageRole::Avatar, sprites[j % sprites.size()]);
}

// A figure higher on screen counts as farther away, so it gets a lower sibling index and is drawn
// behind. Only a copy is sorted: _players must keep its order, as index 0 is the player and the
// other indices match the positions recorded in ShowProgress.
void LavaQuestSubMonitor::UpdatePlayerRenderOrder() {
    std::vector<StatefulComponent*> order;
    for (auto& p : *_players)
        if (p.Get()) order.push_back(p.Get());
    std::stable_sort(order.begin(), order.end(), [](StatefulComponent* a, StatefulComponent* b) {
        return a->transform()->position().y > b->transform()->position().y;
    });
    for (size_t i = 0; i < order.size(); ++i) order[i]->transform()->SetSiblingIndex(static_cast<int>(i));
}

void LavaQuestSubMonitor::UpdateGameStateView(const LavaQuestGame& game) {
    auto* view = _gameView->Get();
    if (!view) return;
    // During playback any status but Fail takes the Win state, so an ordinary step from level 3 to
    // 4 does too. Desc, the number of levels still to play, is filled in only outside playback: at
    // level 3 it is 7.
    Ext::SetState(view, !_showProgress                             ? StateRole::Reset
                        : _progressStatus == LavaQuestStatus::Fail ? StateRole::Fail
                                                                   : StateRole::Win);
    Ext::SetText(view, TextRole::Levels, fmt::format("{}/{}", game.CurrentLevel, LavaQuest::MaxGameLevel));
    Ext::SetText(view, TextRole::Players, std::to_string(game.PlayerCount));
    Ext::SetFormattedText(view, TextRole::GrandPrize, {std::to_string(game.GrandPrize)});
    if (!_showProgress)
        Ext::SetFormattedText(view, TextRole::Desc,
                              {std::to_string(LavaQuest::MaxGameLevel - game.CurrentLevel)});
}

// Moves one figure along an arc. Counted from the end of hop.delay, the motion runs from 0.1 s to
// 0.6 s; the draw order is refreshed at 0.25 s and the landing animation is triggered at 0.45 s,
// ahead of touchdown. The waits and the tween share the token, and the figure is fetched again
// through its handle because it may be gone by then.
engine::Task<> LavaQuestSubMonitor::ApplyJumpMotion(engine::Handle<StatefulComponent> element, HopArgs hop,
                                                    engine::CancellationToken token) {
    if (hop.delay > 0) co_await engine::Delay(hop.delay, false, token);
    auto* e = element.Get();
    if (!e) co_return;
    auto* avatar = AvatarTransform(e);
    engine::Quaternion from = avatar ? avatar->localRotation() : engine::Quaternion::identity();
    engine::Quaternion to = from * engine::Quaternion::AngleAxis(hop.rotation, engine::Vector3::forward());
    if (auto* animator = Ext::GetAnimator(e, AnimatorRole::Player); animator && animator->Animator.Get())
        animator->Animator.Get()->SetTrigger("Jump Start");
    auto* parent = e->transform()->parent();
    float height = UnitScale * (parent ? parent->lossyScale().x : 1.0f);
    auto motion = engine::Tween::Create(0.0f, 1.0f, 0.5f)
                      .WithDelay(0.1f)
                      .WithEase(engine::Ease::OutQuad)
                      .Bind([element, hop, from, to, height](float t) {
                          auto* el = element.Get();
                          if (!el) return;
                          float k = std::clamp(t, 0.0f, 1.0f);
                          auto p = hop.start + (hop.end - hop.start) * k;
                          // The arc is zero at both ends and leans late: with a height of 1 it is
                          // 1.57 at t = 0.5 and peaks at about 1.82 near t = 0.65.
                          p.y += (kPi * t) * std::sin(kPi * t) * height;
                          el->transform()->SetPosition(p);
                          if (auto* a = AvatarTransform(el))
                              a->SetLocalRotation(engine::Quaternion{
                                  from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                  from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t}
                                                      .Normalized());
                      })
                      .AddTo(token);
    engine::Handle<LavaQuestSubMonitor> self(this);
    co_await engine::Delay(0.25f, false, token);
    if (auto* me = self.Get()) me->UpdatePlayerRenderOrder();
    co_await engine::Delay(0.2f, false, token);
    if (auto* el = element.Get())
        if (auto* animator = Ext::GetAnimator(el, AnimatorRole::Player); animator && animator->Animator.Get())
            animator->Animator.Get()->SetTrigger("Jump End");
    co_await motion.ToTask(token);
}

// Lowers only the avatar inside the element, to 33 units more than its own height: a height of 100
// ends at -133. The call returns at once while the tween runs for 1.5 s; the 1.6 s wait in
// ShowProgress covers that.
void LavaQuestSubMonitor::ApplySinkMotion(StatefulComponent* element, engine::CancellationToken token) {
    auto* avatar = AvatarTransform(element);
    auto* rect = dynamic_cast<engine::RectTransform*>(avatar);
    if (rect) {
        engine::Handle<engine::RectTransform> target(rect);
        float depth = -33 - rect->rect().height;
        engine::Tween::Create(0.0f, depth, 1.5f)
            .WithEase(engine::Ease::InQuad)
            .Bind([target](float y) {
                if (auto* r = target.Get()) r->SetAnchoredPosition({r->anchoredPosition().x, y});
            })
            .AddTo(token);
    }
    for (auto role : {ObjectRole::Splash, ObjectRole::Sink})
        if (auto* fx = Ext::GetObject(element, role); fx && fx->Object.Get())
            fx->Object.Get()->SetActive(true);
}

// Finishes only after the live ops screen has closed, unless it is cancelled or this object is
// destroyed earlier. The flag and the status are set before SetGameState, because
// UpdateGameStateView reads them.
engine::Task<> LavaQuestSubMonitor::ShowProgress(LavaQuestGame from, LavaQuestGame to) {
    _showProgress = true;
    _progressStatus = to.Status;
    *_progressCancellation = std::make_unique<engine::CancellationTokenSource>();
    auto token = (*_progressCancellation)->Token();
    engine::Handle<LavaQuestSubMonitor> self(this);

    // The later record is laid out only to read its positions, then replaced by the earlier one.
    // No wait comes between the two, so the later layout is not seen.
    SetGameState(to);
    std::vector<engine::Vector3> toPositions;
    for (auto& p : *_players)
        toPositions.push_back(p.Get() ? p.Get()->transform()->position() : engine::Vector3{});
    SetGameState(from);
    if (auto* b = Ext::GetButton(_gameView->Get(), ButtonRole::Continue)) b->gameObject()->SetActive(false);
    std::vector<engine::Vector3> fromPositions;
    for (auto& p : *_players)
        fromPositions.push_back(p.Get() ? p.Get()->transform()->position() : engine::Vector3{});

    co_await engine::Delay(0.5f, false, token);

    std::vector<engine::Handle<StatefulComponent>> eliminated;
    // On a loss the player's own figure heads the list and so gets the nearest fall point.
    if (to.Status == LavaQuestStatus::Fail && !_players->empty()) eliminated.push_back(_players->front());
    int n = EliminatedCount(static_cast<int>(fromPositions.size()), static_cast<int>(toPositions.size()),
                            from.PlayerCount, to.PlayerCount);
    // The others are taken from the end, and the condition stops before index 0. When 12 figures
    // become 5, indices 11 down to 5 fall and 0 to 4 remain, which are just the ones with a place
    // in toPositions.
    for (int k = 0; k<n&& static_cast<int>(_players->size()) - 1 - k> 0; ++k)
        eliminated.push_back((*_players)[_players->size() - 1 - static_cast<size_t>(k)]);
    auto isEliminated = [&](const engine::Handle<StatefulComponent>& h) {
        return std::any_of(eliminated.begin(), eliminated.end(), [&](auto& e) { return e.Get() == h.Get(); });
    };

    // Unless the run is lost, the player's figure goes first and alone. Continue appears once it
    // has landed, and only for a run that goes on, since a win leads to its own panel.
    if (to.Status != LavaQuestStatus::Fail && !_players->empty() && !toPositions.empty()) {
        auto main = _players->front();
        auto hop =
            ApplyJumpMotion(main, {main.Get()->transform()->position(), toPositions.front(), 0, 0}, token);
        co_await hop;
        if (!self.Get()) co_return;
        if (to.Status == LavaQuestStatus::Started)
            if (auto* b = Ext::GetButton(_gameView->Get(), ButtonRole::Continue))
                b->gameObject()->SetActive(true);
    }

    std::vector<engine::Task<>> hops;
    for (size_t i = 1; i < _players->size(); ++i) {
        auto& p = (*_players)[i];
        if (isEliminated(p) || i >= toPositions.size() || i >= fromPositions.size()) continue;
        // Starts are staggered by index, so figure 11 sets off after 1.1 s and lands at about 1.7
        // s.
        hops.push_back(
            ApplyJumpMotion(p, {fromPositions[i], toPositions[i], 0, static_cast<float>(i) * 0.1f}, token));
    }
    co_await engine::WhenAll(std::move(hops));
    if (!self.Get()) co_return;
    UpdatePlayerRenderOrder();

    std::vector<engine::Task<>> falls;
    for (size_t k = 0; k < eliminated.size(); ++k) {
        auto* e = eliminated[k].Get();
        if (!e || _eliminatePositions->empty()) continue;
        auto target = (*_eliminatePositions)[std::min(k, _eliminatePositions->size() - 1)];
        // Drawn from the seeded generator right after the draws for the earlier layout, so
        // replaying the same step tilts the figures the same way.
        float rotation = _random->Range(-20.0f, 20.0f);
        auto element = eliminated[k];
        // The lambda captures nothing because its closure dies at the end of this statement while
        // the coroutine still runs; parameters are kept in the coroutine's own frame. Each figure
        // starts to sink as soon as it has landed, without waiting for the rest.
        falls.push_back([](LavaQuestSubMonitor* me, engine::Handle<StatefulComponent> el, HopArgs hop,
                           engine::CancellationToken t) -> engine::Task<> {
            engine::Handle<LavaQuestSubMonitor> keep(me);
            auto jump = me->ApplyJumpMotion(el, hop, t);
            co_await jump;
            if (keep.Get() && el.Get()) keep.Get()->ApplySinkMotion(el.Get(), t);
        }(this, element, {e->transform()->position(), target, rotation, static_cast<float>(k) * 0.1f},
                                                        token));
    }
    co_await engine::WhenAll(std::move(falls));
    if (!self.Get()) co_return;
    UpdatePlayerRenderOrder();

    UpdateGameStateView(to);
    co_await engine::Delay(1.6f, false, token);
    if (!self.Get()) co_return;
    if (to.Status == LavaQuestStatus::Win)
        ShowWin(to);
    else if (to.Status == LavaQuestStatus::Fail)
        SetState(StateRole::Fail);

    // The pointer is copied because this loop can outlive the screen object; after its first wait
    // no member may be touched. LavaQuest::ApplyHomeAction pays a win only once this has returned.
    auto* monitors = _monitors;
    while (monitors && monitors->IsActive<LiveOpsMonitor>()) co_await engine::NextFrame();
}

void LavaQuestSubMonitor::ShowWin(const LavaQuestGame& game) {
    SetState(StateRole::Win);
    auto* win = _winView->Get();
    int others = game.PlayerCount - 1;
    Ext::SetFormattedText(win, TextRole::Share, {std::to_string(others)});
    if (Ext::HasText(win, TextRole::Prize)) {
        engine::Handle<StatefulComponent> view(win);
        // Counts the prize up from 0 within one second. The unscaled clock keeps the pace when
        // game time is slowed or paused, and the handle covers a panel destroyed midway.
        engine::Tween::Create(0.0f, static_cast<float>(game.EarnedPrize), 1.0f)
            .WithClock(engine::TweenClock::Unscaled)
            .Bind([view](float v) {
                Ext::SetText(view.Get(), TextRole::Prize, std::to_string(static_cast<int>(v)));
            });
    }
    Ext::SetFormattedText(win, TextRole::GrandPrize, {std::to_string(game.GrandPrize)});
    SetProfileAvatar(Ext::GetInnerComponent(win, InnerComponentRole::MainPlayer));
    auto* list = Ext::GetContainer(win, ContainerRole::Player);
    auto* container = list ? list->Container.Get() : nullptr;
    if (!container || others <= 0) return;
    container->Clear();
    // At most five companions, dressed from figures 1 to 5. Falling figures were taken from the
    // end of the list, so these low indices belong to survivors. Where the list is shorter, the
    // item keeps the picture it has.
    for (int j = 1; j <= std::min(others, 5); ++j) {
        auto* item = container->AddStatefulComponent();
        if (!item) break;
        if (static_cast<size_t>(j) < _players->size())
            if (auto* src = Ext::GetImage((*_players)[static_cast<size_t>(j)].Get(), ImageRole::Avatar))
                Ext::SetImage(item, ImageRole::Avatar, src->sprite);
    }
}

void RegisterLavaQuestScreenTypes() {
    if (engine::ComponentRegistry::Find("LavaQuestSubMonitor")) return;
    engine::ComponentRegistry::Register<LavaQuestSubMonitor>("LavaQuestSubMonitor")
        .Field("view", &StatefulView::view)
        .Field("Stages", &LavaQuestSubMonitor::Stages)
        .Field("UnitScale", &LavaQuestSubMonitor::UnitScale);
}

}  // namespace tidewind
