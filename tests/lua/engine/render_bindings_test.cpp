// The render API as scripts see it under `Engine`: a camera, sprites, a mesh, a
// shader and material set by name, a render texture and Blit, and the screen
// read back, all from Lua against a real player and the headless GL device.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/lua.h"
#include "tests/lua/engine/engine_script_fixture.h"

namespace {

// Builds small scenes from Lua, draws them and checks single pixels as "r,g,b" strings. Each test
// first defines the pixel helper, then sets up a camera and its objects, and steps a frame before
// reading, since a capture shows the last frame drawn. The second test also renders off screen and
// carries the result through Blit and ReadPixels. Both cameras have an orthographic size of 2, so
// 4 world units span the 32 pixels, 8 pixels to a unit, with the world origin at pixel 16.
class RenderBindings : public vdxtest::EngineScriptTest {
 protected:
  RenderBindings() : EngineScriptTest({.screenWidth = 32, .screenHeight = 32, .renderer = true}) {}
  void Frame() { Step(1, 1.0f / 60); }
};

// A pixel of the last frame as "r,g,b" (0..255).
const char* kPixel = R"(
function pixel(x, y)
  local shot = Engine.ScreenCapture.CaptureScreenshotAsTexture()
  local c = shot:GetPixel(x, y)
  return string.format('%d,%d,%d', math.floor(c.r * 255 + 0.5), math.floor(c.g * 255 + 0.5), math.floor(c.b * 255 + 0.5))
end)";

TEST_F(RenderBindings, ACameraAndASpriteDrawnFromScript) {
  Run(kPixel);
  // The texture is 2 by 1 texels at 1 pixel per unit with a centred pivot, so the sprite covers 2
  // by 1 units: pixels 8 to 24 across and 12 to 20 up. Point filtering keeps the red and green
  // halves from blending.
  Run(R"(
    local camObj = Engine.GameObject('Camera')
    camObj.tag = 'MainCamera'
    camObj.transform.position = Engine.Vector3(0, 0, -10)
    cam = camObj:AddComponent('Camera')
    cam.orthographicSize = 2
    cam.backgroundColor = Engine.Color(0, 0, 1, 1)
    assert(Engine.Camera.main == cam)
    local tex = Engine.Texture2D(2, 1)
    tex:SetPixel(0, 0, Engine.Color(1, 0, 0, 1))
    tex:SetPixel(1, 0, Engine.Color(0, 1, 0, 1))
    tex:Apply()
    tex.filterMode = Engine.FilterMode.Point
    local go = Engine.GameObject('Sprite')
    sr = go:AddComponent('SpriteRenderer')
    sr.sprite = Engine.Sprite.Create(tex, Engine.Rect(0, 0, 2, 1), Engine.Vector2(0.5, 0.5), 1)
    sr.sortingOrder = 3
  )");
  Frame();
  // Pixel (1, 1) lies outside the sprite, while 10 falls in its left half (8 to 16) and 20 in its
  // right (16 to 24).
  EXPECT_EQ(Eval("pixel(1, 1)"), "0,0,255");     // background
  EXPECT_EQ(Eval("pixel(10, 16)"), "255,0,0");   // left half of the sprite
  EXPECT_EQ(Eval("pixel(20, 16)"), "0,255,0");
  // The flip swaps the halves, so pixel 10 turns green. White as the sprite's colour leaves the
  // texels unchanged.
  Run("sr.flipX = true  sr.color = Engine.Color(1, 1, 1, 1)");
  Frame();
  EXPECT_EQ(Eval("pixel(10, 16)"), "0,255,0");
  // Screen and world points round trip through the bound camera.
  EXPECT_EQ(Eval("tostring(cam:ScreenToWorldPoint(Engine.Vector3(16, 16, 10)).x)"), "0");
  // World x = 1 is 8 pixels right of the centre: 16 + 8 = 24.
  EXPECT_EQ(Eval("tostring(cam:WorldToScreenPoint(Engine.Vector3(1, 0, 0)).x)"), "24");
  EXPECT_EQ(Eval("Engine.GameObject.Find('Sprite'):GetComponent('SpriteRenderer').sortingLayerName"), "Default");
}

TEST_F(RenderBindings, ShadersMaterialsMeshesAndRenderTextures) {
  Run(kPixel);
  // Changing the copied material must not reach the first one, which the quad is drawn with. The
  // four vertices make a strip from -1 to 1, pixels 8 to 24. Index 9 points past them, so that
  // SetIndices returns false.
  Run(R"(
    local camObj = Engine.GameObject('Camera')
    camObj.transform.position = Engine.Vector3(0, 0, -10)
    cam = camObj:AddComponent('Camera')
    cam.orthographicSize = 2
    cam.backgroundColor = Engine.Color(0, 0, 0, 1)
    local shader = Engine.Shader.Parse([[
@shader Script/Tint
@property _Tint color 1 1 1 1
@pass Main
@cull off
@vertex
void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
out vec4 o;
void main() { o = _Tint; }
]])
    assert(Engine.Shader.Find('Script/Tint') == shader)
    mat = Engine.Material(shader)
    mat:SetColor('_Tint', Engine.Color(1, 1, 0, 1))
    assert(mat:HasProperty('_Tint') and not mat:HasProperty('_Nope'))
    local copy = Engine.Material(mat)
    copy:SetColor('_Tint', Engine.Color(0, 0, 0, 1))
    assert(mat:GetColor('_Tint').g == 1)
    local go = Engine.GameObject('Quad')
    local mesh = go:AddComponent('MeshFilter').mesh
    mesh.vertices = { Engine.Vector3(-1, -1, 0), Engine.Vector3(-1, 1, 0), Engine.Vector3(1, -1, 0), Engine.Vector3(1, 1, 0) }
    assert(mesh:SetIndices({0, 1, 2, 3}, Engine.MeshTopology.TriangleStrip))
    assert(not mesh:SetIndices({0, 1, 9}, Engine.MeshTopology.Triangles))
    go:AddComponent('MeshRenderer').sharedMaterial = mat
  )");
  Frame();
  // Yellow at the centre also shows that the refused index list did not replace the strip.
  EXPECT_EQ(Eval("pixel(16, 16)"), "255,255,0");
  EXPECT_EQ(Eval("pixel(1, 1)"), "0,0,0");
  // The camera into a render texture, copied back to a texture through Blit.
  Run(R"(
    local rt = Engine.RenderTexture.GetTemporary(8, 8, 24)
    cam.targetTexture = rt
    cam:Render()
    local out = Engine.RenderTexture(8, 8)
    Engine.Graphics.Blit(rt, out)
    Engine.RenderTexture.active = out
    local tex = Engine.Texture2D(8, 8)
    Engine.Graphics.ReadPixels(tex, Engine.Rect(0, 0, 8, 8), 0, 0)
    local c = tex:GetPixel(4, 4)
    readBack = string.format('%d,%d,%d', c.r * 255, c.g * 255, c.b * 255)
    cam.targetTexture = nil
    Engine.RenderTexture.ReleaseTemporary(rt)
  )");
  // In the 8 by 8 target a unit is 2 pixels, so the quad covers 2 to 6 and pixel (4, 4) lies
  // inside it.
  EXPECT_EQ(Eval("readBack"), "255,255,0");
  // A material is no texture to copy from, so the call raises an error. Here tostring uses only
  // pcall's first result, the success flag, and ignores the message.
  EXPECT_EQ(Eval("tostring(pcall(Engine.Graphics.Blit, Engine.Material(Engine.Shader.Find('Unlit/Color')), nil))"),
            "false");
}

}  // namespace
