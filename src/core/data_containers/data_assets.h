#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "core/data_containers/data.h"
#include "engine/async/task.h"
#include "engine/di/container_builder.h"
#include "engine/object/component_registry.h"

namespace tidewind {

// A data asset type known by name: how its JSON fills it and how the root
// container registers it.
struct DataAssetType : engine::RegisteredType<Data, DataPtr> {
    // Under its own type and as Data.
    std::function<void(engine::ContainerBuilder&, const DataPtr&)> install;
};

// Fields take any type the template reader knows: numbers, texts, vectors,
// colours, {"template": path} references, clips, lists of these.
template <class T>
class DataAssetRegistration
    : public engine::TypeRegistration<T, DataAssetType, DataAssetRegistration<T>, engine::FieldIO> {
public:
    using engine::TypeRegistration<T, DataAssetType, DataAssetRegistration<T>,
                                   engine::FieldIO>::TypeRegistration;
    template <class M>
    void OnField(M) {}
};

// Data assets by resource path: a JSON object whose "type" names a registered
// type (resources/README.md, "Data assets"). Loads are cached by path, so a
// path always gives the same asset.
class DataAssets {
public:
    template <class T>
    requires std::is_base_of_v<Data, T> && std::is_default_constructible_v<T>
    static DataAssetRegistration<T> Register(std::string typeName) {
        DataAssetType type;
        type.name = std::move(typeName);
        type.type = typeid(T);
        type.create = [] { return std::make_shared<T>(); };
        type.install = [](engine::ContainerBuilder& builder, const DataPtr& asset) {
            builder.RegisterInstance<T>(std::static_pointer_cast<T>(asset)).AsSelf().template As<Data>();
        };
        return DataAssetRegistration<T>(Add(std::move(type)));
    }
    static const DataAssetType* Find(std::string_view typeName);
    static const DataAssetType* Find(std::type_index type);

    // Null when missing, unreadable or of an unknown type (the last two logged).
    static DataPtr Load(std::string_view path);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(path));
    }
    // Completes on a later frame, as loads from storage do.
    static engine::Task<DataPtr> LoadAsync(std::string path);

    // Builds an asset from its JSON; `where` names it in logs, `defaultName` is
    // its name unless the JSON gives one.
    static DataPtr Build(const nlohmann::json& j, std::string_view where, std::string defaultName);
    // Registers the asset in the builder under its runtime type and as Data.
    static bool Install(engine::ContainerBuilder& builder, const DataPtr& asset);

    // Forgets the cache; for tests.
    static void ResetCache();

private:
    static DataAssetType* Add(DataAssetType type);
};

}  // namespace tidewind
