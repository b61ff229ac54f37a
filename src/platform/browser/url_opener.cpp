#include "platform/browser/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "engine/log/log.h"

extern char** environ;

namespace tidewind::platform {
namespace {

UrlOpener::Launcher& CustomLauncher() {
    static UrlOpener::Launcher l;
    return l;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// A host under the reserved ".invalid" domain never answers: the build's placeholder addresses
// (the store page, the publisher's policy) are logged rather than opened on a dead page.
bool IsPlaceholder(std::string_view url) {
    size_t host = url.find("//") + 2;
    size_t end = url.find_first_of("/?#", host);
    std::string_view name = url.substr(host, end == std::string_view::npos ? url.size() - host : end - host);
    if (auto port = name.rfind(':'); port != std::string_view::npos) name = name.substr(0, port);
    constexpr std::string_view suffix = ".invalid";
    if (name.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

// The desktop's opener, started with the address as its only argument; not waited for
// beyond the spawn itself (the browser may run for long).
bool SpawnOpener(const std::string& url) {
    if (IsPlaceholder(url)) {
        engine::Log::Info("[UrlOpener] Open {} (a placeholder address: no browser started)", url);
        return true;
    }
    const char* program = "xdg-open";
    std::string arg0 = program, arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::Log::Error("[UrlOpener] Could not start {} for {}", program, url);
        return false;
    }
    // xdg-open hands the address to the browser and exits; reap it so no zombie stays.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

bool UrlOpener::IsOpenable(std::string_view url) {
    if (!StartsWithIgnoreCase(url, "http://") && !StartsWithIgnoreCase(url, "https://")) return false;
    size_t host = url.find("//") + 2;
    if (host >= url.size()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;  // no spaces or control characters
    return true;
}

bool UrlOpener::Open(std::string_view url) {
    if (!IsOpenable(url)) {
        // The address is outside text: shown on one line, cut short.
        std::string shown(url.substr(0, 120));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        engine::Log::Warning("[UrlOpener] Refused to open \"{}\": only http and https addresses are opened",
                             shown);
        return false;
    }
    std::string address(url);
    if (auto& custom = CustomLauncher()) return custom(address);
    return SpawnOpener(address);
}

void UrlOpener::SetLauncher(Launcher launcher) {
    CustomLauncher() = std::move(launcher);
}

}  // namespace tidewind::platform
