#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The run's log lines, with measured durations blanked: everything else must
// follow from the options alone.
std::vector<std::string> RunLines(const std::string& args, int& status) {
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

std::string Fresh(const std::string& name) {
    auto dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
}
}  // namespace

TEST(InputScriptApp, AHeadlessRunWithAScriptIsAPureFunctionOfItsOptions) {
    auto script = std::filesystem::path(testing::TempDir()) / "taps.script";
    {
        FILE* f = fopen(script.c_str(), "w");
        fputs(
            "# taps across the board while the level plays\n"
            "200 tap 0.5 0.5 norm\n"
            "210 tap 394 554\n"  // a carrier of the first level while the board stands unframed
            "230 tap 0.3 0.45 norm\n"
            "260 tap 0.7 0.45 norm\n"
            "5s down 270 400\n"
            "5.1s move 330 400\n"
            "5.2s up 330 400\n"
            "300 wobble 1 2\n",
            f);
        fclose(f);
    }
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 2; ++i) {
        int status = -1;
        auto dir = Fresh("input_script_run");
        runs.push_back(RunLines(
            "--headless --seed 7 --frames 420 --data-dir " + dir + " --input-script " + script.string(),
            status));
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(CountContaining(runs[0], "[InputScript] " + script.string() + ":9: "), 1u);
    EXPECT_GT(CountContaining(runs[0], "[GameMachine] Enter GamePlayingState"), 0u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], runs[1][i]) << "line " << i + 1;
}
