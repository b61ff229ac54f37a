/*
 * Defines the debug console's commands and runs script lines through them. Each command is a name,
 * a parameter list and an action that checks its arguments, then writes a preference or calls a
 * service. Services are resolved when a command runs, not when it is registered, so Register can
 * be called before the game has started. Commands whose log says so take effect only after a
 * restart. Everything here is compiled only with TIDEWIND_DEBUG_TOOLS on.
 */
#include "game/debug/console_methods.h"

#if TIDEWIND_DEBUG_TOOLS

#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/enum_names.h"
#include "data/remote/remote_configs.h"
#include "data/sheets/sheet_container.h"
#include "engine/console/debug_console.h"
#include "engine/log/log.h"
#include "engine/prefs/enum_text.h"
#include "engine/prefs/player_prefs.h"
#include "game/localization_setup.h"
#include "liveops/deeplink/deep_link_module.h"
#include "liveops/lavaquest/lava_quest.h"
#include "services/ads/ads_module.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"

namespace tidewind {

namespace {
using engine::DebugConsole;
using engine::Log;
using P = DebugConsole::ParamType;
using Args = DebugConsole::Args;

// Gives null when there is no bootstrap scope, when it has no container yet, or when the container
// can't resolve the type. Callers that should report this go through Need.
template <class T>
std::shared_ptr<T> FromRoot() {
    auto* root = ScopeH::FindScope<BootstrapScope>();
    auto container = root ? root->Container() : nullptr;
    return container ? container->TryResolve<T>() : nullptr;
}

// The command's service, or a warning naming what is missing (the game has not started yet).
template <class T>
std::shared_ptr<T> Need(const char* command, const char* what) {
    auto service = FromRoot<T>();
    if (!service) Log::Warning("[Console] {}: no {} yet; nothing changed", command, what);
    return service;
}

// Without bounds of its own a parameter gets the full 32-bit range, since the actions read it back
// as an int.
DebugConsole::Param Int(const char* name, long long minimum = INT32_MIN, long long maximum = INT32_MAX) {
    return {name, P::Int, minimum, maximum};
}
DebugConsole::Param Bool(const char* name) {
    return {name, P::Bool};
}
DebugConsole::Param Text(const char* name) {
    return {name, P::Text};
}

void Add(const char* name, std::vector<DebugConsole::Param> params, std::function<void(const Args&)> action,
         const char* description = "") {
    DebugConsole::Register({name, description, std::move(params), std::move(action)});
}

// Far more than any balance needs, and far from overflowing one.
constexpr long long kMaxUnits = 1'000'000'000;

// Shared by addgold and additem. The amount may be negative, as both allow down to -kMaxUnits, and
// it is handed to the economy with its sign.
void AddItem(const char* command, Item item, int amount) {
    auto economy = Need<EconomyModule>(command, "economy");
    if (!economy) return;
    EconomyModule::Transaction t;
    t.Item = item;
    t.Units = amount;
    economy->Add(t);
}
}  // namespace

void ConsoleMethods::Register() {
    Add(
        "setperfhud", {Bool("state")}, [](const Args& a) { DebugConsole::SetPerformanceOverlay(a.Bool(0)); },
        "Set Perfhud State");
    Add(
        "loadlevel", {Int("levelId")},
        [](const Args& a) {
            int levelId = a.Int(0);
            if (levelId < 1 || levelId > Prefs::MaxLevel) {
                Log::Warning("[Console] loadlevel: levelId must be from 1 to {}, not {}", Prefs::MaxLevel,
                             levelId);
                return;
            }
            // Resolved before the level is written, so that the warning's "nothing changed" holds
            // when the game machine is missing.
            auto machine = Need<GameMachine>("loadlevel", "game machine");
            if (!machine) return;
            // Levels are typed from 1 and stored from 0: levelId 5 is stored as 4. The level must
            // be set before the state change is requested, as that is what starts it.
            Prefs::Level.Set(levelId - 1);
            machine->RequestStateChange(std::string("GameStartState"));
        },
        "Load Target Level");
    Add(
        "addgold", {Int("amount", -kMaxUnits, kMaxUnits)},
        [](const Args& a) { AddItem("addgold", Item::Gold, a.Int(0)); }, "Add Gold");
    Add(
        "additem", {Text("itemName"), Int("amount", -kMaxUnits, kMaxUnits)},
        [](const Args& a) {
            auto item = ParseEnum<Item>(a.Text(0));
            // "None" is a valid name of the enum but no item to add, so it is refused like an
            // unknown one.
            if (!item || *item == Item::None) {
                Log::Warning("[Console] additem: no item \"{}\"", a.Text(0));
                return;
            }
            AddItem("additem", *item, a.Int(1));
        },
        "Add Item");
    Add("cleardataoverride", {}, [](const Args&) {
        // Removes the stored value altogether instead of storing an empty path.
        Prefs::DataContainerPaths.DeleteValue();
        Log::Info("Data Container override cleared. Restart required!");
    });
    Add("setdataoverride", {Text("path")}, [](const Args& a) {
        Prefs::DataContainerPaths.Set(a.Text(0));
        Log::Info("Data container injected. Restart required!");
    });
    // Writes the same preference as setgooglesheet, so the last of the two commands to run
    // decides.
    Add("setlocalsheet", {}, [](const Args&) {
        Prefs::SheetConverterType.Set(SheetConverterKind::Local);
        Log::Info("Local sheet converter set. Restart required!");
    });
    Add("setgooglesheet", {}, [](const Args&) {
        Prefs::SheetConverterType.Set(SheetConverterKind::Google);
        Log::Info("Google sheet converter set. Restart required!");
    });
    Add("disablecapacity", {}, [](const Args&) {
        Prefs::DisableCapacity.Set(true);
        Log::Info("Capacity disabled.");
    });
    Add("enablecapacity", {}, [](const Args&) {
        Prefs::DisableCapacity.Set(false);
        Log::Info("Capacity enabled.");
    });
    Add("setcoinrushwincount", {Int("winCount", 0)}, [](const Args& a) {
        Prefs::CoinRushWinCount.Set(a.Int(0));
        Log::Info("Coin Rush Win count set.");
    });
    Add("setnoads", {Bool("state")}, [](const Args& a) {
        auto ads = Need<AdsModule>("setnoads", "ads module");
        if (!ads) return;
        if (a.Bool(0))
            ads->EnableNoAds();
        else
            ads->DisableNoAds();
        Log::Info("No Ads set.");
    });
    // The number is a total and not a change, which is why the range starts at 0 and economy->Set
    // is used where AddItem uses Add.
    Add("setbattlepasskeycount", {Int("keyCount", 0, kMaxUnits)}, [](const Args& a) {
        auto economy = Need<EconomyModule>("setbattlepasskeycount", "economy");
        if (!economy) return;
        EconomyModule::Transaction t;
        t.Item = Item::BattlePassKey;
        t.Units = a.Int(0);
        economy->Set(t);
        Log::Info("Battle Pass Key count set.");
    });
    Add("setlanguage", {Text("language")}, [](const Args& a) {
        // Parsed before anything is written, so an unknown name leaves both the current language
        // and the stored one as they were.
        auto language = Localization::ParseLanguageName(a.Text(0));
        if (!language) {
            Log::Warning("Language {} not found.", a.Text(0));
            return;
        }
        Localization::Set(*language);
        // kept for the next starts, whose sheet bake would otherwise take the device's language
        engine::PlayerPrefs::SetString(kConsoleLanguageKey, engine::EnumToString(*language));
        Log::Info("Language changed. Restart required!");
    });
    Add("setlevelsheetid", {Text("google sheet id")}, [](const Args& a) {
        const std::string& id = a.Text(0);
        // Uses FromRoot and not Need: without sheets the list stays empty, the search finds
        // nothing and the command ends in the "not found" warning.
        auto sheets = FromRoot<SheetContainer>();
        std::string lines;
        if (sheets && sheets->Constants && sheets->Constants->Contains(GameConstant::LevelSheets))
            lines = sheets->Constants->GetString(GameConstant::LevelSheets);
        if (auto line = FindLevelSheetLine(lines, id)) {
            // Stores the whole line from the sheet, not the text that was typed, which may be just
            // its beginning.
            Prefs::SelectedLevelSheetId.Set(*line);
            Log::Info("Level Sheet Id set to {}. Restart required!", *line);
            return;
        }
        Log::Warning("Level Sheet Id {} not found.", id);
    });
    Add("setwinstreak", {Int("count", 0)}, [](const Args& a) {
        Prefs::WinStreak.Set(a.Int(0));
        Log::Info("Win Streak set.");
    });
    Add("setlife", {Int("count", 0)}, [](const Args& a) {
        Prefs::Life.Set(a.Int(0));
        Log::Info("Life set.");
    });
    // The parameter is written out in place because the helpers above cover only Int, Bool and
    // Text.
    Add("setspeed", {{"speed multiplier", P::Float}}, [](const Args& a) {
        // The test below is written as !(speed > 0) so that NaN is refused too: comparisons with
        // NaN are false, and speed <= 0 would let it through. Infinity is caught by the upper
        // limit.
        float speed = a.Float(0);
        // a stopped or reversed conveyor is no speed the level can be played at
        if (!(speed > 0) || speed > 100) {
            Log::Warning("[Console] setspeed: speed multiplier must be above 0 and at most 100, not {}",
                         a.Text(0));
            return;
        }
        PaceConfig::SpeedMultiplier = speed;
        Log::Info("Conveyor speed multiplier set.");
    });
    Add("setlavaquestlevel", {Int("level", 0)}, [](const Args& a) {
        LavaQuest::SetStoredLevel(a.Int(0));
        Log::Info("Lava Quest level set.");
    });
    Add("activatedeeplink", {Text("url")}, [](const Args& a) {
        auto deepLinks = Need<DeepLinkModule>("activatedeeplink", "deep-link module");
        if (!deepLinks) return;
        // The scheme is added here, so the argument is only what follows it; typing the scheme as
        // well would double it.
        std::string link = "tidewind://" + a.Text(0);
        deepLinks->Activate(link);
        Log::Info("Deep Link activated. AbsoluteURL: {}", link);
    });
    Add("setstreaktowerwin", {Int("winStreak", 0)}, [](const Args& a) {
        // Reads the whole save, changes one field and writes it back, so the rest of the tower's
        // progress is kept.
        auto save = Prefs::StreakTowerSave.Value();
        save.CurrentWinStreak = a.Int(0);
        Prefs::StreakTowerSave.Set(save);
        Log::Info("Streak Tower win streak set.");
    });
}

// Finds the first line that begins with `id`, so with lines "A1 main" and "A1 test" the id "A1"
// gives "A1 main". The result is a copy and stays valid after the text behind `lines` is gone.
std::optional<std::string> ConsoleMethods::FindLevelSheetLine(std::string_view lines, std::string_view id) {
    // An empty id is the beginning of every line and would pick the first one, so it is refused.
    if (id.empty()) return std::nullopt;
    while (true) {
        auto end = lines.find('\n');
        // On the last line `end` is npos, and substr then takes all that is left, so text without
        // a final line break is searched to its end.
        auto line = lines.substr(0, end);
        // Text with Windows line ends leaves a carriage return on each line, which would otherwise
        // be stored as part of the id.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() >= id.size() && engine::EnumNameEquals(line.substr(0, id.size()), id, true))
            return std::string(line);
        if (end == std::string_view::npos) return std::nullopt;
        lines.remove_prefix(end + 1);
    }
}

void ConsoleMethods::RunScriptLine(std::string_view line) {
    auto words = DebugConsole::Split(line);
    // Only the bare word is taken here. With anything after it, the line goes to the console like
    // other commands.
    if (words.size() == 1 && (words[0] == "show" || words[0] == "hide")) {
        DebugConsole::SetVisible(words[0] == "show");
        return;
    }
    // Lets a script run before anything has registered the commands. If even one command is
    // already present, Register is not called from here.
    if (DebugConsole::Commands().empty()) Register();
    DebugConsole::Execute(line);
}

}  // namespace tidewind

#endif  // TIDEWIND_DEBUG_TOOLS
