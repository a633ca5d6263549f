// TestMain driving a test application module, TestHide, and scripts' debug
// panels through VDX.GUILayout.
#include <gtest/gtest.h>

#include "debugtools/lua_bindings.h"
#include "debugtools/test_components.h"
#include "debugtools/test_main.h"
#include "engine/core/application.h"
#include "engine/core/input.h"
#include "host/subsystems.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

// Runs a debug scene in which TestMain loads a Lua application module and passes frames, size
// changes, the back key, focus and pause on to it. The module records its calls in the Recorder,
// and the tests compare the part recorded since a chosen point. The last test reuses the scene for
// a script panel drawn through VDX.GUILayout and clicked by simulated input. Scripts and scene are
// written before StartPlayer, and a test may overwrite one of them up to then.
class TestMainTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    VDX::RegisterDebugComponents();
    VDX::AddDebugToolsLuaOpener();
    WriteResource("TestApplicationDebug.lua.txt", kRecordingApplication);
    WriteResource("Application.lua.txt", "record('the game module ran')");
    WriteScene("Debug", R"({"name": "Debug", "objects": [
        {"name": "MainLogic", "components": [{"type": "TestMain"}]},
        {"name": "Hidden", "components": [{"type": "TestHide"}]}]})");
  }
  VDX::TestMain* Tester() { return engine::GameObject::Find("MainLogic")->GetComponent<VDX::TestMain>(); }
  // The calls of the module since `from`, joined.
  std::string Since(size_t from) { return Recorder::Joined(from); }
};

TEST_F(TestMainTest, DrivesTheTestApplicationThroughEveryEvent) {
  bool hotUpdateChecked = false;
  VDX::Subsystem hotUpdate;
  hotUpdate.start = [&] { hotUpdateChecked = true; };
  // Joined before StartPlayer, so that the hook would be in place if start-up ran the check.
  VDX::Subsystems::Get().Join(VDX::SubsystemSlot::HotUpdate, hotUpdate);
  StartPlayer({}, "Debug");
  Step();
  ASSERT_NE(Tester(), nullptr);
  ASSERT_NE(Tester()->application, nullptr);
  EXPECT_FALSE(hotUpdateChecked) << "test scenes skip the hot-update check";
  EXPECT_EQ(Since(0), "1:require,1:update,1:lateUpdate");
  EXPECT_FLOAT_EQ(Tester()->widthInPixels, 720);

  // One row for each event: what to simulate, the run of calls it must cause, and a log text or
  // null where none is expected. The underscore keeps the type from hiding the fixture's Step(),
  // which the loop below calls.
  struct Step_ {
    const char* what;
    std::function<void()> act;
    std::string calls;
    const char* logged;
  } steps[] = {
      {"a frame", [] {}, "1:update,1:lateUpdate", nullptr},
      {"size change", [] { engine::Screen::SimulateSize(800, 600); }, "1:update,1:onSizeChange,1:lateUpdate", nullptr},
      {"back key", [] { engine::Input::SimulateKeyDown(engine::KeyCode::Escape); },
       "1:update,1:onKeyBack,1:lateUpdate", nullptr},
      {"focus lost", [] { engine::Application::SimulateFocus(false); }, "1:onEnterBackground", "OnApplicationFocusFalse"},
      {"focus back", [] { engine::Application::SimulateFocus(true); }, "1:onEnterForeground", "OnApplicationFocusTrue"},
      {"paused", [] { engine::Application::SimulatePause(true); }, "1:onEnterBackground", "OnApplicationPauseTrue"},
      {"resumed", [] { engine::Application::SimulatePause(false); }, "1:onEnterForeground", "OnApplicationPauseFalse"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Lets go of the key and runs a frame before measuring, so the back key row's Escape isn't
    // still down in later rows. That frame's own calls fall before `from` and don't count.
    engine::Input::SimulateKeyUp(engine::KeyCode::Escape);
    Step();
    const size_t from = Recorder::events.size();
    s.act();
    Step();
    // The expected calls must stand next to each other in this order, but others may surround
    // them. A focus row, for example, also records the frame that follows.
    EXPECT_NE(Since(from).find(s.calls), std::string::npos) << Since(from);
    if (s.logged) {
      EXPECT_TRUE(LoggedContaining(s.logged));
    }
  }
  // The size set by the second row still holds here, as no later row changes it.
  EXPECT_FLOAT_EQ(Tester()->widthInPixels, 800);
  EXPECT_FLOAT_EQ(Tester()->heightInPixels, 600);
  // Searches the whole record from the start, not just the last row.
  EXPECT_EQ(Since(0).find("the game module ran"), std::string::npos);
}

TEST_F(TestMainTest, WithoutAnApplicationTableNothingIsCalled) {
  // Overwrites the recording module with one that loads but leaves no Application table.
  WriteResource("TestApplicationDebug.lua.txt", "record('loaded') Application = nil");
  StartPlayer({}, "Debug");
  Step();
  EXPECT_EQ(Tester()->application, nullptr);
  engine::Screen::SimulateSize(800, 600);
  engine::Input::SimulateKeyDown(engine::KeyCode::Escape);
  engine::Application::SimulateFocus(false);
  Step(2);
  // Exact equality: the size change, the key, the lost focus and three frames added nothing to the
  // record made at load.
  EXPECT_EQ(Since(0), "loaded");
  // TestMain still handles the event and logs it, even with no table to pass it to.
  EXPECT_TRUE(LoggedContaining("OnApplicationFocusFalse"));
}

TEST_F(TestMainTest, TestHideHidesItsObject) {
  StartPlayer({}, "Debug");
  Step();
  // Find skips inactive objects: the hidden one is gone from the scene's view.
  EXPECT_EQ(engine::GameObject::Find("Hidden"), nullptr);
  // Shows that the scene did load, so the null above comes from hiding.
  EXPECT_NE(engine::GameObject::Find("MainLogic"), nullptr);
}

}  // namespace
}  // namespace host_test

