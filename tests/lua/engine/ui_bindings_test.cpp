// The UI as scripts see it under `Engine`: a panel built from Lua (a canvas
// with a scaler, a sliced image, a label, a group), laid out, read back and
// drawn against a real player and the headless GL device.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lua.h"
#include "tests/lua/engine/engine_script_fixture.h"

namespace {

class UIBindings : public vdxtest::EngineScriptTest {
 protected:
  UIBindings() : EngineScriptTest({.screenWidth = 64, .screenHeight = 64, .renderer = true}) {}
};

TEST_F(UIBindings, APanelBuiltLaidOutAndDrawnFromScript) {
  Run(R"(
    local canvasObj = Engine.GameObject('Canvas')
    canvas = canvasObj:AddComponent('Canvas')
    local scaler = canvasObj:AddComponent('CanvasScaler')
    scaler.uiScaleMode = Engine.CanvasScalerScaleMode.ScaleWithScreenSize
    scaler.referenceResolution = Engine.Vector2(32, 32)

    local panelObj = Engine.GameObject('Panel')
    panel = panelObj:AddComponent('RectTransform')
    panel:SetParent(canvasObj.transform, false)
    panel.anchorMin = Engine.Vector2(0, 0)
    panel.anchorMax = Engine.Vector2(1, 1)
    panel.sizeDelta = Engine.Vector2(-8, -8)
    image = panelObj:AddComponent('Image')
    image.color = Engine.Color(1, 0, 0, 1)

    local labelObj = Engine.GameObject('Label')
    label = labelObj:AddComponent('RectTransform')
    label:SetParent(panel, false)
    label:SetInsetAndSizeFromParentEdge(Engine.RectTransformEdge.Top, 0, 10)
    text = labelObj:AddComponent('Text')
    text.text = 'Hi <b>there</b>'
    text.fontSize = 8
    text.alignment = Engine.TextAnchor.MiddleCenter
    Engine.Canvas.ForceUpdateCanvases()
  )");
  // 32 reference units on a 64-pixel screen: scale 2; the panel is 24 units.
  EXPECT_EQ(Eval("tostring(canvas.scaleFactor)"), "2");
  EXPECT_EQ(Eval("tostring(panel.rect.width)"), "24");
  EXPECT_EQ(Eval("tostring(label.rect.height)"), "10");
  EXPECT_EQ(Eval("tostring(text.characterCount)"), "8");  // the tags draw nothing
  EXPECT_EQ(Eval("tostring(text.preferredWidth > 0)"), "true");
  EXPECT_EQ(Eval("tostring(image.depth)"), "0");
  EXPECT_EQ(Eval("tostring(text.depth)"), "1");
  player->Step(1.0f / 60);
  Run(R"(
    local shot = Engine.ScreenCapture.CaptureScreenshotAsTexture()
    inside = shot:GetPixel(20, 20)
    outside = shot:GetPixel(2, 2)
  )");
  EXPECT_EQ(Eval("tostring(inside.r)"), "1");
  EXPECT_EQ(Eval("tostring(outside.r)"), "0");
  // A group fades the panel; the corners come back from the rectangle.
  Run(R"(
    group = panel.gameObject:AddComponent('CanvasGroup')
    group.alpha = 0.5
    corners = panel:GetWorldCorners()
  )");
  EXPECT_EQ(Eval("tostring(#corners)"), "4");
  EXPECT_EQ(Eval("tostring(corners[3].x)"), "56");  // (32 - 4) units * 2 pixels
  player->Step(1.0f / 60);
  Run("local c = Engine.ScreenCapture.CaptureScreenshotAsTexture():GetPixel(20, 20)  half = c.r");
  EXPECT_EQ(Eval("tostring(half > 0.45 and half < 0.55)"), "true");
  // Bad input: a font that cannot be read is a script error naming the file.
  Run("ok, err = pcall(Engine.Font.Load, '/no/such/font.ttf')");
  EXPECT_EQ(Eval("tostring(ok)"), "false");
  EXPECT_NE(Eval("tostring(err)").find("/no/such/font.ttf"), std::string::npos);
}

}  // namespace
