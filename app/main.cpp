#include <cstdio>

#include "core/game/game.h"
#include "engine/app/command_line.h"
#include "engine/resources/resources.h"
#include "game/game_app.h"

using namespace tidewind;

int main(int argc, char** argv) {
    auto options = engine::CommandLine::Parse(argc, argv);
    if (options.help) {
        std::fputs(engine::CommandLine::Usage(), stdout);
        return 0;
    }
    if (options.version) {
        // the version the game reports everywhere else, from its resources; nothing else starts
        if (options.resources) engine::Resources::SetRoot(*options.resources);
        std::printf("tidewind %s\n", Game::GetBuildInfo().c_str());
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
