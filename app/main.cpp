#include <cstdio>

#include "engine/app/command_line.h"
#include "engine/log/log.h"
#include "game/game_app.h"

using namespace tidewind;

int main(int argc, char** argv) {
    auto options = engine::CommandLine::Parse(argc, argv);
    if (options.help) {
        std::fputs(engine::CommandLine::Usage(), stdout);
        return 0;
    }
    for (auto& error : options.errors) engine::Log::Warning("[tidewind] {}", error);

    GameApp::Configure();
    GameApp::ApplyOptions(options);
    GameApp::Boot();
    return GameApp::Run(options);
}
