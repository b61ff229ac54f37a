/*
 * Finds files under the resources root, reads them as text or JSON, and builds inert object trees
 * from template JSON. Locate vets a path and ReadFile loads it; for templates, BuildNode then
 * creates objects recursively, and the reader's deferred work runs once the tree is complete. The
 * root, the template cache and the set of templates being built are shared through State().
 * Deferred references can call LoadTemplate again, so loading is re-entrant.
 */
#include "engine/resources/resources.h"

#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/resources/json_text.h"

namespace tidewind::engine {

namespace fs = std::filesystem;

namespace {
struct ResourceState {
    fs::path root = Resources::DefaultRoot();
    // Handles rather than pointers, because a cached object can be destroyed elsewhere;
    // LoadTemplate drops an entry whose handle gives null.
    std::unordered_map<std::string, Handle<GameObject>> templates;
    std::set<std::string, std::less<>> loading;  // templates being built, against reference cycles
};

ResourceState& State() {
    // Allocated once and not deleted, so no destructor runs on it at program exit while other
    // statics may still use it.
    static ResourceState* state = new ResourceState();
    return *state;
}

// The order is the search order; the empty extension tries the path as given, last.
constexpr std::initializer_list<const char*> kTextExtensions = {".txt", ".json", ""};
constexpr std::initializer_list<const char*> kJsonExtensions = {".json", ""};

// Compares whole path components, so "/data/res2" is not within "/data/res", as a plain string
// prefix test would claim. Both paths must already be resolved.
bool Within(const fs::path& path, const fs::path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// The first candidate file that exists inside the root. Refusals are logged once.
std::optional<fs::path> Locate(std::string_view path, std::initializer_list<const char*> extensions) {
    auto refuse = [&](const char* why) {
        Log::Error("Resource path \"{}\" refused: {}", path, why);
        return std::nullopt;
    };
    if (path.empty()) return refuse("empty");
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return refuse("bad character");
    if (path.front() == '/' || (path.size() > 1 && path[1] == ':')) return refuse("absolute");
    // Checks whole segments: "a/../b" is refused at its second segment, while "a..b" is an
    // ordinary name.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return refuse("parent step");
        start = end + 1;
    }
    std::error_code ec;
    // Resolved as well, because candidates are compared after their links are followed; a root
    // reached through a link would otherwise match nothing.
    fs::path root = fs::weakly_canonical(State().root, ec);
    if (ec) return std::nullopt;
    for (const char* ext : extensions) {
        fs::path candidate = State().root / (std::string(path) + ext);
        // A missing candidate just moves on to the next extension; when none exists the result is
        // empty and nothing is logged.
        if (!fs::is_regular_file(candidate, ec)) continue;
        // Following links first is what lets the next check catch a link inside the root that
        // points outside it.
        fs::path real = fs::canonical(candidate, ec);
        if (ec) continue;
        if (!Within(real, root)) return refuse("leaves the resources root");
        return real;
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing file gives none silently; only text that fails to parse is logged, with the parser's
// reason.
std::optional<nlohmann::json> ParseJson(std::string_view path,
                                        std::initializer_list<const char*> extensions) {
    auto file = Locate(path, extensions);
    if (!file) return std::nullopt;
    auto text = ReadFile(*file);
    if (!text) return std::nullopt;
    std::string why;
    auto json = ParseJsonText(*text, &why);
    if (!json) Log::Error("Resource \"{}\" is not valid JSON: {}", path, why);
    return json;
}

// Missing or mistyped optional values keep their defaults.
template <class T>
T Value(const nlohmann::json& node, const char* key, T fallback, TemplateReader& reader) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    T value = fallback;
    if (!FieldIO<T>::Read(*it, value, reader)) {
        reader.Warn(fmt::format("\"{}\" has the wrong type; default kept", key));
        // Returns the fallback, not value, since a failed Read may have written part of it.
        return fallback;
    }
    return value;
}

void ReadInto(Component& c, const ComponentType& type, const nlohmann::json& node, TemplateReader& reader) {
    for (auto& read : type.readers) read(c, node, reader);
}

// Object levels a template may nest; JSON handed in directly is not depth-checked by the reader.
constexpr int kMaxTemplateDepth = kMaxJsonDepth / 2;

// `tooDeep` is set when children were left out for their depth, for one line per template.
GameObject* BuildNode(const nlohmann::json& node, TemplateReader& reader, bool& tooDeep, int depth = 1) {
    if (!node.is_object()) {
        reader.Warn("an object node is not a JSON object; left out");
        return nullptr;
    }
    // Static, so tNode can refer to it for the whole call when the node has no usable "transform".
    static const nlohmann::json empty = nlohmann::json::object();
    auto tIt = node.find("transform");
    const nlohmann::json& tNode = tIt != node.end() && tIt->is_object() ? *tIt : empty;
    const ComponentType* base = ComponentRegistry::Find("Transform");
    const ComponentType* tType = base;
    if (auto name = Value<std::string>(tNode, "type", "Transform", reader); name != "Transform") {
        tType = ComponentRegistry::Find(name);
        if (!tType || !tType->isTransform) {
            reader.Warn(fmt::format("unknown transform type \"{}\"; a plain Transform is used", name));
            tType = base;
        }
    }
    // The cast relies on the isTransform check above; release() hands ownership on to the new
    // unique_ptr.
    std::unique_ptr<Transform> transform(static_cast<Transform*>(tType->create().release()));
    GameObject* go =
        detail::CreateDetached(Value<std::string>(node, "name", "GameObject", reader), std::move(transform));
    // A parent is created before its children, so the first object to arrive here is the outermost
    // one, from which "ref" paths are resolved.
    if (!reader.root()) reader.SetRoot(go);
    ReadInto(*go->transform(), *base, tNode, reader);
    // A special transform takes two passes over the same node: the plain Transform's fields, then
    // its own.
    if (tType != base) ReadInto(*go->transform(), *tType, tNode, reader);
    go->SetActive(Value<bool>(node, "active", true, reader));
    go->SetLayer(Value<int>(node, "layer", 0, reader));

    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (auto& cNode : *it) {
            auto typeName = cNode.is_object() ? Value<std::string>(cNode, "type", "", reader) : "";
            const ComponentType* type = ComponentRegistry::Find(typeName);
            // Transform types are turned away here because the object received its one transform
            // at creation.
            if (!type || type->isTransform) {
                reader.Warn(
                    fmt::format("unknown component type \"{}\" on \"{}\"; left out", typeName, go->name()));
                continue;
            }
            Component* c = go->AddComponent(type->create());
            c->SetEnabled(Value<bool>(cNode, "enabled", true, reader));
            ReadInto(*c, *type, cNode, reader);
        }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array() && !it->empty()) {
        // Each object level costs two JSON levels, the object and its "children" array, hence 64 /
        // 2 = 32. The root is depth 1, so objects at depth 32 are kept and their children dropped.
        if (depth >= kMaxTemplateDepth) {
            tooDeep = true;
            return go;
        }
        for (auto& child : *it)
            if (GameObject* c = BuildNode(child, reader, tooDeep, depth + 1))
                c->transform()->SetParent(go->transform(), false);
    }
    return go;
}
}  // namespace

// Runs the queued work in the order it was added, then empties the queue so a second call does not
// repeat it.
void TemplateReader::RunDeferred() {
    for (size_t i = 0; i < _deferred.size(); ++i) _deferred[i]();
    _deferred.clear();
}

GameObject* TemplateReader::FindObject(const nlohmann::json& ref) {
    if (auto it = ref.find("ref"); it != ref.end() && it->is_string()) {
        std::string path = it->get<std::string>();
        // An empty path or "." means the template's own root; other paths are searched from that
        // root, and a miss gives null.
        if (path.empty() || path == ".") return _root;
        Transform* t = _root ? _root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    if (auto it = ref.find("template"); it != ref.end() && it->is_string())
        return Resources::LoadTemplate(it->get<std::string>());
    Warn(fmt::format("reference {} is neither {{\"ref\": path}} nor {{\"template\": path}}", ref.dump()));
    return nullptr;
}

void TemplateReader::Warn(std::string_view text) const {
    Log::Warning("Template \"{}\": {}", _path, text);
}

fs::path Resources::DefaultRoot() {
    // Beside the program, as installed (bin/ and share/) and as built (the build tree mirrors it),
    // so a copied or installed game finds its own resources wherever it lives.
    std::error_code ec;
    // The link gives the program's full path: /opt/game/bin/app leads to
    // /opt/game/share/tidewind/resources. If it cannot be read, a "resources" folder relative to
    // the working directory is used.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "resources";
    return exe.parent_path().parent_path() / "share" / "tidewind" / "resources";
}

void Resources::SetRoot(fs::path root) {
    State().root = std::move(root);
    // The cache is keyed by path alone, and under a new root the same path can name a different
    // file.
    State().templates.clear();
}

const fs::path& Resources::Root() {
    return State().root;
}

bool Resources::Exists(std::string_view path) {
    return Locate(path, kTextExtensions).has_value();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Locate(path, kTextExtensions);
    return file ? ReadFile(*file) : std::nullopt;
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path) {
    return ParseJson(path, kJsonExtensions);
}

GameObject* Resources::BuildTemplate(const nlohmann::json& node, std::string_view path) {
    TemplateReader reader{std::string(path)};
    bool tooDeep = false;
    GameObject* root = BuildNode(node, reader, tooDeep);
    if (tooDeep)
        reader.Warn(fmt::format("children nest deeper than {} levels; the deeper ones are left out",
                                kMaxTemplateDepth));
    // Waits for the whole tree, so a reference can reach an object that appears later in the JSON.
    reader.RunDeferred();
    return root;
}

// The key is the path as written, so "Core/Camera" and "Core/Camera.json" are cached as two
// separate trees.
GameObject* Resources::LoadTemplate(std::string_view path) {
    auto& s = State();
    std::string key(path);
    if (auto it = s.templates.find(key); it != s.templates.end()) {
        if (auto* go = it->second.Get()) return go;
        s.templates.erase(it);
    }
    // If A refers to B and B back to A, the inner request for A finds its key here and gets null
    // instead of recursing without end.
    if (s.loading.count(key)) {
        Log::Error("Template \"{}\" refers to itself", path);
        return nullptr;
    }
    auto json = LoadJson(path);
    if (!json) return nullptr;
    // Must come before BuildTemplate, which resolves references, and be undone after it even when
    // the result is null.
    s.loading.insert(key);
    GameObject* root = BuildTemplate(*json, path);
    s.loading.erase(key);
    // A failed build is not cached, so the next call reads the file again.
    if (root) s.templates[key] = root;
    return root;
}

// Takes the path by value so the coroutine owns it across the wait; a view could outlive its text.
// The read itself then runs in one go on the later frame.
Task<std::optional<std::string>> Resources::LoadTextAsync(std::string path) {
    co_await NextFrame();
    co_return LoadText(path);
}

Task<std::optional<nlohmann::json>> Resources::LoadJsonAsync(std::string path) {
    co_await NextFrame();
    co_return LoadJson(path);
}

Task<GameObject*> Resources::LoadTemplateAsync(std::string path) {
    co_await NextFrame();
    co_return LoadTemplate(path);
}

void Resources::Reset() {
    // Assigns in place, so references from State() stay valid; the new value works out the default
    // root afresh.
    State() = ResourceState{};
}

}  // namespace tidewind::engine
