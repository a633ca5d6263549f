// Pictures of the renderer's features against small golden PNGs (64x64, per-
// channel tolerance kGoldenTolerance): sprites, slicing, meshes, blending,
// cameras, render textures with Blit through a game shader, screen capture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/render/support/render_fixture.h"

using namespace engine;
using namespace engine::render;
// The renderer's classes over the stored-data classes of the same names.
using engine::render::Material;
using engine::render::Mesh;
using engine::render::Shader;
using rendertest::MatchesGolden;
using rendertest::Pixel;

namespace {

// The renderer's classes over the stored-data classes of the same names.
using engine::render::Material;
using engine::render::Mesh;
using engine::render::Shader;

// Quadrants of different colours, so that flips and pivots show.
const std::vector<std::string> kQuadrants = {"rrgg", "rrgg", "bbyy", "bbyy"};

SpriteRenderer* AddSprite(const std::shared_ptr<Sprite>& sprite, Vector3 pos, const std::string& name = "Sprite") {
  auto* go = GameObject::Create(name);
  go->transform()->set_position(pos);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = sprite;
  return r;
}

class GoldenTest : public rendertest::RenderTest {};

TEST_F(GoldenTest, SpritesWithPivotFlipColourAndSorting) {
  MakeCamera(4, {0.1f, 0.1f, 0.1f, 1});
  auto tex = Pattern(kQuadrants);
  // 4x4 pixels at 2 pixels per unit: 2 units = 16 screen pixels.
  auto centred = Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 2);
  auto corner = Sprite::Create(tex, {0, 0, 4, 4}, {0, 0}, 2);  // pivot at the bottom left
  AddSprite(centred, {-2, 2, 0});
  AddSprite(corner, {0, 0, 0});  // extends up and right of the screen centre
  auto* flipped = AddSprite(centred, {-2, -2, 0});
  flipped->flipX = true;
  auto* tinted = AddSprite(centred, {2, -2, 0});
  tinted->color = {1, 1, 1, 0.5f};
  // Overlaps: the higher order draws on top, whatever the submission order.
  auto* top = AddSprite(centred, {1.5f, -1.5f, 0});
  top->sortingOrder = 5;
  top->flipY = true;
  auto* under = AddSprite(centred, {2.5f, -2.5f, 0});
  under->sortingOrder = -5;
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*shot, "sprites"));
  // Spot checks that say what the picture means.
  EXPECT_EQ(Pixel(*shot, 33, 33), (std::array<int, 4>{0, 0, 255, 255}));   // corner pivot: blue bottom-left
  EXPECT_EQ(Pixel(*shot, 17, 12), (std::array<int, 4>{0, 0, 255, 255}));   // flipped: blue moved right of centre
}

TEST_F(GoldenTest, SortingLayersOrderBeforeOrderInLayer) {
  SortingLayer::SetLayers({"Back", "Default", "Front"});
  MakeCamera(4);
  auto red = Sprite::Create(Pattern({"rr", "rr"}), {0, 0, 2, 2}, {0.5f, 0.5f}, 0.5f);
  auto green = Sprite::Create(Pattern({"gg", "gg"}), {0, 0, 2, 2}, {0.5f, 0.5f}, 0.5f);
  auto* a = AddSprite(red, {-0.5f, 0, 0});
  a->set_sortingLayerName("Front");
  a->sortingOrder = -100;
  auto* b = AddSprite(green, {0.5f, 0, 0});
  b->sortingOrder = 100;  // Default layer: behind Front whatever its order
  auto shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(SortingLayer::GetLayerValueFromName("Front"), 2);
  EXPECT_EQ(SortingLayer::IDToName(SortingLayer::NameToID("Back")), "Back");
  SortingLayer::SetLayers({});
}

TEST_F(GoldenTest, SlicedSpriteKeepsItsBorders) {
  MakeCamera(4);
  // 6x6: a one-pixel red frame with green corners around a blue centre.
  auto tex = Pattern({"grrrrg", "rbbbbr", "rbbbbr", "rbbbbr", "rbbbbr", "grrrrg"});
  auto sprite = Sprite::Create(tex, {0, 0, 6, 6}, {0.5f, 0.5f}, 1);
  sprite->border = {1, 1, 1, 1};
  auto* r = AddSprite(sprite, {0, 0, 0});
  r->drawMode = SpriteDrawMode::Sliced;
  r->set_size({7, 4});  // wide and low: the borders stay one unit (8 pixels)
  auto* simple = AddSprite(Sprite::Create(tex, {0, 0, 6, 6}, {0.5f, 0.5f}, 6), {-3.5f, 3.5f, 0});
  (void)simple;
  auto shot = RenderScreen();
  EXPECT_TRUE(MatchesGolden(*shot, "sliced"));
  EXPECT_EQ(Pixel(*shot, 6, 20), (std::array<int, 4>{0, 255, 0, 255}));    // bottom-left corner
  EXPECT_EQ(Pixel(*shot, 32, 20), (std::array<int, 4>{255, 0, 0, 255}));   // bottom edge, stretched
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{0, 0, 255, 255}));   // centre
}

