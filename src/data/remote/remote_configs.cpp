/*
 * Turns the JSON text of a remote item into a typed record, field by field, so that one bad value
 * costs only its own field. A FromRemoteJson specialisation hands Read a small function listing
 * the record's fields; Read parses the text, runs that function on a FieldReader, then reports the
 * fields nobody asked for. The Take overloads check type and range before they write, so a refused
 * value leaves the member as the caller passed it. Complaints go through engine::LogOnce, since
 * the same item may be read many times in a run.
 */
#include "data/remote/remote_configs.h"

#include <cmath>
#include <set>

#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/resources/json_text.h"

namespace tidewind {

namespace {

using Json = nlohmann::json;

// The bounds of the numbers a record may take from remote. Outside them the game stalls (a
// conveyor that never moves, a motion that never ends) or the number means nothing.
constexpr int kMaxLevelNumber = 1'000'000;
// Ten years of 365 days, 315,360,000 seconds; the upper bound of AdStartDelaySinceInstall.
constexpr double kMaxSeconds = 10.0 * 365 * 24 * 3600;
// Inclusive: a list of 100 entries is taken, one of 101 is refused whole rather than cut short.
constexpr size_t kMaxListLength = 100;
// Compared with std::string::size(), so it counts UTF-8 bytes: 128 letters of two bytes each fill
// it.
constexpr size_t kMaxTextLength = 256;

// Reads the fields of one record from its item. A field of the wrong type or outside its range
// keeps its default, with one line per field and run.
class FieldReader {
public:
    // Keeps a reference to the JSON and the bare name pointer, so both must outlive the reader.
    // The JSON must be an object, which ParseObject has checked by then.
    FieldReader(const Json& j, const char* record) : _j(j), _record(record) {}

    // The overloads are told apart by the member's type, because a non-const reference binds to
    // that exact type. This one is strict: 1 or "true" is refused. As in the other overloads, an
    // absent field keeps its default without a log line.
    void Take(const char* name, bool& v) {
        if (auto* f = Find(name)) {
            if (f->is_boolean())
                v = f->get<bool>();
            else
                Bad(name, *f, "is not true or false");
        }
    }
    // Both bounds are inclusive. A number written with a fraction, even 3.0, is refused, and so is
    // a number in quotes.
    void Take(const char* name, int& v, int lo, int hi) {
        if (auto* f = Find(name)) {
            if (auto n = Int(*f, lo, hi))
                v = *n;
            else
                Bad(name, *f, fmt::format("is not a whole number in {}..{}", lo, hi));
        }
    }
    void Take(const char* name, float& v, double lo, double hi) {
        if (auto* f = Find(name)) {
            // NaN stands in for a value that is no number, so the isfinite test below refuses it
            // too. Whole numbers pass: 2 becomes 2.0f. The range is checked in double, before the
            // value is narrowed to float.
            double n = f->is_number() ? f->get<double>() : std::nan("");
            if (std::isfinite(n) && n >= lo && n <= hi)
                v = static_cast<float>(n);
            else
                Bad(name, *f, fmt::format("is not a number in {}..{}", lo, hi));
        }
    }
    void Take(const char* name, std::string& v) { TakeText(name, v); }
    void Take(const char* name, std::optional<std::string>& v) {
        // Read into a local first, so that a refused text does not leave the optional holding an
        // empty string. A JSON null is refused as well; it does not clear the optional.
        std::string text;
        if (TakeText(name, text)) v = std::move(text);
    }
    void Take(const char* name, std::vector<int>& v, int lo, int hi) {
        auto* f = Find(name);
        if (!f) return;
        // Gathered apart from v, so the list is taken whole or not at all: with [1, 3, "x"] the
        // default list stays, not 1 and 3. An empty array is valid and replaces the default with
        // no entries.
        std::vector<int> out;
        // The array test comes first because size() also answers for objects, with their number of
        // members.
        bool ok = f->is_array() && f->size() <= kMaxListLength;
        for (size_t i = 0; ok && i < f->size(); ++i) {
            auto n = Int((*f)[i], lo, hi);
            if (n) out.push_back(*n);
            ok = n.has_value();
        }
        if (ok)
            v = std::move(out);
        else
            Bad(name, *f,
                fmt::format("is not a list of at most {} whole numbers in {}..{}", kMaxListLength, lo, hi));
    }
    void Take(const char* name, std::vector<std::string>& v) {
        auto* f = Find(name);
        if (!f) return;
        bool ok = f->is_array() && f->size() <= kMaxListLength;
        // Each element is checked before the conversion below, which would throw on one that is
        // not a string. The loop stops at the first wrong element.
        for (size_t i = 0; ok && i < f->size(); ++i) ok = (*f)[i].is_string();
        if (ok)
            v = f->get<std::vector<std::string>>();
        else
            Bad(name, *f, fmt::format("is not a list of at most {} texts", kMaxListLength));
    }
    void Take(const char* name, BlockPhysicsConfig::PhysicsType& v) {
        using P = BlockPhysicsConfig::PhysicsType;
        auto* f = Find(name);
        if (!f) return;
        std::optional<P> p;
        // Accepts the type as a number or as a name: 4 and "SandLoop" both give SandLoop, while 8
        // is refused. The cast is valid because the enumerators run from None = 0 to NoTraffic = 7
        // without gaps; an enumerator added after NoTraffic needs a new upper bound here.
        if (auto n = Int(*f, static_cast<int>(P::None), static_cast<int>(P::NoTraffic)))
            p = static_cast<P>(*n);
        else if (f->is_string())
            p = ParseEnum<P>(f->get<std::string>());
        if (p)
            v = *p;
        else
            Bad(name, *f, "names no physics type");
    }

