/*
 * Checks how a locale name becomes a language, which environment variable supplies that name, and
 * which numbers and names the language enum carries. The locale table tests the mapping alone,
 * while the environment test goes through the same process-wide variables as the running program,
 * so its order of setenv and unsetenv calls matters.
 */
#include "platform/device/device_info.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tidewind;
using platform::DeviceInfo;
using platform::SystemLanguage;

TEST(DeviceInfoTest, LocaleNamesMapToLanguages) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // Region and encoding are ignored for languages such as Turkish, but Chinese needs the region:
    // CN gives the simplified form, TW and HK the traditional one. "C", "POSIX", an empty name and
    // an unknown code fall back to English.
    const Case cases[] = {
        {"en_US.UTF-8", SystemLanguage::English},
        {"tr_TR.UTF-8", SystemLanguage::Turkish},
        {"pt_BR", SystemLanguage::Portuguese},
        {"de", SystemLanguage::German},
        {"nb_NO.UTF-8", SystemLanguage::Norwegian},
        {"sr_RS@latin", SystemLanguage::SerboCroatian},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"xx_YY", SystemLanguage::English},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceInfo::LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(DeviceInfoTest, LcAllWinsOverLang) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(DeviceInfo::Language(), SystemLanguage::Japanese);
    unsetenv("LC_ALL");
    // LC_MESSAGES ranks between LC_ALL and LANG in POSIX, so it must be cleared too before LANG
    // can decide.
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(DeviceInfo::Language(), SystemLanguage::French);
}

// Pins the numeric values, since a stored number would mean another language if a member were
// inserted or moved.
TEST(SystemLanguageTest, NumbersAndNamesAreTheStoredOnes) {
    using engine::EnumToString;
    EXPECT_EQ(static_cast<int>(SystemLanguage::Afrikaans), 0);
    EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
    EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseTraditional), 41);
    EXPECT_EQ(static_cast<int>(SystemLanguage::Hindi), 42);
    EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 43);
    // Members are declared in order with consecutive numbers.
    int expected = 0;
    // Counts up from 0 along the member table, so a gap, a duplicate number or a member out of
    // order fails at its own name.
    for (const auto& [value, name] : engine::EnumText<SystemLanguage>::Members)
        EXPECT_EQ(static_cast<int>(value), expected++) << name;
    EXPECT_EQ(EnumToString(SystemLanguage::SerboCroatian), "SerboCroatian");
    // The second argument makes the match ignore case: "turkish" finds Turkish with it and nothing
    // without it.
    EXPECT_EQ(engine::EnumFromName<SystemLanguage>("turkish", true), SystemLanguage::Turkish);
    EXPECT_EQ(engine::EnumFromName<SystemLanguage>("turkish"), std::nullopt);
}
