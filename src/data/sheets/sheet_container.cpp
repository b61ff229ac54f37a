/*
 * Builds a complete set of sheets from an importer and swaps it into the container only when all
 * of them have loaded and their references resolve. One slot table drives this: it names each
 * sheet, creates it and stores it in its member. Remote texts are tried first where the file
 * system offers them, and a remote sheet that fails gives way to its local copy, while a failing
 * local sheet ends the bake. Reloading runs the same bake as a coroutine.
 */
#include "data/sheets/sheet_container.h"

#include <functional>

#include "data/files/file_systems.h"
#include "engine/log/log.h"

namespace tidewind {

using engine::Log;

// The returned flag records where the text came from, and Bake falls back to a local copy only for
// texts flagged remote. A file system that is not a CustomFileSystem yields unflagged texts.
SheetText JsonSheetImporter::Read(const std::string& sheetName) {
    if (auto* custom = dynamic_cast<CustomFileSystem*>(_fileSystem.get())) {
        if (auto remote = custom->ReadRemote(PathOf(sheetName))) return {*remote, true};
        return {custom->ReadResource(PathOf(sheetName)), false};
    }
    return {_fileSystem->OpenRead(PathOf(sheetName)), false};
}

// Skips the remote copy that Read prefers, so a rejected remote sheet is not simply read again.
std::string JsonSheetImporter::ReadLocal(const std::string& sheetName) {
    if (auto* custom = dynamic_cast<CustomFileSystem*>(_fileSystem.get()))
        return custom->ReadResource(PathOf(sheetName));
    return _fileSystem->OpenRead(PathOf(sheetName));
}

namespace {

// One slot of the container: its name, how to make a fresh sheet and where it goes.
struct SheetSlot {
    std::string name;
    std::function<std::shared_ptr<SheetBase>()> make;
    std::function<void(SheetContainer&, std::shared_ptr<SheetBase>)> assign;
};

// Binds a name to a container member of type T. The downcast in assign is valid only for a sheet
// created by the same slot's make, so the two must stay paired.
template <class T>
SheetSlot Slot(const char* name, std::shared_ptr<T> SheetContainer::*member) {
    return {name, [] { return std::make_shared<T>(); },
            [member](SheetContainer& c, std::shared_ptr<SheetBase> s) {
                c.*member = std::static_pointer_cast<T>(s);
            }};
}

// The position in this table is the sheet's index throughout Bake, and the order here is also the
// order of loading and resolving.
const std::vector<SheetSlot>& Slots() {
    using C = SheetContainer;
    static const std::vector<SheetSlot> slots = {
        Slot("Constants", &C::Constants),
        Slot("Areas", &C::Areas),
        Slot("Boosters", &C::Boosters),
        Slot("Features", &C::Features),
        Slot("Levels", &C::Levels),
        Slot("Splines", &C::Splines),
        Slot("Carriers", &C::Carriers),
        Slot("Localization", &C::Localization),
        Slot("LiveOps", &C::LiveOps),
        Slot("HomeLiveOps", &C::HomeLiveOps),
        Slot("HomePopups", &C::HomePopups),
        Slot("WeeklyMissions", &C::WeeklyMissions),
        Slot("WeeklyMissionProgress", &C::WeeklyMissionProgress),
        Slot("BattlePass", &C::BattlePass),
        Slot("BattlePassConstants", &C::BattlePassConstants),
        Slot("GarageSale", &C::GarageSale),
        Slot("LondonTrip", &C::LondonTrip),
        Slot("CoinRush", &C::CoinRush),
        Slot("CollectionBar", &C::CollectionBar),
        Slot("CollectionBarConstants", &C::CollectionBarConstants),
        Slot("LavaQuestBots", &C::LavaQuestBots),
        Slot("LavaQuestConstants", &C::LavaQuestConstants),
        Slot("DailyRewards", &C::DailyRewards),
        Slot("StreakTower", &C::StreakTower),
        Slot("AdjustEvents", &C::AdjustEvents),
        Slot("Grids", &C::Grids),
    };
    return slots;
}

// Each call fills a new sheet, so a text that fails halfway leaves no partly filled sheet behind.
std::shared_ptr<SheetBase> LoadText(const SheetSlot& slot, const std::string& text) {
    auto sheet = slot.make();
    sheet->LoadText(text);
    return sheet;
}

struct Loaded {
    std::shared_ptr<SheetBase> sheet;
    bool remote = false;
};

}  // namespace

const std::vector<std::string>& SheetContainer::SheetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& s : Slots()) n.push_back(s.name);
        return n;
    }();
    return names;
}

