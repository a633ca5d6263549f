// The host's names as the scripts see them, and the messenger object.
#include <gtest/gtest.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "host/build_config.h"
#include "host/data_components.h"
#include "host/lua_tools.h"
#include "host/scriptor_manager.h"
#include "host/sdk_messenger.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

// Exercises the host's Lua bindings from both sides: script chunks run through Env().DoString,
// where a failed assert surfaces as an error, and C++ then reads the same statics, components and
// log to confirm that both see one state. Script functions report through record, and Recorder
// keeps those events in call order. The tests on this fixture run with no Application table, while
// those on HostBindingsRunning start the player themselves and keep the fixture's default one,
// which the host calls every frame.
class HostBindings : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Has to be written before the first Step, which loads the script. With Application nil the
    // host forwards no frame calls, so the tests below can compare the complete list of recorded
    // events.
    WriteResource("Application.lua.txt", "Application = nil");
    StartPlayer();
    Step();
  }
};

TEST_F(HostBindings, ScriptSideNames) {
  // The configuration is built once per process; earlier tests may have changed it.
  VDX::BuildConfig::Instance()->BuildFrom(R"({"debug": true, "packageName": "com.orbis.glint.test"})");
  // RestartGame only raises flags here. The chunk clears willRestart before another frame can act
  // on it, so no restart happens, while isRestarted stays true for the C++ check below.
  Env().DoString(R"(
    assert(VDX.PackageType.Normal == 0 and VDX.PackageType.BackupPackage == 1 and VDX.PackageType.HotPackage == 2)
    assert(not pcall(function() VDX.PackageType.Normal = 5 end), 'enums are read-only')
    assert(VDX.ScriptorManager.GCInterval == 1.0)
    assert(#VDX.ScriptorManager.PUBLIC_KEY == 200)
    assert(VDX.ScriptorManager.Instance ~= nil)
    assert(VDX.ScriptorManager.willRestart == false)
    VDX.ScriptorManager.RestartGame()
    assert(VDX.ScriptorManager.willRestart == true and VDX.ScriptorManager.isRestarted == true)
    VDX.ScriptorManager.willRestart = false
    assert(type(VDX.App.Restart) == 'function')
    local cfg = VDX.BuildConfig.Instance
    assert(cfg:IsDebug() == true and cfg.debug == true)
    assert(cfg:isNormalPkg() and not cfg:isBackupPack() and not cfg:isHotPatch())
    assert(cfg.versionName == '1.0.1' and cfg.versionCode == 2, cfg.versionName)
    assert(cfg.packageName == 'com.orbis.glint.test')
    assert(VDX.BuildConfig.GetInstance().pkgType == VDX.PackageType.Normal)
    local d = VDX.BuildConfigData()
    assert(d.versionName == '1.0.1' and d.versionCode == 2 and d.debug == false and d.packageName == '')
    local code = VDX.ScriptorManager.Instance:LoadLua('Application')
    assert(code == 'Application = nil', tostring(code))
    assert(VDX.ScriptorManager.Instance:LoadLua('no.such') == nil)
    local held = VDX.ScriptorManager.Instance.mResLoader
    assert(held ~= nil and held:LoadTextAsset('Application.lua') ~= nil, 'the loader of script files')
    assert(VDX.Bind.BindType.Component == 2)
  )");
  EXPECT_FALSE(VDX::ScriptorManager::willRestart);
  EXPECT_TRUE(VDX::ScriptorManager::isRestarted);
  // Scripts may replace the key; nothing here reads it back.
  std::string key = VDX::ScriptorManager::PUBLIC_KEY;
  Env().DoString("VDX.ScriptorManager.PUBLIC_KEY = 'x'");
  EXPECT_EQ(VDX::ScriptorManager::PUBLIC_KEY, "x");
  // The key is static and outlives this test; putting it back keeps the 200-character check above
  // true if the tests are repeated in this process.
  VDX::ScriptorManager::PUBLIC_KEY = key;
}

// The chunk's raw string needs its own delimiter: the error patterns contain a parenthesis
// followed by a quote, which would end a plain raw string early.
TEST_F(HostBindings, DataComponentFieldsAreTheSceneFieldsTyped) {
  // The fields are declared once, for scene files; scripts reach the same ones
  // with their C++ types (the bind type as its number).
  Env().DoString(R"lua(
    local go = Engine.GameObject("Data")
    local b = go:AddComponent("Bind")
    assert(b.BindType == VDX.Bind.BindType.DefaultOrbisElement and b.TypeName == '' and b.ClassName == '')
    b.BindType = VDX.Bind.BindType.Component; b.TypeName = 'Engine.Transform'; b.ClassName = 'Board'
    assert(b:GetBindType() == 2 and b.BindType == 2)
    local ok, err = pcall(function() b.BindType = 'Element' end)
    assert(not ok and err:find("bad value for 'BindType' %(number expected, got string%)"), err)
    local lb = go:AddComponent("LuaBind")
    lb.LuaScriptPath = 'ui.Board'
    local beh = go:AddComponent("LuaBehaviour")
    assert(beh.LuaFilePath == '')
    ok, err = pcall(function() beh.LuaFilePath = {} end)
    assert(not ok and err:find("bad value for 'LuaFilePath' %(string expected, got table%)"), err)
  )lua");
  auto* go = engine::GameObject::Find("Data");
  ASSERT_NE(go, nullptr);
  auto* bind = go->GetComponent<VDX::Bind>();
  ASSERT_NE(bind, nullptr);
  // Still Component (2), the value set before the script tried to assign 'Element': a rejected
  // assignment leaves the field as it was.
  EXPECT_EQ(bind->bindType, VDX::Bind::BindType::Component);
  EXPECT_EQ(bind->TypeName_, "Engine.Transform");
  EXPECT_EQ(bind->ClassName, "Board");
  EXPECT_EQ(go->GetComponent<VDX::LuaBind>()->LuaScriptPath, "ui.Board");
  // What scripts wrote is what a scene file gets.
  const auto* type = engine::ComponentRegistry::Find("Bind");
  ASSERT_NE(type, nullptr);
  // Reads the field through the registry's accessor instead of the C++ member, so the enum has to
  // come out as the plain number 2.
  EXPECT_EQ(type->FindField("BindType")->get(*bind), nlohmann::json(2));
}

TEST_F(HostBindings, IsNullLogsForNilAndDestroyed) {
  EXPECT_TRUE(Env().Eval<bool>("VDX.LuaTools.IsNull(nil)"));
  EXPECT_EQ(Logged(engine::LogType::Error), (std::vector<std::string>{"obj is null"}));
  EXPECT_FALSE(Env().Eval<bool>("VDX.LuaTools.IsNull(VDX.ScriptorManager.Instance)"));
  // The count is still one, from the nil call above: a live object is not logged.
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 1u);
}