namespace host_test {
namespace {

// A script component's debug panel through VDX.GUILayout, clicked by scripted input.
TEST_F(TestMainTest, ScriptPanelsLayOutAndClickThroughTheForwarders) {
  // Each control returns its new value, which the script keeps in locals outside onGUI and passes
  // in again on the next call. The window starts at (400, 400), clear of the 300 x 400 area, so it
  // doesn't cover the button.
  WriteResource("debug.Panel.lua.txt", R"(
    local frame = 0
    local text, on, tab, cell = 'ab', false, 0, 0
    local scroll = Engine.Vector2(0, 0)
    local win = Engine.Rect(400, 400, 200, 120)
    function onGUI()
      frame = frame + 1
      local L = VDX.GUILayout
      L.BeginArea(Engine.Rect(0, 0, 300, 400))
      L.BeginHorizontal()
      if L.Button('Press', L.Width(80), L.Height(30)) then record('clicked:' .. frame) end
      L.FlexibleSpace()
      L.Label('right', L.MinWidth(20), L.MaxWidth(100))
      L.EndHorizontal()
      L.BeginVertical(L.ExpandWidth(true), L.ExpandHeight(false))
      L.Box('box', L.Height(20), L.MinHeight(10), L.MaxHeight(30))
      L.Space(5)
      L.RepeatButton('hold')
      text = L.TextField(text)
      text = L.TextField(text, 10)
      L.TextArea('area')
      L.PasswordField('pw', '*')
      on = L.Toggle(on, 'toggle')
      tab = L.Toolbar(tab, {'a', 'b'})
      cell = L.SelectionGrid(cell, {'1', '2', '3'}, 2)
      scroll = L.BeginScrollView(scroll, L.Height(40))
      L.Label('inside')
      L.EndScrollView()
      L.EndVertical()
      L.EndArea()
      win = L.Window(3, win, function(id) L.Label('window ' .. id) VDX.GUI.DragWindow(Engine.Rect(0, 0, 200, 20)) end, 'Win')
      assert(win.width == 200)
    end)");
  StartPlayer({}, "Debug");
  Step();
  auto* go = engine::GameObject::Create("Panel");
  auto* panel = go->AddComponent<VDX::TestLuaBehaviour>();
  // The path is set before the next Step, so the behaviour has its script when the frames run.
  panel->LuaFilePath = "debug.Panel";
  Step(2);
  Recorder::events.clear();
  // The button at (0..80, 0..30) of the screen's top left; the engine's y is up.
  const float h = static_cast<float>(engine::Screen::height());
  // (40, h - 15) is the middle of the 80 x 30 button: on a screen 1280 high, y = 1265, which is 15
  // below the top edge.
  engine::Input::SimulateMousePosition({40, h - 15});
  Step();
  engine::Input::SimulateMouseButton(0, true);
  Step();
  engine::Input::SimulateMouseButton(0, false);
  Step();
  // One frame more than the click needs, so that a click reported twice would show up in the list.
  Step();
  std::vector<std::string> clicks;
  // Keeps the events that begin with "clicked:"; searching backwards from position 0 can match at
  // the start alone.
  for (const std::string& e : Recorder::events)
    if (e.rfind("clicked:", 0) == 0) clicks.push_back(e);
  // Frames 3 (hover), 4 (press), 5 (release): clicked on the fifth only.
  EXPECT_EQ(clicks, std::vector<std::string>{"clicked:5"}) << Recorder::Joined();
  for (const auto& line : Logged(engine::LogType::Error)) ADD_FAILURE() << line;
  for (const auto& line : Logged(engine::LogType::Exception)) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace host_test
