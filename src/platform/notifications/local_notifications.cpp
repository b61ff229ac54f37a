/*
 * Keeps the schedule as a JSON array under one preference key and shows the notifications that
 * have come due. Lookups and edits parse the stored text anew through Load, and edits write it
 * back with Save; CancelAll just deletes the key. Load and Save also note the earliest fire time
 * and the store's generation, so that ShowDue can usually return without parsing.
 * DeliverDueNotifications runs ShowDue from the frame loop.
 */
#include "platform/notifications/local_notifications.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/store_generation.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "platform/notifications/desktop_notifier.h"

namespace tidewind::platform {
namespace {
constexpr const char* kStoreKey = "LocalNotifications";

struct Data {
    LocalNotifications::Channel channel;
    bool initialized = false;
    bool permissionAsked = false;
    std::optional<LocalNotifications::Notification> tapped;
    std::vector<LocalNotifications::Notification> scheduled;  // the store's, as last read
    // Broken texts already told: the schedule is read at every change.
    std::set<std::string> reported;
    // The earliest fire time of the schedule as last read or saved, and the store it is of:
    // the due check runs every second and needs to read and parse nothing before then.
    std::optional<uint64_t> knownStore;
    // Without a value the schedule is empty, provided knownStore is set; while knownStore is unset
    // this field says nothing.
    std::optional<engine::DateTimeOffset> firstDue;
};
Data& State() {
    static Data d;
    return d;
}

// Fire times of 10:00, 9:30 and 12:00 leave 9:30 in firstDue; an empty list leaves it without a
// value.
void Remember(const std::vector<LocalNotifications::Notification>& scheduled) {
    auto& s = State();
    s.knownStore = engine::PreferenceStoreGeneration();
    s.firstDue.reset();
    for (const auto& n : scheduled)
        if (!s.firstDue || n.fireTime < *s.firstDue) s.firstDue = n.fireTime;
}

// The schedule as stored; a broken entry is dropped with one line, never the rest.
std::vector<LocalNotifications::Notification>& Load() {
    // The destructor runs on each return below, so an empty, a broken and a filled schedule alike
    // refresh the due time. It holds a reference and therefore sees the list as it is at the end.
    struct RememberOnReturn {
        std::vector<LocalNotifications::Notification>& list;
        ~RememberOnReturn() { Remember(list); }
    };
    // The list is one shared object, cleared and refilled here, so pointers and references to its
    // entries do not outlast the next Load.
    auto& scheduled = State().scheduled;
    scheduled.clear();
    RememberOnReturn remember{scheduled};
    std::string text = engine::PlayerPrefs::GetString(kStoreKey);
    if (text.empty()) return scheduled;
    // With exceptions off, a syntax error yields a discarded value, which is not an array either,
    // so one test covers both cases.
    auto j = nlohmann::json::parse(text, nullptr, false);
    // a broken text is told once, not at each of the reads that follow
    if (!j.is_array()) {
        if (State().reported.insert(text).second)
            engine::Log::Warning("[LocalNotifications] The stored schedule is not a list; it starts empty");
        return scheduled;
    }
    for (const auto& e : j) {
        // The try sits inside the loop so that a missing key, a wrong type or a bad fire time
        // costs one entry only. That entry remains in the stored text until the next Save writes
        // the list without it.
        try {
            auto fire = engine::DateTimeOffset::TryParse(e.at("fireTime").get<std::string>());
            if (!fire) throw std::invalid_argument("fire time");
            scheduled.push_back({e.at("id").get<int>(), e.at("title").get<std::string>(),
                                 e.at("text").get<std::string>(), e.at("data").get<std::string>(), *fire});
        } catch (const std::exception&) {
            auto entry = e.dump();
            if (State().reported.insert(entry).second)
                engine::Log::Warning(
                    "[LocalNotifications] A stored notification is broken and is dropped: {}",
                    engine::LogExcerpt(entry));
        }
    }
    return scheduled;
}

void Save(const std::vector<LocalNotifications::Notification>& scheduled) {
    auto j = nlohmann::json::array();
    for (const auto& n : scheduled)
        j.push_back({{"id", n.id},
                     {"title", n.title},
                     {"text", n.text},
                     {"data", n.data},
                     {"fireTime", n.fireTime.ToString()}});
    engine::PlayerPrefs::SetString(kStoreKey, j.dump());
    Remember(scheduled);
}
}  // namespace

void LocalNotifications::Initialize(Channel channel) {
    State().channel = std::move(channel);
    State().initialized = true;
}
bool LocalNotifications::IsInitialized() {
    return State().initialized;
}
const LocalNotifications::Channel& LocalNotifications::GetChannel() {
    return State().channel;
}

bool LocalNotifications::RequestPermission() {
    State().permissionAsked = true;
    return true;
}
bool LocalNotifications::PermissionAsked() {
    return State().permissionAsked;
}

// Replacing an id removes the old entry and appends the new one, so it moves to the end of the
// list.
void LocalNotifications::Schedule(Notification notification) {
    auto& scheduled = Load();
    std::erase_if(scheduled, [&](auto& n) { return n.id == notification.id; });
    scheduled.push_back(std::move(notification));
    Save(scheduled);
}

void LocalNotifications::Cancel(int id) {
    auto& scheduled = Load();
    // The store is written only if something was removed; an unknown id leaves it untouched.
    if (std::erase_if(scheduled, [id](auto& n) { return n.id == id; })) Save(scheduled);
}

void LocalNotifications::CancelAll() {
    State().scheduled.clear();
    engine::PlayerPrefs::DeleteKey(kStoreKey);
    // Noting the empty list clears the first due time, so ShowDue stops waiting for a notification
    // that is gone.
    Remember(State().scheduled);
}

const LocalNotifications::Notification* LocalNotifications::Find(int id) {
    for (auto& n : Load())
        if (n.id == id) return &n;
    return nullptr;
}

const std::vector<LocalNotifications::Notification>& LocalNotifications::Scheduled() {
    return Load();
}

void LocalNotifications::SetTapped(std::optional<int> id) {
    State().tapped.reset();
    if (!id) return;
    // It has fired: off the schedule now, before the game schedules the same id again.
    auto& scheduled = Load();
    for (auto it = scheduled.begin(); it != scheduled.end(); ++it) {
        if (it->id != *id) continue;
        // Copied before the erase, which destroys the entry the iterator points to.
        State().tapped = *it;
        scheduled.erase(it);
        Save(scheduled);
        return;
    }
    engine::Log::Warning("[LocalNotifications] No notification {} is scheduled; the game opens normally",
                         *id);
}

std::optional<LocalNotifications::Notification> LocalNotifications::GetLastRespondedNotification() {
    // The exchange empties the field as it hands the value over, so a second call gets nothing.
    return std::exchange(State().tapped, std::nullopt);
}

void LocalNotifications::ShowDue(engine::DateTimeOffset now) {
    // Only this class writes the schedule, so until its first fire time nothing can be due.
    const auto& known = State();
    // With a first fire time of 10:00, a check at 9:59 returns here and one at exactly 10:00 goes
    // on. A different store generation forces a read, since the noted time belongs to another
    // store.
    if (known.knownStore == engine::PreferenceStoreGeneration() && (!known.firstDue || *known.firstDue > now))
        return;
    auto& scheduled = Load();
    // Moves the due entries to the back and keeps the order within both groups: at 10:00, fire
    // times 9:00, 12:00, 8:00 become 12:00, then 9:00, 8:00.
    auto due =
        std::stable_partition(scheduled.begin(), scheduled.end(), [&](auto& n) { return n.fireTime > now; });
    if (due == scheduled.end()) return;
    // The due entries are copied out and the shorter schedule is saved before anything is shown. A
    // notification the desktop refuses is therefore not tried again at the next check.
    std::vector<Notification> fired(due, scheduled.end());
    scheduled.erase(due, scheduled.end());
    Save(scheduled);
    for (auto& n : fired) {
        engine::Log::Info("[LocalNotifications] Notification {} is due: {}", n.id, n.title);
        DesktopNotifier::Show(n.title, n.text);
    }
}

// Each call adds another callback with its own timer, so one call per run is enough.
void LocalNotifications::DeliverDueNotifications() {
    // Shared with the callback so the time of the next check lasts between frames; starting at
    // zero lets the first frame check at once.
    auto next = std::make_shared<float>(0.0f);
    engine::FrameLoop::Main().AddCallback(engine::PlayerLoopTiming::LateUpdate, 0, [next] {
        if (engine::Time::unscaledTime() < *next) return;
        *next = engine::Time::unscaledTime() + 1;
        ShowDue(engine::DateTimeOffset::Now());
    });
}

void LocalNotifications::Reset() {
    auto& s = State();
    s.channel = {};
    s.initialized = false;
    s.permissionAsked = false;
    s.tapped.reset();
    s.reported.clear();
    // With no known store, the next ShowDue reads the stored schedule instead of relying on the
    // noted time.
    s.knownStore.reset();
    s.firstDue.reset();
}

}  // namespace tidewind::platform
