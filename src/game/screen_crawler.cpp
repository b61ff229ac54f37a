#include "game/screen_crawler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/items/item.h"
#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheets/localization_sheet.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/lifetime_scope.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/random/random.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/board_player.h"
#include "game/game_app.h"
#include "game/script_actions.h"
#include "gameplay/conveyor/conveyor.h"
#include "platform/analytics/local_analytics.h"
#include "platform/browser/url_opener.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/home/swipeable_page_layout.h"
#include "screens/level/playing_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "screens/tutorial/level_tutorials.h"
#include "services/interaction/interaction_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/monitors/monitor_lookup.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/role_utils.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {
namespace {
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr float FrameSeconds = 1.0f / 60.0f;
// How far from the start the walk goes, and how many taps it makes at most: enough for every
// screen a few taps deep without making the run long.
constexpr int MaxDepth = 4;
constexpr int MaxTaps = 260;
// A screen counts as settled once nothing shown changed for this long.
constexpr int SettledFrames = 45;
constexpr int SettleLimitFrames = 900;

// How the board is played: a tap at most every so many frames, and a level that has not ended
// after this long counts as stuck.
constexpr int64_t BoardTapGap = 12;
constexpr int64_t BoardFrameLimit = 60 * 60;
constexpr int64_t BoardLoseFrameLimit = 60 * 75;
constexpr int64_t BoardStuckFrames = 60 * 10;
constexpr int OutcomeFrames = 150;
// The board's moves, listed with a level's buttons.
constexpr const char* kBoardWin = "Board.Win";
constexpr const char* kBoardLose = "Board.Lose";

// The home page with nothing over it.
constexpr const char* HomeName = "GameMainMenuState HomeNavigationMonitor/HomeMonitor";

bool BoardMove(const std::string& id) {
    return id == kBoardWin || id == kBoardLose;
}

const std::vector<std::string> kSaves = {"fresh",   "level3", "level20", "nolives",
                                         "onelife", "nogold", "gold5000"};

engine::LifetimeScope* Root() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
}

Monitors* Layer() {
    auto* root = Root();
    return root ? root->TryResolve<Monitors>().get() : nullptr;
}

std::string StateName() {
    auto* root = Root();
    auto machine = root ? root->TryResolve<GameMachine>() : nullptr;
    return machine ? machine->ActiveStateName() : "";
}

// An object's name as its template names it (copies carry a suffix).
std::string CopyName(std::string name) {
    constexpr std::string_view copy = "(Clone)";
    if (name.ends_with(copy)) name.resize(name.size() - copy.size());
    return name;
}

std::string ScreenName(const MonitorBase* screen) {
    return CopyName(screen->gameObject()->name());
}

// Buttons whose tap shows nothing new by design (by screen, element and role, whichever of
// several it is): what a player gets is only a sound or a vibration.
bool DocumentedNoOp(const std::string& id) {
    static const std::set<std::string> noOps = {
        // a booster slot still locked at this level, or one that cannot help now: the warning
        // vibration only
        "PlayingMonitor.Element.Select",
        // an event's home entry whose slot is still locked (it shows the level that opens it)
        "HomeMonitor.Entry.Select",
    };
    auto plain = id.substr(0, id.find('#'));
    if (noOps.count(plain)) return true;
    // the pager's tab of the page already in view
    constexpr std::string_view tabs = "HomeNavigationMonitor.";
    if (plain.starts_with(tabs) && plain.ends_with(".Select")) {
        auto tab = plain.substr(tabs.size(), plain.size() - tabs.size() - std::string_view(".Select").size());
        auto* layer = Layer();
        auto* nav = layer ? layer->TryGet<HomeNavigationMonitor>() : nullptr;
        auto* page = nav && nav->Layout() ? nav->Layout()->Page(nav->Layout()->CurrentIdx()) : nullptr;
        return page && CopyName(page->gameObject()->name()) == tab + "Monitor";
    }
    return false;
}

