#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "data/files/file_systems.h"
#include "data/sheets/sheet_container.h"

namespace tidewind {

// "Sheets/Spreadsheets": the named groups of remote spreadsheet sources.
struct SheetGroup {
    std::string Name;
    std::vector<std::string> Addresses;
};

struct Spreadsheets {
    std::vector<SheetGroup> Groups;

    // Raises std::invalid_argument for text that is not a record with Groups.
    static Spreadsheets Parse(const std::string& text);
    SheetGroup GetSheetGroup(const std::string& targetName) const;
    int GetIndexOf(const std::string& targetName) const;
    std::string GetNameOf(int idx) const;
};

// Bakes the sheet container at start-up from the shipped sheets and their remote replacements.
class SheetInstaller : public InstallerBase {
public:
    SheetInstaller() : _resources(EngineResources()) {}
    explicit SheetInstaller(ResourceTexts resources) : _resources(std::move(resources)) {}

    // The game's text resources.
    static ResourceTexts EngineResources();
    // When set, Install hands the container to it instead of registering it itself.
    static inline std::function<void(engine::ContainerBuilder&, std::shared_ptr<SheetContainer>)>
        RegisterContainer;

    engine::Task<> Initialize(const BootstrapArgs& args) override;
    // Registers the container as a single instance when the bake succeeded, else nothing.
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "SheetInstaller"; }

    static engine::Task<std::string> ValidateSheetGroupName(std::string name, const ResourceTexts& resources);
    engine::Task<SheetContainer::Importers> LoadLocalSheetConverters();
    engine::Task<SheetContainer::Importers> LoadGoogleSheetConverters(std::string sheetGroupName);
    engine::Task<> BakeContainer(SheetContainer::Importers converters);

    const std::shared_ptr<SheetContainer>& Container() const { return _container; }
    const std::shared_ptr<CustomFileSystem>& FileSystem() const { return _fileSystem; }
    bool BakeSucceeded() const { return _bakeSucceeded; }

private:
    ResourceTexts _resources;
    std::shared_ptr<SheetContainer> _container;
    std::shared_ptr<CustomFileSystem> _fileSystem;
    bool _bakeSucceeded = false;
};

}  // namespace tidewind
