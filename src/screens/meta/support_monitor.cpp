/*
 * Sends the player's message together with a report on the game and the device as a web form, then
 * locks the form for a while. UpdateSendButton decides when sending is possible, Post sends, and a
 * success stores the time that OnActivated later measures against LockMinutes. _sending covers the
 * whole request and keeps a second Post or a reactivation from disturbing the form. The
 * application, device, cohort and preference texts are built through Lines, so a standard
 * exception in one of them becomes that field's text and does not stop the message.
 */
#include "screens/meta/support_monitor.h"

#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/console/console_listener.h"
#include "core/game/game.h"
#include "core/items/item.h"
#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "data/remote/remote_config_module.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/enum_text.h"
#include "engine/render/graphics_device.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "engine/ui/selectable.h"
#include "engine/ui/utf8.h"
#include "platform/device/device_info.h"
#include "screens/meta/web_form_post.h"

namespace tidewind {
namespace {

// The reverse search's base points one past the last visible character, so "  hi " is cut from 2
// to 4. In a blank text first is the end and the base is the beginning, the comparison fails and
// the result is empty. The unsigned char parameter matters because isspace is undefined for
// negative values, which bytes beyond ASCII can be.
std::string Trimmed(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); });
    return first < last.base() ? std::string(first, last.base()) : std::string();
}

// One item a line; a text that fails to build says why instead.
std::string Lines(const std::function<void(std::string&)>& build) {
    std::string text;
    try {
        build(text);
    } catch (const std::exception& e) {
        // Lines added before the exception are dropped; the result is the error text alone.
        return std::string("Exception: ") + e.what();
    }
    return text;
}
void Line(std::string& text, const std::string& line) {
    text += line;
    text += '\n';
}

// A variable that is set but empty counts as missing.
std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

}  // namespace

void SupportMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

void SupportMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] {
        if (_monitors) _monitors->Deactivate(this, &NoTransition::Instance);
    });
    SetButtonListener(ButtonRole::Send, [this] { Post().Forget(); });
    if (auto* desc = GetTextInput(TextInputRole::Desc); desc && desc->Field())
        desc->Field()->onValueChanged.AddListener([this](const std::string&) { UpdateSendButton(); });
    // Filled in with the address of the last message that was received, which Post stores.
    if (auto* email = GetTextInput(TextInputRole::Email)) email->SetText(Prefs::EmailAddress.Value());
    if (auto* send = GetButton(ButtonRole::Send)) send->interactable = false;
}

void SupportMonitor::UpdateSendButton() {
    auto* send = GetButton(ButtonRole::Send);
    if (!send) return;
    auto* desc = GetTextInput(TextInputRole::Desc);
    std::string text = desc ? Trimmed(desc->Text()) : std::string();
    // The length is counted in characters of the trimmed text, not bytes, so accented letters or
    // other scripts gain nothing from their longer encoding. The comparison is strict: with a
    // minimum of 10, ten characters are too few and eleven are enough.
    send->interactable = !*_sending && static_cast<int>(engine::CharacterCount(text)) > MinDescriptionLength;
}

void SupportMonitor::SetInputsInteractable(bool interactable) {
    SetInputInteractable(GetTextInput(TextInputRole::Email), interactable);
    SetInputInteractable(GetTextInput(TextInputRole::Desc), interactable);
}

void SupportMonitor::OnActivated() {
    MonitorBase::OnActivated();
    auto sent = ReadStoredStamp(Prefs::SupportSendTimestamp);
    // Open when nothing was sent or the lock has run out. With a lock of 30 minutes and a message
    // sent at 12:00, the form is still locked at exactly 12:30 and opens after that.
    bool open = !sent || (TimeProvider::UtcNow() - *sent) > engine::TimeSpan::FromMinutes(LockMinutes);
    // a send still waiting for its answer keeps the form as it is
    if (*_sending) return;
    SetState(open ? StateRole::Reset : StateRole::Success);
    SetInputsInteractable(open);
    // Without a stored time there was no lock to end, so an unsent draft is kept. Deleting the
    // stamp makes this clearing happen once for each sent message.
    if (open && sent) {
        // the lock is over: a new message starts empty
        Prefs::SupportSendTimestamp.DeleteValue();
        if (auto* desc = GetTextInput(TextInputRole::Desc)) desc->SetText("");
    }
    if (open)
        UpdateSendButton();
    else if (auto* send = GetButton(ButtonRole::Send))
        send->interactable = false;
}

