// Scenes and game-object templates.
//
// A scene file ("<name>.scene.json" in the game's scenes directory) and a template
// file (".prefab.json" among the built-in resources) share one JSON format:
//   { "name": "Main",                       // scene files only
//     "objects": [ <object>, ... ] }        // a template has exactly one object
//   <object> = { "name": "MainLogic", "active": true, "layer": 0, "tag": "Untagged",
//                "dontDestroyOnLoad": false,
//                "transform": { "position": [0,0,0], "rotation": [0,0,0,1] or {"euler":[0,0,0]},
//                               "scale": [1,1,1] },
//                "components": [ { "type": "Main", "enabled": true, "fields": { ... } } ],
//                "children": [ <object>, ... ] }
// Unknown component types and fields are reported in the log and skipped.
// Objects nest at most kMaxTreeDepth levels: a deeper scene or template is
// refused with an error before anything is built, since building, activating,
// copying and destroying walk the tree level by level on the call stack.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/async_operation.h"
#include "engine/core/game_object.h"

namespace engine {

inline constexpr int kMaxTreeDepth = 1000;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool isLoaded = true;
  // Root objects in creation order.
  std::vector<GameObject*> GetRootGameObjects() const;

  // ---- internal: ownership of the roots' trees ----
  std::vector<std::shared_ptr<GameObject>> objects;  // every object of the scene

 private:
  std::string name_;
};

class SceneManager {
 public:
  // Replaces the loaded scene at the end of the current frame (or at the start of
  // the next frame when called outside a frame). Objects kept with
  // DontDestroyOnLoad survive. Unknown names are logged and change nothing.
  static void LoadScene(const std::string& name);
  // Loads over a later frame; the operation is done once the scene is in place.
  static AsyncOperationPtr LoadSceneAsync(const std::string& name);
  static Scene* GetActiveScene();
  static bool SceneExists(const std::string& name);
  // Called with the scene's name after a load completes.
  static int AddSceneLoadedHandler(std::function<void(Scene&)> handler);
  static void RemoveSceneLoadedHandler(int token);
};

// Game-object templates: load and instantiate live copies.
class Template {
 public:
  // Parses a template (one object tree) from JSON. Returns null and logs on error.
  static std::shared_ptr<const nlohmann::json> Parse(const std::string& text, const std::string& sourceName);
};

// Makes a live copy of a template (JSON object tree) under `parent` (or as a root
// of the active scene); Awake/OnEnable run at once, Start before the next update.
GameObject* Instantiate(const nlohmann::json& objectTree, Transform* parent = nullptr);
// Makes a live copy of a live object tree (serialized fields are copied through
// the registry).
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
// Serializes a live object tree to the template format.
nlohmann::json SerializeObject(const GameObject* go);

}  // namespace engine
