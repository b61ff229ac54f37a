/*
 * Checks the Localization facade over the sheet provider: which language is stored, which phrase
 * comes back, and what is logged when a language or pattern does not fit. The fixture points the
 * provider's container lookup at its own container, so Load can swap the sheet that later calls
 * read. Much of the state is static, which is why it is reset on both sides of each test. A
 * language chosen with UseLanguage takes effect at the bake, so the tests call it before Load.
 */
#include "services/localization/localization.h"

#include <gtest/gtest.h>

#include "core/vocabulary/extensions.h"
#include "data/sheet_test_support.h"
#include "data/sheets/localization_sheet.h"
#include "engine/log/log.h"

using namespace tidewind;
using namespace tidewind::test;
using L = platform::SystemLanguage;

namespace {
class LocalizationFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SheetLocalizationProvider::ResetForTests();
        Localization::ResetForTests();
        // Saved after the reset, so TearDown puts back the lookup that the reset left in place.
        _savedFind = SheetLocalizationProvider::FindContainer;
        // Reads the member at each call, so a test may replace the whole container and the
        // provider follows.
        SheetLocalizationProvider::FindContainer = [this] { return container; };
        Localization::Install();
    }
    void TearDown() override {
        // The installed lambda captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        SheetLocalizationProvider::FindContainer = _savedFind;
        SheetLocalizationProvider::ResetForTests();
        Localization::ResetForTests();
        // May still point at a vector local to a test that has ended, so it must not survive into
        // the next one.
        Localization::FallbackFonts = nullptr;
        Extensions::LocalizeGet = nullptr;
        Extensions::LocalizeFormat = nullptr;
        LocalizationSheet::SetLanguage = nullptr;
        // One test makes this answer French. It goes back to a fixed English rather than to the
        // host's language, so results don't depend on the machine.
        LocalizationSheet::SystemLanguage = [] { return L::English; };
    }
    // A bake as at start-up: the sheet sets the language and becomes the provider's.
    void Load(const std::string& json) { container->Localization = LoadSheet<LocalizationSheet>(json); }

    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> container = std::make_shared<SheetContainer>();
    std::function<std::shared_ptr<const SheetContainer>()> _savedFind;
};
}  // namespace

// Languages that are not shipped end up as English, even a value outside the enum such as 999.
// Plain Chinese is the exception and is stored as ChineseSimplified.
TEST_F(LocalizationFacadeTest, SetMapsEveryLanguageToAShippedOne) {
    struct Case {
        L asked, stored;
        const char* line;
    } cases[] = {
        {L::English, L::English, "Language set to English."},
        {L::German, L::German, "Language set to German."},
        {L::Chinese, L::ChineseSimplified, "Language set to ChineseSimplified."},
        {L::ChineseTraditional, L::ChineseTraditional, "Language set to ChineseTraditional."},
        {L::Japanese, L::Japanese, "Language set to Japanese."},
        {L::Turkish, L::Turkish, "Language set to Turkish."},
        {L::Unknown, L::English, "Language set to English."},
        {L::Hindi, L::English, "Language set to English."},
        {L::Polish, L::English, "Language set to English."},
        {L::Afrikaans, L::English, "Language set to English."},
        {static_cast<L>(999), L::English, "Language set to English."},
    };
    for (const auto& c : cases) {
        // A new capture per row, so the count of one covers this Set alone.
        engine::LogCapture log;
        Localization::Set(c.asked);
        EXPECT_EQ(Prefs::Language.Value(), c.stored) << c.line;
        EXPECT_EQ(log.Count("Language set to"), 1u) << c.line;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.line)) << c.line;
        EXPECT_EQ(Localization::IsDefaultLanguage(), c.stored == L::English) << c.line;
    }
    EXPECT_EQ(Localization::AvailableLanguages().size(), 13u);
}

TEST_F(LocalizationFacadeTest, TheChosenLanguageWinsEveryBakeAndAnUnknownNameGivesEnglish) {
    const std::string sheet = R"([{"Id": "play", "English": "Play", "German": "Spielen"}])";
    // Lower case on purpose: names are matched without regard to case.
    Localization::UseLanguage("german");
    Load(sheet);
    EXPECT_EQ(Prefs::Language.Value(), L::German);
    EXPECT_EQ(Localization::Get("play"), "Spielen");

    engine::LogCapture log;
    // The unknown name does not keep the German stored by the earlier bake; it replaces it with
    // English and is reported once across both calls.
    Localization::UseLanguage("Klingon");
    Load(sheet);
    EXPECT_EQ(log.Count("Unknown language \"Klingon\""), 1u);
    EXPECT_EQ(Prefs::Language.Value(), L::English);
    EXPECT_EQ(Localization::Get("play"), "Play");

    EXPECT_EQ(Localization::ParseLanguageName("ChineseSimplified"), L::ChineseSimplified);
    // An empty name gives no value rather than English, so the choice of a fallback stays with the
    // caller.
    EXPECT_EQ(Localization::ParseLanguageName(""), std::nullopt);
}

