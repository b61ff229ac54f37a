/*
 * Turns plain structs into JSON objects and back without conversion code for each struct. A
 * struct's Fields tuple pairs a JSON name with a member pointer; to_json writes the pairs, and
 * from_json looks each name up and fills the member. A member left out of Fields still counts in
 * ==, but is neither written nor read. The strings are the stored format: changing one loses
 * values saved under the old name, while renaming just the C++ member does not.
 */
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/prefs/enum_text.h"

namespace tidewind {

// Records stored as JSON. Field order is the stored order; fields missing from stored JSON keep
// their zero value, unknown fields are ignored.

// A record lists its stored fields as Fields: {name, member} pairs in declaration order.
template <class T>
concept PrefRecord = requires {
    T::Fields;
};

template <class BasicJsonType, PrefRecord T,
          std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void to_json(BasicJsonType& json, const T& record) {
    json = BasicJsonType::object();
    // The comma fold assigns from left to right, so an ordered_json keeps the tuple's order, while
    // plain nlohmann::json sorts its keys by name.
    std::apply([&](const auto&... field) { ((json[field.first] = record.*(field.second)), ...); }, T::Fields);
}

// Only the fields present are read; a field of the wrong JSON type throws (the serializer catches).
template <class BasicJsonType, PrefRecord T,
          std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void from_json(const BasicJsonType& json, T& record) {
    // JSON null, an array or a bare number leaves the record as the caller passed it.
    if (!json.is_object()) return;
    auto read = [&](const auto& field) {
        if (auto it = json.find(field.first); it != json.end()) it->get_to(record.*(field.second));
    };
    // Reading follows tuple order, so when one field throws, those before it have already been
    // overwritten in the record.
    std::apply([&](const auto&... field) { (read(field), ...); }, T::Fields);
}

// PrefEnum stores the number, so existing members must keep theirs.
enum class SheetConverterKind : int { Local = 0, Google = 1 };

// A newly made record holds two empty texts, not the values of Default: reading an object without
// AvatarId into it leaves "" there, not "default".
struct PlayerProfile {
    std::string Nickname;
    std::string AvatarId;
    bool operator==(const PlayerProfile&) const = default;
    // What a player who never edited the profile has.
    static const PlayerProfile Default;

    // Stands after the members because its initializer can name only what is declared above it.
    static constexpr std::tuple Fields{
        std::pair{"Nickname", &PlayerProfile::Nickname},
        std::pair{"AvatarId", &PlayerProfile::AvatarId},
    };
};
// Defined out here because the type is still incomplete inside its own body; inline allows the
// header in several source files.
inline const PlayerProfile PlayerProfile::Default{"Player", "default"};

// Reading {"WinCount": 3} into a new record gives WinCount 3 and leaves the other counters at 0.
struct WeeklyMissionsProgress {
    int WinCount = 0;
    int WinHardCount = 0;
    int WinSuperHardCount = 0;
    int UseCapacityCount = 0;
    int UseShuffleCount = 0;
    int UseUndoCount = 0;
    int SpendGolds = 0;
    int EarnGolds = 0;
    int ReviveCount = 0;
    int WinStreak = 0;
    int MaxWinStreak = 0;
    int RevealCount = 0;
    int LoginCount = 0;
    int MultiplierCount = 0;
    bool operator==(const WeeklyMissionsProgress&) const = default;

    static constexpr std::tuple Fields{
        std::pair{"WinCount", &WeeklyMissionsProgress::WinCount},
        std::pair{"WinHardCount", &WeeklyMissionsProgress::WinHardCount},
        std::pair{"WinSuperHardCount", &WeeklyMissionsProgress::WinSuperHardCount},
        std::pair{"UseCapacityCount", &WeeklyMissionsProgress::UseCapacityCount},
        std::pair{"UseShuffleCount", &WeeklyMissionsProgress::UseShuffleCount},
        std::pair{"UseUndoCount", &WeeklyMissionsProgress::UseUndoCount},
        std::pair{"SpendGolds", &WeeklyMissionsProgress::SpendGolds},
        std::pair{"EarnGolds", &WeeklyMissionsProgress::EarnGolds},
        std::pair{"ReviveCount", &WeeklyMissionsProgress::ReviveCount},
        std::pair{"WinStreak", &WeeklyMissionsProgress::WinStreak},
        std::pair{"MaxWinStreak", &WeeklyMissionsProgress::MaxWinStreak},
        std::pair{"RevealCount", &WeeklyMissionsProgress::RevealCount},
        std::pair{"LoginCount", &WeeklyMissionsProgress::LoginCount},
        std::pair{"MultiplierCount", &WeeklyMissionsProgress::MultiplierCount},
    };
};

struct LavaQuestGame {
    enum class Status : int { NotStarted = 0, Started = 1, Win = 2, Fail = 3 };

    int CurrentLevel = 0;
    int PlayerCount = 0;
    int Seed = 0;
    // The field shares its type's name; elsewhere name the type as LavaQuestStatus.
    LavaQuestGame::Status Status = LavaQuestGame::Status::NotStarted;
    int EarnedPrize = 0;
    int GrandPrize = 0;
    bool operator==(const LavaQuestGame&) const = default;

    static constexpr std::tuple Fields{
        std::pair{"CurrentLevel", &LavaQuestGame::CurrentLevel},
        std::pair{"PlayerCount", &LavaQuestGame::PlayerCount},
        std::pair{"Seed", &LavaQuestGame::Seed},
        std::pair{"Status", &LavaQuestGame::Status},
        std::pair{"EarnedPrize", &LavaQuestGame::EarnedPrize},
        std::pair{"GrandPrize", &LavaQuestGame::GrandPrize},
    };
};
using LavaQuestStatus = enum LavaQuestGame::Status;

// The record does not tie its numbers together: code that raises CurrentWinStreak has to raise
// MaxWinStreak itself.
struct StreakTowerSave {
    int CurrentWinStreak = 0;
    int PreviousWinStreak = 0;
    int MaxWinStreak = 0;
    bool operator==(const StreakTowerSave&) const = default;

    static constexpr std::tuple Fields{
        std::pair{"CurrentWinStreak", &StreakTowerSave::CurrentWinStreak},
        std::pair{"PreviousWinStreak", &StreakTowerSave::PreviousWinStreak},
        std::pair{"MaxWinStreak", &StreakTowerSave::MaxWinStreak},
    };
};

}  // namespace tidewind

// The names are listed by hand, so a new member needs a row here before PrefEnum::ToString can
// show it by name.
template <>
struct tidewind::engine::EnumText<tidewind::SheetConverterKind> {
    static constexpr std::pair<tidewind::SheetConverterKind, std::string_view> Members[] = {
        {tidewind::SheetConverterKind::Local, "Local"},
        {tidewind::SheetConverterKind::Google, "Google"},
    };
};

// The alias is needed because LavaQuestGame::Status, used outside the struct, finds the field and
// not the type.
template <>
struct tidewind::engine::EnumText<tidewind::LavaQuestStatus> {
    using S = tidewind::LavaQuestStatus;
    static constexpr std::pair<S, std::string_view> Members[] = {
        {S::NotStarted, "NotStarted"},
        {S::Started, "Started"},
        {S::Win, "Win"},
        {S::Fail, "Fail"},
    };
};
