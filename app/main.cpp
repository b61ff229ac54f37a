#include <cstdio>

#include "engine/app/command_line.h"
#include "game/game_app.h"

using namespace tidewind;

int main(int argc, char** argv) {
    auto options = engine::CommandLine::Parse(argc, argv);
    if (options.help) {
        std::fputs(engine::CommandLine::Usage(), stdout);
        return 0;
    }
    // A bad option starts nothing: a run must be what its command line says.
    if (!options.errors.empty()) {
        for (auto& error : options.errors) std::fprintf(stderr, "tidewind: %s\n", error.c_str());
        std::fputs(engine::CommandLine::Usage(), stderr);
        return 2;
    }
    GameApp::Configure();
    if (!GameApp::ApplyOptions(options)) return 2;
    GameApp::Boot();
    return GameApp::Run(options);
}