    // One line per field the record does not have (a misspelt or newer name), so a setting that
    // does nothing is not silent.
    void TellUnknownFields() const {
        // Call it after the record's fields have been taken. The known names are gathered by Find
        // during those calls, so an earlier call would report every field as unknown.
        for (auto it = _j.begin(); it != _j.end(); ++it) {
            if (_known.contains(it.key())) continue;
            // The ending "unknown" keeps this key apart from the one Bad uses for the same record
            // and field name.
            if (!engine::LogOnce::First(fmt::format("[RemoteConfig] {}.{} unknown", _record, it.key())))
                continue;
            engine::Log::Warning("[RemoteConfig] {} has no field \"{}\"; it is ignored", _record,
                                 engine::LogExcerpt(it.key()));
        }
    }

private:
    // Notes the name even when the item lacks the field, so _known ends up as the full list of the
    // record's fields. The pointer leads into _j and lasts as long as that JSON.
    const Json* Find(const char* name) {
        _known.insert(name);
        auto it = _j.find(name);
        return it == _j.end() ? nullptr : &*it;
    }
    // Returns true only when v was written; on an absent or refused field v is untouched, which
    // the optional overload relies on.
    bool TakeText(const char* name, std::string& v) {
        auto* f = Find(name);
        if (!f) return false;
        // The length is read through a reference, so an overlong text is turned down without being
        // copied.
        if (f->is_string() && f->get_ref<const std::string&>().size() <= kMaxTextLength) {
            v = f->get<std::string>();
            return true;
        }
        Bad(name, *f, fmt::format("is not a text of at most {} characters", kMaxTextLength));
        return false;
    }
    // A whole number in lo..hi; 64-bit numbers are checked before they are narrowed.
    static std::optional<int> Int(const Json& f, int lo, int hi) {
        // Must be tested before is_number_integer, which is also true for unsigned numbers. The
        // parser stores non-negative whole numbers as unsigned, and reading one above the int64_t
        // range as signed would give a wrong value.
        if (f.is_number_unsigned()) {
            auto n = f.get<uint64_t>();
            // hi must not be negative, or its cast would become a huge bound. Testing n against hi
            // first also makes the cast to int64_t exact: 18446744073709551615 fails there and
            // never reaches it.
            if (n <= static_cast<uint64_t>(hi) && static_cast<int64_t>(n) >= lo) return static_cast<int>(n);
        } else if (f.is_number_integer()) {
            // Negative numbers arrive here: -1 with the range 0..1000000 fails on lo.
            auto n = f.get<int64_t>();
            if (n >= lo && n <= hi) return static_cast<int>(n);
        }
        return std::nullopt;
    }
    // The key holds the record and field but not the reason, so a second bad value of the same
    // field stays silent even when it is wrong in another way. The value is turned into text only
    // after that test.
    void Bad(const char* name, const Json& value, const std::string& why) {
        if (!engine::LogOnce::First(fmt::format("[RemoteConfig] {}.{}", _record, name))) return;
        engine::Log::Warning("[RemoteConfig] {}.{} {}: {}; its default stays", _record, name, why,
                             engine::LogExcerpt(value.dump()));
    }

