#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/di/object_resolver.h"

namespace tidewind {

// The remote-configuration service behind the records (the publisher SDK's provider).
class IRemoteConfigProvider {
public:
    virtual ~IRemoteConfigProvider() = default;
    virtual engine::Task<> Fetch() = 0;
    // The item's JSON text, or none when the service holds no item of that name.
    virtual std::optional<std::string> GetItem(const std::string& name) = 0;
    virtual std::vector<std::string> GetActiveCohortNames() = 0;

    // The record of class T read from its item, or the record's defaults.
    template <class T>
    T GetDataClassNew() {
        T record;
        if (auto text = GetItem(RemoteConfigName<T>::Value)) FromRemoteJson(*text, record);
        return record;
    }
};

class RemoteConfigModule : public ModuleBase {
public:
    explicit RemoteConfigModule(IRemoteConfigProvider* provider) : _provider(provider) {}
    // The provider is optional: without one every record keeps its defaults.
    explicit RemoteConfigModule(engine::IObjectResolver& resolver)
        : _owned(resolver.TryResolve<IRemoteConfigProvider>()), _provider(_owned.get()) {}

    // Without a provider every record has its defaults.
    template <class T>
    T GetDataClassNew() const {
        return _provider ? _provider->GetDataClassNew<T>() : T{};
    }
    engine::Task<> Fetch() const { return _provider ? _provider->Fetch() : engine::CompletedTask(); }
    std::vector<std::string> GetActiveCohortNames() const {
        return _provider ? _provider->GetActiveCohortNames() : std::vector<std::string>{};
    }

private:
    std::shared_ptr<IRemoteConfigProvider> _owned;
    IRemoteConfigProvider* _provider;
};

}  // namespace tidewind
