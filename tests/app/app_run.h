#pragma once
// Runs the built game binary and reads what it logs, for the app tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/datetime/date_time_offset.h"
#include "support/private_data_dir.h"

namespace tidewind::test {

// Runs a shell command and collects what it writes; its wait status, -1 when it did not start.
inline int RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    return pclose(pipe);
}

// The option that starts the game's clock at the instant the calling case is at, so a run shows
// the same events and windows at every hour the suite runs at.
inline std::string ClockOption() {
    return "--clock " + engine::DateTimeOffset::UtcNow().ToRoundTripString();
}

// Runs the built game with the options and collects all it logs; its wait status. The game's
// clock starts where the case's is, unless the options start it themselves.
inline int RunGame(const std::string& args, std::string& output) {
    std::string clock = args.find("--clock") == std::string::npos ? " " + ClockOption() : "";
    return RunCommand(std::string(TIDEWIND_APP_PATH) + clock + " " + args + " 2>&1", output);
}

// The run's log lines, with measured durations blanked: everything else must
// follow from the options alone.
inline std::vector<std::string> RunLines(const std::string& args, int& status) {
    std::string output;
    status = RunGame(args, output);
    static const std::regex duration(R"(\d+(\.\d+)?\s*(ms|s|seconds)\b)");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::regex_replace(line, duration, "<t>"));
    return lines;
}

// An empty directory of this test run's own.
inline std::string Fresh(const std::string& name) {
    return ScratchDir(name).string();
}

inline size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

}  // namespace tidewind::test
