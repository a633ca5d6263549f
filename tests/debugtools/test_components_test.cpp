// TestDelayCall and TestLuaBehaviour in a debug scene.
#include <gtest/gtest.h>

#include "debugtools/lua_bindings.h"
#include "debugtools/test_components.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

// Plays a scene whose TestDelayCall adds a TestLuaBehaviour after a delay, and checks the script's
// life through recorded events. SetUp registers the components and the Lua opener and writes the
// scripts and the scene, all before a test calls StartPlayer. Tests then step frames of fixed
// length and compare the Recorder's events and the log.
class DebugTools : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    VDX::RegisterDebugComponents();
    VDX::AddDebugToolsLuaOpener();
    // The scripts' own Log global, which RefreshLua calls.
    WriteResource("Application.lua.txt", "Log = { i = function(m) record('Log.i:' .. m) end }");
    // The number is taken once, when the script loads, so after a refresh the old script still
    // reports 1:destroy while its successor reports 2:awake.
    WriteResource("debug.View.lua.txt", R"(
      local n = generation()
      function awake() record(n .. ':awake:' .. _viewConstJson .. '|' .. _viewPopJson) end
      function start() record(n .. ':start:' .. self.LuaFilePath) end
      function update() record(n .. ':update') end
      function onDestroy() record(n .. ':destroy') end)");
    WriteScene("Debug", R"({"name": "Debug", "objects": [
        {"name": "MainLogic", "components": [{"type": "Main"}]},
        {"name": "Tester", "components": [{"type": "TestDelayCall", "fields": {
           "CallLuaFile": "debug.View",
           "luaViewConstList": [{"prefabName": "TopBar", "viewLayer": 10}],
           "luaViewPopList": [{"prefabName": "Shop", "viewLayer": 6}, {"prefabName": "Tip \"x\"", "viewLayer": 9}]
        }}]}]})");
  }
  // Looks the component up afresh and needs the Debug scene to be loaded, since the result of Find
  // is used unchecked.
  VDX::TestDelayCall* Delay() {
    return engine::GameObject::Find("Tester")->GetComponent<VDX::TestDelayCall>();
  }
};

TEST_F(DebugTools, DelayedStartHandsTheListsToTheScript) {
  StartPlayer({}, "Debug");
  Step(6, 0.03f);  // 0.18 s: not yet
  EXPECT_EQ(Delay()->GetComponent<VDX::TestLuaBehaviour>(), nullptr);
  EXPECT_FALSE(LoggedContaining("excue"));
  // Eight frames make 0.24 s, so the delay must run out between 0.18 s and this point.
  Step(2, 0.03f);
  ASSERT_NE(Delay()->GetComponent<VDX::TestLuaBehaviour>(), nullptr);
  EXPECT_TRUE(LoggedContaining("excue"));
  Step(2, 0.03f);
  EXPECT_TRUE(LoggedContaining("TestLuaBehaviour:start()"));
  // The lists reach the script as compact JSON in scene order, constant views before pop views.
  // The quotes in Tip "x" must come out escaped again.
  const std::string lists = R"([{"prefabName":"TopBar","viewLayer":10}])"
                            "|"
                            R"([{"prefabName":"Shop","viewLayer":6},{"prefabName":"Tip \"x\"","viewLayer":9}])";
  // Cutting at the first update keeps the check independent of how many updates have run.
  EXPECT_EQ(Recorder::Joined().substr(0, Recorder::Joined().find(",1:update")),
            "1:awake:" + lists + ",1:start:debug.View");
}

TEST_F(DebugTools, RefreshLuaReplacesTheBehaviour) {
  StartPlayer({}, "Debug");
  // 12 x 0.03 = 0.36 s, well past the delay, so there is a behaviour to replace.
  Step(12, 0.03f);
  ASSERT_NE(Delay()->GetComponent<VDX::TestLuaBehaviour>(), nullptr);
  // Without this the first event would be the old script's awake, not the log call of the refresh.
  Recorder::events.clear();
  Delay()->RefreshLua();
  Step(2, 0.03f);
  std::string seen = Recorder::Joined();
  EXPECT_EQ(seen.substr(0, seen.find(',')), "Log.i:RefreshLua") << seen;
  EXPECT_NE(seen.find("1:destroy"), std::string::npos) << seen;
  EXPECT_NE(seen.find("2:awake:"), std::string::npos) << seen;
  // The old one goes at the end of the frame (deferred destruction), after the
  // new one has started.
  EXPECT_EQ(engine::GameObject::Find("Tester")->GetComponents<VDX::TestLuaBehaviour>().size(), 1u);
}

TEST_F(DebugTools, ViewLayerNamesForScripts) {
  StartPlayer({}, "Debug");
  Step();
  // Comparing with plain numbers also checks that enum values reach Lua as numbers, both from the
  // table and when read back from an item's field.
  Env().DoString(R"(
    local L = VDX.TestLuaViewLayer
    assert(L.Game == 1 and L.Bg == 2 and L.Normal == 3 and L.Mask == 4 and L.Dialog == 5)
    assert(L.Pop == 6 and L.Animation == 7 and L.Guide == 8 and L.Message == 9 and L.Const == 10)
    local item = VDX.TestLuaViewItem()
    item.prefabName = 'Panel' item.viewLayer = L.Dialog
    assert(item.viewLayer == 5))");
}

}  // namespace
}  // namespace host_test