// The curtain and the loading cover come and go by themselves: never part of a screen's name.
bool Transient(const std::string& name) {
    return name == "TransitionMonitor" || name == "AssetLoadingMonitor" || name == "RaycastBlockerMonitor";
}

struct Spot {
    std::string id;  // screen.Role, with #n for the n-th of the role on that screen
    engine::Vector2 at;
};

struct Fault {
    std::string kind, where, what;
};

// A settled screen as the player sees it.
struct Seen {
    std::string name;
    std::vector<Spot> buttons;
    std::string focus;  // the widget that takes the keyboard
    // The screen and the kinds of button it offers: a page of a popup that swaps its buttons
    // is a screen of its own, a list that grew by a row is not.
    std::string Key() const {
        std::set<std::string> roles;
        for (const auto& b : buttons) roles.insert(b.id.substr(0, b.id.find('#')));
        std::string key = name + " [";
        for (const auto& r : roles) key += (key.back() == '[' ? "" : " ") + r;
        return key + "]";
    }
    // Everything a tap could change on the screen itself.
    std::string Detail() const {
        std::string detail = name;
        for (const auto& b : buttons) detail += fmt::format(" {}@{:.0f},{:.0f}", b.id, b.at.x, b.at.y);
        return detail + " focus " + focus;
    }
};

// A page of the home pager, shown as a page rather than as a popup.
bool PagerPage(MonitorBase* screen) {
    if (!dynamic_cast<PageMonitorBase*>(screen)) return false;
    auto* shop = dynamic_cast<ShopMonitor*>(screen);
    return !shop || !shop->IsPopup();
}

std::string SafeFileName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    return text.substr(0, 120);
}

class Walk {
public:
    Walk(const engine::CommandLine& options, engine::RenderLoop& render, bool windowed)
        : _options(options), _render(render), _windowed(windowed), _dir(*options.crawl) {}

    int Run() {
        std::string save = _options.crawlSave.value_or("fresh");
        if (std::find(kSaves.begin(), kSaves.end(), save) == kSaves.end()) {
            engine::Log::Error("[Crawler] No starting save \"{}\"", save);
            return 2;
        }
        std::error_code ec;
        fs::create_directories(_dir / "shots", ec);
        platform::UrlOpener::SetLauncher([this](const std::string& url) {
            _outside.push_back(url);
            return true;
        });
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        Seed(save);
        _initial = std::make_unique<engine::MemoryPreferenceStore>(Store());
        Explore();
        Write(save);
        engine::Log::Info("[Crawler] {} screens, {} buttons tapped, {} faults; graph in {}", _nodes.size(),
                          _edges.size(), _faults.size(), (_dir / "graph.json").string());
        GameApp::ResetEngine();
        return 0;
    }

private:
    struct Node {
        std::string key, name;
        std::vector<std::string> path;
        std::vector<std::string> buttons;
        std::string shot;
    };
    struct Edge {
        std::string from, button, to;
        std::vector<std::string> changes;
    };

    static engine::MemoryPreferenceStore& Store() {
        return dynamic_cast<engine::MemoryPreferenceStore&>(engine::PlayerPrefs::Store());
    }

    static void Seed(const std::string& save) {
        auto gold = [](int amount) { Extensions::GetPrefs(Item::Gold, 0).Set(amount); };
        if (save == "fresh") return;
        Prefs::Level.Set(save == "level20" ? 19 : 2);
        if (save == "nolives") Prefs::Life.Set(0);
        // the loss on the board spends the last life: the lose screen's retry meets the refill
        if (save == "onelife") Prefs::Life.Set(1);
        if (save == "nogold") gold(0);
        if (save == "gold5000") gold(5000);
    }

    void Frame() {
        ++_frames;
        if (_windowed) _render.PollEvents();
        engine::FrameLoop::Main().Step(FrameSeconds);
        TakeLog();
    }

