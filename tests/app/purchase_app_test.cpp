#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_run.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "support/small_disk.h"

namespace {
using tidewind::test::CountContaining;
using tidewind::test::Fresh;
using tidewind::test::RunLines;

// An input script that buys the starter bundle from the home screen at frame 200.
std::string BuyScript(const std::string& dir) {
    std::filesystem::create_directories(dir);
    auto path = dir + "/buy.txt";
    std::ofstream(path) << "200 do buy starterbundle\n";
    return path;
}

constexpr const char* Granted = "granted by the purchase layer";
constexpr const char* HandedOver = "completed before this run; handed over";

// The store answers 1.5 s (90 frames) after the request: a run that ends at frame 250 closes the
// game with the payment under way, and the next start grants it; no later start grants it again.
TEST(PurchaseApp, APurchaseUnderWayWhenTheGameClosesIsGrantedOnceAtTheNextStart) {
    auto dir = Fresh("purchase_restart");
    auto script = BuyScript(dir);
    auto args = "--headless --data-dir " + dir + "/data ";
    int status = 0;
    auto first = RunLines(args + "--frames 250 --input-script " + script, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountContaining(first, "Payment for com.brolune.tidewind.starterbundle started"), 1u);
    EXPECT_EQ(CountContaining(first, Granted), 0u);
    auto second = RunLines(args + "--frames 60", status);
    EXPECT_EQ(CountContaining(second, HandedOver), 1u);
    EXPECT_EQ(CountContaining(second, Granted), 1u);
    auto third = RunLines(args + "--frames 60", status);
    EXPECT_EQ(CountContaining(third, Granted), 0u);
    EXPECT_EQ(CountContaining(third, HandedOver), 0u);
}

TEST(PurchaseApp, ADeclinedPaymentGrantsNothing) {
    auto dir = Fresh("purchase_declined");
    auto script = BuyScript(dir);
    int status = 0;
    auto lines = RunLines("--headless --frames 400 --purchase-outcome failed --data-dir " + dir +
                              "/data --input-script " + script,
                          status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountContaining(lines, "failed: PaymentDeclined"), 1u);
    EXPECT_EQ(CountContaining(lines, Granted), 0u);
}

// Under a display: the reward reveal of the bought bundle is drawn, gold first and a life second.
TEST(PurchaseApp, TheRewardRevealIsDrawn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = Fresh("purchase_shot");
    auto script = BuyScript(dir);
    auto png = dir + "/reward.png";
    int status = 0;
    auto lines = RunLines("--frames 430 --screenshot " + png + " --data-dir " + dir + "/data --input-script " +
                              script,
                          status);
    ASSERT_EQ(status, 0);
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    // Pixel (x, y) from the top left, as 0..1 colour.
    auto at = [rgba](int x, int y) {
        auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return std::array<float, 3>{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    };
    auto gold = at(50, 450), heart = at(168, 470), claim = at(146, 690);
    SDL_FreeSurface(rgba);
    EXPECT_GT(gold[0], 0.8f);  // the gold coin, first
    EXPECT_GT(gold[1], 0.5f);
    EXPECT_LT(gold[2], 0.3f);
    EXPECT_GT(heart[0], 0.7f);  // the life, second
    EXPECT_LT(heart[1], 0.4f);
    EXPECT_GT(claim[1], 0.5f);  // the Claim button's teal rim
    EXPECT_GT(claim[2], 0.4f);
    EXPECT_LT(claim[0], 0.4f);
}

}  // namespace

// The whole loop from the command line: the recorded script taps Play at home and wins the third
// level, Continue on the win screen goes home, the shop opens and its first Buy buys a bundle; the
// gold stored grows by the win's and the bundle's gold and a restart keeps it.
TEST(PurchaseApp, AWinFromHomeThenAShopPurchaseRaisesTheGoldAndARestartKeepsIt) {
    auto dir = Fresh("home_win_shop");
    auto data = std::filesystem::path(dir) / "data";
    auto stored = [&](const char* key) {
        auto store = tidewind::engine::SqlitePreferenceStore::Open((data / "prefs.db").string());
        return store ? store->GetInt(key, -1) : -1;
    };
    {
        auto store = tidewind::engine::SqlitePreferenceStore::Open((data / "prefs.db").string());
        ASSERT_TRUE(store);
        store->SetInt("Level", 2);
    }
    auto recorded = std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "levels" / "level_03_win.txt";
    std::ifstream in(recorded);
    ASSERT_TRUE(in);
    std::string text, line;
    int last = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') last = std::stoi(line);
        text += line + '\n';
    }
    auto script = std::filesystem::path(dir) / "loop.txt";
    std::ofstream(script) << text << last + 1500 << " tap button Continue\n"
                          << last + 1900 << " do open shop\n"
                          << last + 2000 << " tap button Buy\n";
    int status = -1;
    auto lines = RunLines("--headless --seed 1 --frames " + std::to_string(last + 2400) + " --data-dir " +
                              data.string() + " --input-script " + script.string(),
                          status);
    ASSERT_EQ(status, 0);
    size_t at = 0;
    for (const char* step : {"[GameMachine] Enter GameMainMenuState", "[GameMachine] Enter GamePlayingState",
                             "[WinSystem] Level 3 won", "[GameMachine] Enter GameMainMenuState",
                             "[Store] Payment for", "completed"}) {
        bool found = false;
        for (; at < lines.size() && !found; ++at) found = lines[at].find(step) != std::string::npos;
        ASSERT_TRUE(found) << step;
    }
    EXPECT_EQ(stored("Level"), 3);
    int gold = stored("economy_item_quantity_1");
    EXPECT_GT(gold, 100 + 1000) << "the start's 100, the win's reward and the bundle's gold";
    RunLines("--headless --frames 60 --data-dir " + data.string(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stored("economy_item_quantity_1"), gold);
}

// On a real full disk the progress cannot be saved: the shop's Buy and a scripted buy take no
// payment (each says why), so nothing is granted for the run only, and a restart after the disk
// is freed finds the gold as it was and nothing pending.
TEST(PurchaseApp, OnAFullDiskNoPaymentIsTakenAndARestartFindsTheGoldAsItWas) {
    tidewind::test::SmallDisk disk("purchase_full_disk", 4 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small disk here";
    auto data = disk.Path() + "/data";
    auto database = data + "/prefs.db";
    {
        auto store = tidewind::engine::SqlitePreferenceStore::Open(database);
        ASSERT_TRUE(store);
        store->SetInt("Level", 2);  // home first
    }
    int status = -1;
    RunLines("--headless --frames 60 --data-dir " + data, status);
    ASSERT_EQ(status, 0);
    auto stored = [&](const char* key) {
        auto store = tidewind::engine::SqlitePreferenceStore::Open(database);
        return store ? store->GetInt(key, -1) : -2;
    };
    int gold = stored("economy_item_quantity_1");

    auto dir = Fresh("purchase_full_disk_script");
    auto script = dir + "/buy.txt";
    std::ofstream(script) << "100 do open shop\n200 tap button Buy\n400 do buy starterbundle\n";
    disk.Fill();
    auto lines = RunLines("--headless --frames 600 --data-dir " + data + " --input-script " + script, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CountContaining(lines, "[Store] Payment for"), 0u) << "a payment taken that could not be kept";
    EXPECT_EQ(CountContaining(lines, "Progress cannot be saved: "), 2u);
    EXPECT_EQ(CountContaining(lines, Granted), 0u);

    disk.Free();
    RunLines("--headless --frames 60 --data-dir " + data, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stored("economy_item_quantity_1"), gold);
    auto store = tidewind::engine::SqlitePreferenceStore::Open(database);
    ASSERT_TRUE(store);
    auto pending = store->GetString("store_pending_purchases", "[]");
    EXPECT_TRUE(pending == "[]" || pending.empty()) << pending;
}
