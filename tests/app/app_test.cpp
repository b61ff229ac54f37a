/*
 * Runs the built game as a child process and judges it from outside: by its wait status, by the
 * text it prints and, in places, by files on disk. Most cases pass options to RunApp, which
 * collects stdout and stderr together, then search that text for log lines; the installed-game
 * case builds its own command instead. Cases that start the game name a scratch data directory of
 * their own, so progress saved by one does not reach another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_run.h"
#include "support/private_data_dir.h"

namespace {
// status holds the raw wait status, not the exit code: exit code 2 arrives as 512 on Linux, so
// cases that expect a certain code unpack it with WEXITSTATUS. Comparing the raw value with 0
// demands a normal exit with code 0, so a run killed by a signal fails too.
struct Run {
    int status = -1;
    std::string output;
};

// Runs the game binary with `args`, collecting what it logs.
Run RunApp(const std::string& args) {
    Run run;
    // The command goes through a shell, so quotes and $(...) inside args are expanded before the
    // game sees them; cases below rely on this to pass an empty argument or control characters.
    run.status = tidewind::test::RunGame(args, run.output);
    return run;
}

std::string FreshDataDir(const char* name) {
    return tidewind::test::ScratchDir(name).string();
}
}  // namespace

TEST(AppTest, HeadlessRunReportsEveryInstallerInOrder) {
    auto run = RunApp("--headless --frames 60 --data-dir " + FreshDataDir("app_report"));
    ASSERT_EQ(run.status, 0) << run.output;
    // the report's rich-text tags are dropped when the log is not a terminal
    auto report = run.output.find("Installer Report: ");
    ASSERT_NE(report, std::string::npos) << run.output;
    // A cursor that only moves forward: each search starts where the previous installer was found,
    // so a name printed too early counts as missing. The bullet before and the space after make
    // the whole name match.
    size_t at = report;
    for (auto* name :
         {"SdkInstaller", "DataInstaller", "GameMachineInstaller", "CameraInstaller", "MessageBusInstaller",
          "ShaderInstaller", "LiveOpsInstaller", "ModuleInstaller", "PurchasingInstaller",
          "NotificationInstaller", "SheetInstaller", "MonitorInstaller"}) {
        auto line = run.output.find(std::string("  • ") + name + " ", at);
        ASSERT_NE(line, std::string::npos) << name;
        at = line;
    }
    // Both totals are searched from the last installer's line, so they must come after the list;
    // their order between themselves is not checked.
    EXPECT_NE(run.output.find(" Configure Time: ", at), std::string::npos);
    EXPECT_NE(run.output.find(" Post Build Time: ", at), std::string::npos);
    EXPECT_EQ(run.output.find("<b>"), std::string::npos);
    EXPECT_EQ(run.output.find("\033["), std::string::npos) << "no terminal styling into a pipe";
}

TEST(AppTest, PreferencesLiveInTheDataDirectory) {
    auto dir = FreshDataDir("app_progress");
    auto first = RunApp("--headless --frames 120 --data-dir " + dir);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("[GameMachine] Enter GameStartState"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "prefs.db"));
}

TEST(AppTest, BrokenRemoteConfigDoesNotStopStartUp) {
    auto config = tidewind::test::ScratchDir("app_bad_remote") / "broken_remote.json";
    FILE* f = fopen(config.c_str(), "w");
    fputs("{ this is not json", f);
    // Closing flushes the buffered text, so the game started next finds the broken JSON on disk.
    fclose(f);
    auto run = RunApp("--headless --frames 60 --data-dir " + FreshDataDir("app_bad") + " --remote-config " +
                      config.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[PublisherSdk]"), std::string::npos);
    EXPECT_NE(run.output.find("Installer Report"), std::string::npos);
}

TEST(AppTest, HelpListsEveryOptionOnItsOwnLine) {
    auto run = RunApp("--help");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    // The line break and two spaces before the name mean it must open its own line, not merely be
    // mentioned in another option's text; the space after it keeps a longer option from matching.
    for (auto* option :
         {"--help", "--version", "--headless", "--frames", "--seed", "--data-dir", "--remote-config",
          "--resources", "--input-script", "--screenshot", "--render-probe", "--size", "--language",
          "--purchase-outcome", "--ad-outcome", "--deep-link", "--notification", "--clock"})
        EXPECT_NE(run.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    EXPECT_NE(run.output.find("docs/input-script.md"), std::string::npos) << "where the script format is";
    EXPECT_EQ(run.output.find("[GameMachine]"), std::string::npos) << "nothing starts";
}

TEST(AppTest, VersionPrintsTheBuildsVersionAndStartsNothing) {
    auto run = RunApp("--version");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    std::ifstream info(std::filesystem::path(TIDEWIND_RESOURCES_DIR) / "BuildInfo.txt");
    std::string version;
    // getline drops the line break, so the expected text adds its own. With a first line of 1.2,
    // the whole output, stderr included, must be exactly "tidewind 1.2" and a line break.
    std::getline(info, version);
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(run.output, "tidewind " + version + "\n");
}

// A command line that cannot be run as written: refused with the problem, nothing started.
TEST(AppTest, BadCommandLinesAreRefusedWithTheProblemAndStatus2) {
    auto scripts = tidewind::test::ScratchDir("a_folder");
    std::filesystem::create_directories(scripts);
    auto empty = FreshDataDir("app_no_sheets");
    std::filesystem::create_directories(empty);
    struct Case {
        std::string args, problem;
        // Whether the usage text must be printed too. The check compares both ways, so the two
        // resource-folder cases, whose options are well formed, fail if usage appears.
        bool usage;
    };
    // RunGame puts its clock option before args, so --seed stays the last word and really lacks a
    // value; the noon case holds --clock itself, so no second one is added.
    const Case cases[] = {
        {"--no-such-option", "unknown option --no-such-option", true},
        {"--headless --frames ten", "--frames takes a whole number of frames, not \"ten\"", true},
        {"--size 540", "--size takes WxH", true},
        {"--seed", "--seed needs a value", true},
        {"--headless --clock noon", "--clock takes an instant such as 2026-12-30T09:00:00Z, not \"noon\"", true},
        {"--headless --ad-outcome sometimes", "--ad-outcome takes served, failed-loads", true},
        {"--render-probe probe.json", "--render-probe needs --screenshot", true},
        {"--headless --screenshot a.png --render-probe probe.json", "--render-probe needs a window", true},
        {"--headless --input-script " + scripts.string(), "is a folder, not a script file", true},
        {"--headless --data-dir ''", "--data-dir needs a folder, not an empty text", true},
        {"--headless --resources /no/such/folder", "resources folder /no/such/folder does not exist", false},
        {"--headless --resources " + empty, "resources folder " + empty + " holds no sheets", false},
    };
    for (const auto& c : cases) {
        auto run = RunApp(c.args);
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.problem), std::string::npos) << c.args << "\n" << run.output;
        EXPECT_EQ(run.output.find("usage: tidewind") != std::string::npos, c.usage) << c.args;
        EXPECT_EQ(run.output.find("[GameMachine]"), std::string::npos) << c.args << ": nothing starts";
    }
}

// Links and options come from outside: each reaches the log as one short line that can forge no
// other line and send the terminal nothing; an empty or bare link is told too.
TEST(AppTest, OutsideTextReachesTheLogAsOneShortCleanLine) {
    std::string huge(100000, 'h');
    // The shell's printf turns the escapes into real control characters, and the expected line
    // shows one space for each: \r\n before [Forged] becomes two spaces, \033[2J becomes a space
    // and [2J.
    struct Case {
        std::string option, line;
    } cases[] = {
        {"--deep-link ''", "[DeepLinkModule] \"\" is not a tidewind:// link; ignored"},
        {"--deep-link tidewind://", "[DeepLinkModule] \"tidewind://\" names nothing to open; ignored"},
        {"--deep-link \"$(printf 'tidewind://nosuch\\n[Forged] line\\033[2J')\"",
         "[DeepLinkModule] Link part \"nosuch [Forged] line [2J\" has no known type"},
        {"--deep-link https://" + huge, "[DeepLinkModule] \"https://hhh"},
        {"--language \"$(printf 'xx\\r\\n[Forged] line')\"",
         "[Localization] Unknown language \"xx  [Forged] line\""},
    };
    for (const auto& c : cases) {
        auto run =
            RunApp("--headless --frames 30 --data-dir " + FreshDataDir("app_outside_text") + " " + c.option);
        EXPECT_EQ(run.status, 0) << c.option.substr(0, 80);
        std::vector<std::string> lines;
        std::istringstream in(run.output);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        EXPECT_EQ(tidewind::test::CountContaining(lines, c.line), 1u) << c.option.substr(0, 80) << "\n"
                                                                      << run.output.substr(0, 2000);
        for (const auto& l : lines) {
            // The forged text may stand inside a line, as the expected lines show; it must not
            // begin one, where it would pass for a log entry.
            EXPECT_FALSE(l.starts_with("[Forged]")) << c.option.substr(0, 80);
            EXPECT_EQ(l.find('\x1b'), std::string::npos) << c.option.substr(0, 80);
            EXPECT_LT(l.size(), 400u) << c.option.substr(0, 80);
        }
    }
}

// A window the graphics context cannot draw would open and never show a frame: refused in one
// line, and the run ends as a refused command line does.
TEST(AppTest, AWindowSizeBeyondTheContextIsRefusedWithOneLine) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto run = RunApp("--frames 30 --size 16384x16384 --data-dir " + FreshDataDir("app_huge_window"));
    EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.output;
    EXPECT_NE(run.output.find("[Render] A 16384x16384 window is refused"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[GameMachine]"), std::string::npos) << "nothing starts";
}

TEST(AppTest, AHeadlessRunEndsWithOneLineSayingHowItEnded) {
    auto run = RunApp("--headless --frames 90 --data-dir " + FreshDataDir("app_summary"));
    ASSERT_EQ(run.status, 0) << run.output;
    auto at =
        run.output.find("[tidewind] Headless run ended after 90 frames: level 1 reached, 0 wins, 0 losses");
    ASSERT_NE(at, std::string::npos) << run.output;
    // The first line break after the summary must be the last byte of the output, so nothing may
    // follow it. The assert above keeps npos from being used as the start of this search.
    EXPECT_EQ(run.output.find('\n', at), run.output.size() - 1) << "the last line";
}

// The installed game finds its resources beside itself, wherever it is installed and run from.
TEST(AppTest, AnInstalledGameRunsFromItsPrefix) {
    auto prefix = FreshDataDir("app_install");
    auto install = "cmake --install " + std::string(TIDEWIND_TEST_BINARY_DIR) + " --prefix " + prefix +
                   " >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    auto exe = std::filesystem::path(prefix) / "bin" / "tidewind";
    ASSERT_TRUE(std::filesystem::exists(exe));
    ASSERT_TRUE(
        std::filesystem::exists(std::filesystem::path(prefix) / "share/tidewind/resources/Sheets/Local"));
    // Starting from / means resources cannot be found through a path relative to the working
    // directory. RunCommand is called directly because RunGame would start the binary at
    // TIDEWIND_APP_PATH, so no --clock option is added here.
    auto command = "cd / && " + exe.string() + " --headless --frames 120 --data-dir " +
                   FreshDataDir("app_install_data") + " 2>&1";
    std::string output;
    ASSERT_EQ(tidewind::test::RunCommand(command, output), 0) << output;
    EXPECT_NE(output.find("[GameMachine] Enter GameStartState"), std::string::npos) << output;
    std::filesystem::remove_all(prefix);
}
