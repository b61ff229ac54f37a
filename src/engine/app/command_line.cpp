#include "engine/app/command_line.h"

#include <charconv>
#include <cstring>

namespace tidewind::engine {
namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

const char* CommandLine::Usage() {
    return "usage: tidewind [--headless] [--frames N] [--seed N] [--data-dir DIR] [--remote-config FILE]\n"
           "                [--resources DIR] [--input-script FILE] [--screenshot FILE] [--size WxH]\n"
           "                [--render-probe FILE]\n";
}

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        } else if (arg == "--frames") {
            int64_t n = 0;
            if (!value(v)) continue;
            if (ParseNumber(v, n) && n >= 0)
                cl.frames = n;
            else
                cl.errors.push_back("--frames takes a whole number of frames");
        } else if (arg == "--seed") {
            uint64_t n = 0;
            if (!value(v)) continue;
            if (ParseNumber(v, n))
                cl.seed = n;
            else
                cl.errors.push_back("--seed takes a whole number");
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
        } else if (arg == "--size") {
            int w = 0, h = 0;
            if (!value(v)) continue;
            auto x = v.find('x');
            if (x != std::string::npos && ParseNumber(v.substr(0, x), w) && ParseNumber(v.substr(x + 1), h) &&
                w > 0 && h > 0)
                cl.size = {w, h};
            else
                cl.errors.push_back("--size takes WxH, for example 540x960");
        } else {
            cl.errors.push_back("unknown option " + arg);
        }
    }
    return cl;
}

}  // namespace tidewind::engine
