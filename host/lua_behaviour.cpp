#include "host/lua_behaviour.h"

#include "host/script_calls.h"
#include "host/scriptor_manager.h"
#include "lua/state.h"

namespace VDX {

engine::GameObject* Injection::Resolve() const {
  if (engine::GameObject* go = value.Get()) return go;
  return valuePath.empty() ? nullptr : engine::GameObject::Find(valuePath);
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
  scriptEnv.Set("self", this);
  for (const Injection& injection : injections) scriptEnv.Set(injection.name, injection.Resolve());
  for (const auto& [key, text] : textFields) scriptEnv.Set(key, text);

  std::string module = path;
  std::optional<std::string> code = manager->LoadLua(module);
  if (!code) throw lua::Error("LuaBehaviour: script file not found: " + path + ".lua");
  env->DoString(*code, path, &scriptEnv);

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
void LuaBehaviour::Update() { ScriptCalls::CallBehaviourFunction(luaUpdate); }
void LuaBehaviour::OnGUI() { ScriptCalls::CallBehaviourFunction(luaOnGUI); }

void LuaBehaviour::OnDestroy() {
  // The tear-down happens even when "onDestroy" raises.
  struct TearDown {
    LuaBehaviour* self;
    ~TearDown() {
      self->TearDownScript();
      self->Injections.clear();
    }
  } tearDown{this};
  ScriptCalls::CallBehaviourFunction(luaOnDestroy);
}

}  // namespace VDX