TEST_F(HostBindings, CallbackAdaptersCallTheScriptFunction) {
  Env().DoString("function plain() record('plain') end function withText(s) record('text:' .. s) end");
  auto plain = VDX::LuaTools::OrbisActionLuaCall(Env().GetGlobal<lua::Function>("plain"));
  auto action = VDX::LuaTools::ActionLuaCall(Env().GetGlobal<lua::Function>("plain"));
  auto text = VDX::LuaTools::OrbisActionLuaCallString(Env().GetGlobal<lua::Function>("withText"));
  plain();
  action();
  text("ok");
  EXPECT_EQ(Recorder::Joined(), "plain,plain,text:ok");
  // An undefined global gives an empty function, and the adapter passes that on as an empty
  // callback. Callers can test it before the call instead of failing inside it.
  EXPECT_FALSE(VDX::LuaTools::OrbisActionLuaCall(Env().GetGlobal<lua::Function>("noSuchFunction")));
  EXPECT_FALSE(VDX::LuaTools::OrbisActionLuaCallString(lua::Function()));

  // The same adapters made by a script: callable, nil for nil.
  Recorder::events.clear();
  // Uses plain and withText from the first chunk, which are still globals of the same environment.
  // In the last line the first closing parenthesis belongs to assert and the second ends the raw
  // string.
  Env().DoString(R"(
    VDX.LuaTools.OrbisActionLuaCall(plain)()
    VDX.LuaTools.ActionLuaCall(plain)()
    VDX.LuaTools.OrbisActionLuaCallString(withText)('from lua')
    assert(VDX.LuaTools.OrbisActionLuaCall(nil) == nil)
    assert(VDX.LuaTools.OrbisActionLuaCallString(nil) == nil))");
  EXPECT_EQ(Recorder::Joined(), "plain,plain,text:from lua");
}

