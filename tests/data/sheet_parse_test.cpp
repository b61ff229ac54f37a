#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sheets/sheet.h"

using namespace tidewind;

namespace {

std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

std::string Keys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    return text + "}";
}

}  // namespace

// The bake builds its own tree from the parser's events; it must be the tree the library builds.
TEST(SheetParseTest, TreeIsTheLibrarysOwn) {
    const char* texts[] = {
        R"([{"Id": 1, "A": [1, -2, 3.5, 1e3, 18446744073709551615, -9223372036854775808, true, false, null]}])",
        R"({"z": 1, "y": {"b": [], "a": {}}, "x": "caf\u00e9\n\"q\""})",  // key order, escapes
        R"({"b": 1, "a": 2, "b": {"c": [3]}})",  // a repeated key keeps its place, takes the last value
        R"([[], {}, [[{}]], "", [[1, [2]], {"k": [{"j": null}]}]])",
        "5",
        R"("text")",
        "null",
        " \n[ 1 ,\t2 ]\r\n",
    };
    for (const char* text : texts) {
        SheetJson ours = ParseSheetText(text), theirs = SheetJson::parse(text);
        EXPECT_EQ(ours, theirs) << text;
        EXPECT_EQ(ours.dump(), theirs.dump()) << text;
    }
    // the same error, so the log line naming it reads as before
    for (const char* text : {"[1,", R"({"a" 1})", "[1] x", "", "[01]", R"(["\u12"])", "{\"a\": tru}"}) {
        std::string ours, theirs;
        try {
            ParseSheetText(text);
        } catch (const SheetJson::parse_error& e) {
            ours = e.what();
        }
        try {
            theirs = SheetJson::parse(text).dump();  // not reached for these texts
        } catch (const SheetJson::parse_error& e) {
            theirs = e.what();
        }
        EXPECT_FALSE(ours.empty()) << text;
        EXPECT_EQ(ours, theirs) << text;
    }
}

TEST(SheetParseTest, NestingAndKeysAreCappedAsTheTextIsRead) {
    struct Case {
        std::string text, why;  // empty: it parses
    } cases[] = {
        {Nested(64), ""},
        {Nested(65), "nested deeper than 64 levels"},
        {Nested(65).substr(0, 65), "nested deeper than 64 levels"},  // before the text ends
        {Keys(256), ""},
        {Keys(257), "an object holds more than 256 keys"},
        {"[" + Keys(257) + ",", "an object holds more than 256 keys"},
    };
    for (const auto& c : cases) {
        for (bool rows : {false, true}) {
            std::string why;
            try {
                if (rows)
                    ParseSheetRows("[" + c.text + "]", [](const SheetJson&) {});
                else
                    ParseSheetText(c.text);
            } catch (const SheetError& e) {
                why = e.what();
            } catch (const std::exception& e) {
                why = std::string("other error: ") + e.what();
            }
            // as rows the text lies one level deeper
            std::string expected = rows && c.text == Nested(64) ? "nested deeper than 64 levels" : c.why;
            EXPECT_EQ(why, expected) << c.text.substr(0, 40) << (rows ? " as rows" : "");
        }
    }
}

TEST(SheetParseTest, RowsAreHandedInOrderAndTheRootMustBeAList) {
    const char* text = R"([{"Id": 1}, {"Id": 2, "X": [1, {"Y": 2}]}, 3, []])";
    std::vector<SheetJson> rows;
    ParseSheetRows(text, [&](const SheetJson& row) { rows.push_back(row); });
    EXPECT_EQ(SheetJson(rows), SheetJson::parse(text));

    for (const char* notAList : {R"({"Id": 1})", "5", R"("rows")", "null"}) {
        int handed = 0;
        try {
            ParseSheetRows(notAList, [&](const SheetJson&) { ++handed; });
            ADD_FAILURE() << notAList;
        } catch (const SheetError& e) {
            EXPECT_STREQ(e.what(), "a sheet is a JSON array of rows") << notAList;
        }
        EXPECT_EQ(handed, 0) << notAList;
    }
    // rows before a break are handed; the break is still raised
    rows.clear();
    EXPECT_THROW(
        ParseSheetRows(R"([{"Id": 1}, {"Id": 2)", [&](const SheetJson& row) { rows.push_back(row); }),
        SheetJson::parse_error);
    EXPECT_EQ(rows.size(), 1u);
}
