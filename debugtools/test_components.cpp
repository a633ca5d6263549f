/*
 * Starts a script-driven component after a delay and gives its script two view lists as JSON.
 * TestDelayCall holds the settings and copies them to a new TestLuaBehaviour, whose Start turns
 * the lists into text and sets up the script. RegisterDebugComponents declares the fields of these
 * and the other debug components.
 */
#include "debugtools/test_components.h"

#include "debugtools/debug_overlay.h"
#include "debugtools/run_map_debugger.h"
#include "debugtools/test_main.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "host/script_calls.h"

namespace VDX {

void to_json(nlohmann::json& j, const TestLuaViewItem& item) {
  j = nlohmann::json{{"prefabName", item.prefabName}, {"viewLayer", static_cast<int>(item.viewLayer)}};
}
// Missing keys give an empty name and layer 1 (Game); a value of the wrong type throws.
void from_json(const nlohmann::json& j, TestLuaViewItem& item) {
  item.prefabName = j.value("prefabName", "");
  item.viewLayer = static_cast<TestLuaViewLayer>(j.value("viewLayer", 1));
}

std::string TestLuaBehaviour::ListJson(const std::vector<TestLuaViewItem>& list) {
  // Starts as an array, so an empty list gives "[]" and not "null".
  nlohmann::json j = nlohmann::json::array();
  for (const auto& item : list) j.push_back(item);
  return j.dump();
}

void TestLuaBehaviour::Start() {
  engine::Debug::Log("TestLuaBehaviour:start()");
  SetUpScript(LuaFilePath, {},
              {{"_viewConstJson", ListJson(luaViewConstList)}, {"_viewPopJson", ListJson(luaViewPopList)}});
  ScriptCalls::CallBehaviourFunction(luaStart);
}

void TestDelayCall::Start() { StartCoroutine(DelayedStart()); }

engine::Task TestDelayCall::DelayedStart() {
  // The settings are read after the wait, so changes made to them within the 0.2 seconds still
  // count.
  co_await engine::WaitForSeconds{0.2f};
  engine::Debug::Log("excue");
  AddBehaviour();
}

void TestDelayCall::AddBehaviour() {
  // The fields can be filled after the component is added because its Awake is empty and it first
  // reads them in Start.
  auto* behaviour = gameObject()->AddComponent<TestLuaBehaviour>();
  behaviour->LuaFilePath = CallLuaFile;
  behaviour->luaViewConstList = luaViewConstList;
  behaviour->luaViewPopList = luaViewPopList;
}

void TestDelayCall::RefreshLua() {
  // Looked up before the new one is added, so the search cannot pick the replacement. With none
  // present, this only adds one.
  if (auto* old = GetComponent<TestLuaBehaviour>()) engine::Object::Destroy(old);
  AddBehaviour();
  ScriptCalls::LogRefreshLua();
}

void RegisterDebugComponents() {
  // Lua binding calls this too; the static initialiser makes later calls do nothing.
  static const bool registered = [] {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<TestDelayCall>("TestDelayCall")
        .Field("CallLuaFile", &TestDelayCall::CallLuaFile)
        .Field("luaViewConstList", &TestDelayCall::luaViewConstList)
        .Field("luaViewPopList", &TestDelayCall::luaViewPopList);
    ComponentRegistry::Register<TestLuaBehaviour>("TestLuaBehaviour")
        .Field(
            "LuaFilePath", [](const TestLuaBehaviour& b) { return nlohmann::json(b.LuaFilePath); },
            [](TestLuaBehaviour& b, const nlohmann::json& j) { b.LuaFilePath = j.get<std::string>(); })
        .Field("luaViewConstList", &TestLuaBehaviour::luaViewConstList)
        .Field("luaViewPopList", &TestLuaBehaviour::luaViewPopList);
    ComponentRegistry::Register<RunMapDebugger>("RunMapDebugger").Field("showLogInGui", &RunMapDebugger::showLogInGui);
    ComponentRegistry::Register<TestMain>("TestMain");
    ComponentRegistry::Register<TestHide>("TestHide");
    ComponentRegistry::Register<DebugOverlay>("DebugOverlay").Field("visible", &DebugOverlay::visible);
    return true;
  }();
  (void)registered;
}

}  // namespace VDX
