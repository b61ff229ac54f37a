// Every phrase key the game asks for is in the shipped sheet, in English and in German: the keys
// of the shipped view templates, the literal keys in the sources and the keys the vocabulary and
// the notifications build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "data/sheet_test_support.h"
#include "engine/resources/resources.h"
#include "platform/notifications/local_notifications.h"
#include "services/localization/localization.h"
#include "services/notifications/notification_module.h"
#include "support/private_data_dir.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;
using L = platform::SystemLanguage;

namespace {
// key -> where it was asked for
using Keys = std::map<std::string, std::string>;

// A file that cannot be opened gives an empty string, not an error. The template walk then drops
// it as unparsable, and the source walk finds no call in it.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Localised texts of views ("texts" with "localize") and phrase changes of states, anywhere in a tree.
void CollectTemplateKeys(const nlohmann::json& j, const std::string& where, Keys& keys) {
    if (j.is_object()) {
        // The tree is const, and nlohmann's const operator[] must not be asked for a member that
        // is absent, so contains comes before each lookup. The type checks keep iteration and
        // get<std::string> off values of another kind. A text without "localize" counts as not
        // localised, and an empty key is skipped. As emplace leaves an existing entry alone, a key
        // keeps the first place that asked for it.
        if (j.contains("texts") && j["texts"].is_array())
            for (const auto& t : j["texts"])
                if (t.is_object() && t.value("localize", false) && t.contains("key") &&
                    t["key"].is_string() && !t["key"].get<std::string>().empty())
                    keys.emplace(t["key"].get<std::string>(), where);
        if (j.value("impact", "") == "SetPhrase" && j.contains("phrase") && j["phrase"].is_string())
            keys.emplace(j["phrase"].get<std::string>(), where);
        // Goes into all members, "texts" and "states" included, so a view nested at whatever depth
        // is reached. Strings, numbers and null are neither object nor array and end the
        // recursion.
        for (const auto& [name, value] : j.items()) CollectTemplateKeys(value, where, keys);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectTemplateKeys(value, where, keys);
    }
}

// Walks the folder with its subfolders and records paths relative to it, so failure messages stay
// short. The directory order is unspecified: when two templates share a key, either one may be the
// file named.
Keys TemplateKeys(const fs::path& ui) {
    Keys keys;
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
        if (entry.path().extension() != ".json") continue;
        // The last argument turns parse exceptions off. Broken text comes back as a discarded
        // value, which the next line tests, so one bad file does not end the walk.
        auto j = nlohmann::json::parse(ReadText(entry.path()), nullptr, false);
        if (j.is_discarded()) continue;  // the template tests report broken files
        CollectTemplateKeys(j, fs::relative(entry.path(), ui).string(), keys);
    }
    return keys;
}

// The fixed texts of styled-text widgets, anywhere in a tree.
void CollectWidgetTexts(const nlohmann::json& j, std::set<std::string>& texts) {
    if (j.is_object()) {
        // Takes the raw text of the widget whether or not a view localises it; the caller compares
        // these with the localised keys. The set folds repeated texts into one.
        if (j.value("type", "") == "StyledText" && j.contains("text") && j["text"].is_string())
            texts.insert(j["text"].get<std::string>());
        for (const auto& [name, value] : j.items()) CollectWidgetTexts(value, texts);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectWidgetTexts(value, texts);
    }
}

// The first literal key of every phrase call in the sources.
Keys SourceKeys(const fs::path& src) {
    // The part between the bracket and the quote may hold neither a semicolon nor a quote, so a
    // match stays within one statement and takes its first literal. It may span line breaks, so
    // wrapped calls match too. The key has letters, digits and underscores only:
    // SetLocalizationText(view, TextRole::Title, "code_key") gives code_key, while GetPhrase(id,
    // "---") gives nothing. A key passed as a variable with no literal after it is not seen.
    static const std::regex call(
        R"((?:GetPhrase|Localization::Get|Localization::Format|Localization::Phrase|SetLocalizationText)\s*\([^;"]*"([A-Za-z0-9_]+)\")");
    Keys keys;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string text = ReadText(entry.path());
        // The iterator points into text and at the regex without copying them, so both must
        // outlive the loop: text is a named local and the regex is static. Group 1 is the key
        // without its quotes.
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
            keys.emplace((*it)[1].str(), fs::relative(entry.path(), src).string());
    }
    return keys;
}

// Reads the enum's name table instead of a written list, so a value added to that table is tested
// without a change here. The caller names the one value to leave out.
template <class E>
std::vector<E> AllBut(E none) {
    std::vector<E> values;
    for (const auto& [value, name] : engine::EnumText<E>::Members)
        if (value != none) values.push_back(value);
    return values;
}

