#pragma once
#include <map>
#include <memory>
#include <string>

#include "core/prefs/pref_cache.h"
#include "core/prefs/prefs.h"
#include "data/files/file_systems.h"
#include "data/sheets/sheet_container.h"
#include "data/sheets/sheet_installer.h"
#include "engine/prefs/player_prefs.h"

namespace tidewind::test {

// The shipped resources.
inline ResourceTexts ShippedResources() {
    return SheetInstaller::EngineResources();
}

// The shipped resources with some texts replaced or removed (nullopt).
inline ResourceTexts PatchedResources(std::map<std::string, std::optional<std::string>> patches) {
    ResourceTexts shipped = ShippedResources();
    ResourceTexts r;
    r.LoadText = [shipped, patches](const std::string& path) -> std::optional<std::string> {
        auto it = patches.find(path);
        if (it != patches.end()) return it->second;
        return shipped.Load(path);
    };
    return r;
}

// A remote item holding a sheet text, as the remote-configuration service delivers it.
inline std::string WrapRemote(const std::string& sheetJson) {
    std::string escaped;
    for (char c : sheetJson) {
        if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            continue;
        else
            escaped += c;
    }
    // a cell's line break, escaped once more
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == 'n') {
            out += "\\\\n";
            ++i;
        } else {
            out += escaped[i];
        }
    }
    return "[{\"Data\":\"" + out + "\"}]";
}

inline std::shared_ptr<SheetContainer> Bake(const ResourceTexts& resources,
                                            std::map<std::string, std::string> args = {}) {
    auto fs = std::make_shared<CustomFileSystem>(std::move(args), resources);
    auto container = std::make_shared<SheetContainer>();
    container->importers = {std::make_shared<JsonSheetImporter>("Sheets/Local", fs)};
    if (!container->Bake(container->importers)) return nullptr;
    return container;
}

// Each test starts with an empty persisted store.
struct FreshPrefs {
    FreshPrefs() { Reset(); }
    ~FreshPrefs() { Reset(); }
    static void Reset() {
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
};

// A sheet read from its text, as the bake reads it.
template <class S>
std::shared_ptr<S> LoadSheet(const std::string& json) {
    auto s = std::make_shared<S>();
    s->LoadText(json);
    return s;
}

}  // namespace tidewind::test