platform::WebForm SupportMonitor::BuildForm() {
    platform::WebForm form;
    auto text = [this](TextInputRole role) {
        auto* input = GetTextInput(role);
        return input ? input->Text() : std::string();
    };
    form.AddField(EmailId, text(TextInputRole::Email));
    form.AddField(DescId, text(TextInputRole::Desc));
    // The stored level counts from zero, so a stored 0 is sent as 1.
    form.AddField(LevelId, std::to_string(Prefs::Level.Value() + 1));
    form.AddField(ApplicationId, ApplicationText());
    form.AddField(SystemInfoId, DeviceText());
    form.AddField(CohortsId, CohortsText());
    form.AddField(PrefsId, PrefsText());
    form.AddField(ErrorsId, ErrorsText());
    return form;
}

engine::Task<> SupportMonitor::Post() {
    // The flag is set before the first suspension, so a second tap during the request ends here.
    if (*_sending) co_return;
    engine::Handle<SupportMonitor> self(this);
    *_sending = true;
    SetInputsInteractable(false);
    if (auto* send = GetButton(ButtonRole::Send)) send->interactable = false;
    std::string email;
    // Copied before the wait, so the address remembered on success is the one that was in the form
    // when it was sent.
    if (auto* input = GetTextInput(TextInputRole::Email)) email = input->Text();
    // named first: a temporary inside the awaited expression is not safe with this compiler
    platform::WebForm form = BuildForm();
    auto result = co_await PostWebForm("SupportMonitor", URL, std::move(form));
    auto* me = self.Get();
    // With the popup destroyed there is no form left to update, and its members may no longer be
    // touched.
    if (!me) co_return;
    *me->_sending = false;
    if (result.Success) {
        // only a message the form received locks it
        Prefs::SupportSendTimestamp.Set(TimeProvider::UtcNow());
        Prefs::EmailAddress.Set(email);
        me->SetState(StateRole::Success);
        co_return;
    }
    // the player's text stays for another try, under a line saying it did not go
    me->SetState(StateRole::Reset);
    me->SetState(StateRole::Fail);
    me->SetInputsInteractable(true);
    // Has to come after _sending is cleared, since the button stays disabled while the flag is
    // set.
    me->UpdateSendButton();
}

std::string SupportMonitor::ApplicationText() {
    return Lines([](std::string& t) {
        Line(t, "Platform: Linux");
        Line(t, fmt::format("Language: {}", engine::EnumToString(platform::DeviceInfo::Language())));
        Line(t, "Version: " + Game::GetBuildVersion() + " (" + Game::GetBuildNumber() + ")");
        Line(t, "Bundle: com.brolune.tidewind");
        Line(t, "Engine: tidewind");
        Line(t, "Install Mode: NonStore");
        Line(t, "Internet: Unknown");
        Line(t, fmt::format("Screen: {}x{} @ {:.0f}dpi", engine::Screen::width(), engine::Screen::height(),
                            engine::Screen::dpi()));
        Line(t, "Target FPS: 60");
        Line(t, fmt::format("Uptime: {:.0f}s", engine::Time::realtimeSinceStartup()));
        Line(t, "Locale: " + EnvOr("LANG", "C"));
    });
}

namespace {
// The first processor's clock as the system reports it; none when it does not.
std::optional<long> CpuMegahertz() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("cpu MHz"))
            if (auto colon = line.find(':'); colon != std::string::npos) {
                try {
                    // From "cpu MHz : 2893.412" the part behind the colon is parsed, leading
                    // blanks included, and rounded to 2893.
                    return std::lround(std::stod(line.substr(colon + 1)));
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            }
    // Some processor architectures list no clock in this file, and the search then ends without a
    // match.
    return std::nullopt;
}

// The game's memory: reserved (its address space) and in use (its resident pages), in whole
// mebibytes; none when the system does not say.
std::optional<std::pair<long long, long long>> ProcessMegabytes() {
    // The first two numbers of statm are the total and the resident size, both counted in pages.
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    long pageSize = sysconf(_SC_PAGESIZE);
    if (!(in >> size >> resident) || pageSize <= 0) return std::nullopt;
    // Shifting by 20 bits divides by 1,048,576 and rounds down: 25,600 pages of 4,096 bytes make
    // 100.
    return std::pair{(size * pageSize) >> 20, (resident * pageSize) >> 20};
}
}  // namespace

