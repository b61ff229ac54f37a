/*
 * Serves sheet texts by path, from the injected resource loaders or from start-up arguments that
 * replace them. CustomFileSystem::OpenRead cuts the extension, looks the file name up in the
 * arguments, unwraps what it finds and falls back to the resource. ResourcesFileSystem takes the
 * path as it is and asks the loaders alone. Both are read-only: their write calls throw
 * NotSupportedError.
 */
#include "data/files/file_systems.h"

#include "engine/log/log.h"

namespace tidewind {

using engine::Log;

namespace {
// An argument equal to this whole text counts as absent, so ReadRemote moves on to the next key.
constexpr std::string_view kPlaceholder = R"([{"Data":"\"\""}])";

// One pass into a new text: replacing in place would shift the rest of a long remote value at
// every match.
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    // The searched text must not be empty: find would then match at start each time and the loop
    // would not advance.
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
        out.append(text, start, pos - start);
        out.append(to);
        start = pos + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}
}  // namespace

std::string CustomFileSystem::UpdatePath(const std::string& path) {
    // The last dot of the whole path is taken, so "a/Levels.v2.json" gives "a/Levels.v2"; a path
    // with no dot throws.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) throw std::out_of_range("Path has no extension: " + path);
    return path.substr(0, dot);
}

std::string CustomFileSystem::UnwrapRemote(const std::string& value) {
    // The head has 10 characters and the tail 3. The size test keeps them from sharing a quote:
    // [{"Data":"}] starts and ends correctly but has 12 characters, and the length 12 - 13 would
    // wrap around.
    constexpr std::string_view head = R"([{"Data":")", tail = R"("}])";
    // the wrapper is checked, not cut by position: "not json" is no sheet at all
    if (value.size() < head.size() + tail.size() || !value.starts_with(head) || !value.ends_with(tail))
        throw std::invalid_argument(R"(it is not wrapped as [{"Data":"..."}])");
    std::string text = value.substr(head.size(), value.size() - head.size() - tail.size());
    // Turns {\"a\":\"x\\ny\"} into {"a":"x\ny"}: the \n stays a two-character escape, as the
    // sheet's own JSON needs it. Escapes other than these two are left as they are.
    text = ReplaceAll(text, "\\\"", "\"");
    return ReplaceAll(text, "\\\\n", "\\n");
}

std::optional<std::string> CustomFileSystem::ReadRemote(const std::string& path) const {
    std::string resourcePath = UpdatePath(path);
    size_t slash = resourcePath.rfind('/');
    std::string name = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
    // For "Sheets/Local/Levels.json" the keys are LevelsSheet, then LevelsOverrideSheet. The first
    // one present that is not the placeholder decides.
    for (const std::string& key : {name + "Sheet", name + "OverrideSheet"}) {
        auto it = _args.find(key);
        if (it == _args.end() || it->second == kPlaceholder) continue;
        try {
            return UnwrapRemote(it->second);
        } catch (const std::exception& e) {
            Log::Error("[CustomFileSystem] Remote item {} is unusable ({}); {} is read from the resources",
                       key, e.what(), resourcePath);
            // An unusable value ends the search: the second key is not tried after a bad first
            // one.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string CustomFileSystem::ReadResource(const std::string& path) const {
    std::string resourcePath = UpdatePath(path);
    if (auto text = _resources.Load(resourcePath)) return *text;
    throw FileNotFoundError("File not found in Resources: " + resourcePath);
}

std::string CustomFileSystem::OpenRead(const std::string& path) {
    if (auto remote = ReadRemote(path)) return *remote;
    return ReadResource(path);
}

bool CustomFileSystem::Exists(const std::string& path) {
    // Asks the resources alone; a remote replacement does not count here.
    return _resources.Load(UpdatePath(path)).has_value();
}

std::vector<std::string> CustomFileSystem::GetFiles(const std::string& path, const std::string&) {
    std::string folder = UpdatePath(path);
    std::vector<std::string> files;
    // With LoadNames unset the list is empty; calling an empty std::function would throw.
    if (_resources.LoadNames)
        for (const std::string& name : _resources.LoadNames(folder)) files.push_back(folder + "/" + name);
    return files;
}

void CustomFileSystem::OpenWrite(const std::string&) {
    throw NotSupportedError("Writing is not supported in CustomFileSystem.");
}

void CustomFileSystem::CreateDirectory(const std::string&) {
    throw NotSupportedError("CreateDirectory is not supported in CustomFileSystem.");
}

// Unlike CustomFileSystem, uses the path whole, without cutting an extension.
std::vector<std::string> ResourcesFileSystem::GetFiles(const std::string& path, const std::string&) {
    std::vector<std::string> files;
    if (_resources.LoadNames)
        for (const std::string& name : _resources.LoadNames(path)) files.push_back(path + "/" + name);
    return files;
}

bool ResourcesFileSystem::Exists(const std::string& path) {
    return _resources.Load(path).has_value();
}

std::string ResourcesFileSystem::OpenRead(const std::string& path) {
    if (auto text = _resources.Load(path)) return *text;
    throw FileNotFoundError("File not found in Resources: " + path);
}

void ResourcesFileSystem::OpenWrite(const std::string&) {
    throw NotSupportedError("Writing is not supported in ResourcesFileSystem.");
}

void ResourcesFileSystem::CreateDirectory(const std::string&) {
    throw NotSupportedError("CreateDirectory is not supported in ResourcesFileSystem.");
}

}  // namespace tidewind
