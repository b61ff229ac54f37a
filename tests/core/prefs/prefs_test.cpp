/*
 * Checks typed preferences from wrapper to stored text: caching, defaults, parsing, migration of
 * older keys and clamping. Wrappers share cached values by key and kind, while PlayerPrefs holds
 * the store beneath them. The fixture replaces the store and resets the caches together, which
 * simulates a new launch; tests that loop over cases do this per case so one cached value cannot
 * answer for the next. Reads through the wrappers are counted, whereas the fixture's own peeks at
 * the store are not.
 */
#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>

#include "core/items/item.h"
#include "core/prefs/item_prefs.h"
#include "core/prefs/time_provider.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::LogCapture;
using engine::PlayerPrefs;
using engine::TimeSpan;

namespace {
// Counts every read that reaches the store, per key.
struct CountingStore : engine::MemoryPreferenceStore {
    std::map<std::string, int, std::less<>> reads;
    int GetInt(std::string_view key, int fallback) override {
        ++reads[std::string(key)];
        return MemoryPreferenceStore::GetInt(key, fallback);
    }
    float GetFloat(std::string_view key, float fallback) override {
        ++reads[std::string(key)];
        return MemoryPreferenceStore::GetFloat(key, fallback);
    }
    std::string GetString(std::string_view key, std::string_view fallback) override {
        ++reads[std::string(key)];
        return MemoryPreferenceStore::GetString(key, fallback);
    }
};

// A fresh run: an empty store and empty caches.
struct PrefsTest : testing::Test {
    void SetUp() override { NewRun(); }
    void TearDown() override {
        PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
    void NewRun() {
        auto fresh = std::make_unique<CountingStore>();
        // Ownership moves to PlayerPrefs on the next line. The raw pointer stays usable until
        // another SetStore replaces the store.
        store = fresh.get();
        PlayerPrefs::SetStore(std::move(fresh));
        // The caches are static and know nothing of the swap; without this reset, values from the
        // previous store would keep being returned.
        PrefCaches::ResetCaches();
    }
    // The store's content without counting it as a read.
    std::string Stored(std::string_view key) {
        // The qualified name calls the base version directly, past the counting override. The
        // fallback text makes a missing key distinguishable from an empty one.
        return store->MemoryPreferenceStore::GetString(key, "<none>");
    }
    // INT_MIN stands for a missing key here, so a stored INT_MIN would look the same.
    int StoredInt(std::string_view key) { return store->MemoryPreferenceStore::GetInt(key, INT_MIN); }

    CountingStore* store = nullptr;
};
}  // namespace

TEST_F(PrefsTest, OneStoreReadPerKeyPerRunAndWritesGoThroughAtOnce) {
    PrefInt level("Level", 3);
    EXPECT_EQ(level.Value(), 3);
    EXPECT_EQ(level.Value(), 3);
    EXPECT_EQ(store->reads["Level"], 1);
    EXPECT_FALSE(level.HasValue());  // reading does not create the key

    // The copy shares the cached value through its key, so a write by either is visible to both.
    PrefInt copy = level;
    copy.Set(7);
    EXPECT_EQ(StoredInt("Level"), 7);
    EXPECT_EQ(level.Value(), 7);
    EXPECT_TRUE(level.HasValue());

    // Changes behind the wrappers' back are not seen in this run.
    store->SetInt("Level", 99);
    EXPECT_EQ(level.Value(), 7);
    EXPECT_EQ(store->reads["Level"], 1);

    // Deleting drops the cached value as well as the key. The next Value() therefore goes back to
    // the store, raising the count from 1 to 2, and finds the default again.
    level.DeleteValue();
    EXPECT_FALSE(copy.HasValue());
    EXPECT_EQ(copy.Value(), 3);
    EXPECT_EQ(store->reads["Level"], 2);

    // A written value is cached without a read.
    PrefString name("Name", "x");
    name.Value("Kim");
    EXPECT_EQ(name.Value(), "Kim");
    // count() is used because indexing the map would itself insert the key.
    EXPECT_EQ(store->reads.count("Name"), 0u);
}

TEST_F(PrefsTest, FirstReaderOfAKeyFixesTheDefaultForTheRun) {
    PrefInt one("Shared", 1), two("Shared", 2);
    // two reads first, so its default of 2 is cached for the key and one returns it despite having
    // a default of 1.
    EXPECT_EQ(two.Value(), 2);
    EXPECT_EQ(one.Value(), 2);
    one.Set(5);
    EXPECT_EQ(two.Value(), 5);
    one.DeleteValue();
    // After the delete the order is reversed: one reads first and its default of 1 now holds for
    // both.
    EXPECT_EQ(one.Value(), 1);
    EXPECT_EQ(two.Value(), 1);
    // Kinds keep separate caches: a bool of the same key reads the store itself.
    store->SetInt("Shared", 1);
    EXPECT_TRUE(PrefBool("Shared", false).Value());
    EXPECT_EQ(one.Value(), 1);
}

TEST_F(PrefsTest, BoolIsTrueOnlyForTheIntegerOne) {
    struct Case {
        std::optional<int> stored;
        bool defaultValue, expected;
    };
    // The default applies just to a missing key. A stored 2, 0 or -1 reads as false even where the
    // default is true.
    const Case cases[] = {{1, false, true},  {2, true, false},           {0, true, false},
                          {-1, true, false}, {std::nullopt, true, true}, {std::nullopt, false, false}};
    for (const auto& c : cases) {
        NewRun();
        if (c.stored) store->SetInt("Flag", *c.stored);
        PrefBool flag("Flag", c.defaultValue);
        EXPECT_EQ(flag.Value(), c.expected) << c.stored.value_or(-99);
        EXPECT_EQ(flag.ToString(), c.expected ? "True" : "False");
    }
    // The last case ran with no stored flag, so both integers checked below come from these
    // writes.
    PrefBool flag("Flag", false);
    flag.Set(true);
    EXPECT_EQ(StoredInt("Flag"), 1);
    flag.Set(false);
    EXPECT_EQ(StoredInt("Flag"), 0);
}

TEST_F(PrefsTest, EnumReadsNumbersAndExactNames) {
    struct Case {
        const char* stored;
        int expected;
        bool logs;
    };
    // Numbers may have spaces around them and need not match a named value, as 7 shows. Names must
    // match in case. Text that fits neither, including empty text, reads as 0 and logs once.
    const Case cases[] = {{"1", 1, false},      {"Started", 1, false}, {" 2 ", 2, false}, {"7", 7, false},
                          {"started", 0, true}, {"NoSuch", 0, true},   {"", 0, true},     {"1x", 0, true}};
    for (const auto& c : cases) {
        NewRun();
        store->SetString("Quest", c.stored);
        LogCapture log;
        PrefEnum<LavaQuestStatus> status("Quest", LavaQuestStatus::Fail);
        EXPECT_EQ(static_cast<int>(status.Value()), c.expected) << c.stored;
        EXPECT_EQ(log.Count("[EnumSerializer]"), c.logs ? 1u : 0u) << c.stored;
    }
    NewRun();
    PrefEnum<LavaQuestStatus> status("Quest", LavaQuestStatus::Win);
    EXPECT_EQ(status.Value(), LavaQuestStatus::Win);  // missing: the default, through its name
    EXPECT_EQ(status.ToString(), "Win");
    status.Set(LavaQuestStatus::Started);
    // Set stores the number although ToString() gives the name, so renaming a value does not
    // invalidate text saved this way.
    EXPECT_EQ(Stored("Quest"), "1");
    status.Set(static_cast<LavaQuestStatus>(7));
    EXPECT_EQ(status.ToString(), "7");
    // This wrapper has no serializer to parse text with, so the 7 comes from the value already
    // cached for the same key and type.
    EXPECT_EQ(PrefValue<LavaQuestStatus>("Quest", nullptr, {}).Value(), static_cast<LavaQuestStatus>(7));
}

TEST_F(PrefsTest, TimestampsAndTimeSpansRoundTripAndSurviveGarbage) {
    const auto& stamps = DateTimeOffsetSerializer::Instance();
    // One tick is 100 ns, so 4321 ticks are the .0004321 in the text. They check that the full
    // seven digits are kept.
    const auto value = DateTimeOffset(2025, 3, 1, 9, 30, 0, TimeSpan(5, 30, 0)) + TimeSpan(4321);
    EXPECT_EQ(stamps.Serialize(value), "2025-03-01T09:30:00.0004321+05:30");
    // EqualsExact is needed because the +05:30 offset must survive as well as the instant.
    EXPECT_TRUE(stamps.Deserialize(stamps.Serialize(value)).EqualsExact(value));
    // This format stops at whole seconds, so the extra ticks are taken off the expected value.
    EXPECT_TRUE(stamps.Deserialize("03/01/2025 09:30:00 +05:30").EqualsExact(value - TimeSpan(4321)));
    {
        LogCapture log;
        // Unreadable text yields the current UTC time. The exact value cannot be known, so it is
        // bracketed between two clock readings.
        auto before = DateTimeOffset::UtcNow();
        auto read = stamps.Deserialize("tomorrow");
        EXPECT_LE(before, read);
        EXPECT_LE(read, DateTimeOffset::UtcNow());
        EXPECT_EQ(read.Offset(), TimeSpan());
        EXPECT_EQ(log.Count("[DateTimeOffsetSerializer]"), 1u);
    }
    const auto& spans = TimeSpanSerializer::Instance();
    EXPECT_EQ(spans.Serialize(TimeSpan(1, 2, 3, 4, 500)), "1.02:03:04.5000000");
    EXPECT_EQ(spans.Deserialize("1.02:03:04"), TimeSpan(1, 2, 3, 4));
    {
        LogCapture log;
        // Unlike a timestamp, an unreadable span has a neutral value to fall back on: zero, which
        // adds nothing when used as an offset.
        EXPECT_EQ(spans.Deserialize("word"), TimeSpan());
        EXPECT_EQ(log.Count("[TimeSpanSerializer]"), 1u);
    }
    // A missing timestamp key reads the minimum through the default's text.
    EXPECT_TRUE(Prefs::NextLifeTimestamp.Value().EqualsExact(DateTimeOffset::MinValue()));
    // Reading the default must not create the key.
    EXPECT_FALSE(Prefs::NextLifeTimestamp.HasValue());
    Prefs::InstallTimestamp.Set(value);
    EXPECT_EQ(Stored("InstallTimestamp"), "2025-03-01T09:30:00.0004321+05:30");
}

TEST_F(PrefsTest, RecordsAreCompactJsonInFieldOrder) {
    const auto& profiles = JsonSerializer<PlayerProfile>::Instance();
    EXPECT_EQ(profiles.Serialize({"Player", "default"}), R"({"Nickname":"Player","AvatarId":"default"})");
    // A lone 0xFF byte is not valid UTF-8. It is replaced by the three bytes of U+FFFD, so a
    // damaged nickname still gives valid JSON.
    EXPECT_EQ(profiles.Serialize({std::string("bad\xff"), ""}),
              "{\"Nickname\":\"bad\xEF\xBF\xBD\",\"AvatarId\":\"\"}");
    LavaQuestGame game{3, 10, 77, LavaQuestStatus::Win, 5, 50};
    const auto& games = JsonSerializer<LavaQuestGame>::Instance();
    // The enum is written as its number, so Win appears as 2.
    EXPECT_EQ(games.Serialize(game),
              R"({"CurrentLevel":3,"PlayerCount":10,"Seed":77,"Status":2,"EarnedPrize":5,"GrandPrize":50})");
    EXPECT_EQ(games.Deserialize(games.Serialize(game)), game);

    // Unknown fields are ignored and field order is free. Broken JSON, a value that is not an
    // object, or a field of the wrong type gives a default record and one log entry. Empty text
    // gives the same record silently.
    struct Case {
        const char* text;
        WeeklyMissionsProgress expected;
        bool logs;
    };
    WeeklyMissionsProgress three;
    three.WinCount = 3;
    three.LoginCount = 2;
    const Case cases[] = {
        {"", {}, false},
        {R"({"WinCount":3,"LoginCount":2,"Unknown":1})", three, false},
        {R"({"LoginCount":2,"WinCount":3})", three, false},
        {"{not json", {}, true},
        {"[1,2]", {}, true},
        {"null", {}, true},
        {R"({"WinCount":"three"})", {}, true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(JsonSerializer<WeeklyMissionsProgress>::Instance().Deserialize(c.text), c.expected)
            << c.text;
        EXPECT_EQ(log.Count("[JsonSerializer]"), c.logs ? 1u : 0u) << c.text;
    }
    // A missing record reads as its default; an empty stored text as the all-zero record.
    EXPECT_EQ(Prefs::PlayerProfile.Value(), (PlayerProfile{"Player", "default"}));
    // The read above cached the default profile, so a new run is needed before the stored empty
    // text can be seen.
    NewRun();
    store->SetString("PlayerProfile", "");
    EXPECT_EQ(Prefs::PlayerProfile.Value(), PlayerProfile{});
}

TEST_F(PrefsTest, MissingSerializerWarnsAndUsesTheDefault) {
    LogCapture log;
    store->SetString("Span", "01:00:00");
    PrefValue<TimeSpan> span("Span", nullptr, TimeSpan::FromSeconds(5));
    // The stored hour cannot be parsed without a serializer, so the default of 5 s is returned
    // along with the warning.
    EXPECT_EQ(span.Value(), TimeSpan::FromSeconds(5));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "[PrefValue] serializer not set for type (TimeSpan)"));
    // Writing does not depend on the serializer: the span's own text form is stored.
    span.Set(TimeSpan::FromSeconds(7));
    EXPECT_EQ(Stored("Span"), "00:00:07");
    EXPECT_EQ(span.ToString(), "00:00:07");
}

