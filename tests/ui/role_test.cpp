/*
 * Pins role ids to fixed numbers and checks that the lookup tables of each role kind agree with
 * them. Known names are hashed first, then the enumerations are compared at compile time, and
 * ExpectCatalogue walks a kind's table from name to id and back to index. Later tests cover
 * lookups that miss, a marker with no enumeration, and the text clean-up that turns typed words
 * into role names. RoleUtils is used through static calls with shared tables, so a test that adds
 * a temporary role has to reset them before it ends.
 */
#include <gtest/gtest.h>

#include "ui/stateful/role_utils.h"

namespace tidewind {
namespace {

struct HashVector {
    const char* name;
    int32_t id;
};

TEST(RoleIdTest, ReproducesKnownIds) {
    // The expected ids are written out, not computed, so a changed hash fails here even if the
    // enumerations and tables change along with it. Ids are signed 32-bit values, so about half of
    // them are negative.
    const HashVector vectors[] = {
        {"Close", -1261564850},   {"Play", 69878724},        {"Gold", -151838028},
        {"Progress", 1837830969}, {"Heart", 479190610},      {"Icon", 446311563},
        {"Red", -1273337485},     {"Background", 332801758}, {"Checkmark", -1554966089},
        {"Percent", -687601257},  {"Count", 1554779067},     {"CurrentLevel", 1643345287},
        {"Title", -1859700480},   {"Desc", -1724828479},     {"Claim", 969925706},
        {"Reset", 1594942057},    {"Hard", 762136223},       {"SuperHard", -864865668},
        {"Buttons", -405817407},
    };
    for (const auto& v : vectors) EXPECT_EQ(RoleId(v.name), v.id) << v.name;
}

TEST(RoleIdTest, EnumerationsCarryTheIds) {
    static_assert(RoleValue(ButtonRole::Close) == -1261564850);
    // The id depends on the name alone, so equal names in different kinds share one id. A bare id
    // therefore does not tell which kind it came from.
    static_assert(RoleValue(StateRole::Close) == RoleValue(ButtonRole::Close));
    static_assert(RoleValue(ObjectRole::Progress) == 1837830969);
    static_assert(RoleValue(SliderRole::Progress) == 1837830969);
    static_assert(RoleValue(ButtonRole::Play) == 69878724);
    static_assert(RoleValue(AnimatorRole::Heart) == 479190610);
    static_assert(RoleValue(ImageRole::Checkmark) == -1554966089);
    static_assert(RoleValue(TextRole::CurrentLevel) == 1643345287);
    static_assert(RoleValue(StateRole::SuperHard) == -864865668);
    static_assert(RoleValue(StateRole::Buttons) == -405817407);
    // Unknown is 0 in the kinds that are checked here, which lets 0 stand for "no role" in the
    // lookups below.
    static_assert(RoleValue(ButtonRole::Unknown) == 0 && RoleValue(DropdownRole::Unknown) == 0);
    // Gold is declared by seven kinds and is the same id in all of them.
    for (int32_t id : {RoleValue(ButtonRole::Gold), RoleValue(ContainerRole::Gold),
                       RoleValue(ImageRole::Gold), RoleValue(InnerComponentRole::Gold),
                       RoleValue(ObjectRole::Gold), RoleValue(StateRole::Gold), RoleValue(TextRole::Gold)})
        EXPECT_EQ(id, -151838028);
}

// Takes the kind as a template argument and reaches the runtime tables through its marker. The
// expected count includes Unknown at index 0. A failed ASSERT_EQ leaves only this helper, so the
// kinds after it are still checked.
template <class E>
void ExpectCatalogue(size_t members) {
    const auto& names = RoleUtils::GetOptions(RoleUtils::MarkerOf<E>());
    ASSERT_EQ(names.size(), members) << RoleEnum<E>::EnumName;
    EXPECT_EQ(names.front(), "Unknown");
    EXPECT_EQ(RoleUtils::GetValue(RoleUtils::MarkerOf<E>(), 0), 0);
    // Starts at 1 because Unknown has the value 0 by rule and is not compared with the hash of its
    // name.
    for (size_t i = 1; i < names.size(); ++i) {
        int32_t id = RoleUtils::GetValue(RoleUtils::MarkerOf<E>(), static_cast<int>(i));
        EXPECT_EQ(id, RoleId(names[i])) << names[i];
        // The way back from id to index also catches two names of one kind with the same id, since
        // one id cannot answer with two positions.
        EXPECT_EQ(RoleUtils::GetIndex(RoleUtils::MarkerOf<E>(), id), static_cast<int>(i));
    }
}

TEST(RoleUtilsTest, EveryKindHasItsMembersInOrder) {
    ExpectCatalogue<AnimatorRole>(6);
    ExpectCatalogue<ButtonRole>(61);
    ExpectCatalogue<ContainerRole>(38);
    // A count of 1 is a kind that holds Unknown and no role of its own.
    ExpectCatalogue<DropdownRole>(1);
    ExpectCatalogue<ImageRole>(37);
    ExpectCatalogue<InnerComponentRole>(41);
    ExpectCatalogue<ObjectRole>(73);
    ExpectCatalogue<ScrollerItemRole>(1);
    ExpectCatalogue<ScrollerRole>(1);
    ExpectCatalogue<SliderRole>(2);
    ExpectCatalogue<StateRole>(90);
    ExpectCatalogue<TextInputRole>(6);
    ExpectCatalogue<TextRole>(68);
    ExpectCatalogue<ToggleRole>(1);
    ExpectCatalogue<VideoPlayerRole>(2);
    // With the counts fixed above, these two positions catch a reordered list: index 1 is the
    // first role after Unknown, back() the last one.
    EXPECT_EQ(RoleUtils::GetOptions(RoleUtils::ButtonRoleType())[1], "Close");
    EXPECT_EQ(RoleUtils::GetOptions(RoleUtils::StateRoleType()).back(), "StreakTower");
}

TEST(RoleUtilsTest, NamesRoleIdsOfTheirKindOnly) {
    auto button = RoleUtils::ButtonRoleType();
    EXPECT_EQ(RoleUtils::GetName(button, 0), "Unknown");
    EXPECT_EQ(RoleUtils::GetName(button, RoleValue(ButtonRole::Close)), "Close");
    // Playing is a state role that the button kind lacks, so its id reads Unknown here. The next
    // check goes the other way: Close exists in both kinds, so the button's id is named by the
    // state kind too.
    EXPECT_EQ(RoleUtils::GetName(button, RoleValue(StateRole::Playing)), "Unknown");
    EXPECT_EQ(RoleUtils::GetName(RoleUtils::StateRoleType(), RoleValue(ButtonRole::Close)), "Close");
    EXPECT_EQ(RoleUtils::GetName(TextRole::Percent), "Percent");
    int members = static_cast<int>(RoleUtils::GetOptions(button).size());
    // One past the last index and a negative index both answer 0, the value of Unknown, instead of
    // reading outside the list.
    EXPECT_EQ(RoleUtils::GetValue(button, members), 0);
    EXPECT_EQ(RoleUtils::GetValue(button, -1), 0);
}

struct NoEnumerationRoleAttribute {};

TEST(RoleUtilsTest, MarkerWithoutEnumerationReadsUnknown) {
    // A marker is made from typeid, so it can be built for a type that no enumeration belongs to.
    // GetRoleType then answers null, while the other lookups act as if the kind had Unknown as its
    // single entry.
    RoleUtils::Marker marker = typeid(NoEnumerationRoleAttribute);
    EXPECT_EQ(RoleUtils::GetRoleType(marker), nullptr);
    EXPECT_EQ(RoleUtils::GetOptions(marker), std::vector<std::string>{"Unknown"});
    EXPECT_EQ(RoleUtils::GetIndex(marker, RoleValue(ButtonRole::Close)), 0);
    EXPECT_EQ(RoleUtils::GetValue(marker, 1), 0);
    EXPECT_EQ(RoleUtils::GetName(marker, 5), "Unknown");
    ASSERT_NE(RoleUtils::GetRoleType(RoleUtils::ButtonRoleType()), nullptr);
    EXPECT_EQ(RoleUtils::GetRoleType(RoleUtils::ButtonRoleType())->EnumName, "ButtonRole");
}

TEST(RoleUtilsTest, TemporaryRoleIsNamedUntilReset) {
    auto toggle = RoleUtils::ToggleRoleType();
    // The toggle kind has just Unknown, so the added role lands at index 1.
    RoleUtils::AddTemporaryRole(toggle, "Sound", RoleId("Sound"));
    EXPECT_EQ(RoleUtils::GetName(toggle, RoleId("Sound")), "Sound");
    EXPECT_EQ(RoleUtils::GetIndex(toggle, RoleId("Sound")), 1);
    EXPECT_EQ(RoleUtils::GetValue(toggle, 1), RoleId("Sound"));
    // The different id 7 shows that duplicates are found by name; the next call shows the same for
    // a name from the enumeration itself, where the count stays 61.
    RoleUtils::AddTemporaryRole(toggle, "Sound", 7);  // a name the kind has already: nothing
    EXPECT_EQ(RoleUtils::GetOptions(toggle), (std::vector<std::string>{"Unknown", "Sound"}));
    RoleUtils::AddTemporaryRole(RoleUtils::ButtonRoleType(), "Close", 7);
    EXPECT_EQ(RoleUtils::GetOptions(RoleUtils::ButtonRoleType()).size(), 61u);
    // Without this the added role would stay in the shared table, and a later count of the toggle
    // kind would find 2 members instead of 1.
    RoleUtils::Reset();
    EXPECT_EQ(RoleUtils::GetName(toggle, RoleId("Sound")), "Unknown");
}

TEST(RoleUtilsTest, CamelCaseSplitsAtEachOfTheSeparatorsOnly) {
    // The length is given because the text contains a zero character; without it the string would
    // end there and the last separators would go untested.
    const std::string separators("_ ()[]{}<>,.;:/\\'\"`~!@#$%^&*-+=?|\t\n\r\f\v\0\a\b", 41);
    for (char c : separators)
        EXPECT_EQ(RoleUtils::CamelCase(std::string("gold") + c + "bar"), "GoldBar") << int(c);
    // A digit, letters and two control characters do not split: "gold1bar" becomes "Gold1bar",
    // with only the first letter raised.
    for (char c : std::string("1aZ\x1b\x7f")) {
        std::string joined = std::string("gold") + c + "bar";
        EXPECT_EQ(RoleUtils::CamelCase(joined), "G" + joined.substr(1)) << int(c);
    }
}

TEST(RoleUtilsTest, TypedTextBecomesARoleName) {
    // Runs of separators count as one and those at the ends vanish, so no empty word is left over.
    EXPECT_EQ(RoleUtils::ClearName("  close   button "), "CloseButton");
    EXPECT_EQ(RoleUtils::ClearName("next_level (big)"), "NextLevelBig");
    EXPECT_EQ(RoleUtils::CamelCase(""), "");
    EXPECT_EQ(RoleUtils::CamelCase("gift-box.open"), "GiftBoxOpen");
    EXPECT_EQ(RoleUtils::CamelCase("__rv"), "Rv");
    // Capitals inside a word are kept, so a name already in this form passes through unchanged.
    EXPECT_EQ(RoleUtils::CamelCase("superHard"), "SuperHard");
}

}  // namespace
}  // namespace tidewind