TEST_F(GoldenTest, MeshWithVertexColoursAndTriangleStrip) {
  MakeCamera(4);
  auto* go = GameObject::Create("Strip");
  auto* filter = go->AddComponent<MeshFilter>();
  go->AddComponent<MeshRenderer>();
  Mesh* mesh = filter->mesh();
  // A strip of four triangles across the screen: red at the left, blue at the right.
  mesh->set_vertices({{-3, -1, 0}, {-3, 1, 0}, {-1, -2, 0}, {-1, 2, 0}, {1, -1, 0}, {1, 1, 0}, {3, -2, 0}, {3, 2, 0}});
  mesh->set_colors({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                    {0, 0, 1, 1}});
  ASSERT_TRUE(mesh->SetIndices({0, 1, 2, 3, 4, 5, 6, 7}, MeshTopology::TriangleStrip));
  auto shot = RenderScreen();
  EXPECT_TRUE(MatchesGolden(*shot, "mesh_strip"));
  EXPECT_EQ(Pixel(*shot, 32, 60), (std::array<int, 4>{0, 0, 0, 255}));  // above the strip
  // The mesh changes every frame: moving a vertex shows in the next frame.
  auto v = mesh->vertices();
  v[7] = {3, 4, 0};
  mesh->set_vertices(v);
  auto moved = RenderScreen();
  EXPECT_GT(Pixel(*moved, 54, 52)[2], 128);
  EXPECT_EQ(Pixel(*shot, 54, 52)[2], 0);
}

TEST_F(GoldenTest, BlendModes) {
  MakeCamera(4, {0.5f, 0.5f, 0.5f, 1});
  const char* tmpl = R"(@shader Test/Blend_%s
@queue Transparent
@property _Color color 1 1 1 1
@pass Main
@blend %s
@vertex
void main() { gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
)";
  struct Case {
    const char* name;
    const char* blend;
    Color color;
    std::array<int, 4> expected;  // over grey 128
  };
  const Case cases[] = {
      {"off", "off", {1, 0, 0, 0.25f}, {255, 0, 0, 64}},
      {"alpha", "alpha", {1, 0, 0, 0.5f}, {191, 64, 64, 159}},
      {"additive", "additive", {0.25f, 0.25f, 0.25f, 1}, {191, 191, 191, 255}},
      {"multiply", "multiply", {1, 0.5f, 0, 1}, {128, 64, 0, 255}},
      {"premultiplied", "premultiplied", {0.5f, 0, 0, 0.5f}, {191, 64, 64, 159}},
  };
  auto white = Pattern({"w"});
  auto sprite = Sprite::Create(white, {0, 0, 1, 1}, {0.5f, 0.5f}, 1);
  std::vector<std::shared_ptr<Material>> keep;
  float x = -3.2f;
  for (const Case& c : cases) {
    char src[1024];
    std::snprintf(src, sizeof src, tmpl, c.name, c.blend);
    std::string error;
    auto shader = Shader::Parse(src, "blend", &error);
    ASSERT_TRUE(shader) << error;
    auto mat = std::make_shared<Material>(shader);
    mat->set_color(c.color);
    keep.push_back(mat);
    auto* r = AddSprite(sprite, {x, 0, 0}, c.name);
    r->sharedMaterial = mat;
    x += 1.6f;
  }
  auto shot = RenderScreen();
  EXPECT_TRUE(MatchesGolden(*shot, "blend"));
  for (int i = 0; i < 5; ++i) {
    int px = static_cast<int>((-3.2f + 1.6f * i) * 8 + 32);
    auto p = Pixel(*shot, px, 32);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(p[ch], cases[i].expected[ch], 2) << cases[i].name << " channel " << ch;
  }
}