TEST_F(PrefsTest, TableHoldsTheFiftyOneKeysInOrderWithTheirTexts) {
    auto entries = Prefs::Entries();
    // An assertion that stops the test here keeps the fixed index below within bounds.
    ASSERT_EQ(entries.size(), 51u);
    EXPECT_EQ(entries.front().Name, "SheetConverterType");
    EXPECT_EQ(entries[31].Name, "InstallTimestamp");
    EXPECT_EQ(entries.back().Name, "StreakTowerSave");
    std::set<std::string_view> names;
    std::map<std::string_view, std::string> texts;
    for (const auto& e : entries) {
        // Each entry's listed name must equal the key it stores under, so a mismatch cannot hide
        // in the table.
        EXPECT_EQ(e.Key(), e.Name);
        names.insert(e.Name);
        texts[e.Name] = e.Text();
    }
    // The set drops duplicates, so 51 names left means that no two entries share a key.
    EXPECT_EQ(names.size(), 51u);
    EXPECT_EQ(texts["SheetConverterType"], "Google");
    EXPECT_EQ(texts["Language"], "Afrikaans");
    EXPECT_EQ(texts["SelectedSheetGroupName"], "Default");
    EXPECT_EQ(texts["DataContainerPaths"], "");
    EXPECT_EQ(texts["Life"], "5");
    EXPECT_EQ(texts["Music"], "True");
    EXPECT_EQ(texts["TotalPurchaseSpending"], "0");
    EXPECT_EQ(texts["NextLifeTimestamp"], "0001-01-01T00:00:00.0000000+00:00");
    EXPECT_EQ(texts["StreakTowerSave"], R"({"CurrentWinStreak":0,"PreviousWinStreak":0,"MaxWinStreak":0})");
    // The dump reads; it creates nothing.
    for (const auto& e : entries) EXPECT_FALSE(PlayerPrefs::HasKey(e.Key())) << e.Name;

    Prefs::TotalPurchaseSpending.Set(4.99f);
    // The float prints in short form, without the extra digits of its binary value.
    EXPECT_EQ(Prefs::TotalPurchaseSpending.ToString(), "4.99");
    Prefs::Language.Set(platform::SystemLanguage::English);
    // The stored text is the enum's number, while the dump above shows its name.
    EXPECT_EQ(Stored("Language"), "10");
}

