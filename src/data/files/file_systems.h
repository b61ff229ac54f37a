#pragma once
// Where the sheet importer reads from: resources, or remote replacements carried by the start-up
// arguments ("<Sheet>Sheet", then "<Sheet>OverrideSheet").
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidewind {

class FileNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class NotSupportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text resources by path; the engine's resource loader fills these.
struct ResourceTexts {
    std::function<std::optional<std::string>(const std::string& path)> LoadText;
    // Names of the resources under a folder.
    std::function<std::vector<std::string>(const std::string& path)> LoadNames;

    std::optional<std::string> Load(const std::string& path) const {
        return LoadText ? LoadText(path) : std::nullopt;
    }
};

class ISheetFileSystem {
public:
    virtual ~ISheetFileSystem() = default;
    virtual std::vector<std::string> GetFiles(const std::string& path, const std::string& extension) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual std::string OpenRead(const std::string& path) = 0;
    virtual void CreateDirectory(const std::string& path) = 0;
    virtual void OpenWrite(const std::string& path) = 0;
};

class CustomFileSystem : public ISheetFileSystem {
public:
    CustomFileSystem(std::map<std::string, std::string> args, ResourceTexts resources)
        : _args(std::move(args)), _resources(std::move(resources)) {}

    std::vector<std::string> GetFiles(const std::string& path, const std::string& extension) override;
    bool Exists(const std::string& path) override;
    // The remote replacement when there is a usable one, else the resource.
    std::string OpenRead(const std::string& path) override;
    void CreateDirectory(const std::string& path) override;
    void OpenWrite(const std::string& path) override;

    // The remote replacement's sheet text, or none (a value that cannot be cut is logged).
    std::optional<std::string> ReadRemote(const std::string& path) const;
    // The resource alone; raises FileNotFoundError.
    std::string ReadResource(const std::string& path) const;

    // Drops the extension: "Sheets/Local/Levels.json" gives "Sheets/Local/Levels".
    static std::string UpdatePath(const std::string& path);
    // The sheet text inside a remote item: [{"Data":"<sheet JSON, quotes escaped>"}].
    static std::string UnwrapRemote(const std::string& value);

private:
    std::map<std::string, std::string> _args;
    ResourceTexts _resources;
};

class ResourcesFileSystem : public ISheetFileSystem {
public:
    explicit ResourcesFileSystem(ResourceTexts resources) : _resources(std::move(resources)) {}
    std::vector<std::string> GetFiles(const std::string& path, const std::string& extension) override;
    bool Exists(const std::string& path) override;
    std::string OpenRead(const std::string& path) override;
    void CreateDirectory(const std::string& path) override;
    void OpenWrite(const std::string& path) override;

private:
    ResourceTexts _resources;
};

}  // namespace tidewind