std::string SupportMonitor::DeviceText() {
    return Lines([](std::string& t) {
        utsname u{};
        // Lines catches this, so the whole device text then consists of the error message.
        if (uname(&u) != 0) throw std::runtime_error("the system did not describe itself");
        Line(t, std::string("Device: ") + u.machine);
        Line(t, std::string("OS: ") + u.sysname + " " + u.release);
        // the desktop gives the game no device identifier, and it makes none up
        Line(t, "UDID: n/a");
        Line(t, "Name: n/a");
        Line(t, "Type: Desktop");
        Line(t, std::string("CPU: ") + u.machine);
        auto mhz = CpuMegahertz();
        // Counts the processors that are online now, which can be fewer than the machine has.
        Line(t, fmt::format("CPU Cores: {} @ {}MHz", sysconf(_SC_NPROCESSORS_ONLN),
                            mhz ? std::to_string(*mhz) : std::string("n/a")));
        // what the renderer read from its context (the null device when drawing without a window)
        const auto& gpu = engine::GraphicsDevice::Current();
        // A missing value and an empty one both read "n/a".
        auto known = [](const std::optional<std::string>& v) { return v && !v->empty() ? *v : "n/a"; };
        // The figure held by the graphics device comes first; the system is asked only when that
        // one is absent.
        auto ram = gpu.SystemMemoryMB ? gpu.SystemMemoryMB : engine::GraphicsDevice::ReadSystemMemoryMB();
        Line(t, ram ? fmt::format("RAM: {}MB", *ram) : std::string("RAM: n/a"));
        Line(t, "GPU: " + known(gpu.DeviceName));
        Line(t, "GPU Vendor: " + known(gpu.Vendor));
        Line(t, "GPU Driver: " + known(gpu.DeviceVersion));
        Line(t, "GPU Type: " + gpu.Api);
        // what the desktop does not tell the game stays unknown rather than zero
        Line(t, "VRAM: n/a");
        Line(t, "Max Texture: n/a");
        Line(t, "Battery: n/a");
        auto memory = ProcessMegabytes();
        Line(t, memory ? fmt::format("Reserved Memory: {}MB", memory->first)
                       : std::string("Reserved Memory: n/a"));
        Line(t, memory ? fmt::format("Allocated Memory: {}MB", memory->second)
                       : std::string("Allocated Memory: n/a"));
        Line(t, "Script Memory: n/a");
    });
}

std::string SupportMonitor::CohortsText() {
    return Lines([this](std::string& t) {
        // Without the module the section is sent empty.
        if (!_remoteConfigModule) return;
        for (const auto& name : _remoteConfigModule->GetActiveCohortNames()) Line(t, name);
    });
}

std::string SupportMonitor::PrefsText() {
    return Lines([](std::string& t) {
        for (const auto& entry : Prefs::Entries()) Line(t, fmt::format("{}: {}", entry.Name, entry.Text()));
        for (Item item : AllItems) {
            // These entries are skipped; each other item gives one line with its stored value, so
            // an item printed as X with the value 5 reads "economy_item_quantity_X: 5".
            if (item == Item::None || item == Item::NoAds || item == Item::Boosters || item == Item::IAP ||
                item == Item::RV)
                continue;
            Line(t, fmt::format("economy_item_quantity_{}: {}", ToString(item),
                                Extensions::GetPrefs(item, 0).Value()));
        }
    });
}

std::string SupportMonitor::ErrorsText() {
    std::string text;
    ConsoleListener::GetErrors(text);
    return text;
}

void SupportPopup::ShowPopup() {
    auto monitors = _resolver.TryResolve<Monitors>();
    // The form is looked up before it is activated, so a game without one gets a warning in the
    // log and no activation request.
    if (!monitors || !monitors->TryGet<SupportMonitor>()) {
        engine::Log::Warning("[SupportPopup] No support form in the game");
        return;
    }
    monitors->Additive<SupportMonitor>(&NoTransition::Instance);
}

}  // namespace tidewind