// The keys the vocabulary builds, recorded as it asks for them.
Keys VocabularyKeys() {
    Keys keys;
    // Both hooks write into the local map by reference, so they must be set before the first
    // vocabulary call and cleared before the function returns. The "x" they return stands in for a
    // phrase, so no sheet is needed while recording.
    Extensions::LocalizeGet = [&](const std::string& key) {
        keys.emplace(key, "vocabulary");
        return std::string("x");
    };
    Extensions::LocalizeFormat = [&](const std::string& key, const std::string&) {
        keys.emplace(key, "vocabulary");
        return std::string("x");
    };
    for (const auto& [booster, item] : Extensions::BoosterItemByBoosterType()) {
        Extensions::ToLocalizedName(booster);
        Extensions::ToLocalizedDesc(booster);
    }
    for (auto liveOps : AllBut(LiveOps::None)) Extensions::ToLocalizedName(liveOps);
    for (auto feature : AllBut(FeatureType::None)) {
        Extensions::ToLocalizedName(feature);
        Extensions::ToLocalizedDesc(feature);
    }
    for (auto area : AllBut(AreaType::None)) Extensions::ToLocalizedName(area);
    // No value is left out here, unlike the loops above: each mission type in the table must have
    // a description. The 1 is just an amount to build the text with.
    for (const auto& [type, name] : engine::EnumText<MissionType>::Members)
        Extensions::ToDescription({type, 1});
    // Three spans of different size, zero among them, so keys that depend on the length are asked
    // for too.
    Extensions::ToReadableString(engine::TimeSpan(1, 1, 0, 0));
    Extensions::ToReadableString(engine::TimeSpan(0, 1, 1));
    Extensions::ToReadableString(engine::TimeSpan::Zero());
    // The lambdas refer to keys, which dies with this call. A hook left in place would write into
    // a destroyed map the next time some code asks for a phrase.
    Extensions::LocalizeGet = nullptr;
    Extensions::LocalizeFormat = nullptr;
    return keys;
}

// Bakes the shipped sheets anew for each test. A failed ASSERT in SetUp makes gtest skip the test
// body, so the tests use sheet without checking it for null.
class PhraseKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        container = Bake(ShippedResources());
        ASSERT_TRUE(container);
        sheet = container->Localization;
        ASSERT_TRUE(sheet);
    }
    // Missing keys, one line each, for the failure message.
    std::string Missing(const Keys& keys) const {
        // A key passes only if its row exists and holds a non-empty text in both languages. A key
        // without a row gives two lines, one with only an English text gives one line, for German.
        // An empty result means nothing is missing, which is why the tests compare with "".
        std::string missing;
        for (const auto& [key, where] : keys) {
            const LocalizationRow* row = sheet->Find(key);
            for (L language : {L::English, L::German}) {
                bool has = false;
                if (row) {
                    auto it = row->Translations.find(language);
                    has = it != row->Translations.end() && !it->second.empty();
                }
                if (!has)
                    missing +=
                        "  " + key + " (" + engine::EnumToString(language) + ", asked by " + where + ")\n";
            }
        }
        return missing;
    }

    // Nothing reads this member; it is held for what its constructor and destructor do. Declared
    // first, it is built before the container and the sheet and destroyed after them.
    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> container;
    std::shared_ptr<const LocalizationSheet> sheet;
};
}  // namespace

TEST_F(PhraseKeysTest, ShippedTemplatesAndSourcesAskOnlyForKeysOfTheSheet) {
    fs::path resources = engine::Resources::Root();
    Keys keys = TemplateKeys(resources / "UI");
    // The sources are expected in "src" beside the resource folder. parent_path only cuts the last
    // part of the text, so the path is made canonical first; with a trailing slash or ".." the cut
    // would give another folder.
    Keys source = SourceKeys(fs::canonical(resources).parent_path() / "src");
    // insert keeps entries already there, so a key asked for by both a template and a source is
    // reported under the template.
    keys.insert(source.begin(), source.end());
    EXPECT_EQ(Missing(keys), "") << "phrases missing from Sheets/Local/Localization.json";
}

// A widget whose fixed text is a phrase key shows that key to the player unless its view
// localises it: every such text is one of its template's localised keys.
TEST_F(PhraseKeysTest, NoTemplateShowsAPhraseKeyAsItsText) {
    fs::path ui = engine::Resources::Root() / "UI";
    std::string raw;
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
        if (entry.path().extension() != ".json") continue;
        auto j = nlohmann::json::parse(ReadText(entry.path()), nullptr, false);
        if (j.is_discarded()) continue;
        Keys localised;
        // Collected for each template on its own: a key localised in one file does not excuse the
        // same raw text in another. The place is left empty because only the keys are looked at.
        CollectTemplateKeys(j, "", localised);
        std::set<std::string> texts;
        CollectWidgetTexts(j, texts);
        for (const auto& text : texts)
            if (sheet->Find(text) && !localised.count(text))
                raw += "  " + text + " in " + fs::relative(entry.path(), ui).string() + "\n";
    }
    EXPECT_EQ(raw, "") << "texts that are phrase keys but are not localised by their view";
}

