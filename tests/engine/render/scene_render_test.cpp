// Meshes, cameras, textures on the GPU, batching, render-texture pooling and
// image hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderers.h"
#include "engine/render/support/render_fixture.h"
#include "engine/render/texture_gpu.h"

using namespace engine;
using namespace engine::render;
using rendertest::Pixel;

namespace {

// The renderer's classes over the stored-data classes of the same names.
using engine::render::Material;
using engine::render::Mesh;
using engine::render::Shader;

// MakeCamera(4) shows 4 units to each side of the centre on the 64x64 screen, so a unit is 8
// pixels and world x lands at pixel 32 + 8x while the camera is centred on the origin.
class SceneRenderTest : public rendertest::RenderTest {};

SpriteRenderer* AddSprite(const std::shared_ptr<Sprite>& s, Vector3 pos) {
  auto* go = GameObject::Create("Sprite");
  go->transform()->set_position(pos);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = s;
  return r;
}

TEST_F(SceneRenderTest, MeshIndicesAreCheckedAgainstTheVertices) {
  Mesh m;
  m.set_name("quad");
  m.set_vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_EQ(m.bounds().center, (Vector3{0.5f, 0.5f, 0}));
  // Extents are half the size: corners from 0 to 1 give 0.5 about a centre of 0.5. They follow
  // from set_vertices alone, before there are any triangles.
  EXPECT_EQ(m.bounds().extents, (Vector3{0.5f, 0.5f, 0}));
  // A valid list goes in first, so that each refused call below can be shown to leave it
  // untouched.
  ASSERT_TRUE(m.set_triangles({0, 1, 2, 0, 2, 3}));
  struct Case {
    std::vector<int> indices;
    MeshTopology topology;
    const char* expected;
  };
  const Case cases[] = {
      {{0, 1, 4}, MeshTopology::Triangles, "index 4 (at 2) is outside the 4 vertices"},
      {{0, -1, 2}, MeshTopology::Triangles, "index -1 (at 1)"},
      {{0, 1}, MeshTopology::Triangles, "multiple of 3"},
      {{0, 1, 2}, MeshTopology::Quads, "multiple of 4"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or a message from an earlier one, such as the shared mesh name, could
    // satisfy the checks.
    logs.clear();
    EXPECT_FALSE(m.SetIndices(c.indices, c.topology));
    EXPECT_TRUE(Logged(c.expected)) << c.expected;
    EXPECT_TRUE(Logged("Mesh 'quad'"));
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));  // the old list stays
  }
  EXPECT_TRUE(m.SetIndices({0, 1, 2, 3}, MeshTopology::Quads));
  // A strip has no multiple to keep: these four indices make two triangles, though 4 is not a
  // multiple of 3.
  EXPECT_TRUE(m.SetIndices({0, 1, 3, 2}, MeshTopology::TriangleStrip));
}

TEST_F(SceneRenderTest, AMeshWhoseVerticesShrankBelowItsIndicesIsSkippedAndTheFrameGoesOn) {
  MakeCamera(4);
  auto* go = GameObject::Create("Shrunk");
  auto* f = go->AddComponent<MeshFilter>();
  go->AddComponent<MeshRenderer>();
  f->mesh()->set_name("shrunk");
  f->mesh()->set_vertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
  ASSERT_TRUE(f->mesh()->set_triangles({0, 1, 2, 0, 2, 3}));
  // The indices were valid when set and are not checked again here; the mismatch comes out at
  // drawing. The list 0, 1, 2, 0, 2, 3 first leaves the range 0 to 1 at position 2, which is what
  // the message names.
  f->mesh()->set_vertices({{-1, -1, 0}, {-1, 1, 0}});
  // A one-unit sprite at (3, 3) is centred on pixel 32 + 3 * 8 = 56, well away from where the mesh
  // would have been.
  AddSprite(Sprite::Create(Pattern({"g"}), {0, 0, 1, 1}, {0.5f, 0.5f}, 1), {3, 3, 0});
  auto shot = RenderScreen();
  EXPECT_TRUE(Logged("Mesh 'shrunk' not drawn: index 2 (at 2) is outside the 2 vertices"));
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(Pixel(*shot, 56, 56), (std::array<int, 4>{0, 255, 0, 255}));  // the rest was drawn
}