TEST_F(GoldenTest, TwoCamerasByDepthWithCullingMasksAndViewport) {
  auto* back = MakeCamera(4, {0, 0, 0.5f, 1}, "Back");
  back->depth = 0;
  back->cullingMask = 1 << 0;
  auto* inset = MakeCamera(2, {0.5f, 0, 0, 1}, "Inset");
  inset->depth = 1;  // drawn after, over the back camera
  inset->cullingMask = 1 << 8;
  inset->rect = {0.5f, 0.5f, 0.5f, 0.5f};
  inset->gameObject()->tag = "Untagged";
  auto tex = Pattern({"w"});
  auto sprite = Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f}, 1);
  auto* onDefault = AddSprite(sprite, {0, 0, 0});
  onDefault->color = {0, 1, 0, 1};
  auto* onUi = AddSprite(sprite, {0, 0, 0});
  onUi->gameObject()->layer = 8;
  onUi->color = {1, 1, 0, 1};
  auto shot = RenderScreen();
  EXPECT_TRUE(MatchesGolden(*shot, "two_cameras"));
  EXPECT_EQ(Pixel(*shot, 30, 30), (std::array<int, 4>{0, 255, 0, 255}));   // back camera's green
  EXPECT_EQ(Pixel(*shot, 48, 48), (std::array<int, 4>{255, 255, 0, 255}));  // inset's yellow
  EXPECT_EQ(Pixel(*shot, 36, 60), (std::array<int, 4>{128, 0, 0, 255}));    // inset background
  EXPECT_EQ(Pixel(*shot, 10, 60), (std::array<int, 4>{0, 0, 128, 255}));    // back background
  EXPECT_EQ(Camera::main(), back);
  // Swapping depths puts the full-screen camera on top.
  back->depth = 2;
  auto swapped = RenderScreen();
  EXPECT_EQ(Pixel(*swapped, 48, 48), (std::array<int, 4>{0, 0, 128, 255}));
}

TEST_F(GoldenTest, RenderTextureAndBlitThroughAGameShader) {
  // A camera renders into a texture; Blit runs it through a shader whose
  // properties are set by name; a sprite-less quad shows the result.
  auto rt = std::make_shared<RenderTexture>(32, 32, 24);
  auto* offscreen = MakeCamera(4, {0, 0, 0, 1}, "Offscreen");
  offscreen->gameObject()->tag = "Untagged";
  offscreen->targetTexture = rt;
  offscreen->cullingMask = 1 << 0;
  AddSprite(Sprite::Create(Pattern(kQuadrants), {0, 0, 4, 4}, {0.5f, 0.5f}, 1), {0, 0, 0});
  player->Step(1.0f / 60);

  std::string error;
  auto shader = Shader::Parse(R"(@shader Test/Tint
@property _MainTex texture white
@property _Tint color 1 1 1 1
@property _Amount float 0
@pass Tint
@vertex
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec4 c = texture(_MainTex, v_uv);
  fragColor = vec4(mix(c.rgb, _Tint.rgb, _Amount), 1.0);
}
@pass Invert
@vertex
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = u_MVP * vec4(a_position, 1.0); }
@fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 - texture(_MainTex, v_uv).rgb, 1.0); }
)",
                              "tint", &error);
  ASSERT_TRUE(shader) << error;
  Material mat(shader);
  mat.SetColor("_Tint", {1, 1, 1, 1});
  mat.SetFloat("_Amount", 0.5f);
  auto dst = RenderTexture::GetTemporary(32, 32);
  Graphics::Blit(rt.get(), dst.get(), &mat, 0);
  auto tinted = ReadTarget(dst.get());
  auto inverted = RenderTexture::GetTemporary(32, 32);
  Graphics::Blit(rt.get(), inverted.get(), &mat, mat.passCount() - 1);
  auto inv = ReadTarget(inverted.get());
  RenderTexture::ReleaseTemporary(dst);
  RenderTexture::ReleaseTemporary(inverted);
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*tinted, "blit_tint"));
  // Red quadrant half-way to white; black background to grey; inverted red to cyan.
  EXPECT_EQ(Pixel(*tinted, 12, 20), (std::array<int, 4>{255, 128, 128, 255}));
  EXPECT_EQ(Pixel(*tinted, 1, 1), (std::array<int, 4>{128, 128, 128, 255}));
  EXPECT_EQ(Pixel(*inv, 12, 20), (std::array<int, 4>{0, 255, 255, 255}));
}

TEST_F(GoldenTest, ScreenCaptureWritesThePngThatWasShown) {
  MakeCamera(4, {0.2f, 0.4f, 0.6f, 1});
  AddSprite(Sprite::Create(Pattern(kQuadrants), {0, 0, 4, 4}, {0.5f, 0.5f}, 1), {0, 0, 0});
  player->Step(1.0f / 60);
  auto path = std::filesystem::temp_directory_path() / ("vdx_capture_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path.string(), &error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  Texture2D loaded;
  ASSERT_TRUE(loaded.LoadImage(bytes));
  EXPECT_TRUE(MatchesGolden(loaded, "capture"));
  EXPECT_EQ(Pixel(loaded, 2, 2), (std::array<int, 4>{51, 102, 153, 255}));
  // A directory that does not exist: false and an error, no file.
  EXPECT_FALSE(ScreenCapture::CaptureScreenshot("/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