TEST_F(PrefsTest, GameClockAddsThePersistedOffset) {
    EXPECT_EQ(TimeProvider::Offset.Value(), TimeSpan());
    TimeProvider::Offset.Set(TimeSpan::FromDays(1));
    EXPECT_EQ(Stored("TimeProviderOffset"), "1.00:00:00");

    // The clock moves during the test, so both game times are held between two real readings, each
    // shifted by the one-day offset.
    auto before = DateTimeOffset::UtcNow();
    auto utc = TimeProvider::UtcNow();
    auto local = TimeProvider::Now();
    auto after = DateTimeOffset::UtcNow();
    for (auto t : {utc, local}) {
        // The comparison is between instants, which lets the UTC and local times share the same
        // bounds.
        EXPECT_LE(before + TimeSpan::FromDays(1), t);
        EXPECT_LE(t, after + TimeSpan::FromDays(1));
    }
    EXPECT_EQ(utc.Offset(), TimeSpan());
    // The persisted shift moves the time but leaves the local zone offset as the system reports
    // it.
    EXPECT_EQ(local.Offset(), DateTimeOffset::Now().Offset());

    NewRun();
    store->SetString("TimeProviderOffset", "soon");
    // An unreadable offset falls back to zero, so damaged storage leaves the game clock on real
    // time.
    EXPECT_EQ(TimeProvider::Offset.Value(), TimeSpan());
}

