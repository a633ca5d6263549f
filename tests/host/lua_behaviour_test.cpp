// Script-driven components: environment, injections, life-cycle calls, errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "host/host_setup.h"
#include "host/lua_behaviour.h"
#include "host/scriptor_manager.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

class LuaBehaviourTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteResource("Application.lua.txt", "Application = nil");
  }
  // A scene with the entry object (for the script host) and one behaviour.
  void SceneWith(const std::string& behaviourFields, const std::string& extraObjects = "") {
    WriteScene("Behaviours", R"({"name": "Behaviours", "objects": [
        {"name": "MainLogic", "components": [{"type": "Main"}]},
        {"name": "Board", "children": [{"name": "Card"}]},)" + extraObjects + R"(
        {"name": "Holder", "components": [{"type": "LuaBehaviour", "fields": )" + behaviourFields + R"(}]}]})");
  }
  VDX::LuaBehaviour* Behaviour() {
    engine::GameObject* go = engine::GameObject::Find("Holder");
    return go ? go->GetComponent<VDX::LuaBehaviour>() : nullptr;
  }
};

TEST_F(LuaBehaviourTest, FullLifeCycleInOrderWithSelfAndOwnEnvironment) {
  WriteResource("views.Board.lua.txt", R"(
    shared = 'instance'                   -- stays in this instance's table
    record('file:' .. self.LuaFilePath)
    function awake() record('awake:' .. tostring(shared) .. ':' .. tostring(_G.shared)) end
    function start() record('start') end
    function update() record('update') end
    function onGUI() record('gui') end
    function onDestroy() record('destroy') end)");
  SceneWith(R"({"LuaFilePath": "views.Board"})");
  // The script host exists before the scene's behaviours wake up.
  VDX::RegisterHostComponents();
  StartPlayer({}, "Behaviours");
  Step(2);
  engine::Object::Destroy(Behaviour()->gameObject());
  Step();
  std::string seen = Recorder::Joined();
  EXPECT_EQ(seen.substr(0, seen.find(",update")), "file:views.Board,awake:instance:nil,start");
  EXPECT_NE(seen.find("update,gui,update,gui"), std::string::npos) << seen;
  EXPECT_EQ(seen.substr(seen.size() - 7), "destroy");
}

TEST_F(LuaBehaviourTest, MessagesReachTheScriptsOwnFunctionsOnly) {
  // Animation events arrive as messages: the script's own function of that
  // name gets the text; a global of that name is not reached.
  WriteResource("Listener.lua.txt", R"(
    function OnEvent(text) record('event:' .. text) end
    _G.Sneaky = function() record('global') end)");
  SceneWith(R"({"LuaFilePath": "Listener"})");
  StartPlayer({}, "Behaviours");
  Step();
  engine::GameObject* holder = Behaviour()->gameObject();
  EXPECT_TRUE(holder->SendMessage("OnEvent", "pop_done"));
  EXPECT_FALSE(holder->SendMessage("Sneaky", "x"));
  EXPECT_FALSE(holder->SendMessage("print", "x"));
  EXPECT_EQ(Recorder::Joined(), "event:pop_done");
}

TEST_F(LuaBehaviourTest, EventsOfAPlayingClipReachTheScriptAtTheirFrames) {
  // The script plays a looping clip on its own object; the clip's events come
  // to its functions through the animation system, at 1/8-second frames: the
  // one at 0.5 s on frames 5 and 13, the one at the end on 9 and 17. An event
  // no function takes is dropped quietly.
  WriteResource("Dancer.lua.txt", R"(
    frame = 0
    function awake()
      local clip = Engine.AnimationClip.FromJson([=[{"length": 1, "wrapMode": "Loop", "events": [
        {"time": 1, "functionName": "OnEvent", "stringParameter": "end"},
        {"time": 0.5, "functionName": "OnEvent", "stringParameter": "half"},
        {"time": 0.75, "functionName": "NobodyTakesThis", "stringParameter": "x"}]}]=])
      local anim = self.gameObject:AddComponent("Animation")
      anim:AddClip(clip, "beat")
      assert(anim:Play("beat"))
    end
    function update() frame = frame + 1 end
    function OnEvent(text) record(text .. '@' .. frame) end)");
  SceneWith(R"({"LuaFilePath": "Dancer"})");
  StartPlayer({}, "Behaviours");
  Step(17, 0.125f);
  EXPECT_EQ(Recorder::Joined(), "half@5,end@9,half@13,end@17");
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
  EXPECT_TRUE(Logged(engine::LogType::Error).empty());
}

