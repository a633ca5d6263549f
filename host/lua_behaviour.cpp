/*
 * Runs a Lua file as the behaviour of a scene component. Awake builds the environment, resolves
 * the injections, runs the file and keeps its life-cycle functions; Start, Update and OnGUI then
 * call the kept functions, and OnDestroy calls the last one before releasing them all. The
 * references point into the script state, which is why they are dropped together in
 * TearDownScript.
 */
#include "host/lua_behaviour.h"

#include "engine/core/transform.h"
#include "host/script_calls.h"
#include "host/scriptor_manager.h"
#include "lua/state.h"

namespace VDX {

namespace {
// `path` ("a/b/c") from `from` itself: its first part names `from`.
engine::GameObject* FindFrom(engine::GameObject* from, const std::string& path) {
  // With "Canvas/Board/Cell" and an object named Canvas, the rest "Board/Cell" is searched below
  // it; plain "Canvas" gives the object itself.
  size_t slash = path.find('/');
  if (path.substr(0, slash) != from->name()) return nullptr;
  if (slash == std::string::npos) return from;
  engine::Transform* t = from->transform()->Find(path.substr(slash + 1));
  return t ? t->gameObject() : nullptr;
}
}  // namespace

engine::GameObject* Injection::Resolve(const engine::GameObject* owner) const {
  // An object set directly wins over the path.
  if (engine::GameObject* go = value.Get()) return go;
  if (valuePath.empty()) return nullptr;
  std::string path = valuePath.front() == '/' ? valuePath.substr(1) : valuePath;
  // A leading slash means the path starts at a scene root, so the search of the owner's own tree
  // is skipped.
  if (owner && valuePath.front() != '/') {
    engine::Transform* root = owner->transform()->root();
    // The path is tried below the root first, then with the root's own name as its first part.
    if (engine::Transform* t = root->Find(path)) return t->gameObject();
    if (engine::GameObject* go = FindFrom(root->gameObject(), path)) return go;
  }
  if (engine::GameObject* go = engine::GameObject::Find(valuePath)) return go;
  // A hidden panel is still an object the script may show later.
  for (engine::GameObject* go : engine::GameObject::AllObjects(true)) {
    // For a path with a leading slash only parentless objects can be the start; without one, an
    // object at any depth may match the first part.
    if (valuePath.front() == '/' && go->transform()->parent() != nullptr) continue;
    if (engine::GameObject* found = FindFrom(go, path)) return found;
  }
  return nullptr;
}

void LuaBehaviour::SetUpScript(const std::string& path, const std::vector<Injection>& injections,
                               const std::vector<std::pair<std::string, std::string>>& textFields) {
  ScriptorManager* manager = ScriptorManager::Instance();
  lua::State* env = manager ? manager->LuaEnv() : nullptr;
  if (!env) throw lua::Error("LuaBehaviour: no script environment");

  scriptEnv = env->NewTable();
  lua::Table meta = env->NewTable();
  meta.Set("__index", env->Globals());
  scriptEnv.SetMetatable(meta);
  // Set before the file runs, so its top-level code can already use these names. Later values win:
  // an injection or text field named "self" replaces the component.
  scriptEnv.Set("self", this);
  for (const Injection& injection : injections) scriptEnv.Set(injection.name, injection.Resolve(gameObject()));
  for (const auto& [key, text] : textFields) scriptEnv.Set(key, text);

  // LoadLua gets a copy, so path stays as given for the chunk name and the error text.
  std::string module = path;
  std::optional<std::string> code = manager->LoadLua(module);
  if (!code) throw lua::Error("LuaBehaviour: script file not found: " + path + ".lua");
  env->DoString(*code, path, &scriptEnv);

  // Kept only locally because it runs once, after the other functions have been taken.
  auto awake = scriptEnv.Get<lua::Function>("awake");
  luaStart = scriptEnv.Get<lua::Function>("start");
  luaUpdate = scriptEnv.Get<lua::Function>("update");
  luaOnDestroy = scriptEnv.Get<lua::Function>("onDestroy");
  luaOnGUI = scriptEnv.Get<lua::Function>("onGUI");
  ScriptCalls::CallBehaviourFunction(awake);
}

void LuaBehaviour::TearDownScript() {
  luaStart.Reset();
  luaUpdate.Reset();
  luaOnDestroy.Reset();
  luaOnGUI.Reset();
  scriptEnv.Reset();
}

void LuaBehaviour::Awake() { SetUpScript(LuaFilePath, Injections, {}); }
void LuaBehaviour::Start() { ScriptCalls::CallBehaviourFunction(luaStart); }

bool LuaBehaviour::ReceiveMessage(const std::string& method, const std::string& arg) {
  // No environment exists before set-up or after tear-down, so messages arriving then are reported
  // as not handled.
  if (!scriptEnv.valid()) return false;
  lua_State* L = scriptEnv.state();
  // The script's own function only: the environment falls back to the globals,
  // which a message name must not reach.
  lua::Function fn;
  {
    // The saved top lets one settop drop everything pushed here, whether or not a function was
    // found; fn holds its own reference by then.
    const int top = lua_gettop(L);
    scriptEnv.Push(L);
    lua_pushlstring(L, method.data(), method.size());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) fn = lua::Function(L, -1);
    lua_settop(L, top);
  }
  if (!fn.valid()) return false;
  fn.Call(arg);
  return true;
}
void LuaBehaviour::Update() { ScriptCalls::CallBehaviourFunction(luaUpdate); }
void LuaBehaviour::OnGUI() { ScriptCalls::CallBehaviourFunction(luaOnGUI); }

void LuaBehaviour::OnDestroy() {
  // The tear-down happens even when "onDestroy" raises.
  struct TearDown {
    // A destructor runs on normal return and during stack unwinding alike, so the script
    // references are released after the call below in both cases.
    LuaBehaviour* self;
    ~TearDown() {
      self->TearDownScript();
      self->Injections.clear();
    }
  } tearDown{this};
  ScriptCalls::CallBehaviourFunction(luaOnDestroy);
}

}  // namespace VDX
