// The UI as scripts see it: a panel built from Lua on a screen canvas, laid
// out by a vertical group, and a button clicked through scripted pointer
// input whose listener runs in the script; event triggers and control events.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lua.h"
#include "tests/lua/engine/engine_script_fixture.h"

namespace {

// Builds UI objects from Lua chunks and checks the outcome by evaluating Lua expressions to
// strings. Chunks share state through script globals such as buttons, clicks and seen, so a later
// Run or Eval can use what an earlier one made. Each simulated press or release is followed by
// Frame, which steps the player by 1/60 second, before its effect is read. The fixed 400 x 600
// screen is what the pointer coordinates are worked out from.
class UIInteractBindings : public vdxtest::EngineScriptTest {
 protected:
  UIInteractBindings() : EngineScriptTest({.screenWidth = 400, .screenHeight = 600}) {}
  void Frame(int n = 1) { Step(n, 1.0f / 60); }
};

// The globals panel, clicks and buttons outlive the chunk. With the panel's top at y 450, the
// padding of 20, height of 50 and spacing of 10 put the button tops at 430, 370 and 310.
const char* kPanel = R"(
  local es = Engine.GameObject('EventSystem')
  es:AddComponent('EventSystem')
  es:AddComponent('StandaloneInputModule')

  local canvasGo = Engine.GameObject('Canvas')
  Engine.RectTransform.Ensure(canvasGo)
  canvasGo:AddComponent('Canvas')
  canvasGo:AddComponent('GraphicRaycaster')

  -- A 200 x 300 panel in the middle of the 400 x 600 screen, a column of buttons.
  local panelGo = Engine.GameObject('Panel')
  panel = Engine.RectTransform.Ensure(panelGo)
  panel:SetParent(canvasGo.transform, false)
  panel.sizeDelta = Engine.Vector2(200, 300)
  local column = panelGo:AddComponent('VerticalLayoutGroup')
  column.padding = Engine.RectOffset(10, 10, 20, 20)
  column.spacing = 10
  column.childForceExpandHeight = false

  clicks = {}
  buttons = {}
  for i = 1, 3 do
    local go = Engine.GameObject('Button' .. i)
    local rt = Engine.RectTransform.Ensure(go)
    rt:SetParent(panel, false)
    go:AddComponent('Image')
    local le = go:AddComponent('LayoutElement')
    le.preferredHeight = 50
    local b = go:AddComponent('Button')
    b.onClick:AddListener(function() clicks[#clicks + 1] = go.name end)
    buttons[i] = b
  end
  Engine.LayoutRebuilder.ForceRebuildLayoutImmediate(panel)
)";

TEST_F(UIInteractBindings, APanelFromScriptLaidOutAndClickedThroughPointerInput) {
  Run(kPanel);
  Frame();
  // The second button: 20 + 50 + 10 below the panel top (y 450), 50 high, 180 wide.
  Run(R"(
    local r = buttons[2].transform
    local c = r:GetWorldCorners()
    second = {left = c[1].x, bottom = c[1].y, right = c[3].x, top = c[3].y}
  )");
  // Corners 1 and 3 are bottom left and top right: left is 100 + 10, right 300 - 10, top 450 - 80
  // and bottom 370 - 50.
  EXPECT_EQ(Eval("string.format('%g %g %g %g', second.left, second.bottom, second.right, second.top)"),
            "110 320 290 370");
  // Scripted pointer input: move over the second button, press, release.
  Run("Engine.Input.SimulateMousePosition(Engine.Vector2(200, 345))");
  Frame();
  Run("Engine.Input.SimulateMouseButton(0, true)");
  // The press gets a frame of its own, since a click needs a press and then a release on the same
  // button.
  Frame();
  Run("Engine.Input.SimulateMouseButton(0, false)");
  Frame();
  EXPECT_EQ(Eval("table.concat(clicks, ',')"), "Button2");
  EXPECT_EQ(Eval("tostring(Engine.EventSystem.current:IsPointerOverGameObject())"), "true");
  // A press outside every button clicks nothing.
  Run("Engine.Input.SimulateMousePosition(Engine.Vector2(20, 20))  Engine.Input.SimulateMouseButton(0, true)");
  // (20, 20) lies outside the panel, which covers x 100 to 300 and y 150 to 450.
  Frame();
  Run("Engine.Input.SimulateMouseButton(0, false)");
  Frame();
  EXPECT_EQ(Eval("table.concat(clicks, ',')"), "Button2");
}

TEST_F(UIInteractBindings, EventTriggerListenersGetACopyOfThePointerData) {
  Run(kPanel);
  Run(R"(
    local trigger = buttons[1].gameObject:AddComponent('EventTrigger')
    seen = {}
    trigger:AddListener(Engine.EventTriggerType.PointerDown, function(d)
      kept = d
      seen[#seen + 1] = string.format('down %g,%g button %d', d.position.x, d.position.y, d.button)
    end)
  )");
  Frame();
  Run("Engine.Input.SimulateMousePosition(Engine.Vector2(150, 405))  Engine.Input.SimulateMouseButton(0, true)");
  // (150, 405) is inside the first button, which covers x 110 to 290 and y 380 to 430.
  Frame();
  Run("Engine.Input.SimulateMouseButton(0, false)");
  Frame(3);
  EXPECT_EQ(Eval("table.concat(seen, ';')"), "down 150,405 button 0");
  EXPECT_EQ(Eval("tostring(kept.pressPosition.x)"), "150");  // still readable after the event
}

// With wholeNumbers on, 2.6 becomes 3 and the listener runs during the assignment, so no frame is
// needed. The silent set to 1 and the set to 4 after RemoveListener add no entry. The script still
// holds ev once the slider is destroyed, and adding a listener then must raise a Lua error.
TEST_F(UIInteractBindings, ControlEventsFromScriptAndADestroyedControl) {
  Run(R"(
    local go = Engine.GameObject('Slider')
    Engine.RectTransform.Ensure(go)
    slider = go:AddComponent('Slider')
    slider.maxValue = 4
    slider.wholeNumbers = true
    values = {}
    id = slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
    slider.value = 2.6
    slider:SetValueWithoutNotify(1)
    ev = slider.onValueChanged
    ev:RemoveListener(id)
    slider.value = 4
    Engine.Object.DestroyImmediate(go)
    ok, err = pcall(function() ev:AddListener(function() end) end)
  )");
  EXPECT_EQ(Eval("table.concat(values, ',')"), "3");
  EXPECT_EQ(Eval("tostring(ok)"), "false");
  EXPECT_NE(Eval("tostring(err)").find("destroyed"), std::string::npos);
}

}  // namespace