TEST_F(HostBindings, MessengerIsCreatedOnceAndRunsTextInGlobals) {
  Env().DoString("VDX.SDKBridge.CreateSDKMessenger() VDX.SDKBridge.CreateSDKMessenger()");
  EXPECT_TRUE(Env().Eval<bool>("VDX.SDKBridge.isInitSDKMessenger"));
  Step();
  auto all = engine::GameObject::AllObjects();
  int messengers = 0;
  // The comparison adds 1 for a match and 0 otherwise, so this counts the objects with that name;
  // two create calls must still give one.
  for (auto* go : all) messengers += go->name() == "SDKMessenger";
  EXPECT_EQ(messengers, 1);

  Env().DoString("function onAnswer(a, b) record('answer:' .. a .. ':' .. b) end");
  // The last argument is Lua source, not data: it runs as a chunk, so onAnswer gets the string
  // 'ok' and the number 7 and records answer:ok:7.
  player_->PostMessage("SDKMessenger", "CallLuaMsg", "onAnswer('ok', 7)");
  EXPECT_TRUE(Recorder::events.empty());  // delivered at the next frame
  Step();
  EXPECT_EQ(Recorder::Joined(), "answer:ok:7");

  // A broken text goes to the log; the messenger keeps working.
  player_->PostMessage("SDKMessenger", "CallLuaMsg", "onAnswer(");
  // Posted before the same Step as the broken text, so this also shows that one failing message
  // does not drop those queued behind it.
  player_->PostMessage("SDKMessenger", "CallLuaMsg", "onAnswer('again', 8)");
  Step();
  EXPECT_EQ(Recorder::Joined(), "answer:ok:7,answer:again:8");
  EXPECT_FALSE(Logged(engine::LogType::Exception).empty());

  // A soft restart keeps the one object.
  VDX::ScriptorManager::ReallyRestartGame();
  // The restart replaces the script environment, so this call comes from a new one and must
  // recognise the messenger that already exists instead of adding a second.
  Env().DoString("VDX.SDKBridge.CreateSDKMessenger()");
  Step();
  messengers = 0;
  for (auto* go : engine::GameObject::AllObjects()) messengers += go->name() == "SDKMessenger";
  EXPECT_EQ(messengers, 1);
}

}  // namespace
}  // namespace host_test

namespace host_test {
namespace {

class HostBindingsRunning : public HostTest {};

// Main.application is the bound Application table; a table set there gets the
// host's calls from the next frame, nil stops them.
TEST_F(HostBindingsRunning, MainApplicationIsTheBoundTable) {
  StartPlayer();
  Step();
  // main and other are globals on purpose, so that later chunks and Eval can reach them. other
  // defines lateUpdate, though it does nothing, because a missing function is an error at the
  // host's call.
  Env().DoString(R"(
    main = Engine.GameObject.Find('MainLogic'):GetComponent('Main')
    assert(main.application == Application, 'the global Application table')
    other = { n = 0 }
    function other:update(dt) self.n = self.n + 1 end
    function other:lateUpdate(dt) end
    main.application = other
  )");
  // The default Application has already recorded events in the first frame, so the check compares
  // against this count and not against zero.
  const size_t before = Recorder::events.size();
  Step(2);
  EXPECT_EQ(Env().Eval<int>("other.n"), 2);
  EXPECT_EQ(Recorder::events.size(), before) << "the old table gets nothing";
  Env().DoString("main.application = nil");
  Step();
  // One more frame has passed, yet n stays at 2 from the two frames before: with nil set, the host
  // calls no table.
  EXPECT_EQ(Env().Eval<int>("other.n"), 2);
  EXPECT_TRUE(Env().Eval<bool>("main.application == nil"));
}

// ScriptorManager.LuaEnv is the environment the scripts run in.
TEST_F(HostBindingsRunning, LuaEnvIsTheRunningEnvironment) {
  StartPlayer();
  Step();
  // The scope table reads globals through __index, but assignments stay in it, so inScope is set
  // there and remains nil globally. ok and err are deliberately not local: the checks below read
  // them after the chunk has ended.
  Env().DoString(R"lua(
    local env = VDX.ScriptorManager.Instance.LuaEnv
    assert(env.Global == _G, 'its global table')
    env:DoString("fromEnv = 40 + 2")
    local scope = setmetatable({}, { __index = _G })
    env:DoString("inScope = true", "scoped", scope)
    assert(scope.inScope == true and inScope == nil, 'a chunk with its own environment')
    env:Tick()
    ok, err = pcall(function() env:DoString("error('from the chunk')", "named") end)
  )lua");
  EXPECT_EQ(Env().Eval<int>("fromEnv"), 42);
  EXPECT_FALSE(Env().Eval<bool>("ok"));
  // The error crosses from the inner chunk through the binding into pcall. Only the text is
  // searched, since position details may surround it, and tostring covers an error value that is
  // not a string.
  EXPECT_NE(Env().Eval<std::string>("tostring(err)").find("from the chunk"), std::string::npos);
}

}  // namespace
}  // namespace host_test