// Only the first importer in the list is used. On false this container still holds its previous
// sheets; on true every slot has been replaced.
bool SheetContainer::Bake(const Importers& list) {
    if (list.empty() || !list.front()) {
        Log::Error("[SheetContainer] No sheet importer to bake with");
        return false;
    }
    ISheetImporter& importer = *list.front();
    // Collects the new sheets, so that references resolve against them and not against the ones in
    // use.
    SheetContainer baked;
    std::vector<Loaded> loaded;
    const auto& slots = Slots();

    // Logs its own failure and returns null, so callers only have to stop.
    auto loadLocal = [&](const SheetSlot& slot) -> std::shared_ptr<SheetBase> {
        try {
            return LoadText(slot, importer.ReadLocal(slot.name));
        } catch (const std::exception& e) {
            Log::Error("[SheetContainer] Sheet {} could not be baked: {}", slot.name, e.what());
            return nullptr;
        }
    };
    auto rejectRemote = [](const SheetSlot& slot, const std::exception& e) {
        Log::Warning("[SheetContainer] Remote sheet {} is malformed, keeping the local sheet: {}", slot.name,
                     e.what());
    };

    for (const SheetSlot& slot : slots) {
        SheetText text;
        try {
            text = importer.Read(slot.name);
        } catch (const std::exception& e) {
            Log::Error("[SheetContainer] Sheet {} could not be read: {}", slot.name, e.what());
            return false;
        }
        if (!text.Remote) {
            try {
                loaded.push_back({LoadText(slot, text.Text), false});
            } catch (const std::exception& e) {
                Log::Error("[SheetContainer] Sheet {} could not be baked: {}", slot.name, e.what());
                return false;
            }
            continue;
        }
        try {
            loaded.push_back({LoadText(slot, text.Text), true});
        } catch (const std::exception& e) {
            rejectRemote(slot, e);
            auto local = loadLocal(slot);
            if (!local) return false;
            loaded.push_back({local, false});
        }
    }
    // Every pass of the loop above either added one entry or returned, so loaded and slots match
    // index by index.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].assign(baked, loaded[i].sheet);

    // References need every sheet in place. Remote sheets that leave a reference dangling (the
    // naming sheet or the sheets it names) give way to their local sheets.
    auto indexOf = [&](const std::string& name) {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].name == name) return i;
        // The table size stands for "not found"; callers must compare before indexing.
        return slots.size();
    };
    // Replaces the sheet both in loaded and in baked, since references are looked up in baked.
    // Clearing the remote flag keeps the same slot from being chosen again.
    auto useLocal = [&](size_t i, const std::exception& why) {
        rejectRemote(slots[i], why);
        auto local = loadLocal(slots[i]);
        if (!local) return false;
        loaded[i] = {local, false};
        slots[i].assign(baked, local);
        return true;
    };
    for (size_t i = 0; i < slots.size(); ++i) {
        // Each retry has turned one remote sheet into a local one, so the loop ends after at most
        // as many retries as there are remote sheets.
        for (;;) {
            try {
                loaded[i].sheet->ResolveReferences(baked);
                break;
            } catch (const std::exception& e) {
                // The failing sheet itself is blamed first if it is remote, otherwise the first
                // remote sheet it names. If local A names a row missing from remote B, B is
                // replaced and A is resolved again. With no remote sheet involved there is nothing
                // to fall back to.
                size_t culprit = slots.size();
                if (loaded[i].remote) {
                    culprit = i;
                } else {
                    for (const std::string& name : loaded[i].sheet->ReferencedSheets()) {
                        size_t j = indexOf(name);
                        if (j < slots.size() && loaded[j].remote) {
                            culprit = j;
                            break;
                        }
                    }
                }
                if (culprit == slots.size()) {
                    Log::Error("[SheetContainer] Sheet {} could not be baked: {}", slots[i].name, e.what());
                    return false;
                }
                if (!useLocal(culprit, e)) return false;
            }
        }
    }
    // a sheet that fell back may be named by sheets resolved before it
    for (size_t i = 0; i < slots.size(); ++i) {
        try {
            loaded[i].sheet->ResolveReferences(baked);
        } catch (const std::exception& e) {
            Log::Error("[SheetContainer] Sheet {} could not be baked: {}", slots[i].name, e.what());
            return false;
        }
    }
    // Runs only after every step that can fail the bake, so old and new sheets are never mixed by
    // a failed one.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].assign(*this, loaded[i].sheet);
    return true;
}

// Does nothing while another reload is running. The outcome goes only to the log, so awaiting
// callers get neither a result nor the standard exceptions caught here.
engine::Task<> SheetContainer::Reload() {
    if (importers.empty() || Reloading) co_return;
    Reloading = true;
    Log::Info("Reloading sheets...");
    bool result = false;
    try {
        // Resetting has to come before the bake, which reads through these importers.
        for (auto& importer : importers)
            if (importer && importer->IsRawTable()) importer->Reset();
        result = co_await BakeAsync(importers);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        result = false;
    }
    // Reached after success and after a caught exception alike; left set, the flag would turn
    // every later reload into a no-op.
    Reloading = false;
    Log::Info("Sheets reloaded. Result: {}", result ? "True" : "False");
}

}  // namespace tidewind