TEST_F(SceneRenderTest, ScreenAndWorldPointsRoundTrip) {
  Camera* ortho = MakeCamera(4);
  ortho->transform()->set_position({10, 5, -10});
  // Screen centre is the camera's position; 8 pixels per unit on a 64x64 screen.
  Vector3 w = ortho->ScreenToWorldPoint({32, 32, 10});
  EXPECT_NEAR(w.x, 10, 1e-4);
  EXPECT_NEAR(w.y, 5, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  // The top left of the screen is 4 units left of and 4 above the camera: (10 - 4, 5 + 4).
  Vector3 corner = ortho->ScreenToWorldPoint({0, 64, 10});
  EXPECT_NEAR(corner.x, 6, 1e-4);
  EXPECT_NEAR(corner.y, 9, 1e-4);
  // One unit right and one down from the camera is 8 pixels each way from the centre (32, 32); z
  // returns the distance, 10.
  Vector3 s = ortho->WorldToScreenPoint({11, 4, 0});
  EXPECT_NEAR(s.x, 40, 1e-3);
  EXPECT_NEAR(s.y, 24, 1e-3);
  EXPECT_NEAR(s.z, 10, 1e-3);
  // An orthographic ray starts at the pixel's own place, x = 10 + (40 - 32) / 8 = 11, and runs
  // parallel to the view, not out of one shared point.
  Ray ray = ortho->ScreenPointToRay({40, 24, 0});
  EXPECT_NEAR(ray.direction.z, 1, 1e-5);
  EXPECT_NEAR(ray.origin.x, 11, 1e-3);

  Camera* persp = MakeCamera(4, {0, 0, 0, 1}, "Perspective");
  persp->orthographic = false;
  persp->fieldOfView = 90;
  persp->transform()->set_rotation(Quaternion::Euler(0, 90, 0));  // looking along +x
  for (Vector3 p : {Vector3{5, 1, 2}, Vector3{3, -2, -1}, Vector3{20, 0, 0}}) {
    Vector3 sp = persp->WorldToScreenPoint(p);
    Vector3 back = persp->ScreenToWorldPoint(sp);
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
    EXPECT_NEAR(back.z, p.z, 1e-3);
    Ray r = persp->ScreenPointToRay(sp);
    // The dot product of two unit vectors is 1 only when they point the same way, so this checks
    // that the ray passes through p wherever along it the origin lies.
    Vector3 toP = (p - r.origin).normalized();
    EXPECT_NEAR(Vector3::Dot(toP, r.direction), 1, 1e-4);
  }
  // At 90 degrees the top edge at distance 1 is 1 unit up.
  Vector3 top = persp->ScreenToWorldPoint({32, 64, 1});
  EXPECT_NEAR(top.y, 1, 1e-4);
}

TEST_F(SceneRenderTest, MainIsTheEnabledCameraTaggedMainCamera) {
  Camera* a = MakeCamera(4, {0, 0, 0, 1}, "A");
  // MakeCamera's cameras count as main without further set-up, as B shows below, so A has to lose
  // its tag to be passed over.
  a->gameObject()->tag = "Untagged";
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* b = MakeCamera(4, {0, 0, 0, 1}, "B");
  EXPECT_EQ(Camera::main(), b);
  b->set_enabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  b->set_enabled(true);
  // This deletes the camera along with its object, so b must not be used afterwards. The untagged
  // A is the one still counted.
  Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCamerasCount(), 1);
}