TEST_F(LuaBehaviourTest, OnlyUpdateIsFine) {
  WriteResource("OnlyUpdate.lua.txt", "function update() record('u') end");
  SceneWith(R"({"LuaFilePath": "OnlyUpdate"})");
  StartPlayer({}, "Behaviours");
  Step(3);
  EXPECT_EQ(Recorder::Joined(), "u,u,u");
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
  EXPECT_TRUE(Logged(engine::LogType::Error).empty());
}

TEST_F(LuaBehaviourTest, InjectionsAreNamedObjectsInTheEnvironment) {
  WriteResource("Injected.lua.txt", R"(
    function awake()
      record('board:' .. board.name .. ':' .. tostring(VDX.LuaTools.IsNull(board)))
      record('card:' .. card.name)
      record('missing:' .. type(missing))
      record('self:' .. self.gameObject.name)
      Engine.Object.DestroyImmediate(card)
      record('destroyed card:' .. tostring(VDX.LuaTools.IsNull(card)))
    end)");
  SceneWith(R"({"LuaFilePath": "Injected", "Injections": [
      {"name": "board", "value": "Board"}, {"name": "card", "value": "Board/Card"},
      {"name": "missing", "value": "NoSuchObject"}]})");
  StartPlayer({}, "Behaviours");
  Step();
  EXPECT_EQ(Recorder::Joined(), "board:Board:false,card:Card,missing:nil,self:Holder,destroyed card:true");
  EXPECT_EQ(Logged(engine::LogType::Error), (std::vector<std::string>{"obj is null"}));
  engine::Object::Destroy(Behaviour());
  Step();
}

// Views are made from object templates: each copy's script must get the parts of
// its own copy, hidden ones included (a panel the script shows later).
TEST_F(LuaBehaviourTest, TemplateCopiesInjectTheirOwnPartsAndHiddenOnes) {
  WriteResource("views.Popup.lua.txt", R"(
    function awake()
      record(self.gameObject.name .. ':' .. tostring(panel and panel.transform.parent.gameObject == self.gameObject)
             .. ':' .. tostring(hidden and hidden.name))
    end)");
  SceneWith(R"({"LuaFilePath": "views.Popup", "Injections": [
      {"name": "panel", "value": "Panel"}, {"name": "hidden", "value": "Hidden"}]})",
            R"({"name": "Hidden", "active": false},)");
  StartPlayer({}, "Behaviours");
  Step();
  const auto popup = nlohmann::json::parse(R"({"name": "Popup", "children": [{"name": "Panel", "active": false}],
      "components": [{"type": "LuaBehaviour", "fields": {"LuaFilePath": "views.Popup", "Injections": [
        {"name": "panel", "value": "Panel"}, {"name": "hidden", "value": "Hidden"}]}}]})");
  engine::Instantiate(popup);
  engine::Instantiate(popup);
  // The scene's own behaviour has no part named "Panel": nil there.
  EXPECT_EQ(Recorder::Joined(), "Holder:nil:Hidden,Popup(Clone):true:Hidden,Popup(Clone):true:Hidden");
  Step();
}

TEST_F(LuaBehaviourTest, MissingFileStopsTheSetUp) {
  SceneWith(R"({"LuaFilePath": "views.Nope"})");
  StartPlayer({}, "Behaviours");
  Step(2);
  ASSERT_NE(Behaviour(), nullptr);
  EXPECT_FALSE(Behaviour()->luaUpdate.valid());
  EXPECT_FALSE(Behaviour()->scriptEnv.valid() && Behaviour()->luaStart.valid());
  EXPECT_TRUE(LoggedContaining("views.Nope.lua")) << "the engine logs the set-up error";
}

TEST_F(LuaBehaviourTest, ErrorInsideAFunctionFailsThatCallOnly) {
  WriteResource("Flaky.lua.txt", R"(
    local n = 0
    function update() n = n + 1 if n == 2 then error('bad frame') end record('u' .. n) end
    function onGUI() record('g') end)");
  SceneWith(R"({"LuaFilePath": "Flaky"})");
  StartPlayer({}, "Behaviours");
  Step(3);
  EXPECT_EQ(Recorder::Joined(), "u1,g,g,u3,g");
  EXPECT_TRUE(LoggedContaining("bad frame"));
}

}  // namespace
}  // namespace host_test
