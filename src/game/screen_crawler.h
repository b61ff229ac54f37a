#pragma once
#include <string>
#include <vector>

#include "engine/app/command_line.h"

namespace tidewind {
namespace engine {
class RenderLoop;
}

// Walks the game from a starting save by taps alone, as a player would: on every screen it
// reaches it lists the buttons a tap can hit, taps each (coming back to that screen between
// taps) and records where each tap led. Writes the graph (screens as nodes, buttons as edges)
// and what looked wrong on the way to graph.json and graph.md in the crawl directory, and,
// with a window, a picture of every screen.
class ScreenCrawler {
public:
    // The starting saves by name: "fresh", "level3", "level20", "nolives", "onelife",
    // "nogold", "gold5000".
    static const std::vector<std::string>& SaveNames();
    // 0 when the walk ran (faults are in the graph), 2 when it could not start.
    static int Run(const engine::CommandLine& options, engine::RenderLoop& render, bool windowed);
};

}  // namespace tidewind