TEST_F(SceneRenderTest, ClearFlagsDepthAndNothingKeepWhatWasDrawn) {
  Camera* first = MakeCamera(4, {1, 0, 0, 1}, "First");
  first->gameObject()->tag = "Untagged";
  Camera* second = MakeCamera(4, {0, 1, 0, 1}, "Second");
  second->depth = 1;
  // With no layer to draw, the clear is all the second camera can change. Its higher depth makes
  // it run after the first, and the SolidColor case proves that it does run.
  second->cullingMask = 0;
  second->clearFlags = CameraClearFlags::Depth;
  EXPECT_EQ(Pixel(*RenderScreen(), 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  second->clearFlags = CameraClearFlags::Nothing;
  EXPECT_EQ(Pixel(*RenderScreen(), 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  second->clearFlags = CameraClearFlags::SolidColor;
  EXPECT_EQ(Pixel(*RenderScreen(), 5, 5), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(SceneRenderTest, SpritesSharingATextureAndMaterialDrawInOneCall) {
  MakeCamera(4);
  auto atlas = Pattern({"rg", "by"});
  std::vector<std::shared_ptr<Sprite>> cells;
  for (int i = 0; i < 4; ++i)
    cells.push_back(Sprite::Create(atlas, {static_cast<float>(i % 2), static_cast<float>(i / 2), 1, 1}, {0.5f, 0.5f}, 4));
  // Twenty columns by ten rows, x from -4 to 3.6 and y from -4 to 3.2, keep all 200 sprites in
  // view so that none is missing from the item count.
  for (int i = 0; i < 200; ++i) AddSprite(cells[i % 4], {(i % 20) * 0.4f - 4, (i / 20) * 0.8f - 4, 0});
  RenderScreen();
  EXPECT_EQ(RenderSystem::lastFrame().items, 200);
  EXPECT_EQ(RenderSystem::lastFrame().drawCalls, 1);
  // A second texture interleaved by sorting order breaks the run into batches.
  auto other = Sprite::Create(Pattern({"w"}), {0, 0, 1, 1}, {0.5f, 0.5f}, 4);
  // The orders 1, 3, 5 here and 2, 4, 6 below alternate the textures, so no two neighbours can
  // share a call: six more after the run of 200 at order 0.
  for (int i = 0; i < 3; ++i) AddSprite(other, {0, 0, 0})->sortingOrder = 1 + 2 * i;
  for (int i = 0; i < 3; ++i) AddSprite(cells[0], {0, 0, 0})->sortingOrder = 2 + 2 * i;
  RenderScreen();
  EXPECT_EQ(RenderSystem::lastFrame().drawCalls, 1 + 6);
}

TEST_F(SceneRenderTest, TexturesUploadOnApplyAndAreFreedWhenTheirOwnerGoes) {
  MakeCamera(4);
  RenderScreen();  // sweeps what earlier scenes left
  // The checks below compare with these numbers instead of fixed ones, since the cache's counts
  // may include earlier scenes.
  auto before = TextureCache::Stats();
  auto tex = Pattern({"r"});
  auto* r = AddSprite(Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f}, 0.25f), {0, 0, 0});
  EXPECT_EQ(Pixel(*RenderScreen(), 32, 32), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(TextureCache::Stats().live, before.live + 1);
  // Changed pixels show only after Apply.
  tex->SetPixel(0, 0, {0, 0, 1, 1});
  EXPECT_EQ(Pixel(*RenderScreen(), 32, 32), (std::array<int, 4>{255, 0, 0, 255}));
  tex->Apply();
  EXPECT_EQ(Pixel(*RenderScreen(), 32, 32), (std::array<int, 4>{0, 0, 255, 255}));
  // One upload for the first draw and one after Apply; the frame drawn between SetPixel and Apply
  // must not have uploaded.
  EXPECT_EQ(TextureCache::Stats().uploads, before.uploads + 2);
  // Released by every holder: the next frame deletes the GL texture.
  r->sprite.reset();
  // The sprite holds the texture as well, so both references must go before its GL copy can be
  // freed.
  tex.reset();
  RenderScreen();
  EXPECT_EQ(TextureCache::Stats().live, before.live);
  EXPECT_EQ(TextureCache::Stats().freed, before.freed + 1);
  // Destroyed while still referenced: freed as well.
  auto held = Pattern({"g"});
  r->sprite = Sprite::Create(held, {0, 0, 1, 1}, {0.5f, 0.5f}, 0.25f);
  RenderScreen();
  // The shared pointer still holds the object here, so the cache has to notice that it was
  // destroyed and not just wait for the last reference.
  Object::DestroyImmediate(held.get());
  RenderScreen();
  EXPECT_EQ(TextureCache::Stats().freed, before.freed + 2);
}

TEST_F(SceneRenderTest, ATextureLargerThanTheDeviceAllowsIsRefusedAndDrawnAsTheErrorTexture) {
  MakeCamera(4);
  // The limit is asked of the device, so the texture is one texel too wide on whatever machine
  // runs the test.
  const int max = RenderDevice::Info().maxTextureSize;
  auto wide = std::make_shared<Texture2D>(max + 1, 1);
  wide->set_name("too-wide");
  AddSprite(Sprite::Create(wide, {0, 0, 1, 1}, {0.5f, 0.5f}, 0.25f), {0, 0, 0});
  auto shot = RenderScreen();
  EXPECT_TRUE(Logged("Texture 'too-wide' is " + std::to_string(max + 1) + "x1"));
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{255, 0, 255, 255}));
  EXPECT_EQ(TextureCache::Stats().rejected, 1);
}

TEST_F(SceneRenderTest, FilterModeChangesSampling) {
  MakeCamera(4);
  auto tex = Pattern({"rb"});
  AddSprite(Sprite::Create(tex, {0, 0, 2, 1}, {0.5f, 0.5f}, 0.05f), {0, 0, 0});  // 40 units wide: fills the screen
  tex->filterMode = FilterMode::Point;
  auto point = RenderScreen();
  // Changing the filter needs no Apply: the same uploaded pixels are sampled differently in the
  // next frame.
  tex->filterMode = FilterMode::Bilinear;
  auto linear = RenderScreen();
  EXPECT_EQ(Pixel(*point, 31, 32)[0], 255);  // sharp edge at the middle
  EXPECT_EQ(Pixel(*point, 33, 32)[2], 255);
  // Each texel spans 20 units, or 160 pixels, and this pixel's centre is half a pixel from their
  // border, so red and blue mix almost equally and both pass 100.
  auto mid = Pixel(*linear, 31, 32);
  EXPECT_GT(mid[0], 100);
  EXPECT_GT(mid[2], 100);
}

TEST_F(SceneRenderTest, TemporaryRenderTexturesAreReusedAndFreedWhenIdle) {
  auto a = RenderTexture::GetTemporary(16, 16);
  // Kept as a plain address, because after the release it serves only to tell whether the pool
  // hands out the same texture again.
  RenderTexture* raw = a.get();
  RenderTexture::ReleaseTemporary(a);
  auto b = RenderTexture::GetTemporary(16, 16);
  EXPECT_EQ(b.get(), raw);  // same size and format: the pooled one
  // The pool's one texture of this size is in use as b, so a new one has to be made.
  auto c = RenderTexture::GetTemporary(16, 16);
  EXPECT_NE(c.get(), raw);
  auto d = RenderTexture::GetTemporary(8, 8, 24);
  // Three, not four: a and b were the same texture.
  EXPECT_EQ(RenderTexture::TemporaryInUse(), 3);
  RenderTexture::ReleaseTemporary(b);
  RenderTexture::ReleaseTemporary(c);
  RenderTexture::ReleaseTemporary(d);
  EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 3);
  for (int i = 0; i < 5; ++i) RenderScreen();
  EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 0);
  // Sizes the device cannot hold are refused with an error.
  RenderTexture huge(0, 16);
  EXPECT_FALSE(huge.Create());
  EXPECT_TRUE(Logged("outside what the device holds"));
}

class InvertHook : public Component, public RenderImageHook {
 public:
  int calls = 0;
  std::shared_ptr<Material> mat;
  void OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
    ++calls;
    // Built on the first call and kept for later frames. The callback in the test below borrows
    // it, so this hook must have run before that one.
    if (!mat) {
      std::string error;
      mat = std::make_shared<Material>(Shader::Parse(
          "@shader Test/Invert\n@property _MainTex texture white\n@pass P\n@cull off\n@ztest always\n@zwrite off\n"
          "@vertex\nout vec2 uv;\nvoid main() { uv = a_uv; gl_Position = u_MVP * vec4(a_position, 1.0); }\n"
          "@fragment\nin vec2 uv;\nout vec4 o;\nvoid main() { o = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }\n",
          "invert", &error));
    }
    Graphics::Blit(source, destination, mat.get(), 0);
  }
};

