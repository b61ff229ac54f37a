#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {
struct Run {
    int status = -1;
    std::string output;
};

// Runs the game binary with `args`, collecting what it logs.
Run RunApp(const std::string& args) {
    Run run;
    std::string command = std::string(TIDEWIND_APP_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    run.status = pclose(pipe);
    return run;
}

std::string FreshDataDir(const char* name) {
    auto dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}
}  // namespace

TEST(AppTest, HeadlessRunReportsEveryInstallerInOrder) {
    auto run = RunApp("--headless --frames 60 --data-dir " + FreshDataDir("app_report"));
    ASSERT_EQ(run.status, 0) << run.output;
    auto report = run.output.find("<b>Installer Report</b>: ");
    ASSERT_NE(report, std::string::npos) << run.output;
    size_t at = report;
    for (auto* name :
         {"SdkInstaller", "DataInstaller", "GameMachineInstaller", "CameraInstaller", "MessageBusInstaller",
          "ShaderInstaller", "LiveOpsInstaller", "ModuleInstaller", "PurchasingInstaller",
          "NotificationInstaller", "SheetInstaller", "MonitorInstaller"}) {
        auto line = run.output.find(std::string("  • <i>") + name + "</i> ", at);
        ASSERT_NE(line, std::string::npos) << name;
        at = line;
    }
    EXPECT_NE(run.output.find(" <b>Configure Time</b>: ", at), std::string::npos);
    EXPECT_NE(run.output.find(" <b>Post Build Time</b>: ", at), std::string::npos);
}

TEST(AppTest, PreferencesLiveInTheDataDirectory) {
    auto dir = FreshDataDir("app_progress");
    auto first = RunApp("--headless --frames 120 --data-dir " + dir);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("[GameMachine] Enter GameStartState"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "prefs.db"));
}

TEST(AppTest, BadOptionsAndBrokenRemoteConfigDoNotStopStartUp) {
    auto config = std::filesystem::path(testing::TempDir()) / "broken_remote.json";
    FILE* f = fopen(config.c_str(), "w");
    fputs("{ this is not json", f);
    fclose(f);
    auto run = RunApp("--headless --frames 60 --bogus --data-dir " + FreshDataDir("app_bad") +
                      " --remote-config " + config.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("unknown option --bogus"), std::string::npos);
    EXPECT_NE(run.output.find("[PublisherSdk]"), std::string::npos);
    EXPECT_NE(run.output.find("<b>Installer Report</b>"), std::string::npos);
}
