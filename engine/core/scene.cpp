/*
 * Builds object trees from JSON, for scene files, templates and copies of live objects, and
 * carries out scene changes. LoadScene and LoadSceneAsync record a request in the world;
 * ProcessSceneRequest, which the player calls twice a frame, decides when it is due and runs
 * LoadSceneNow. Loading and both forms of Instantiate go through BuildTree, and GoLiveInternal is
 * called on the roots only after the tree stands. SerializeObject writes the JSON shape that
 * BuildTree reads, so copying an object is a write followed by a read. Nesting depth is checked
 * before building, because BuildTree recurses once per level.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene_assets.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

using nlohmann::json;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  // Destroyed objects can still be in the list, so they are filtered out here.
  for (auto& o : objects)
    if (!o->IsDestroyed() && o->transform()->parent() == nullptr) out.push_back(o.get());
  return out;
}

namespace {

// A function-local static exists from its first use, so handlers can be added during static
// initialisation. The map orders them by token, which is the order of registration.
std::map<int, std::function<void(Scene&)>>& LoadedHandlers() {
  static std::map<int, std::function<void(Scene&)>> h;
  return h;
}
int gNextHandler = 1;

// Scene names select a file of the scenes directory and nothing else.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length of 3 keeps the null character in the set; without it the string would end
  // after the backslash. "a/b" is refused, "Main.v2" passes.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::filesystem::path ScenePath(const World& w, const std::string& name) {
  return w.player->options().scenesPath / (name + ".scene.json");
}

// Reads an optional value. A missing key gives the default silently; a value of the wrong type
// gives the default with a warning, so one bad entry does not fail the whole load.
template <class T>
T Get(const json& j, const char* key, T def, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  try {
    return it->get<T>();
  } catch (const std::exception& e) {
    Debug::LogWarning("'" + std::string(key) + "' of '" + where + "' is not valid (" + e.what() + "); using the default");
    return def;
  }
}

// Creates one component, attaches it and then fills its fields. An entry that cannot be used is
// logged and skipped, and the rest of the object is still built.
void ReadComponent(GameObject* go, const json& cj) {
  if (!cj.is_object()) {
    Debug::LogWarning("A component entry of '" + go->name() + "' is not an object (skipped)");
    return;
  }
  std::string type = Get<std::string>(cj, "type", "", go->name());
  // The object already has its transform, and BuildTree fills it from the "transform" entry.
  if (type == "Transform") return;
  const ComponentType* ct = ComponentRegistry::Find(type);
  if (!ct) {
    Debug::LogWarning("Unknown component type '" + type + "' on '" + go->name() + "' (skipped)");
    return;
  }
  std::shared_ptr<Component> comp = ct->create();
  // Set before the component is attached, so AddComponent already sees the right enabled state.
  comp->set_enabled(Get<bool>(cj, "enabled", true, go->name()));
  Component* c = go->AddComponent(comp);
  if (!c) return;
  auto fit = cj.find("fields");
  if (fit != cj.end() && fit->is_object()) {
    for (auto& [key, value] : fit->items()) {
      const FieldInfo* f = ct->FindField(key);
      if (!f) {
        Debug::LogWarning("Unknown field '" + key + "' of component '" + type + "' on '" + go->name() + "' (skipped)");
        continue;
      }
      // A value that does not convert costs only its own field; the loop goes on with the next
      // one.
      try {
        f->set(*c, value);
      } catch (const std::exception& e) {
        Debug::LogWarning("Field '" + key + "' of component '" + type + "' on '" + go->name() +
                          "' is not valid (" + e.what() + "); skipped");
      }
    }
  }
  // Comes after the whole field loop, so the component can derive state from the complete set of
  // values.
  World::Invoke(c, "AfterDeserialize", [c] { c->AfterDeserialize(); });
}

// Builds an object tree that is not yet live: no lifecycle calls until GoLive.
GameObject* BuildTree(World& w, const json& j, Transform* parent, Scene* scene) {
  if (!j.is_object()) {
    Debug::LogWarning("An object entry is not a JSON object (skipped)");
    return nullptr;
  }
  std::string name = Get<std::string>(j, "name", "GameObject", "object");
  auto go = std::make_shared<GameObject>(name);
  // Once this function returns, its own shared_ptr is gone and the raw pointer it gives back
  // relies on the scene owning the object.
  w.AddObject(go, scene);
  Transform* t = go->transform();
  if (parent) t->SetParent(parent, false);
  go->layer = Get<int>(j, "layer", 0, name);
  go->tag = Get<std::string>(j, "tag", "Untagged", name);
  auto tj = j.find("transform");
  if (tj != j.end() && tj->is_object()) {
    t->set_localPosition(Get<Vector3>(*tj, "position", Vector3{}, name));
    t->set_localRotation(Get<Quaternion>(*tj, "rotation", Quaternion{}, name));
    t->set_localScale(Get<Vector3>(*tj, "scale", Vector3::one(), name));
  }
  // Settled before any component is attached or any child is built.
  if (!Get<bool>(j, "active", true, name)) go->SetActive(false);
  auto cs = j.find("components");
  if (cs != j.end() && cs->is_array())
    for (auto& cj : *cs) ReadComponent(go.get(), cj);
  auto ch = j.find("children");
  // An unusable child returns null, which is ignored here, so its siblings are still built.
  if (ch != j.end() && ch->is_array())
    for (auto& kid : *ch) BuildTree(w, kid, go->transform(), scene);  // a component may have replaced t
  return go.get();
}

// How deeply the objects of a list nest (1: no children), measured without
// recursion so that any file can be measured. Stops counting past the limit.
// `list` says whether `objects` is a list of objects or one object (never
// copied: a copy of a deep tree would recurse as deeply as it nests).
int TreeDepth(const json& objects, bool list = true) {
  struct Item {
    const json* node;
    int depth;
  };
  std::vector<Item> todo;
  if (!list)
    todo.push_back({&objects, 1});
  else if (objects.is_array())
    for (const auto& o : objects) todo.push_back({&o, 1});
  int deepest = 0;
  // Works through an explicit stack. A root with a child that has a child of its own puts 1, 2 and
  // 3 on it and returns 3; an empty list returns 0.
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, it.depth);
    // Depth grows by one per level, so the result goes no further than one past the limit, which
    // is enough for callers that test for greater than kMaxTreeDepth.
    if (deepest > kMaxTreeDepth) break;
    if (!it.node->is_object()) continue;
    auto ch = it.node->find("children");
    if (ch == it.node->end() || !ch->is_array()) continue;
    for (const auto& kid : *ch) todo.push_back({&kid, it.depth + 1});
  }
  return deepest;
}

std::string TooDeep() {
  return "objects nest deeper than " + std::to_string(kMaxTreeDepth) + " levels";
}

// Reads and checks a scene file without touching the world. Each failure is logged with its cause
// and returns false; `out` is meant for use only after true.
bool ReadSceneFile(const World& w, const std::string& name, json& out) {
  if (!IsPlainName(name)) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: a scene name is a plain file name");
    return false;
  }
  std::filesystem::path path = ScenePath(w, name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: no scene file " + path.string());
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    // The last two arguments make the parser throw on bad input and accept comments in the file.
    out = json::parse(ss.str(), nullptr, true, true);
  } catch (const std::exception& e) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: " + path.string() + " is not valid JSON (" + e.what() + ")");
    return false;
  }
  // A document without "objects" passes and gives an empty scene; an "objects" entry that is not
  // an array is refused.
  if (!out.is_object() || (out.contains("objects") && !out["objects"].is_array())) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: " + path.string() + " has no \"objects\" list");
    return false;
  }
  if (out.contains("objects") && TreeDepth(out["objects"]) > kMaxTreeDepth) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: " + path.string() + ": " + TooDeep());
    return false;
  }
  return true;
}

// Accepts a bare object or a wrapper around exactly one: {"name":"A"} and
// {"objects":[{"name":"A"}]} both give the object named A, while two entries give null. The result
// points into `tree` and is valid only as long as `tree` is.
const json* TemplateRoot(const json& tree) {
  if (tree.is_object() && tree.contains("objects")) {
    const json& arr = tree["objects"];
    if (!arr.is_array() || arr.size() != 1 || !arr[0].is_object()) return nullptr;
    return &arr[0];
  }
  return tree.is_object() ? &tree : nullptr;
}

}  // namespace

bool LoadSceneNow(World& w, const std::string& name) {
  json doc;
  // Everything that can be refused is refused before the active scene is replaced, so a bad file
  // leaves the current scene in place.
  if (!ReadSceneFile(w, name, doc)) return false;
  w.ReplaceActiveScene(std::make_unique<Scene>(name));
  Scene* scene = w.activeScene();
  std::vector<GameObject*> roots;
  auto objs = doc.find("objects");
  if (objs != doc.end()) {
    for (auto& oj : *objs) {
      GameObject* go = BuildTree(w, oj, nullptr, scene);
      if (!go) continue;
      // The flag is read on top-level entries only, and the tree moves before it goes live, so its
      // callbacks already find it in its final scene.
      if (oj.is_object() && Get<bool>(oj, "dontDestroyOnLoad", false, go->name()))
        w.MoveTree(go, w.dontDestroyScene());
      roots.push_back(go);
    }
  }
  // Every object exists before the first Awake, so Awake may look the others up.
  for (GameObject* go : roots)
    if (!IsNull(go)) go->GoLiveInternal();
  // Iterates over a copy, because a handler may add or remove handlers. One removed by an earlier
  // handler is skipped by the check below; one added now waits for the next load.
  auto handlers = LoadedHandlers();
  for (auto& [token, h] : handlers) {
    if (!LoadedHandlers().count(token)) continue;
    try {
      h(*scene);
    } catch (const std::exception& e) {
      Debug::LogException(std::string(e.what()) + " (in a scene-loaded handler)");
    }
  }
  return true;
}

// Runs the pending request if it is due. The call at the start of a frame takes only a synchronous
// request flagged betweenFrames; the call near the end takes the others.
void ProcessSceneRequest(World& w, bool frameStart) {
  // The flag keeps a load from starting inside another one.
  if (!w.sceneRequest || w.inSceneLoadStep) return;
  World::SceneRequest& r = *w.sceneRequest;
  if (frameStart && !(r.betweenFrames && !r.async)) return;
  // An asynchronous request made in frame 10 is held through frame 10 and can load near the end of
  // frame 11.
  if (r.async && r.requestFrame >= w.time.frameCount) {
    if (!frameStart)
      for (auto& op : r.ops) op->SetProgress(0.9f);
    return;  // an asynchronous load finishes on a later frame
  }
  // One operation that withholds activation holds back the whole request, including operations
  // merged in from earlier requests. The test repeats on later frames.
  for (auto& op : r.ops)
    if (!op->allowSceneActivation) {
      op->SetProgress(0.9f);
      return;
    }
  // Taken out of the world before loading, so a scene change asked for by an Awake creates a new
  // request and leaves this one alone.
  auto req = std::move(w.sceneRequest);
  w.inSceneLoadStep = true;
  LoadSceneNow(w, req->name);
  w.inSceneLoadStep = false;
  // Operations complete only after the objects are live and the scene-loaded handlers have run.
  for (auto& op : req->ops) op->Complete();
}

namespace {
// Records a scene change, merging it with one still pending. A null `op` means a synchronous
// request.
bool Request(World& w, const std::string& name, AsyncOperationPtr op) {
  if (!SceneManager::SceneExists(name)) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: no such scene in " +
                    w.player->options().scenesPath.string());
    return false;
  }
  // The last request wins; operations of an earlier one finish with it.
  std::vector<AsyncOperationPtr> ops;
  // Read before `op` is moved from. LoadSceneAsync("A") followed by LoadScene("B") loads B, stays
  // asynchronous and completes the operation of A with it.
  bool async = static_cast<bool>(op);
  if (w.sceneRequest) {
    ops = std::move(w.sceneRequest->ops);
    async = async || w.sceneRequest->async;
  }
  if (op) ops.push_back(std::move(op));
  w.sceneRequest = std::make_unique<World::SceneRequest>();
  World::SceneRequest& r = *w.sceneRequest;
  r.name = name;
  r.ops = std::move(ops);
  r.requestFrame = w.time.frameCount;
  r.async = async;
  // Also true for a request made during a load step, so a synchronous one is taken up by the next
  // ProcessSceneRequest call, even if that is the one at the start of a frame.
  r.betweenFrames = !w.inFrame || w.inSceneLoadStep;
  return true;
}
}  // namespace

void SceneManager::LoadScene(const std::string& name) { Request(RequireWorld(), name, nullptr); }

AsyncOperationPtr SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  // Callers must test for null, which is the answer when the scene does not exist.
  if (!Request(RequireWorld(), name, op)) return nullptr;
  return op;
}

Scene* SceneManager::GetActiveScene() {
  World* w = CurrentWorld();
  return w ? w->activeScene() : nullptr;
}

// Checks only that the file is there; its content may still be refused at load time. The
// error_code overload turns file system errors into false.
bool SceneManager::SceneExists(const std::string& name) {
  World* w = CurrentWorld();
  if (!w || !IsPlainName(name)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(ScenePath(*w, name), ec);
}

// Handlers belong to the process, not to a world, and stay until removed with the token returned
// here.
int SceneManager::AddSceneLoadedHandler(std::function<void(Scene&)> handler) {
  int token = gNextHandler++;
  LoadedHandlers()[token] = std::move(handler);
  return token;
}

void SceneManager::RemoveSceneLoadedHandler(int token) { LoadedHandlers().erase(token); }

// ---------------------------------------------------------------- templates

std::shared_ptr<const json> Template::Parse(const std::string& text, const std::string& sourceName) {
  json doc;
  try {
    doc = json::parse(text, nullptr, true, true);
  } catch (const std::exception& e) {
    Debug::LogError("Template '" + sourceName + "' is not valid JSON (" + e.what() + ")");
    return nullptr;
  }
  const json* root = TemplateRoot(doc);
  if (!root) {
    Debug::LogError("Template '" + sourceName + "' must hold exactly one object");
    return nullptr;
  }
  if (TreeDepth(*root, false) > kMaxTreeDepth) {
    Debug::LogError("Template '" + sourceName + "': " + TooDeep());
    return nullptr;
  }
  // Stores the whole document with any "objects" wrapper; Instantiate finds the root again.
  return std::make_shared<const json>(std::move(doc));
}

GameObject* Instantiate(const json& objectTree, Transform* parent) {
  World& w = RequireWorld();
  const json* root = TemplateRoot(objectTree);
  if (!root) {
    Debug::LogError("Instantiate: the template must hold exactly one object");
    return nullptr;
  }
  // Checked here as well, since a tree can arrive without having passed through Template::Parse.
  if (TreeDepth(*root, false) > kMaxTreeDepth) {
    Debug::LogError("Instantiate: " + TooDeep());
    return nullptr;
  }
  // A destroyed parent counts as none, so the object becomes a root of the active scene.
  if (parent && IsNull(parent)) parent = nullptr;
  Scene* scene = parent ? parent->gameObject()->scene() : w.activeScene();
  GameObject* go = BuildTree(w, *root, parent, scene);
  if (!go) return nullptr;
  // Renamed before going live, so callbacks already see the new name: "Coin" becomes
  // "Coin(Clone)".
  go->set_name(go->name() + "(Clone)");
  // Ignored under a parent, because the tree has to stay in its parent's scene.
  if (!parent && Get<bool>(*root, "dontDestroyOnLoad", false, go->name())) w.MoveTree(go, w.dontDestroyScene());
  go->GoLiveInternal();
  return go;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (IsNull(original)) {
    Debug::LogError("Instantiate: the object to copy is null");
    return nullptr;
  }
  // The copy takes the same assets (clips, controllers) the original names.
  auto assets = std::make_shared<SceneAssets>();
  json tree;
  {
    // Lives only for the serialization; the scope that uses the collected assets opens after this
    // one has closed.
    SceneAssetScope collect(assets, true);
    tree = SerializeObject(original);
  }
  tree["name"] = original->name();
  SceneAssetScope use{std::shared_ptr<const SceneAssets>(assets)};
  GameObject* go = Instantiate(tree, parent);
  if (go && !parent) {
    // A copy without a parent stands where the original stands in the world.
    Transform* t = go->transform();
    const Transform* o = original->transform();
    // Without a parent, local values are world values. An original at x 1 under an unrotated,
    // unscaled parent at x 10 gives a copy at x 11, not 1.
    t->set_localPosition(o->position());
    t->set_localRotation(o->rotation());
    t->set_localScale(o->lossyScale());
  }
  return go;
}

// Writes the object and its live descendants, one recursion per level. A null or destroyed object
// gives an empty JSON object. The dontDestroyOnLoad flag is not written, so a copy made without a
// parent starts in the active scene.
json SerializeObject(const GameObject* go) {
  json j = json::object();
  if (IsNull(go)) return j;
  const Transform* t = go->transform();
  j["name"] = go->name();
  j["active"] = go->activeSelf();
  j["layer"] = go->layer;
  j["tag"] = go->tag;
  j["transform"] = {{"position", t->localPosition()}, {"rotation", t->localRotation()}, {"scale", t->localScale()}};
  json comps = json::array();
  for (auto& c : go->components()) {
    // A plain transform is the "transform" entry; a derived one (a UI
    // rectangle) is also written as a component, with its own fields.
    if (c->IsDestroyed() || (c.get() == t && typeid(*c) == typeid(Transform))) continue;
    // Looked up by exact dynamic type, so an unregistered subclass is left out, not written as its
    // base.
    const ComponentType* ct = ComponentRegistry::Find(std::type_index(typeid(*c)));
    if (!ct) {
      Debug::LogWarning(std::string("Component '") + c->TypeName() + "' of '" + go->name() +
                        "' is not registered and is not copied");
      continue;
    }
    json fields = json::object();
    // A getter that throws leaves out just its own field, and the copy keeps the component's
    // initial value for it.
    for (auto& f : ct->fields) {
      try {
        fields[f.name] = f.get(*c);
      } catch (const std::exception& e) {
        Debug::LogWarning("Field '" + f.name + "' of '" + ct->name + "' could not be written (" + e.what() + ")");
      }
    }
    comps.push_back({{"type", ct->name}, {"enabled", c->enabled()}, {"fields", std::move(fields)}});
  }
  j["components"] = std::move(comps);
  json kids = json::array();
  for (Transform* k : t->children())
    if (!IsNull(k)) kids.push_back(SerializeObject(k->gameObject()));
  j["children"] = std::move(kids);
  return j;
}

}  // namespace engine