// Each hook inverts what the one before it wrote: red (255, 0, 0) becomes cyan (0, 255, 255) after
// the component and red again after the callback.
TEST_F(SceneRenderTest, ImageHooksGetTheCameraImageAndWriteTheShownOne) {
  Camera* cam = MakeCamera(4, {1, 0, 0, 1});
  auto* hook = cam->gameObject()->AddComponent<InvertHook>();
  auto shot = RenderScreen();
  EXPECT_EQ(hook->calls, 1);
  EXPECT_EQ(Pixel(*shot, 5, 5), (std::array<int, 4>{0, 255, 255, 255}));
  // A callback hook after the component: chained, so red comes back.
  int seen = 0;
  cam->onRenderImage = [&](RenderTexture* src, RenderTexture* dst) {
    ++seen;
    EXPECT_EQ(src->width(), 64);
    Graphics::Blit(src, dst, hook->mat.get(), 0);
  };
  EXPECT_EQ(Pixel(*RenderScreen(), 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(RenderTexture::TemporaryInUse(), 0);  // every temporary went back to the pool
}

TEST_F(SceneRenderTest, ScreenResizeResizesTheScreenTarget) {
  MakeCamera(4, {0, 0, 1, 1});
  EXPECT_EQ(RenderScreen()->width(), 64);
  Screen::SimulateSize(40, 20);
  auto shot = RenderScreen();
  EXPECT_EQ(shot->width(), 40);
  EXPECT_EQ(shot->height(), 20);
  // The last pixel of the new size, to show that the clear covers the target right up to its
  // corner.
  EXPECT_EQ(Pixel(*shot, 39, 19), (std::array<int, 4>{0, 0, 255, 255}));
}

}  // namespace