    // Warnings and errors on the way belong to the tap that led to them.
    void TakeLog() {
        const auto& entries = _log.Entries();
        for (; _logSeen < entries.size(); ++_logSeen) {
            const auto& e = entries[_logSeen];
            if (e.level < engine::LogLevel::Warning || e.text.starts_with("[Crawler]")) continue;
            AddFault("log", _where, e.text);
        }
    }

    void AddFault(const std::string& kind, const std::string& where, const std::string& what) {
        for (const auto& f : _faults)
            if (f.kind == kind && f.what == what) return;
        _faults.push_back({kind, where, what});
    }

    // The buttons a tap can reach now: shown, usable, inside their masks and the screen, and
    // the first thing under their middle.
    Seen Look(bool report) {
        Seen seen;
        seen.name = StateName();
        auto* layer = Layer();
        auto* events = engine::EventSystem::current();
        if (events && events->currentSelectedGameObject())
            seen.focus = events->currentSelectedGameObject()->name();
        if (!layer) return seen;
        const auto shown = Shown(*layer);
        bool covered = false;
        for (auto* screen : shown) {
            auto name = ScreenName(screen);
            if (Transient(name) || PagerPage(screen)) continue;
            seen.name += " " + name;
            // the board takes taps while only the HUD and a guiding hand lie over it
            if (!dynamic_cast<PlayingMonitor*>(screen) && !dynamic_cast<GuidedTutorialBase*>(screen))
                covered = true;
            // the pager's pages are all shown side by side: the page in view names the screen
            if (auto* nav = dynamic_cast<HomeNavigationMonitor*>(screen); nav && nav->Layout())
                if (auto* page = nav->Layout()->Page(nav->Layout()->CurrentIdx()))
                    seen.name += "/" + ScreenName(page);
            // the live-op host is the screen of the event it shows
            if (auto* host = dynamic_cast<LiveOpsMonitor*>(screen))
                seen.name += "/" + EnumName(host->CurrentType());
        }
        bool board =
            seen.name.starts_with("GamePlayingState ") || seen.name.starts_with("GameTutorialState ");
        // every level's board, and the home that plays it, is a screen of its own: the walk goes
        // from one level to the next by winning
        if (board || seen.name == HomeName) seen.name += fmt::format(" (level {})", Prefs::Level.Value() + 1);
        std::set<const engine::Button*> listed;
        std::map<std::string, int> count;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            auto* screen = *it;
            auto screenName = ScreenName(screen);
            auto* canvas = screen->GetCanvas();
            auto* root = canvas ? canvas->rootCanvas() : nullptr;
            if (!root || Transient(screenName)) continue;
            engine::CanvasSpace::PlaceOnScreen(*root);
            bool page = PagerPage(screen);
            for (auto* view : screen->gameObject()->GetComponentsInChildren<StatefulComponent>()) {
                for (const auto& entry : view->Buttons) {
                    auto* button = entry.Button.Get();
                    if (!button || !listed.insert(button).second) continue;
                    auto* go = button->gameObject();
                    if (!go->activeInHierarchy() || !button->IsInteractable()) continue;
                    auto* rect = dynamic_cast<engine::RectTransform*>(button->transform());
                    if (!rect) continue;
                    auto area = engine::CanvasSpace::ScreenRect(*root, *rect);
                    engine::Vector2 at{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
                    if (auto clip = engine::RectMask2D::ClipOn(*root, go); clip && !clip->Contains(at))
                        continue;
                    const auto& role = RoleUtils::GetName(RoleUtils::ButtonRoleType(), entry.Role);
                    if (!OnScreen(at)) {
                        // a page of the pager slid aside is not off the screen: it is another page
                        if (report && !page)
                            AddFault("offscreen", seen.name,
                                     fmt::format("{}.{} at {:.0f},{:.0f}", screenName, role, at.x, at.y));
                        continue;
                    }
                    if (!events) continue;
                    if (!TopmostAt(*events, at, go)) continue;  // covered
                    // the element a button belongs to names it when it is not the screen itself
                    std::string id = screenName + ".";
                    if (view->gameObject() != screen->gameObject())
                        id += CopyName(view->gameObject()->name()) + ".";
                    id += role;
                    int n = count[id]++;
                    if (n > 0) id += fmt::format("#{}", n);
                    seen.buttons.push_back({id, at});
                }
            }
        }
        // the board takes taps on its carriers: played to a win and, where the level can be
        // lost (a guided level takes only the carrier it lights), to a full conveyor
        if (board && !covered && BoardPlayer::Playing()) {
            seen.buttons.push_back({kBoardWin, {}});
            if (!Restricted()) seen.buttons.push_back({kBoardLose, {}});
        }
        return seen;
    }