TEST_F(LocalizationFacadeTest, ALanguageWithoutAColumnSaysSoOnceAndShowsEnglish) {
    LocalizationSheet::SystemLanguage = [] { return L::French; };
    engine::LogCapture log;
    Load(R"([{"Id": "play", "English": "Play", "German": "Spielen"}, {"Id": "shop", "English": "Shop"}])");
    // The stored language stays French although the words shown are English. The gap is reported
    // once for the sheet, not once for each of its two rows.
    EXPECT_EQ(Prefs::Language.Value(), L::French);
    EXPECT_EQ(log.Count("The sheet has no French phrases"), 1u);
    EXPECT_EQ(Localization::Get("play"), "Play");
    // For an unknown id, Phrase returns the caller's text while Get returns an empty string.
    EXPECT_EQ(Localization::Phrase("nothing", "---"), "---");
    EXPECT_EQ(Localization::Get("nothing"), "");
}

TEST_F(LocalizationFacadeTest, APatternThatDoesNotFitFallsBackToEnglishWithOneLine) {
    Localization::UseLanguage("German");
    // Format passes a single value, so {1} in "broken_de" has nothing to refer to. In "broken_all"
    // neither language has a usable pattern.
    Load(R"([{"Id": "left", "English": "{0} left", "German": "noch {0}"},
             {"Id": "broken_de", "English": "{0} moves", "German": "{1} Züge"},
             {"Id": "broken_all", "English": "Moves {", "German": "Züge {0:%}"},
             {"Id": "braces", "English": "{{{0}}}"}])");
    EXPECT_EQ(Localization::Format("left", 5), "noch 5");
    // Doubled braces stand for literal ones: "{{" gives "{", {0} gives "x" and "}}" gives "}". The
    // row has no German text, so the English pattern is used.
    EXPECT_EQ(Localization::Format("braces", "x"), "{x}");
    EXPECT_EQ(Localization::Format("missing", 1), "");

    engine::LogCapture log;
    EXPECT_EQ(Localization::Format("broken_de", 3), "3 moves");
    // The second call has another value but the same id, so it falls back again without a second
    // log line.
    EXPECT_EQ(Localization::Format("broken_de", 4), "4 moves");
    EXPECT_EQ(log.Count("\"broken_de\" does not take one value"), 1u);
    // neither pattern fits: the English words, never a crash
    EXPECT_EQ(Localization::Format("broken_all", 2), "Moves {");
    EXPECT_EQ(log.Count("\"broken_all\""), 1u);
}

TEST_F(LocalizationFacadeTest, TheVocabularyReadsTheShippedSheet) {
    // Replaces the whole container, not just the sheet. The lookup set in SetUp reads the member,
    // so it sees the new one.
    container = Bake(ShippedResources());
    ASSERT_TRUE(container);
    Localization::Set(L::English);
    EXPECT_EQ(Extensions::ToReadableString(engine::TimeSpan(0, 5, 0)), "5m");
    // The arguments are days, hours, minutes and seconds. The zero hours are left out, giving "2d
    // 30m".
    EXPECT_EQ(Extensions::ToReadableString(engine::TimeSpan(2, 0, 30, 0)), "2d 30m");
    EXPECT_EQ(Extensions::ToDescription({MissionType::Win, 3}), "Win levels: 3");
    Localization::Set(L::German);
    EXPECT_EQ(Extensions::ToReadableString(engine::TimeSpan(2, 0, 30, 0)), "2T 30m");
    EXPECT_EQ(Extensions::ToLocalizedName(BoosterType::Shuffle), "Mischen");
}

TEST_F(LocalizationFacadeTest, TheLanguagesFallbackFontTakesTheSecondPlace) {
    std::vector<std::string> fonts{"DejaVuSans", "Emoji", "Noto Sans JP", "Noto Sans SC", "Noto Sans TC"};
    Localization::FallbackFonts = &fonts;
    Localization::Set(L::Chinese);
    // The match changes places with the second entry; it is not inserted. Chinese maps to the SC
    // marker, so "Noto Sans SC" moves from index 3 to 1 and "Emoji" goes to index 3, while the
    // rest stay put.
    EXPECT_EQ(fonts, (std::vector<std::string>{"DejaVuSans", "Noto Sans SC", "Noto Sans JP", "Emoji",
                                               "Noto Sans TC"}));
    Localization::Set(L::German);  // no marker: nothing moves
    Localization::Set(L::Korean);  // no such font: nothing moves
    EXPECT_EQ(fonts[1], "Noto Sans SC");

    fonts = {"Noto Sans JP", "DejaVuSans", "Noto Sans SC"};
    // The match is at index 0 here, and moving it to the second place would lower its priority.
    Localization::Set(L::Japanese);  // already first: stays
    EXPECT_EQ(fonts, (std::vector<std::string>{"Noto Sans JP", "DejaVuSans", "Noto Sans SC"}));

    Localization::FallbackFonts = nullptr;
    Localization::Set(L::ChineseTraditional);  // no list: nothing to do
    EXPECT_EQ(Localization::FallbackFontMarker(L::ChineseTraditional), "TC");
    EXPECT_EQ(Localization::FallbackFontMarker(L::English), std::nullopt);
}