TEST_F(PrefsTest, QuantityKeysMigrateFromLegacyKeys) {
    struct Case {
        const char* name;
        Item item;
        std::map<std::string, int> stored;
        int defaultValue, expected;
    };
    // Gold sums two legacy keys, 30 + 20 = 50, and a total below one, such as -5 + 3 = -2, keeps
    // the default. Two INT_MAX values stop at INT_MAX instead of wrapping. The boosters and Life
    // differ: a legacy key that exists beats the default even at 0, and a negative count becomes
    // 0. A value under the new key wins over the legacy ones.
    const Case cases[] = {
        {"coins and gold add up", Item::Gold, {{"Coins", 30}, {"Gold", 20}}, 100, 50},
        {"zero coins keep the default", Item::Gold, {{"Coins", 0}}, 100, 100},
        {"a sum below one keeps the default", Item::Gold, {{"Coins", -5}, {"Gold", 3}}, 100, 100},
        {"no legacy gold", Item::Gold, {}, 250, 250},
        {"huge legacy sums saturate", Item::Gold, {{"Coins", INT_MAX}, {"Gold", INT_MAX}}, 0, INT_MAX},
        {"new key beats legacy", Item::Gold, {{"Coins", 30}, {"economy_item_quantity_1", 7}}, 100, 7},
        {"legacy zero beats the default", Item::ShuffleBooster, {{"ShuffleBooster", 0}}, 3, 0},
        {"a negative legacy count reads as none", Item::Life, {{"Life", -1}}, 5, 0},
        {"no legacy token", Item::CollectionBarToken, {}, 4, 4},
        {"gold keys do not feed boosters", Item::UndoBooster, {{"Coins", 30}}, 2, 2},
    };
    for (const auto& c : cases) {
        NewRun();
        // The keys are stored before GetPrefs, so the check holds whether migration happens in
        // that call or at the first Value().
        for (const auto& [key, value] : c.stored) store->SetInt(key, value);
        PrefInt quantity = Extensions::GetPrefs(c.item, c.defaultValue);
        // The key ends in the item's number, so Gold, number 1, uses economy_item_quantity_1.
        EXPECT_EQ(quantity.Key(), "economy_item_quantity_" + std::to_string(static_cast<int>(c.item)))
            << c.name;
        EXPECT_EQ(quantity.Value(), c.expected) << c.name;
        // Legacy keys are only read.
        for (const auto& [key, value] : c.stored) EXPECT_EQ(StoredInt(key), value) << c.name;
    }
    // No-ads reads the Prefs bool's integer.
    NewRun();
    Prefs::NoAds.Set(true);
    // The bool is stored as the integer 1, which becomes a quantity of one in place of the default
    // 0.
    EXPECT_EQ(Extensions::GetPrefs(Item::NoAds, 0).Value(), 1);
}

