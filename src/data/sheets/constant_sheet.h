/*
 * Looks up game-wide settings by an enum key and turns their text into an int, a float or a string
 * on request. Reading a row does not check that its text is a number, so a badly written value
 * surfaces as an exception at the first typed look-up of that key. The enum's names serve the
 * error messages and the look-up by name. Four sheet classes share one template and one row type,
 * and differ in type rather than in behaviour.
 */
#pragma once
#include <string>

#include "data/sheets/sheet.h"

namespace tidewind {

// The numbers are written out and run from 0 to 27 without gaps. A new constant needs an entry
// here and in the name table below.
enum class GameConstant : int {
    MaxLevelOffset = 0,
    ThemeFrequency = 1,
    MainMenuOffset = 2,
    WinReward = 3,
    HardLevelReward = 4,
    SuperHardLevelReward = 5,
    RefillLives = 6,
    Revive = 7,
    SecondRevive = 8,
    PiggyBankMultiplier = 9,
    PiggyBankTargetGold = 10,
    PiggyBankPopupInterval = 11,
    DailyReward = 12,
    MinimumProductCost = 13,
    BattlePassKeyReward = 14,
    HardBattlePassKeyReward = 15,
    SuperHardBattlePassKeyReward = 16,
    BattlePassTokenPayout = 17,
    BattlePassTokenHardPayout = 18,
    BattlePassTokenSuperHardPayout = 19,
    GoldInitialValue = 20,
    ShopFreeCoins = 21,
    LevelSheets = 22,
    LavaQuestGrandPrize = 23,
    LavaQuestFailCooldown = 24,
    CollectionBarTokenPayout = 25,
    CollectionBarTokenHardPayout = 26,
    CollectionBarTokenSuperHardPayout = 27,
};

TIDEWIND_ENUM_NAMES(
    GameConstant, {GameConstant::MaxLevelOffset, "MaxLevelOffset"},
    {GameConstant::ThemeFrequency, "ThemeFrequency"}, {GameConstant::MainMenuOffset, "MainMenuOffset"},
    {GameConstant::WinReward, "WinReward"}, {GameConstant::HardLevelReward, "HardLevelReward"},
    {GameConstant::SuperHardLevelReward, "SuperHardLevelReward"}, {GameConstant::RefillLives, "RefillLives"},
    {GameConstant::Revive, "Revive"}, {GameConstant::SecondRevive, "SecondRevive"},
    {GameConstant::PiggyBankMultiplier, "PiggyBankMultiplier"},
    {GameConstant::PiggyBankTargetGold, "PiggyBankTargetGold"},
    {GameConstant::PiggyBankPopupInterval, "PiggyBankPopupInterval"},
    {GameConstant::DailyReward, "DailyReward"}, {GameConstant::MinimumProductCost, "MinimumProductCost"},
    {GameConstant::BattlePassKeyReward, "BattlePassKeyReward"},
    {GameConstant::HardBattlePassKeyReward, "HardBattlePassKeyReward"},
    {GameConstant::SuperHardBattlePassKeyReward, "SuperHardBattlePassKeyReward"},
    {GameConstant::BattlePassTokenPayout, "BattlePassTokenPayout"},
    {GameConstant::BattlePassTokenHardPayout, "BattlePassTokenHardPayout"},
    {GameConstant::BattlePassTokenSuperHardPayout, "BattlePassTokenSuperHardPayout"},
    {GameConstant::GoldInitialValue, "GoldInitialValue"}, {GameConstant::ShopFreeCoins, "ShopFreeCoins"},
    {GameConstant::LevelSheets, "LevelSheets"}, {GameConstant::LavaQuestGrandPrize, "LavaQuestGrandPrize"},
    {GameConstant::LavaQuestFailCooldown, "LavaQuestFailCooldown"},
    {GameConstant::CollectionBarTokenPayout, "CollectionBarTokenPayout"},
    {GameConstant::CollectionBarTokenHardPayout, "CollectionBarTokenHardPayout"},
    {GameConstant::CollectionBarTokenSuperHardPayout, "CollectionBarTokenSuperHardPayout"})

struct ConstantSheetRow : SheetRowBase<GameConstant> {
    std::string Value;
    void Read(const SheetJson& j) { ReadField(j, "Value", Value); }
};

// Typed game constants by key; values stay text and are parsed on each look-up.
template <class R>
class ConstantSheetBase : public Sheet<GameConstant, R> {
public:
    // Fails (std::out_of_range) for a key without a row, std::invalid_argument for an unreadable value.
    int GetInt(GameConstant key) const {
        // A missing row throws in this look-up, before any parsing, so the exception type tells an
        // absent constant from a malformed one.
        const std::string& text = (*this)[key].Value;
        if (auto v = ParseInvariantInt(text)) return *v;
        throw std::invalid_argument("Constant " + EnumName(key) + " is not an integer: '" + text + "'");
    }
    float GetFloat(GameConstant key) const {
        // Stands outside the try, or the catch below would swallow the missing-row exception and
        // report it as a malformed number.
        const std::string& text = (*this)[key].Value;
        try {
            std::string s(TrimBlanks(text));
            size_t used = 0;
            float v = std::stof(s, &used);
            // std::stof stops at the first character it cannot use: "1.5x" gives 1.5 with used at
            // 3 of 4 characters, and this comparison refuses it. Empty or overflowing text makes
            // stof throw; the empty catch leads both to the same throw below.
            if (used == s.size()) return v;
        } catch (const std::exception&) {
        }
        throw std::invalid_argument("Constant " + EnumName(key) + " is not a number: '" + text + "'");
    }
    // No parsing takes place. The reference points at the row's own text, so copy it if it must
    // outlive the sheet.
    const std::string& GetString(GameConstant key) const { return (*this)[key].Value; }
    bool TryGetInt(std::string_view name, int& value) const {
        value = 0;
        auto key = ParseEnum<GameConstant>(name);
        // Text that reads as an integer, such as "3", is refused even if ParseEnum accepts it.
        // False covers only the name: a known name without a row, or with unreadable text, still
        // throws from GetInt.
        if (!key || ParseInvariantInt(name)) return false;  // names only
        value = GetInt(*key);
        return true;
    }
};

class ConstantSheet : public ConstantSheetBase<ConstantSheetRow> {};
// These sheets take the same key enum as ConstantSheet, so asking the wrong sheet for a key
// compiles and fails only at look-up, when the row is absent.
class BattlePassConstantSheet : public ConstantSheetBase<ConstantSheetRow> {
public:
    using Row = ConstantSheetRow;
};
class CollectionBarConstantSheet : public ConstantSheetBase<ConstantSheetRow> {
public:
    using Row = ConstantSheetRow;
};
class LavaQuestConstantSheet : public ConstantSheetBase<ConstantSheetRow> {
public:
    using Row = ConstantSheetRow;
};

}  // namespace tidewind
