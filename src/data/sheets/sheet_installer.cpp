/*
 * Initialize settles the sheet group name, builds the file system, makes the local importer over
 * it and bakes a new container; Install then puts that container into the dependency container.
 * The two share their results through _container and _bakeSucceeded, so Initialize has to finish
 * before Install is called. A failed bake is logged and raised as a fatal error instead of being
 * thrown on, and Install then registers nothing.
 */
#include "data/sheets/sheet_installer.h"

#include <nlohmann/json.hpp>

#include "core/prefs/prefs.h"
#include "engine/app/fatal_error.h"
#include "engine/di/container_builder.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"

namespace tidewind {

using engine::Log;

Spreadsheets Spreadsheets::Parse(const std::string& text) {
    // With exceptions turned off, bad JSON comes back as a discarded value and so ends in the same
    // throw as a wrong shape.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("Groups") || !json["Groups"].is_array())
        throw std::invalid_argument("Sheets/Spreadsheets is not a record with Groups");
    Spreadsheets s;
    for (const auto& g : json["Groups"]) {
        SheetGroup group;
        // A missing or wrongly typed Name leaves an empty name, and addresses that are not text
        // are dropped; the group itself is kept, so indexes still match the JSON array.
        if (g.contains("Name") && g["Name"].is_string()) group.Name = g["Name"].get<std::string>();
        if (g.contains("Addresses") && g["Addresses"].is_array())
            for (const auto& a : g["Addresses"])
                if (a.is_string()) group.Addresses.push_back(a.get<std::string>());
        s.Groups.push_back(std::move(group));
    }
    return s;
}

SheetGroup Spreadsheets::GetSheetGroup(const std::string& targetName) const {
    for (const auto& g : Groups)
        if (EqualsIgnoreCase(g.Name, targetName)) return g;
    return {};
}

int Spreadsheets::GetIndexOf(const std::string& targetName) const {
    for (size_t i = 0; i < Groups.size(); ++i)
        if (EqualsIgnoreCase(Groups[i].Name, targetName)) return static_cast<int>(i);
    return 0;
}

std::string Spreadsheets::GetNameOf(int idx) const {
    return Groups.at(static_cast<size_t>(idx)).Name;
}

ResourceTexts SheetInstaller::EngineResources() {
    ResourceTexts r;
    r.LoadText = [](const std::string& path) { return engine::Resources::LoadText(path); };
    return r;
}

// An empty resource lets the name through unchecked. Otherwise it has to equal a group's Name
// exactly, case included, or "Default" is returned, even if no group is called that.
engine::Task<std::string> SheetInstaller::ValidateSheetGroupName(std::string name,
                                                                 const ResourceTexts& resources) {
    auto text = resources.Load("Sheets/Spreadsheets");
    // the resource ships with the game; without it start-up stops here
    if (!text) throw std::runtime_error("Sheets/Spreadsheets is missing");
    if (text->empty()) co_return name;
    if (name.empty()) co_return "Default";
    for (const auto& g : Spreadsheets::Parse(*text).Groups)
        if (g.Name == name) co_return name;
    co_return "Default";
}

engine::Task<SheetContainer::Importers> SheetInstaller::LoadLocalSheetConverters() {
    co_return SheetContainer::Importers{std::make_shared<JsonSheetImporter>("Sheets/Local", _fileSystem)};
}

engine::Task<SheetContainer::Importers> SheetInstaller::LoadGoogleSheetConverters(std::string) {
    co_return SheetContainer::Importers{};  // no remote spreadsheet source in this build
}

engine::Task<> SheetInstaller::BakeContainer(SheetContainer::Importers converters) {
    auto container = std::make_shared<SheetContainer>();
    container->importers = converters;
    _container = container;
    // BakeAsync takes the list by reference; converters is this coroutine's own parameter and so
    // lives until the await is over.
    _bakeSucceeded = co_await container->BakeAsync(converters);
}

engine::Task<> SheetInstaller::Initialize(const BootstrapArgs& args) {
    std::string group = Prefs::SelectedSheetGroupName.Value();
    group = co_await ValidateSheetGroupName(group, _resources);
    (void)group;  // handed only to the remote spreadsheet source
    // Has to come before LoadLocalSheetConverters, which copies this pointer into the importer.
    _fileSystem = std::make_shared<CustomFileSystem>(args, _resources);
    auto converters = co_await LoadLocalSheetConverters();
    try {
        auto bake = BakeContainer(std::move(converters));
        co_await bake;
        // Turns a false result into an exception so that it shares the handler with a bake that
        // throws.
        if (!_bakeSucceeded) throw std::runtime_error("Failed to bake sheet container!");
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        // Start-up goes on, but with no level to play the run ends once it is through.
        engine::FatalError::Raise(e.what());
    }
}

void SheetInstaller::Install(engine::ContainerBuilder& builder) {
    if (!_bakeSucceeded || !_container) return;
    if (RegisterContainer)
        RegisterContainer(builder, _container);
    else
        builder.RegisterInstance(_container).AsSelf();
}

}  // namespace tidewind
