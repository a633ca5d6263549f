/*
 * Exposes the host's classes to Lua under the VDX names. AddHostLuaOpener lists the binding
 * functions in dependency order, and RegisterHostLua binds the build configuration, the script
 * manager, the entry and scene components, the call helpers and the SDK messenger. Several
 * accessors are small lambdas because scripts see another shape than C++ does: enums as plain
 * numbers, object references as the objects themselves.
 */
#include "host/lua_bindings.h"

#include "host/build_config.h"
#include "host/data_components.h"
#include "host/host_setup.h"
#include "host/lua_behaviour.h"
#include "host/lua_tools.h"
#include "host/main.h"
#include "host/script_calls.h"
#include "host/scriptor_manager.h"
#include "host/sdk_messenger.h"
#include "lua/engine/component_fields.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

#ifdef VDX_HOST_WITH_FOUNDATION_LUA
namespace VDX {
void RegisterFoundationLua(lua::State& state);  // foundation/lua_bindings.cpp
}
#endif

namespace VDX {

namespace {
// The engine object a script value carries: null for nil and for destroyed
// objects, whatever bound type the value has. A value that is no engine object
// (a table, a plain host object) is taken as present.
const engine::Object* EngineObjectOf(const lua::Ref& value) {
  // Stands for "present, but not an engine object". Only its being non-null matters; it is never a
  // real scene object. One marker is shared by all calls.
  static const engine::Object* const kPresent = [] {
    static engine::Object marker;
    return &marker;
  }();
  lua_State* L = value.state();
  // Nil and a reference without a state both count as null, and nothing has been pushed yet at
  // this return.
  if (!L || value.type() == LUA_TNIL) return nullptr;
  value.Push(L);
  const engine::Object* object = kPresent;
  // The released check comes first, so a destroyed object gives null and does not fall through to
  // the marker. A table is neither released nor an engine object, so it keeps the marker.
  if (lua::IsReleasedObject(L, -1)) object = nullptr;
  else if (engine::Object* o = lua::EngineObjectAt(L, -1)) object = o;
  // Balances the Push above; the stack must be left as it was found.
  lua_pop(L, 1);
  return object;
}
}  // namespace

void RegisterHostLua(lua::State& state) {
  lua_State* L = state.L();

  lua::Enum<PackageType>(L, "VDX.PackageType");
  // Scripts read and write pkgType as a number, so BackupPackage shows up as 1, and comparing it
  // with a number works directly.
  lua::Class<BuildConfigData>(L, "VDX.BuildConfigData")
      .Constructor<>()
      .Field("debug", &BuildConfigData::debug)
      .Property(
          "pkgType", [](const BuildConfigData& d) { return static_cast<int>(d.pkgType); },
          [](BuildConfigData& d, int v) { d.pkgType = static_cast<PackageType>(v); })
      .Field("versionName", &BuildConfigData::versionName)
      .Field("versionCode", &BuildConfigData::versionCode)
      .Field("packageName", &BuildConfigData::packageName)
      .Field("optional", &BuildConfigData::optional);
  // The flat fields and config are separate copies, filled together by BuildFrom. Setting debug on
  // this object changes what IsDebug returns but not what WriteBuildConfig writes; for that the
  // script has to set the field in config.
  lua::Class<BuildConfig>(L, "VDX.BuildConfig")
      .StaticProperty("Instance", [] { return BuildConfig::Instance(); })
      .StaticFunction("GetInstance", [] { return BuildConfig::GetInstance(); })
      .Property("config", [](BuildConfig& c) -> BuildConfigData& { return c.config; })
      .Field("debug", &BuildConfig::debug)
      .Property(
          "pkgType", [](const BuildConfig& c) { return static_cast<int>(c.pkgType); },
          [](BuildConfig& c, int v) { c.pkgType = static_cast<PackageType>(v); })
      .Field("versionName", &BuildConfig::versionName)
      .Field("versionCode", &BuildConfig::versionCode)
      .Field("packageName", &BuildConfig::packageName)
      .Method("IsDebug", &BuildConfig::IsDebug)
      .Method("isNormalPkg", &BuildConfig::isNormalPkg)
      .Method("isBackupPack", &BuildConfig::isBackupPack)
      .Method("isHotPatch", &BuildConfig::isHotPatch)
      .Method("WriteBuildConfig", &BuildConfig::WriteBuildConfig);

  // The static fields are bound to the class's own static variables, not to an instance. LuaEnv
  // and mResLoader have getters only.
  lua::Class<ScriptorManager, engine::Component>(L, "VDX.ScriptorManager")
      .StaticProperty("Instance", [] { return ScriptorManager::Instance(); })
      .StaticField("PUBLIC_KEY", &ScriptorManager::PUBLIC_KEY)
      .StaticField("willRestart", &ScriptorManager::willRestart)
      .StaticField("isRestarted", &ScriptorManager::isRestarted)
      .StaticFunction("RestartGame", &ScriptorManager::RestartGame)
      .StaticFunction("ReallyRestartGame",
                      [] {
                        // This object has to be a named local: it lives until the lambda returns
                        // and so spans the whole restart call. A temporary would be gone before
                        // the next line.
                        ScriptorManager::ScriptCall fromScript;
                        ScriptorManager::ReallyRestartGame();
                      })
      .Constant("GCInterval", ScriptorManager::GCInterval)
      .Field("lastGCTime", &ScriptorManager::lastGCTime)
      .Property("mResLoader", [](ScriptorManager& m) { return m.mResLoader; })
      .Property("LuaEnv", [](ScriptorManager& m) { return m.LuaEnv(); })
      .Method("LoadLua", [](ScriptorManager& m, std::string path) { return m.LoadLua(path); });

  // The script environment as scripts see it: run a chunk, its global table,
  // the housekeeping tick. Destroying it stays with the host (a script would
  // pull the ground from under itself); restarts do that.
  lua::Class<lua::State>(L, "VDX.LuaEnv")
      .Method("DoString",
              [](lua::State& env, const std::string& code, std::optional<std::string> chunkName,
                 std::optional<lua::Table> scope) {
                // Without a name the chunk is called "chunk". A missing or invalid scope becomes a
                // null pointer, while a valid table is passed as the chunk's environment, the way
                // LuaBehaviour runs its file.
                env.DoString(code, chunkName.value_or("chunk"), scope && scope->valid() ? &*scope : nullptr);
              })
      .Property("Global", [](const lua::State& env) { return env.Globals(); })
      .Method("Tick", &lua::State::Tick);

  // Wrapped in a lambda so that the ScriptCall object surrounds App::Restart, as it does for
  // ReallyRestartGame above.
  lua::Class<App>(L, "VDX.App").StaticFunction("Restart", [] {
    ScriptorManager::ScriptCall fromScript;
    App::Restart();
  });

  lua::Class<Main, engine::Component>(L, "VDX.Main")
      // The bound Application table (nil before start and while a restart
      // runs); a table set here receives the host's calls from then on.
      .Property(
          "application",
          [](const Main& m) {
            // The application may be empty or some other IApplication; the cast gives null in both
            // cases, and the script then gets an empty table reference.
            auto* bound = dynamic_cast<const LuaApplication*>(m.application.get());
            return bound ? bound->table() : lua::Table();
          },
          [](Main& m, lua::Table table) {
            // Assigning nil clears the application; a table is wrapped in a new LuaApplication
            // that replaces the former one.
            m.application = table.valid() ? std::make_shared<LuaApplication>(std::move(table)) : nullptr;
          })
      .Field("widthInPixels", &Main::widthInPixels)
      .Field("heightInPixels", &Main::heightInPixels)
      .Method("RestartGame", &Main::RestartGame);
  lua::Class<EnterGame, engine::Component>(L, "VDX.EnterGame");

  // Serialized fields come from the component registry (host_setup.cpp), which
  // scene loading reads too; members bound after them are the scripts' own view.
  RegisterHostComponents();
  // The registry must already hold the fields, so the RegisterHostComponents call has to stay
  // above every BindSerializedFields. Injections is bound again below so that scripts get
  // Injection objects in place of the JSON form.
  lua::BindSerializedFields(lua::Class<LuaBehaviour, engine::Component>(L, "VDX.LuaBehaviour"))
      .Property("scriptEnv", [](LuaBehaviour& b) { return b.scriptEnv; })
      .Property("luaStart", [](LuaBehaviour& b) { return b.luaStart; })
      .Property("luaUpdate", [](LuaBehaviour& b) { return b.luaUpdate; })
      .Property("luaOnDestroy", [](LuaBehaviour& b) { return b.luaOnDestroy; })
      .Property("luaOnGUI", [](LuaBehaviour& b) { return b.luaOnGUI; })
      .Property("Injections", [](LuaBehaviour& b) {
        // A copy of the list: adding or removing entries in it does not change the component.
        std::vector<Injection> out = b.Injections;
        return out;
      });
  // Resolve gets no owner here, so a path is looked up in the loaded scenes without trying the
  // behaviour's own tree first. Setting value stores the object itself, which Resolve then prefers
  // to the path.
  lua::Class<Injection>(L, "VDX.Injection")
      .Constructor<>()
      .Field("name", &Injection::name)
      .Property(
          "value", [](const Injection& i) { return i.Resolve(); },
          [](Injection& i, engine::GameObject* go) { i.value = go; });

  lua::BindSerializedFields(lua::Class<LuaBind, engine::Component>(L, "VDX.LuaBind"))
      .Property("resList",
                [](LuaBind& b) {
                  // One entry per reference, in the same order, so an index in this list matches
                  // the index in the component's resList.
                  std::vector<engine::Object*> out;
                  for (auto& r : b.resList) out.push_back(r.Get());
                  return out;
                })
      .Property("resMapList", [](LuaBind& b) { return b.resMapList; });
  lua::Class<LuaBind::Item>(L, "VDX.LuaBind.Item")
      .Constructor<>()
      .Field("name", &LuaBind::Item::name)
      .Property("value", [](const LuaBind::Item& i) { return i.value.Get(); });

  // The enum gives scripts the names, while GetBindType returns the number: Element is 1 and
  // Component is 2.
  lua::Enum<Bind::BindType>(L, "VDX.Bind.BindType");
  lua::BindSerializedFields(lua::Class<Bind, engine::Component>(L, "VDX.Bind"))  // BindType, TypeName, ClassName
      .Method("GetBindType", [](const Bind& b) { return static_cast<int>(b.GetBindType()); })
      .Property("ComponentName", &Bind::ComponentName);
  lua::Class<Coroutine_Runner, engine::Component>(L, "VDX.Coroutine_Runner");

  // IsNull takes any script value and passes it through EngineObjectOf, which turns nil and
  // destroyed objects into a null pointer before LuaTools sees them.
  lua::Class<LuaTools>(L, "VDX.LuaTools")
      .StaticFunction("OrbisActionLuaCall", &LuaTools::OrbisActionLuaCall)
      .StaticFunction("ActionLuaCall", &LuaTools::ActionLuaCall)
      .StaticFunction("OrbisActionLuaCallString", &LuaTools::OrbisActionLuaCallString)
      .StaticFunction("IsNull", [](lua::Ref value) { return LuaTools::IsNull(EngineObjectOf(value)); });

  // The script name differs from the C++ one: scripts reach SDKMessenger as VDX.SDKBridge, and its
  // component as a name nested below that.
  lua::Class<SDKMessenger>(L, "VDX.SDKBridge")
      .StaticFunction("CreateSDKMessenger", &SDKMessenger::CreateSDKMessenger)
      .StaticField("isInitSDKMessenger", &SDKMessenger::isInitSDKMessenger);
  lua::Class<SDKMessengerLogic, engine::Component>(L, "VDX.SDKBridge.SDKMessengerLogic")
      .Method("CallLuaMsg", &SDKMessengerLogic::CallLuaMsg);
}

void AddHostLuaOpener() {
  // The static local makes repeated calls harmless, since the openers are added during its one
  // initialization.
  static const bool added = [] {
    // The host's components derive from the engine's classes, which must be bound
    // first; adding an opener again keeps its place.
    lua::State::AddOpener("engine", &lua::RegisterEngineLua);
#ifdef VDX_HOST_WITH_FOUNDATION_LUA
    // Stays between the engine and the host openers, and is present only in builds that define
    // VDX_HOST_WITH_FOUNDATION_LUA.
    lua::State::AddOpener("foundation", &RegisterFoundationLua);
#endif
    lua::State::AddOpener("host", &RegisterHostLua);
    return true;
  }();
  (void)added;
}

}  // namespace VDX
