#pragma once
#include <functional>
#include <string>

#include "engine/async/task.h"
#include "engine/scene/scene.h"

namespace tidewind::engine {

// The scenes of the build, by index. A load replaces every loaded scene but
// the one kept alive across loads; the new scene's objects wake (Awake,
// OnEnable) during the load and start before their first Update.
class SceneManager {
public:
    // Fills a new scene with its objects; GameObject::Create and Instantiate
    // place them in it.
    using Builder = std::function<void(Scene)>;
    using LoadedCallback = std::function<void(Scene)>;

    static void Register(int buildIndex, std::string name, Builder builder);
    static bool IsRegistered(int buildIndex);
    // One past the highest registered build index.
    static int sceneCountInBuildSettings();

    // Now. Safe from a component of the scene being replaced: destroyed
    // objects are freed only at the end of the frame.
    static bool LoadScene(int buildIndex);
    // From the next frame; completes once the new scene is in. An index that
    // is not in the build fails the task.
    static Task<> LoadSceneAsync(int buildIndex);
    // The scene whose build index follows the active one.
    static Task<> LoadNextSceneAsync() { return LoadSceneAsync(GetActiveScene().buildIndex + 1); }

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    // The loaded scenes, the kept-alive scene last when it exists.
    static int sceneCount();
    static Scene GetSceneAt(int index);

    static int AddSceneLoaded(LoadedCallback callback);
    static void RemoveSceneLoaded(int id);

    // Drops every object (without callbacks), scene, registration and
    // callback; for tests.
    static void Reset();
};

namespace detail {
// The active scene's handle; an untitled one is made when none is loaded.
int ActiveSceneHandle();
int DontDestroyOnLoadHandle();
bool SceneIsLoaded(int handle);
void SceneAddRoot(int handle, GameObject* root);
void SceneRemoveRoot(int handle, GameObject* root);
// Where a root object of the scene comes in VisitLoadedObjects: the scene's place, then the
// root's own. False when the scene is not loaded or does not hold it.
bool RootVisitOrder(int handle, const GameObject* root, int& sceneRank, int& rootRank);
}  // namespace detail

}  // namespace tidewind::engine
