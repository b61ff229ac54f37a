#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/async/task.h"

namespace tidewind::engine {

class GameObject;

// Files under the resources root, by path without extension ("Core/Camera").
// A path that is absolute, holds "..", or leads outside the root (through a
// link too) is refused with a log line.
class Resources {
public:
    // Default: DefaultRoot().
    static void SetRoot(std::filesystem::path root);
    // ../share/tidewind/resources from the running program's folder.
    static std::filesystem::path DefaultRoot();
    static const std::filesystem::path& Root();

    // Tries .txt, .json, then the path as given.
    static bool Exists(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);
    // Tries .json, then the path as given. A parse error is logged.
    static std::optional<nlohmann::json> LoadJson(std::string_view path);
    // The template's object (outside every scene, inert); clone it with
    // Instantiate. Cached by path; null when missing or unreadable.
    static GameObject* LoadTemplate(std::string_view path);

    // Complete on a later frame, as loads from storage do.
    static Task<std::optional<std::string>> LoadTextAsync(std::string path);
    static Task<std::optional<nlohmann::json>> LoadJsonAsync(std::string path);
    static Task<GameObject*> LoadTemplateAsync(std::string path);

    // Builds an inert object tree from template JSON; `path` names it in logs.
    static GameObject* BuildTemplate(const nlohmann::json& node, std::string_view path);

    // Forgets the cache and goes back to the default root; for tests.
    static void Reset();
};

}  // namespace tidewind::engine
