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

namespace tidewind::test {

// The run's log lines, with measured durations blanked: everything else must
// follow from the options alone.
inline std::vector<std::string> RunLines(const std::string& args, int& status) {
    std::string command = std::string(TIDEWIND_APP_PATH) + " " + args + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    status = pclose(pipe);
    static const std::regex duration(R"(\d+(\.\d+)?\s*(ms|s|seconds)\b)");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::regex_replace(line, duration, "<t>"));
    return lines;
}

// An empty directory under the test's temporary directory.
inline std::string Fresh(const std::string& name) {
    auto dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

inline size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
}

}  // namespace tidewind::test
