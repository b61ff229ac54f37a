/*
 * Keeps one process-wide table of scenes, each with an ordered list of root objects, and swaps the
 * loaded ones when a registered build index is loaded. A Scene value is little more than a handle
 * into that table, so its queries look the record up afresh and give an empty result for an
 * unknown handle. A load unloads the old scenes, makes the new record active, runs its builder,
 * marks it loaded, refreshes its roots and then runs the callbacks, in that order. Loads, unloads
 * and root changes also bump detail::structureVersion.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/object_system.h"

namespace tidewind::engine {

namespace {
// `loaded` is false while the builder runs and again after an unload; the record itself stays, so
// handles are not reused by later loads.
struct SceneData {
    int buildIndex = -1;
    std::string name;
    bool loaded = false;
    std::vector<GameObject*> roots;
};
struct BuildEntry {
    std::string name;
    SceneManager::Builder builder;
};

// `active` and `keepAlive` are handles, with 0 for none. The kept-alive scene is not listed in
// `loaded`, which is what spares it when a load unloads that list.
struct SceneState {
    // By handle; handle 0 is no scene. Scenes are few, so none is ever erased.
    std::vector<SceneData> scenes{SceneData{}};
    std::vector<int> loaded;  // load order
    int active = 0;
    int keepAlive = 0;
    std::map<int, BuildEntry> build;
    std::vector<std::pair<int, SceneManager::LoadedCallback>> callbacks;
    int nextCallbackId = 1;

    int Add(int buildIndex, std::string name) {
        scenes.push_back({buildIndex, std::move(name), false, {}});
        return static_cast<int>(scenes.size() - 1);
    }
    // With records 0, 1 and 2, handles 1 and 2 are found while 0 and 3 give null. The pointer goes
    // into the vector, so it must not be used after an Add.
    SceneData* Find(int handle) {
        return handle > 0 && handle < static_cast<int>(scenes.size()) ? &scenes[handle] : nullptr;
    }
};

// Allocated once and not deleted, so destructors of other static objects can still reach it at
// exit.
SceneState& State() {
    static SceneState* state = new SceneState();
    return *state;
}

// The handle must name an existing record, since the lookup result is used unchecked.
void Unload(int handle) {
    auto& s = State();
    auto* data = s.Find(handle);
    // Destroyed while still loaded, so their OnDisable and OnDestroy run.
    while (!data->roots.empty()) {
        GameObject* root = data->roots.front();
        Object::DestroyImmediate(root);
        // The destroy may already have removed the root through SceneRemoveRoot. Comparing the
        // front pointer keeps the next root from being dropped by mistake, and still lets the loop
        // end when nothing removed it.
        if (!data->roots.empty() && data->roots.front() == root) data->roots.erase(data->roots.begin());
    }
    data->loaded = false;
    s.loaded.erase(std::remove(s.loaded.begin(), s.loaded.end(), handle), s.loaded.end());
    ++detail::structureVersion;
    // Cleared so that ActiveSceneHandle makes a fresh untitled scene rather than returning an
    // unloaded one.
    if (s.active == handle) s.active = 0;
}

// Parents come before their children. Skipping an inactive object skips its whole subtree, so
// checking activeSelf is enough: the ancestors were checked on the way down.
void Visit(GameObject* go, bool includeInactive, void (*visit)(GameObject*, void*), void* context) {
    if (!includeInactive && !go->activeSelf()) return;
    visit(go, context);
    for (auto* child : go->transform()->children())
        Visit(child->gameObject(), includeInactive, visit, context);
}
}  // namespace

// --- Scene ---

bool Scene::IsValid() const {
    return State().Find(handle) != nullptr;
}
bool Scene::isLoaded() const {
    return detail::SceneIsLoaded(handle);
}
const std::string& Scene::name() const {
    static const std::string none;
    auto* d = State().Find(handle);
    return d ? d->name : none;
}
int Scene::rootCount() const {
    auto* d = State().Find(handle);
    return d ? static_cast<int>(d->roots.size()) : 0;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    auto* d = State().Find(handle);
    return d ? d->roots : std::vector<GameObject*>{};
}

// --- detail ---

int detail::ActiveSceneHandle() {
    auto& s = State();
    // The untitled scene joins the load order at once, so the next LoadScene unloads it too. Its
    // build index of -1 makes LoadNextSceneAsync ask for index 0.
    if (!s.active) {
        s.active = s.Add(-1, "Untitled");
        s.scenes[s.active].loaded = true;
        s.loaded.push_back(s.active);
        ++detail::structureVersion;
    }
    return s.active;
}

int detail::DontDestroyOnLoadHandle() {
    auto& s = State();
    if (!s.keepAlive) {
        s.keepAlive = s.Add(-1, "DontDestroyOnLoad");
        s.scenes[s.keepAlive].loaded = true;
        ++detail::structureVersion;
    }
    return s.keepAlive;
}

bool detail::SceneIsLoaded(int handle) {
    auto* d = State().Find(handle);
    return d && d->loaded;
}

void detail::SceneAddRoot(int handle, GameObject* root) {
    if (auto* d = State().Find(handle)) d->roots.push_back(root);
    ++structureVersion;
}

void detail::SceneRemoveRoot(int handle, GameObject* root) {
    if (auto* d = State().Find(handle)) {
        auto it = std::find(d->roots.begin(), d->roots.end(), root);
        if (it != d->roots.end()) d->roots.erase(it);
    }
    ++structureVersion;
}

// With load order {4, 6} and kept-alive scene 2, the scene ranks are 0, 1 and 2, matching
// VisitLoadedObjects. The outputs count only on true: sceneRank may already be written when the
// root turns out to be missing.
bool detail::RootVisitOrder(int handle, const GameObject* root, int& sceneRank, int& rootRank) {
    auto& s = State();
    auto* d = s.Find(handle);
    if (!d || !d->loaded) return false;
    auto at = std::find(s.loaded.begin(), s.loaded.end(), handle);
    if (at != s.loaded.end())
        sceneRank = static_cast<int>(at - s.loaded.begin());
    else if (handle == s.keepAlive)
        sceneRank = static_cast<int>(s.loaded.size());
    else
        return false;
    auto it = std::find(d->roots.begin(), d->roots.end(), root);
    if (it == d->roots.end()) return false;
    rootRank = static_cast<int>(it - d->roots.begin());
    return true;
}

Scene GameObject::scene() const {
    auto* d = State().Find(_scene);
    return d ? Scene{_scene, d->buildIndex} : Scene{};
}

void detail::VisitLoadedObjects(bool includeInactive, void (*visit)(GameObject*, void*), void* context) {
    auto& s = State();
    auto visitScene = [&](int handle) {
        auto* d = s.Find(handle);
        // The size is read again on each turn, so roots added to this scene by the visitor are
        // visited too. The visitor must not load or unload scenes, as both loops use the live
        // lists.
        for (size_t i = 0; d && i < d->roots.size(); ++i) Visit(d->roots[i], includeInactive, visit, context);
    };
    for (int handle : s.loaded) visitScene(handle);
    if (s.keepAlive) visitScene(s.keepAlive);
}

// --- SceneManager ---

void SceneManager::Register(int buildIndex, std::string name, Builder builder) {
    State().build[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::IsRegistered(int buildIndex) {
    return State().build.count(buildIndex) > 0;
}

int SceneManager::sceneCountInBuildSettings() {
    auto& b = State().build;
    // The map is ordered, so its last key is the highest. Indices 0 and 4 give 5: gaps are
    // counted.
    return b.empty() ? 0 : b.rbegin()->first + 1;
}

bool SceneManager::LoadScene(int buildIndex) {
    auto& s = State();
    auto it = s.build.find(buildIndex);
    if (it == s.build.end()) {
        Log::Error("Scene with build index {} is not in the build", buildIndex);
        return false;
    }
    // A copy, because Unload erases from s.loaded.
    auto loadedBefore = s.loaded;
    for (int handle : loadedBefore) Unload(handle);

    int handle = s.Add(buildIndex, it->second.name);
    // Active before the builder runs, so objects that it creates in the active scene land in this
    // one.
    s.active = handle;
    s.loaded.push_back(handle);
    ++detail::structureVersion;
    Scene scene{handle, buildIndex};
    // Objects made while building wake together once the scene is in.
    try {
        if (it->second.builder) it->second.builder(scene);
    } catch (const std::exception& e) {
        // A failed build is only logged: the scene stays in with whatever was made, the callbacks
        // run and the result is true.
        Log::Error("Building scene {} failed: {}", it->second.name, e.what());
    }
    // Looked up by handle again, since the builder may have added scenes and moved the vector's
    // storage.
    s.scenes[handle].loaded = true;
    ++detail::structureVersion;
    auto roots = s.scenes[handle].roots;
    // Waking one root may destroy another, so each is held by a Handle and skipped once it no
    // longer resolves.
    std::vector<Handle<GameObject>> alive(roots.begin(), roots.end());
    for (auto& root : alive)
        if (auto* go = root.Get()) detail::ObjectSystem::Get().Refresh(go);
    // A copy, so callbacks can add or remove entries; one removed during this run is still called
    // this time.
    auto callbacks = s.callbacks;
    for (auto& [id, callback] : callbacks) callback(scene);
    return true;
}

Task<> SceneManager::LoadSceneAsync(int buildIndex) {
    if (!IsRegistered(buildIndex)) {
        Log::Error("Scene with build index {} is not in the build", buildIndex);
        throw std::out_of_range("scene build index " + std::to_string(buildIndex));
    }
    co_await NextFrame();
    LoadScene(buildIndex);
}

Scene SceneManager::GetActiveScene() {
    int handle = detail::ActiveSceneHandle();
    return Scene{handle, State().scenes[handle].buildIndex};
}

bool SceneManager::SetActiveScene(Scene scene) {
    // A scene still being built is refused as well, because its loaded flag is not yet set.
    if (!scene.isLoaded() || scene.handle == State().keepAlive) return false;
    State().active = scene.handle;
    return true;
}

int SceneManager::sceneCount() {
    auto& s = State();
    return static_cast<int>(s.loaded.size()) + (s.keepAlive ? 1 : 0);
}

// With one loaded scene and a kept-alive one, index 0 is the loaded scene, 1 the kept-alive one,
// and others give an empty Scene.
Scene SceneManager::GetSceneAt(int index) {
    auto& s = State();
    int handle = 0;
    if (index >= 0 && index < static_cast<int>(s.loaded.size()))
        handle = s.loaded[index];
    else if (index == static_cast<int>(s.loaded.size()))
        handle = s.keepAlive;
    auto* d = s.Find(handle);
    return d ? Scene{handle, d->buildIndex} : Scene{};
}

int SceneManager::AddSceneLoaded(LoadedCallback callback) {
    auto& s = State();
    s.callbacks.emplace_back(s.nextCallbackId, std::move(callback));
    return s.nextCallbackId++;
}

void SceneManager::RemoveSceneLoaded(int id) {
    auto& c = State().callbacks;
    c.erase(std::remove_if(c.begin(), c.end(), [id](auto& e) { return e.first == id; }), c.end());
}

void SceneManager::Reset() {
    detail::ObjectSystem::Get().DropAll();
    // Handles start from 1 again, so a Scene value held from before may match a new scene.
    State() = SceneState{};
}

}  // namespace tidewind::engine