TEST_F(PhraseKeysTest, TheVocabularyPhraseTableAndNotificationsHaveTheirPhrases) {
    Keys keys = VocabularyKeys();
    EXPECT_GT(keys.size(), 40u);  // the recording saw the key-building paths
    // Keys the vocabulary has already asked for keep "vocabulary" as their place; the table adds
    // the rest.
    for (auto key : Phrase::Keys()) keys.emplace(std::string(key), "Phrase");
    // A title and a description for each of seven notifications, the same seven that the next test
    // schedules. A new notification has to be added in both lists.
    for (const char* key :
         {"notification_title_reminder24h", "notification_desc_reminder24h", "notification_title_reminder48h",
          "notification_desc_reminder48h", "notification_title_reminder7d", "notification_desc_reminder7d",
          "notification_title_reminder14d", "notification_desc_reminder14d", "notification_title_reminder30d",
          "notification_desc_reminder30d", "notification_title_fulllife", "notification_desc_fulllife",
          "notification_title_refreshevents", "notification_desc_refreshevents"})
        keys.emplace(key, "notifications");
    EXPECT_EQ(Missing(keys), "") << "phrases missing from Sheets/Local/Localization.json";
}

TEST_F(PhraseKeysTest, ScheduledNotificationsCarryPhrasesNotKeys) {
    // The provider's lookup is static and the lambda put there holds this fixture, so the old
    // lookup is saved here and put back at the end. The reset after each change keeps the provider
    // from working on with the container it found before.
    auto saved = SheetLocalizationProvider::FindContainer;
    SheetLocalizationProvider::ResetForTests();
    SheetLocalizationProvider::FindContainer = [this] { return container; };
    NotificationModule module;
    for (L language : {L::English, L::German}) {
        Prefs::Language.Set(language);
        for (auto n : {Notifications::Reminder24H, Notifications::Reminder48H, Notifications::Reminder7D,
                       Notifications::Reminder14D, Notifications::Reminder30D, Notifications::FullLife,
                       Notifications::RefreshEvents}) {
            module.Schedule(n, engine::DateTimeOffset{});
            // The notification's enum number is the id it is scheduled under.
            const auto* scheduled = platform::LocalNotifications::Find(static_cast<int>(n));
            ASSERT_TRUE(scheduled);
            EXPECT_FALSE(scheduled->title.empty()) << static_cast<int>(n);
            EXPECT_FALSE(scheduled->text.empty()) << static_cast<int>(n);
            // A title that still contains the key prefix was never looked up.
            EXPECT_EQ(scheduled->title.find("notification_"), std::string::npos) << scheduled->title;
        }
    }
    platform::LocalNotifications::CancelAll();
    SheetLocalizationProvider::FindContainer = saved;
    SheetLocalizationProvider::ResetForTests();
}

// Needs no sheet, so it runs without the fixture. It checks the two collectors on a small tree, so
// the tests above cannot pass merely because the walks found nothing.
TEST(PhraseKeyWalkTest, FindsTheKeysOfTemplatesAndSources) {
    fs::path root = tidewind::test::ScratchDir("phrase_key_walk");
    fs::create_directories(root / "UI" / "Deep");
    fs::create_directories(root / "src");
    // The stream is a temporary: it is closed, and its text flushed, at the end of the statement,
    // before the walk reads the file.
    std::ofstream(root / "UI" / "Deep" / "View.json")
        << R"({"children": [{"components": [{"type": "StatefulComponent",
        "texts": [{"key": "title_key", "localize": true}, {"key": "raw_key", "localize": false}],
        "states": [{"changes": [{"type": "StyledText", "impact": "SetPhrase", "phrase": "state_key"}]}]}]}]})";
    std::ofstream(root / "src" / "screen.cpp")
        << "Ext::SetLocalizationText(view, TextRole::Title, \"code_key\");\n"
           "auto a = LocalizationUtils::GetPhrase(id, \"---\");\nauto b = Localization::Format(\"fmt_key\", "
           "3);\n";
    Keys keys = TemplateKeys(root / "UI");
    Keys source = SourceKeys(root / "src");
    keys.insert(source.begin(), source.end());
    std::set<std::string> found;
    for (const auto& [key, where] : keys) found.insert(key);
    // Four of the six literals remain: raw_key is dropped because its "localize" is false, and
    // "---" because the pattern allows no dashes.
    EXPECT_EQ(found, (std::set<std::string>{"code_key", "fmt_key", "state_key", "title_key"}));
    fs::remove_all(root);
}
