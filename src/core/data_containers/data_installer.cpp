#include "core/data_containers/data_installer.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <typeindex>

#include "core/data_containers/data_assets.h"
#include "core/prefs/prefs.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/container_builder.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/resources/json_text.h"

namespace tidewind {
namespace {
// A relative path of named parts below the resources root: no root, no "..", no backslash.
bool IsResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The remote item arrives as a quoted JSON object: {"Paths": [...]} inside quotes.
// A broken item must not cost the player the game, so it is reported and dropped.
void AppendRemotePaths(const std::string& value, std::vector<std::string>& paths) {
    if (value.size() < 2) {
        engine::Log::Error("<b>DataInstaller</b>: DataContainerConfig is not a container list; ignored");
        return;
    }
    auto parsed = engine::ParseJsonText(std::string_view(value).substr(1, value.size() - 2));
    nlohmann::json j = parsed ? std::move(*parsed) : nlohmann::json();
    auto list = j.is_object() ? j.find("Paths") : j.end();
    if (!j.is_object() || list == j.end() || !list->is_array()) {
        engine::Log::Error("<b>DataInstaller</b>: DataContainerConfig is not a container list; ignored");
        return;
    }
    std::vector<std::string> found;
    for (auto& p : *list) {
        if (!p.is_string()) {
            engine::Log::Error(
                "<b>DataInstaller</b>: DataContainerConfig holds a path that is not text; ignored");
            return;
        }
        auto path = p.get<std::string>();
        if (!IsResourcePath(path)) {
            // told here, naming the item: the loader would only say it found nothing
            engine::Log::Error(
                "<b>DataInstaller</b>: DataContainerConfig path \"{}\" is not a path inside the resources; "
                "refused",
                engine::LogExcerpt(path));
            continue;
        }
        found.push_back(std::move(path));
    }
    paths.insert(paths.end(), found.begin(), found.end());
}
}  // namespace

std::vector<std::string> DataInstaller::OverridePaths(const BootstrapArgs& args) {
    std::vector<std::string> paths;
    if (auto it = args.find("DataContainerConfig"); it != args.end()) AppendRemotePaths(it->second, paths);
    const std::string local = Prefs::DataContainerPaths.Value();
    size_t start = 0;
    while (start <= local.size() && !local.empty()) {
        size_t end = local.find('\n', start);
        if (end == std::string::npos) end = local.size();
        paths.push_back(local.substr(start, end - start));
        if (end == local.size()) break;
        start = end + 1;
    }
    return paths;
}

engine::Task<> DataInstaller::Initialize(const BootstrapArgs& args) {
    _containers.clear();
    auto paths = OverridePaths(args);  // before the wait: `args` may not outlive it
    // The whole chain is read in one later frame, as one load from storage: a long list must not
    // hold start-up for a frame per entry.
    co_await engine::NextFrame();
    size_t listed = 0;
    for (auto& path : paths) {
        if (path.empty()) continue;
        if (++listed > MaxOverrideContainers) {
            engine::Log::Warning(
                "<b>DataInstaller</b>: more than {} override containers listed; the rest are ignored",
                MaxOverrideContainers);
            break;
        }
        auto asset = DataAssets::Load(path);
        if (auto container = std::dynamic_pointer_cast<DataContainer>(asset))
            _containers.push_back(container);
        else if (asset)
            engine::Log::Error("<b>DataInstaller</b>: \"{}\" is not a data container; ignored",
                               engine::LogExcerpt(path));
        else  // no fault: remote lists may name containers of later builds
            engine::Log::Warning("<b>DataInstaller</b>: override container \"{}\" not found; skipped",
                                 engine::LogExcerpt(path));
    }
    auto base = std::dynamic_pointer_cast<DataContainer>(DataAssets::Load(BaseContainerPath));
    if (!base) throw std::runtime_error(std::string("Base data container not found: ") + BaseContainerPath);
    _containers.push_back(base);
}

void DataInstaller::Install(engine::ContainerBuilder& builder) {
    std::vector<DataPtr> chosen;
    std::vector<std::type_index> chosenTypes;
    auto flags = std::make_shared<DataFlags>();
    for (auto& container : _containers) {
        engine::Log::Info("<b>DataInstaller</b>: Install ({})", container->name());
        for (auto& asset : container->Collection) {
            if (!asset) continue;
            std::type_index type = typeid(*asset);
            bool taken = false;
            for (size_t i = 0; i < chosen.size() && !taken; ++i)
                taken = chosen[i] == asset || chosenTypes[i] == type;
            if (taken) continue;
            chosen.push_back(asset);
            chosenTypes.push_back(type);
        }
        flags->Flags.insert(flags->Flags.end(), container->Flags.begin(), container->Flags.end());
    }
    for (auto& asset : chosen) DataAssets::Install(builder, asset);
    builder.RegisterInstance(flags).AsSelf();
}

}  // namespace tidewind