TEST(ItemTest, NumbersAndNamesAreTheStoredOnes) {
    struct Case {
        Item item;
        int number;
        const char* name;
    };
    // These numbers are part of the quantity keys, so changing one would cut players off from the
    // counts saved under it.
    const Case cases[] = {{Item::None, 0, "None"},
                          {Item::Gold, 1, "Gold"},
                          {Item::Life, 2, "Life"},
                          {Item::NoAds, 3, "NoAds"},
                          {Item::PiggyBank, 4, "PiggyBank"},
                          {Item::ShuffleBooster, 10, "ShuffleBooster"},
                          {Item::UndoBooster, 11, "UndoBooster"},
                          {Item::CapacityBooster, 12, "CapacityBooster"},
                          {Item::Boosters, 19, "Boosters"},
                          {Item::Block, 30, "Block"},
                          {Item::BattlePassKey, 40, "BattlePassKey"},
                          {Item::CollectionBarToken, 50, "CollectionBarToken"},
                          {Item::IAP, 100, "IAP"},
                          {Item::RV, 101, "RV"}};
    // Stopping on a size mismatch keeps the indexing of AllItems in range and catches an item
    // added to just one of the lists.
    ASSERT_EQ(std::size(cases), AllItems.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(static_cast<int>(c.item), c.number);
        EXPECT_EQ(AllItems[i], c.item);
        EXPECT_EQ(ToString(c.item), c.name);
        EXPECT_EQ(ParseItem(c.name), c.item);
    }
    // "N" is accepted as a short form of None.
    EXPECT_EQ(ParseItem("N"), Item::None);
    // Case is ignored only when the flag asks for it; without the flag the same text is no match.
    EXPECT_EQ(ParseItem("shufflebooster", true), Item::ShuffleBooster);
    EXPECT_EQ(ParseItem("shufflebooster"), std::nullopt);
    // Digits are not accepted as a name, although ToString() produces them for a number that has
    // no name.
    EXPECT_EQ(ParseItem("1"), std::nullopt);
    EXPECT_EQ(ToString(static_cast<Item>(7)), "7");
}

