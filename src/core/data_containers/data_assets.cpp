/*
 * Turns JSON resources into shared data assets and registers them with the dependency container.
 * Load answers from a cache by path, or reads the JSON and hands it to Build, which finds the
 * registered type, creates the object and runs its readers on the JSON. The container type's own
 * reader calls back into Load or Build for its entries, so loading one container can pull in a
 * whole tree. The registry, the cache and the set of loads in progress live in one shared state. A
 * type has to be registered before an asset naming it is built.
 */
#include "core/data_containers/data_assets.h"

#include <map>
#include <set>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"

namespace tidewind {
namespace {
struct State {
    engine::TypeRegistry<DataAssetType> types;
    std::map<std::string, DataPtr, std::less<>> cache;
    // Paths whose Build is still running further up the call stack; meeting one again means a
    // cycle.
    std::set<std::string, std::less<>> loading;
};
State& S() {
    static State state;
    return state;
}

// "a/b/c" gives "c"; a path without a slash is returned whole.
std::string LastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void RegisterContainer() {
    DataAssets::Register<DataContainer>("DataContainer")
        .Field("Flags", &DataContainer::Flags)
        .Reader([](DataContainer& c, const nlohmann::json& j, engine::TemplateReader& reader) {
            auto it = j.find("Collection");
            if (it == j.end()) return;
            if (!it->is_array()) {
                reader.Warn("\"Collection\" is not a list; the container is empty");
                return;
            }
            // A failed entry is dropped, but `i` still counts it. The second entry, written inline
            // in a container named "Base" at "x/Base", is logged as "x/Base#1" and named "Base 1"
            // by default.
            for (size_t i = 0; i < it->size(); ++i) {
                auto& entry = (*it)[i];
                DataPtr asset;
                if (entry.is_string()) {
                    asset = DataAssets::Load(entry.get<std::string>());
                    // An unreadable asset has been logged already.
                    if (!asset && !engine::Resources::Exists(entry.get<std::string>()))
                        reader.Warn(fmt::format("data asset \"{}\" not found", entry.get<std::string>()));
                } else {
                    asset = DataAssets::Build(entry, fmt::format("{}#{}", reader.path(), i),
                                              fmt::format("{} {}", c.name(), i));
                }
                if (asset) c.Collection.push_back(std::move(asset));
            }
        });
}

void EnsureBuiltins() {
    static bool done = false;
    if (done) return;
    // Set before registering: Register goes through Add, which calls back here and would otherwise
    // recurse without end.
    done = true;
    RegisterContainer();
}
}  // namespace

DataAssetType* DataAssets::Add(DataAssetType type) {
    EnsureBuiltins();
    return S().types.Add(std::move(type));
}

const DataAssetType* DataAssets::Find(std::string_view typeName) {
    EnsureBuiltins();
    return S().types.Find(typeName);
}

const DataAssetType* DataAssets::Find(std::type_index type) {
    EnsureBuiltins();
    return S().types.Find(type);
}

DataPtr DataAssets::Build(const nlohmann::json& j, std::string_view where, std::string defaultName) {
    if (!j.is_object()) {
        engine::Log::Error("Data asset \"{}\" is not a JSON object", where);
        return nullptr;
    }
    auto typeIt = j.find("type");
    const std::string typeName = typeIt != j.end() && typeIt->is_string() ? typeIt->get<std::string>() : "";
    const DataAssetType* type = Find(typeName);
    if (!type) {
        engine::Log::Error("Data asset \"{}\" has the unknown type \"{}\"", where, typeName);
        return nullptr;
    }
    DataPtr asset = type->create();
    auto nameIt = j.find("name");
    // Named before the readers run, because the container reader builds its entries' default names
    // from it.
    asset->SetName(nameIt != j.end() && nameIt->is_string() ? nameIt->get<std::string>()
                                                            : std::move(defaultName));
    engine::TemplateReader reader{std::string(where)};
    for (auto& read : type->readers) read(*asset, j, reader);
    reader.RunDeferred();
    return asset;
}

DataPtr DataAssets::Load(std::string_view path) {
    auto& s = S();
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;
    // Checked after the cache, since an asset enters the cache only when complete. In a cycle the
    // inner Load gives null and the container reader leaves that entry out.
    if (s.loading.count(path)) {
        engine::Log::Error("Data asset \"{}\" contains itself", path);
        return nullptr;
    }
    auto json = engine::Resources::LoadJson(path);
    if (!json) return nullptr;
    s.loading.emplace(path);
    DataPtr asset = Build(*json, path, LastSegment(path));
    s.loading.erase(s.loading.find(path));
    // Failures are not cached, so a later Load of the path reads it again.
    if (asset) s.cache.emplace(std::string(path), asset);
    return asset;
}

engine::Task<DataPtr> DataAssets::LoadAsync(std::string path) {
    // `path` is taken by value, so the coroutine still owns it after the wait.
    co_await engine::NextFrame();
    co_return Load(path);
}

bool DataAssets::Install(engine::ContainerBuilder& builder, const DataPtr& asset) {
    if (!asset) return false;
    // The runtime type, not Data, selects the installer; an unregistered one gives false.
    const DataAssetType* type = Find(typeid(*asset));
    if (!type) return false;
    type->install(builder, asset);
    return true;
}

// Registered types stay, and assets held elsewhere live on; a later Load builds a new object.
void DataAssets::ResetCache() {
    S().cache.clear();
    S().loading.clear();
}

}  // namespace tidewind