    // Refers to the JSON that Read holds, not to a copy.
    const Json& _j;
    const char* _record;
    // Field names asked for so far, filled by Find and read by TellUnknownFields.
    std::set<std::string, std::less<>> _known;
};

// Gives the parsed object, or none after one warning per record. Text such as [1, 2] parses but is
// still refused, because the fields are looked up by name.
std::optional<Json> ParseObject(const std::string& text, const char* name) {
    std::string why;
    auto j = engine::ParseJsonText(text, &why);
    // Set only when parsing succeeded, so the parser's own reason for a failure is not
    // overwritten.
    if (j && !j->is_object()) why = "not a JSON object";
    if (!j || !j->is_object()) {
        if (engine::LogOnce::First(fmt::format("[RemoteConfig] {}", name)))
            engine::Log::Warning("[RemoteConfig] {} is not a JSON object, its defaults stay ({})", name,
                                 engine::LogExcerpt(why));
        return std::nullopt;
    }
    return j;
}

// The record's fields from its item; false, with the defaults left, when the item is no object.
template <class T, class Fill>
bool Read(const std::string& text, T& record, Fill fill) {
    // Declared before the reader, which refers into it. Returning early here skips fill, so the
    // record is not touched.
    auto j = ParseObject(text, RemoteConfigName<T>::Value);
    if (!j) return false;
    FieldReader r(*j, RemoteConfigName<T>::Value);
    fill(r, record);
    r.TellUnknownFields();
    // True means that the item was an object, not that its fields were good: they may all have
    // been refused.
    return true;
}

}  // namespace

// A new record needs three parts: its struct, its RemoteConfigName and a specialisation like this
// one. The general template is declared without a body, so reading a record that lacks the
// specialisation fails at link time.
template <>
bool FromRemoteJson<BlockGroupConfig>(const std::string& text, BlockGroupConfig& record) {
    return Read(text, record, [](FieldReader& r, BlockGroupConfig& c) { r.Take("Combine", c.Combine); });
}

template <>
bool FromRemoteJson<BlockPhysicsConfig>(const std::string& text, BlockPhysicsConfig& record) {
    return Read(text, record, [](FieldReader& r, BlockPhysicsConfig& c) {
        r.Take("Type", c.Type);
        r.Take("Sphere", c.Sphere);
    });
}

template <>
bool FromRemoteJson<BlockTransferConfig>(const std::string& text, BlockTransferConfig& record) {
    return Read(text, record,
                [](FieldReader& r, BlockTransferConfig& c) { r.Take("FirstAvailable", c.FirstAvailable); });
}

// Takes no fields, so whatever the item holds is reported as unknown; an empty object {} returns
// true without a word.
template <>
bool FromRemoteJson<BoosterConfig>(const std::string& text, BoosterConfig& record) {
    return Read(text, record, [](FieldReader&, BoosterConfig&) {});
}

template <>
bool FromRemoteJson<CapacityConfig>(const std::string& text, CapacityConfig& record) {
    return Read(text, record, [](FieldReader& r, CapacityConfig& c) { r.Take("ShowInGame", c.ShowInGame); });
}

template <>
bool FromRemoteJson<CoinConfig>(const std::string& text, CoinConfig& record) {
    return Read(text, record, [](FieldReader& r, CoinConfig& c) { r.Take("ShowInGame", c.ShowInGame); });
}

template <>
bool FromRemoteJson<CollectionBarConfig>(const std::string& text, CollectionBarConfig& record) {
    return Read(text, record, [](FieldReader& r, CollectionBarConfig& c) { r.Take("Active", c.Active); });
}

template <>
bool FromRemoteJson<ColorBlindConfig>(const std::string& text, ColorBlindConfig& record) {
    return Read(text, record, [](FieldReader& r, ColorBlindConfig& c) { r.Take("Active", c.Active); });
}

template <>
bool FromRemoteJson<ConveyorSystemConfig>(const std::string& text, ConveyorSystemConfig& record) {
    return Read(text, record, [](FieldReader& r, ConveyorSystemConfig& c) {
        r.Take("AdaptiveSize", c.AdaptiveSize);
        r.Take("LoanSystem", c.LoanSystem);
        r.Take("MergeSystem", c.MergeSystem);
    });
}

template <>
bool FromRemoteJson<DailyRewardsConfig>(const std::string& text, DailyRewardsConfig& record) {
    return Read(text, record, [](FieldReader& r, DailyRewardsConfig& c) { r.Take("Active", c.Active); });
}

// A remote list replaces the default paths rather than adding to them: ["A"] leaves "A" as the
// sole entry.
template <>
bool FromRemoteJson<DataContainerConfig>(const std::string& text, DataContainerConfig& record) {
    return Read(text, record, [](FieldReader& r, DataContainerConfig& c) { r.Take("Paths", c.Paths); });
}

template <>
bool FromRemoteJson<EGPConfig>(const std::string& text, EGPConfig& record) {
    return Read(text, record, [](FieldReader& r, EGPConfig& c) { r.Take("UseBooster", c.UseBooster); });
}

template <>
bool FromRemoteJson<GiveUpConfig>(const std::string& text, GiveUpConfig& record) {
    return Read(text, record, [](FieldReader& r, GiveUpConfig& c) { r.Take("ShowInLose", c.ShowInLose); });
}

template <>
bool FromRemoteJson<HomeAnimationConfig>(const std::string& text, HomeAnimationConfig& record) {
    return Read(text, record, [](FieldReader& r, HomeAnimationConfig& c) { r.Take("Active", c.Active); });
}

template <>
bool FromRemoteJson<IceBreakConfig>(const std::string& text, IceBreakConfig& record) {
    return Read(text, record, [](FieldReader& r, IceBreakConfig& c) { r.Take("BreakFail", c.BreakFail); });
}

// Uses three numeric overloads, picked by the members: int for the start level, float for the
// delay and a list of int for the counts. A wrong value in one does not hold back the others.
template <>
bool FromRemoteJson<InterstitialAdsConfig>(const std::string& text, InterstitialAdsConfig& record) {
    return Read(text, record, [](FieldReader& r, InterstitialAdsConfig& c) {
        r.Take("ShowOnLevelWinContinue", c.ShowOnLevelWinContinue);
        r.Take("ShowOnLevelLoseContinue", c.ShowOnLevelLoseContinue);
        r.Take("ShowOnLevelExit", c.ShowOnLevelExit);
        r.Take("ShowForPayerUser", c.ShowForPayerUser);
        r.Take("StartLevelToShowAds", c.StartLevelToShowAds, 0, kMaxLevelNumber);
        r.Take("AdStartDelaySinceInstall", c.AdStartDelaySinceInstall, 0, kMaxSeconds);
        r.Take("NoAdsOfferAfterInterstitialCounts", c.NoAdsOfferAfterInterstitialCounts, 0, kMaxLevelNumber);
        r.Take("ShowAdBreak", c.ShowAdBreak);
    });
}

template <>
bool FromRemoteJson<LavaQuestConfig>(const std::string& text, LavaQuestConfig& record) {
    return Read(text, record, [](FieldReader& r, LavaQuestConfig& c) { r.Take("Active", c.Active); });
}

template <>
bool FromRemoteJson<LevelAnimationConfig>(const std::string& text, LevelAnimationConfig& record) {
    return Read(text, record, [](FieldReader& r, LevelAnimationConfig& c) {
        r.Take("Enter", c.Enter);
        r.Take("Exit", c.Exit);
    });
}

// The name is bounded by kMaxTextLength; a longer one is refused, not cut.
template <>
bool FromRemoteJson<LevelFunnelConfig>(const std::string& text, LevelFunnelConfig& record) {
    return Read(text, record, [](FieldReader& r, LevelFunnelConfig& c) { r.Take("Name", c.Name); });
}

template <>
bool FromRemoteJson<LoseConfig>(const std::string& text, LoseConfig& record) {
    return Read(text, record, [](FieldReader& r, LoseConfig& c) { r.Take("FailOnFull", c.FailOnFull); });
}

template <>
bool FromRemoteJson<MainMenuOffsetConfig>(const std::string& text, MainMenuOffsetConfig& record) {
    return Read(text, record, [](FieldReader& r, MainMenuOffsetConfig& c) {
        r.Take("MainMenuOffset", c.MainMenuOffset, 0, kMaxLevelNumber);
    });
}

// The lower bounds lie above zero to keep motion going. A value of 0.05 is refused for
// ConveyorSpeedMultiplier, whose default 1.1 then stays, but is just accepted for
// BlockAnimationDurationMultiplier. SpeedMultiplier is not taken, so an item that sends it gets
// the unknown-field warning.
template <>
bool FromRemoteJson<PaceConfig>(const std::string& text, PaceConfig& record) {
    return Read(text, record, [](FieldReader& r, PaceConfig& c) {
        r.Take("ConveyorSpeedMultiplier", c.ConveyorSpeedMultiplier, 0.1, 10);
        r.Take("BlockAnimationDurationMultiplier", c.BlockAnimationDurationMultiplier, 0.05, 10);
        r.Take("HoldSpeedMultiplier", c.HoldSpeedMultiplier, 0.1, 10);
        r.Take("FasterWhenConveyorFull", c.FasterWhenConveyorFull);
        r.Take("SlowerWhenConveyorEmpty", c.SlowerWhenConveyorEmpty);
        r.Take("HoldToSpeed", c.HoldToSpeed);
        r.Take("SlowerWhenGiveUp", c.SlowerWhenGiveUp);
    });
}

template <>
bool FromRemoteJson<RefillLivesConfig>(const std::string& text, RefillLivesConfig& record) {
    return Read(text, record,
                [](FieldReader& r, RefillLivesConfig& c) { r.Take("FirstRefillFree", c.FirstRefillFree); });
}

template <>
bool FromRemoteJson<RewardedAdsConfig>(const std::string& text, RewardedAdsConfig& record) {
    return Read(text, record, [](FieldReader& r, RewardedAdsConfig& c) {
        r.Take("Revive", c.Revive);
        r.Take("Booster", c.Booster);
        r.Take("ReviveStartLevel", c.ReviveStartLevel, 0, kMaxLevelNumber);
        r.Take("BoosterStartLevel", c.BoosterStartLevel, 0, kMaxLevelNumber);
    });
}

// Without the field, or with a refused one, CustomSheetName keeps no value, which differs from
// holding a text.
template <>
bool FromRemoteJson<SheetConfig>(const std::string& text, SheetConfig& record) {
    return Read(text, record,
                [](FieldReader& r, SheetConfig& c) { r.Take("CustomSheetName", c.CustomSheetName); });
}

// Field names are matched with their case: "stack" sets nothing here and is reported as unknown.
template <>
bool FromRemoteJson<SoundConfig>(const std::string& text, SoundConfig& record) {
    return Read(text, record, [](FieldReader& r, SoundConfig& c) {
        r.Take("Stack", c.Stack);
        r.Take("Stackv2", c.Stackv2);
    });
}

template <>
bool FromRemoteJson<StreakTowerConfig>(const std::string& text, StreakTowerConfig& record) {
    return Read(text, record, [](FieldReader& r, StreakTowerConfig& c) { r.Take("Active", c.Active); });
}

}  // namespace tidewind