TEST_F(PrefsTest, StoredNumbersOutsideTheirRangeReadClampedAndArithmeticSaturates) {
    struct Case {
        const PrefInt& pref;
        int stored;
        int reads;
    };
    // Values outside a key's range read as the nearest bound, so INT_MIN becomes 0 for Level. A
    // bound that equals the stored value, as with INT_MAX for MaxWinStreak, is no correction.
    const Case cases[] = {
        {Prefs::Level, INT_MAX, Prefs::MaxLevel},
        {Prefs::Level, INT_MIN, 0},
        {Prefs::Life, INT_MIN, 0},
        {Prefs::Life, 9, 9},  // above full stays: it counts as full
        {Prefs::WinStreak, -4, 0},
        {Prefs::MaxWinStreak, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        NewRun();
        store->SetInt(c.pref.Key(), c.stored);
        LogCapture log;
        EXPECT_EQ(c.pref.Value(), c.reads) << c.pref.Key() << " " << c.stored;
        // A corrected value is logged once and one already in range is not logged, so the log
        // tells when storage held something odd.
        EXPECT_EQ(log.Count("[Prefs] Stored " + c.pref.Key()), c.reads == c.stored ? 0u : 1u) << c.pref.Key();
    }
    // the last case left MaxWinStreak at the top: one more stays there
    EXPECT_EQ(Prefs::MaxWinStreak.Plus(1), INT_MAX);
    // Set clamps before it writes, so the store receives the maximum too and the next launch has
    // nothing to correct.
    Prefs::Level.Set(Prefs::MaxLevel + 5);
    EXPECT_EQ(Prefs::Level.Value(), Prefs::MaxLevel);
    EXPECT_EQ(StoredInt("Level"), Prefs::MaxLevel);
    EXPECT_EQ(Prefs::Level.Plus(1), Prefs::MaxLevel);
    // Life is absent in this run, so the sum starts from its default of 5; the large negative
    // result is raised to the lower bound of 0.
    EXPECT_EQ(Prefs::Life.Plus(INT_MIN), 0);
    // a key without a range keeps what it holds
    PrefInt plain("Plain", 0);
    // The value goes in before the first read, as a cached default would otherwise hide it.
    store->SetInt("Plain", INT_MIN);
    EXPECT_EQ(plain.Value(), INT_MIN);
    // With no range to clamp to, the sum still stops at the limit of int instead of overflowing,
    // which would be undefined behaviour.
    EXPECT_EQ(plain.Plus(-1), INT_MIN);
}