    // The screens as the player sees them: the registry's active ones, then those that switch
    // themselves on (the stand-in video) while they offer a button; the overlays that are always
    // on with nothing to tap (highlight, tutorial, counters) are no screen of their own.
    static std::vector<MonitorBase*> Shown(const Monitors& layer) {
        const auto& active = layer.ActiveMonitors();
        std::vector<MonitorBase*> shown;
        for (auto* screen : ShownMonitors(layer))
            if (std::find(active.begin(), active.end(), screen) != active.end() || OffersButton(*screen))
                shown.push_back(screen);
        return shown;
    }

    static bool OffersButton(MonitorBase& screen) {
        for (auto* view : screen.gameObject()->GetComponentsInChildren<StatefulComponent>())
            for (const auto& entry : view->Buttons)
                if (auto* button = entry.Button.Get();
                    button && button->gameObject()->activeInHierarchy() && button->IsInteractable())
                    return true;
        return false;
    }

    static bool Restricted() {
        auto* root = Root();
        auto interaction = root ? root->TryResolve<InteractionModule>() : nullptr;
        return interaction && interaction->IsInteractionRestricted();
    }

    bool CurtainShown() {
        auto* layer = Layer();
        if (!layer) return true;
        for (auto* screen : layer->ActiveMonitors())
            if (Transient(ScreenName(screen))) return true;
        // a purchase under way answers after the store's own time
        auto* root = Root();
        auto purchasing = root ? root->TryResolve<PurchasingModule>() : nullptr;
        return purchasing && purchasing->IsPurchaseInProgress();
    }

    // Frames until nothing shown changes for a while; false when it never calms down.
    bool Settle() {
        std::string last;
        int calm = 0;
        for (int i = 0; i < SettleLimitFrames; i += 3) {
            Frame();
            Frame();
            Frame();
            auto seen = CurtainShown() ? Seen{} : Look(false);
            auto key = seen.name.empty() ? std::string() : seen.Detail();
            // a screen without a button yet is still revealing what it shows: it is calm once
            // its picture stays still too
            if (!key.empty() && seen.buttons.empty()) key += fmt::format(" drawn {}", Drawn());
            calm = !key.empty() && key == last ? calm + 3 : 0;
            last = key;
            // a screen without a button yet is still revealing what it shows
            if (calm >= (seen.buttons.empty() ? 4 * SettledFrames : SettledFrames)) return true;
        }
        return false;
    }

