/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, then checks the
 * options against each other. Parse reads values through a local lambda that moves the loop past
 * them, and plain numbers go through ParseNumber. A refused value leaves its field as it was and
 * adds a message to the errors while the pass goes on. Defaults are not filled in here: an option
 * that was not given leaves its optional empty.
 */
#include "engine/app/command_line.h"

#include <charconv>
#include <filesystem>

#include "engine/log/log_text.h"

namespace tidewind::engine {
namespace {
// True only when the whole text is one number that fits T. from_chars stops at the first character
// it can't use, so "12abc" gives 12, but p falls short of end and the text is refused. Empty text,
// leading spaces, a plus sign and overflow fail as well. out may have been written even on
// failure, so callers use it only after true.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The checks that need the whole line: options that only make sense together.
void CheckCombinations(CommandLine& cl) {
    if (cl.renderProbe && !cl.screenshot) cl.errors.push_back("--render-probe needs --screenshot");
    if (cl.renderProbe && cl.headless) cl.errors.push_back("--render-probe needs a window, not --headless");
    // An empty argument counts as a value in Parse, so --data-dir "" gets as far as this check.
    if (cl.dataDir && cl.dataDir->empty())
        cl.errors.push_back("--data-dir needs a folder, not an empty text");
    if (cl.crawlSave && !cl.crawl) cl.errors.push_back("--crawl-save needs --crawl");
    if (cl.crawl && (cl.inputScript || cl.screenshot))
        cl.errors.push_back(
            "--crawl taps by itself and takes its own pictures: no --input-script or --screenshot");
    // The error_code form does not throw; a path that can't be examined counts as no folder and
    // adds no error here.
    std::error_code ec;
    if (cl.inputScript && std::filesystem::is_directory(*cl.inputScript, ec))
        cl.errors.push_back("--input-script " + *cl.inputScript + " is a folder, not a script file");
}
}  // namespace

// Hand-written text that has to follow the option chain in Parse. The defaults it names, such as
// 600 headless frames, are not set by Parse.
const char* CommandLine::Usage() {
    return "usage: tidewind [options]\n"
           "  --help                 show this list and exit\n"
           "  --version              print the game's version and exit\n"
           "  --headless             no window: every frame advances a fixed 1/60 s\n"
           "  --frames N             stop after N frames (headless default 600; a window runs until closed)\n"
           "  --seed N               seed of the shared random source\n"
           "  --data-dir DIR         where the player's progress lives (default $XDG_DATA_HOME/tidewind)\n"
           "  --remote-config FILE   remote-configuration items as JSON\n"
           "  --resources DIR        another resources root\n"
           "  --input-script FILE    play recorded touches (fixed 1/60 s frames, window or not; see "
           "docs/input-script.md)\n"
           "  --screenshot FILE      write the last drawn frame as PNG before exit (needs a window)\n"
           "  --render-probe FILE    with --screenshot: also write where the board was drawn\n"
           "  --size WxH             window size (default 540x960)\n"
           "  --language NAME        phrases in this language, for example German (default: the desktop's "
           "locale)\n"
           "  --purchase-outcome X   how the store answers a purchase: completed (default), failed or "
           "cancelled\n"
           "  --ad-outcome X         how the ad network answers: served (default), failed-loads (no ad ever\n"
           "                         loads), unrewarded (rewarded ads close without the reward), no-consent\n"
           "                         (the player refused advertising consent) or ccpa (CCPA applies and no\n"
           "                         consent: do-not-sell)\n"
           "  --deep-link URL        open the game as a tidewind:// link would\n"
           "  --notification ID      open the game as a tap on the scheduled notification ID would\n"
           "  --clock INSTANT        start the clock at this instant, for example 2026-12-30T09:00:00Z\n"
           "  --crawl DIR            tap every button of every screen reached; write the graph (and, with a\n"
           "                         window, a picture per screen) to DIR\n"
           "  --crawl-save NAME      the save the walk starts from: fresh (default), level3, level20, "
           "nolives,\n"
           "                         onelife, nogold or gold5000\n";
}

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like: in "--seed --headless" the text
        // "--headless" becomes the seed's value, is refused as a number and does not turn headless
        // on. False means the line ended, with the error already recorded.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                cl.errors.push_back(arg + " needs a value");
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--frames") {
            int64_t n = 0;
            // Without this continue the empty v would fail to parse and add a second error for the
            // same option.
            if (!value(v)) continue;
            if (ParseNumber(v, n) && n >= 0)
                cl.frames = n;
            else
                cl.errors.push_back("--frames takes a whole number of frames, not \"" + LogExcerpt(v) + "\"");
        } else if (arg == "--seed") {
            uint64_t n = 0;
            if (!value(v)) continue;
            // from_chars takes no minus sign for an unsigned type, so "-1" is refused and not
            // wrapped to a huge seed.
            if (ParseNumber(v, n))
                cl.seed = n;
            else
                cl.errors.push_back("--seed takes a whole number, not \"" + LogExcerpt(v) + "\"");
        } else if (arg == "--data-dir") {
            if (value(v)) cl.dataDir = v;
        } else if (arg == "--remote-config") {
            if (value(v)) cl.remoteConfig = v;
        } else if (arg == "--resources") {
            if (value(v)) cl.resources = v;
        } else if (arg == "--input-script") {
            if (value(v)) cl.inputScript = v;
        } else if (arg == "--screenshot") {
            if (value(v)) cl.screenshot = v;
        } else if (arg == "--render-probe") {
            if (value(v)) cl.renderProbe = v;
        } else if (arg == "--language") {
            if (value(v)) cl.language = v;
        } else if (arg == "--purchase-outcome") {
            if (!value(v)) continue;
            // Compared exactly, case included; a new outcome also has to be added to the message
            // below and to Usage.
            if (v == "completed" || v == "failed" || v == "cancelled")
                cl.purchaseOutcome = v;
            else
                cl.errors.push_back("--purchase-outcome takes completed, failed or cancelled, not \"" +
                                    LogExcerpt(v) + "\"");
        } else if (arg == "--ad-outcome") {
            if (!value(v)) continue;
            if (v == "served" || v == "failed-loads" || v == "unrewarded" || v == "no-consent" || v == "ccpa")
                cl.adOutcome = v;
            else
                cl.errors.push_back(
                    "--ad-outcome takes served, failed-loads, unrewarded, no-consent or ccpa, not \"" +
                    LogExcerpt(v) + "\"");
        } else if (arg == "--crawl") {
            if (value(v)) cl.crawl = v;
        } else if (arg == "--crawl-save") {
            if (value(v)) cl.crawlSave = v;
        } else if (arg == "--deep-link") {
            if (value(v)) cl.deepLink = v;
        } else if (arg == "--clock") {
            if (!value(v)) continue;
            if (auto at = DateTimeOffset::TryParse(v))
                cl.clock = *at;
            else
                cl.errors.push_back("--clock takes an instant such as 2026-12-30T09:00:00Z, not \"" +
                                    LogExcerpt(v) + "\"");
        } else if (arg == "--notification") {
            int n = 0;
            if (!value(v)) continue;
            if (ParseNumber(v, n) && n >= 0)
                cl.notification = n;
            else
                cl.errors.push_back("--notification takes a notification id, not \"" + LogExcerpt(v) + "\"");
        } else if (arg == "--size") {
            int w = 0, h = 0;
            if (!value(v)) continue;
            auto x = v.find('x');
            // The npos test has to come first: for "540" without an x, substr(0, npos) and
            // substr(npos + 1), which wraps to substr(0), would both give 540 and pass as 540x540.
            // For "540x960" x is 3, giving "540" and "960"; "540x960x2" fails because "960x2" is
            // not a whole number.
            if (x != std::string::npos && ParseNumber(v.substr(0, x), w) && ParseNumber(v.substr(x + 1), h) &&
                w > 0 && h > 0)
                cl.size = {w, h};
            else
                cl.errors.push_back("--size takes WxH, for example 540x960, not \"" + LogExcerpt(v) + "\"");
        } else {
            cl.errors.push_back("unknown option " + LogExcerpt(arg));
        }
    }
    // Runs last because options may come in any order. An option refused above counts as absent:
    // --render-probe with a --screenshot that lacks its value gives both errors.
    CheckCombinations(cl);
    return cl;
}

}  // namespace tidewind::engine