    void Tap(engine::Vector2 at) {
        engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, at});
        Frame();
        engine::TouchInput::Enqueue({engine::PointerEventType::Up, 1, at});
        Frame();
    }

    // Taps carriers as a player would until the level leaves the board (won, lost or about to
    // be lost); false when no carrier could be tapped.
    bool PlayBoard(bool lose) {
        BoardPlayer player({.patience = 30, .lose = lose});
        int64_t frame = 0, lastTap = -BoardTapGap, lastChange = 0;
        int lastOnConveyor = -1, taps = 0;
        bool ended = false;
        for (; frame < (lose ? BoardLoseFrameLimit : BoardFrameLimit); ++frame) {
            Frame();
            auto state = StateName();
            if (state != "GamePlayingState" && state != "GameTutorialState") {
                ended = true;
                break;
            }
            if (!BoardPlayer::Playing()) continue;
            int onConveyor = BoardPlayer::BlocksOnConveyor();
            if (onConveyor != lastOnConveyor) lastChange = frame, lastOnConveyor = onConveyor;
            // a board with nothing riding and no tap this player would make: it found no way on
            if (frame - std::max(lastChange, lastTap) > BoardStuckFrames) break;
            if (frame - lastTap < BoardTapGap) continue;
            auto choice = player.Choose(frame - std::max(lastChange, lastTap));
            if (!choice) continue;
            Tap(choice->point);
            frame += 2;
            lastTap = frame;
            ++taps;
        }
        if (!ended) {
            // the crawler's simple play could not end this level: a limit of the walk, noted in
            // the graph, not a fault of the game
            auto* conveyor = BoardPlayer::TheConveyor();
            _unplayed.push_back(fmt::format("{}: {} taps, {} of {} slots taken", _where, taps,
                                            conveyor ? conveyor->GetOccupiedSlotCount(false) : 0,
                                            conveyor ? conveyor->GetTotalSlotCount(true) : 0));
            return false;
        }
        // the outcome takes its time: the revive waits and slows the board before it offers
        for (int i = 0; i < OutcomeFrames; ++i) Frame();
        return true;
    }

    bool TapId(const std::string& id) {
        if (BoardMove(id)) return PlayBoard(id == kBoardLose);
        for (const auto& b : Look(false).buttons)
            if (b.id == id) {
                Tap(b.at);
                return true;
            }
        return false;
    }

    // The game started again from the save and walked along the path: how a player who lost
    // the way would come back.
    bool Restart(const std::vector<std::string>& path) {
        // the latest home on the way whose save, reopened, shows that home again: a player who
        // closes the game there comes back to it without playing the levels before
        size_t from = 0;
        const engine::MemoryPreferenceStore* store = _initial.get();
        for (size_t n = path.size(); n > 0; --n)
            if (auto it = _checkpoints.find({path.begin(), path.begin() + n}); it != _checkpoints.end()) {
                from = n;
                store = it->second.get();
                break;
            }
        Boot(*store);
        ++_restarts;
        bool settled = Settle();
        for (size_t i = from; i < path.size(); ++i) {
            _where = path[i];
            if (!TapId(path[i])) return false;
            settled = Settle();
        }
        return settled || path.empty();
    }

    void Boot(const engine::MemoryPreferenceStore& store) {
        _where = "start";
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>(store));
        engine::Random::InitState(_options.seed.value_or(1));
        GameApp::Configure();
        Localization::UseLanguage(_options.language);
        GameApp::Boot();
        platform::UrlOpener::SetLauncher([this](const std::string& url) {
            _outside.push_back(url);
            return true;
        });
    }

    // A home reached by playing levels keeps its save as a place to come back to, once the game
    // reopened from it shows the same home; the walk then goes on from where it was.
    void Checkpoint(const Seen& seen, const std::vector<std::string>& path) {
        if (!seen.name.starts_with(std::string(HomeName) + " (level ") ||
            std::none_of(path.begin(), path.end(), BoardMove))
            return;
        auto saved = std::make_unique<engine::MemoryPreferenceStore>(Store());
        Boot(*saved);
        bool same = Settle() && Look(false).Key() == seen.Key();
        if (same) _checkpoints.emplace(path, std::move(saved));
        // back where the walk was: the same save, reopened or walked to again
        if (!same) Restart(path);
    }

    // Texts drawn now that are phrase keys or hold an unfilled placeholder.
    void CheckTexts(const std::string& where) {
        _render.Draw();
        auto* root = Root();
        auto sheets = root ? root->TryResolve<SheetContainer>() : nullptr;
        auto phrases = sheets ? sheets->Localization : nullptr;
        engine::Rect screen{0, 0, static_cast<float>(engine::Screen::width()),
                            static_cast<float>(engine::Screen::height())};
        for (const auto& item : _render.frame().canvas) {
            if (item.kind != engine::CanvasItemKind::Text || item.text.empty() || item.color.a < 0.05f)
                continue;
            auto box = item.VisibleBox();
            auto cut = engine::IntersectRects(box, screen);
            if (cut.width <= 0 || cut.height <= 0) continue;
            ++_textsRead;
            std::string text(item.text);
            bool keyLike = std::all_of(text.begin(), text.end(), [](char c) {
                return std::islower(static_cast<unsigned char>(c)) ||
                       std::isdigit(static_cast<unsigned char>(c)) || c == '_';
            });
            if (text.find("{0}") != std::string::npos || text.find("{1}") != std::string::npos)
                AddFault("text", where, "\"" + text + "\" holds a placeholder");
            else if (keyLike && text.find('_') != std::string::npos && phrases && phrases->Find(text))
                AddFault("text", where, "\"" + text + "\" is a phrase key");
        }
    }

    void Record(const Seen& seen, const std::vector<std::string>& path) {
        auto key = seen.Key();
        if (_nodes.count(key)) return;
        Node node{key, seen.name, path, {}, {}};
        for (const auto& b : seen.buttons) node.buttons.push_back(b.id);
        Look(true);  // reports what lies off the screen
        CheckTexts(seen.name);
        if (_windowed) {
            node.shot = fmt::format("shots/{:03d}-{}.png", _nodes.size(), SafeFileName(seen.name));
            _render.SaveScreenshot((_dir / node.shot).string());
        }
        _order.push_back(key);
        _nodes.emplace(key, std::move(node));
        Checkpoint(seen, path);
        _queue.push_back(key);
    }

    // What the canvases draw now, in short: a tap whose only effect is on the picture (a
    // highlight, a field taking the keyboard) still changed something.
    size_t Drawn() {
        // what would be drawn, without drawing it: a window's drawing is slow under a virtual display
        engine::RenderPipeline::Build(_drawn);
        size_t h = 0;
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        for (const auto& item : _drawn.canvas) {
            mix(std::hash<std::string_view>{}(item.sprite));
            mix(std::hash<std::string_view>{}(item.text));
            for (const auto& c : item.corners)
                mix(static_cast<size_t>(std::lround(c.x) * 7919 + std::lround(c.y)));
            mix(static_cast<size_t>(std::lround(item.color.a * 16) * 17 + std::lround(item.color.r * 16)));
        }
        return h;
    }

    static uintmax_t AnalyticsSize() {
        std::error_code ec;
        auto size = fs::file_size(platform::LocalAnalytics::File(), ec);
        return ec ? 0 : size;
    }

    // Keys the game writes by itself while nobody taps (clocks, counters of frames shown).
    void LearnRestless() {
        auto before = Store().All();
        for (int i = 0; i < 30; ++i) Frame();
        for (const auto& [k, v] : Store().All())
            if (auto it = before.find(k); it == before.end() || it->second != v) _restless.insert(k);
    }

    std::vector<std::string> StoreChanges(const engine::MemoryPreferenceStore::Values& before) {
        std::vector<std::string> changed;
        const auto& after = Store().All();
        for (const auto& [k, v] : after)
            if (!_restless.count(k))
                if (auto it = before.find(k); it == before.end() || it->second != v) changed.push_back(k);
        for (const auto& [k, v] : before)
            if (!_restless.count(k) && !after.count(k)) changed.push_back(k);
        return changed;
    }

    // From the screen of `key` (reached by `path`), every button once.
    void ExploreNode(const std::string& key) {
        auto path = _nodes.at(key).path;
        // a level played to its end is a new start, not a step aside: the taps since count
        auto last = std::find_if(path.rbegin(), path.rend(), BoardMove);
        auto depth = std::distance(path.rbegin(), last);
        // the lose screen lies past the give-up panel and both revive pages: what it offers (the
        // refill once the loss took the last life) is one tap further
        int limit = MaxDepth + (_nodes.at(key).name.starts_with("GameLoseState ") ? 1 : 0);
        if (depth >= limit) {
            ++_unexplored;
            return;
        }
        auto buttons = _nodes.at(key).buttons;
        bool onBoard = std::find(buttons.begin(), buttons.end(), kBoardWin) != buttons.end();
        bool here = Look(false).name == _nodes.at(key).name;
        // a row of like buttons (the shop's packs) met again over another screen: its first
        // stands for the rest there, each of which was tapped where the row was first met
        std::set<std::string> families;
        for (const auto& id : buttons)
            if (id.find('#') == std::string::npos && _families.count(id)) families.insert(id);
        for (const auto& id : buttons) {
            if (_taps >= MaxTaps) {
                ++_unexplored;
                return;
            }
            auto family = id.substr(0, id.find('#'));
            if (family != id && families.count(family)) {
                ++_alike;
                continue;
            }
            _families.insert(family);
            if (!here && !(Restart(path) && Look(false).name == _nodes.at(key).name)) {
                AddFault("unreachable", _nodes.at(key).name, "the screen did not come back on the same taps");
                return;
            }
            // a video ends by itself after its short play time: its Close is tapped while it runs
            if (_nodes.at(key).name.find(" FakeAdMonitor") == std::string::npos) LearnRestless();
            auto before = Look(false);
            auto drawn = Drawn();
            auto store = Store().All();
            auto analytics = AnalyticsSize();
            auto outside = _outside.size();
            _where = _nodes.at(key).name + " -> " + id;
            ++_taps;
            bool tapped = TapId(id);
            // a button that comes and goes with time (an advertisement ready or not) is tapped
            // where it is shown
            if (!tapped) {
                _edges.push_back(
                    {key, id, key, {BoardMove(id) ? "not played through" : "not shown this time"}});
                here = true;
                continue;
            }
            bool settled = Settle();
            auto after = Look(false);
            Edge edge{key, id, after.Key(), {}};
            if (after.Key() != before.Key())
                edge.changes.push_back("screen");
            else if (after.Detail() != before.Detail() || Drawn() != drawn)
                edge.changes.push_back("view");
            auto keys = StoreChanges(store);
            if (!keys.empty()) edge.changes.push_back("store:" + keys.front());
            if (AnalyticsSize() != analytics) edge.changes.push_back("analytics");
            if (_outside.size() != outside) edge.changes.push_back("outside:" + _outside.back());
            if (!settled)
                AddFault("restless", _nodes.at(key).name, id + ": the screen never settled after the tap");
            if (edge.changes.empty() && !DocumentedNoOp(id))
                AddFault("dead", _nodes.at(key).name, id + " changed nothing");
            auto nextPath = path;
            nextPath.push_back(id);
            Record(after, nextPath);
            // a board a tap changed (a booster spent, blocks moved) is not the board the path
            // reaches: the next button starts again from the path, so every screen it finds is
            // found again on the same taps
            bool boardChanged = onBoard && !edge.changes.empty();
            _edges.push_back(std::move(edge));
            here = after.name == _nodes.at(key).name && !boardChanged;
            if (!here && !boardChanged) here = GoBack(key, before);
        }
    }

    // A popup closed with its own Close (or Back) brings the screen below back, as a player
    // would leave it; true when that screen is shown again.
    bool GoBack(const std::string& key, const Seen& before) {
        auto now = Look(false);
        for (const auto& b : now.buttons) {
            bool wasThere = std::any_of(before.buttons.begin(), before.buttons.end(),
                                        [&](const Spot& s) { return s.id == b.id; });
            auto dot = b.id.rfind('.');
            auto role = b.id.substr(dot + 1);
            if (wasThere || (role != "Close" && role != "Back")) continue;
            _where = b.id + " (back)";
            Tap(b.at);
            Settle();
            return Look(false).name == _nodes.at(key).name;
        }
        return false;
    }

    void Explore() {
        _log.Clear();
        _logSeen = 0;
        Restart({});
        Record(Look(false), {});
        while (!_queue.empty()) {
            auto key = _queue.front();
            _queue.pop_front();
            ExploreNode(key);
        }
    }

    void Write(const std::string& save) {
        json graph;
        graph["save"] = save;
        graph["language"] = _options.language.value_or("");
        graph["screens"] = _nodes.size();
        graph["taps"] = _edges.size();
        graph["unexplored"] = _unexplored;
        graph["texts"] = _textsRead;
        graph["unplayed"] = _unplayed;
        graph["alike"] = _alike;
        graph["restarts"] = _restarts;
        graph["frames"] = _frames;
        std::map<std::string, int> index;
        for (const auto& key : _order) index[key] = static_cast<int>(index.size());
        for (const auto& key : _order) {
            const auto& n = _nodes.at(key);
            graph["nodes"].push_back({{"id", index[key]},
                                      {"name", n.name},
                                      {"buttons", n.buttons},
                                      {"path", n.path},
                                      {"shot", n.shot}});
        }
        graph["edges"] = json::array();
        for (const auto& e : _edges)
            graph["edges"].push_back(
                {{"from", index[e.from]}, {"button", e.button}, {"to", index[e.to]}, {"changes", e.changes}});
        graph["faults"] = json::array();
        for (const auto& f : _faults)
            graph["faults"].push_back({{"kind", f.kind}, {"where", f.where}, {"what", f.what}});
        std::ofstream(_dir / "graph.json") << graph.dump(1) << "\n";

        std::ofstream md(_dir / "graph.md");
        md << fmt::format("# Screens reached by taps\n\nFrom the save \"{}\"{}: {} screens, {} taps.\n", save,
                          _options.language ? " in " + *_options.language : "", _nodes.size(), _edges.size());
        for (const auto& key : _order) {
            const auto& n = _nodes.at(key);
            md << fmt::format("\n## {}. {}\n\n", index[key], n.name);
            for (const auto& e : _edges)
                if (e.from == key)
                    md << fmt::format("- {} -> {}. {}{}\n", e.button, index[e.to], _nodes.at(e.to).name,
                                      e.changes.empty() ? " (nothing)" : "");
        }
        if (!_faults.empty()) {
            md << "\n## Faults\n\n";
            for (const auto& f : _faults) md << fmt::format("- {} at {}: {}\n", f.kind, f.where, f.what);
        }
    }

    const engine::CommandLine& _options;
    engine::RenderLoop& _render;
    engine::RenderFrame _drawn;
    bool _windowed;
    fs::path _dir;
    std::unique_ptr<engine::MemoryPreferenceStore> _initial;
    engine::LogCapture _log;
    size_t _logSeen = 0;
    std::string _where = "start";
    std::vector<std::string> _outside;
    std::set<std::string> _restless;
    std::map<std::string, Node> _nodes;
    std::vector<std::string> _order;
    std::deque<std::string> _queue;
    std::vector<Edge> _edges;
    std::vector<Fault> _faults;
    int _taps = 0;
    int _unexplored = 0;
    // what the walk cost: games started again and frames stepped
    int _restarts = 0;
    int64_t _frames = 0;
    std::vector<std::string> _unplayed;
    // button kinds tapped in some screen, and taps left out as alike to those
    std::set<std::string> _families;
    int _alike = 0;
    std::map<std::vector<std::string>, std::unique_ptr<engine::MemoryPreferenceStore>> _checkpoints;
    int _textsRead = 0;
};
}  // namespace

const std::vector<std::string>& ScreenCrawler::SaveNames() {
    return kSaves;
}

int ScreenCrawler::Run(const engine::CommandLine& options, engine::RenderLoop& render, bool windowed) {
    Walk walk(options, render, windowed);
    return walk.Run();
}

}  // namespace tidewind
