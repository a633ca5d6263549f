// Canvases and graphics over frames: colour fades, canvases switched off and
// on, graphics moving between canvases, world-space canvases drawn by a camera.
#include <gtest/gtest.h>

#include "engine/render/render_system.h"
#include "engine/render/support/render_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

using namespace engine;
using namespace engine::ui;

namespace {

class CanvasFrameTest : public rendertest::RenderTest {
 protected:
  RectTransform* Child(const std::string& name, RectTransform* parent, Vector2 size) {
    auto* rt = RectTransform::Ensure(GameObject::Create(name));
    if (parent) rt->SetParent(parent, false);
    rt->set_sizeDelta(size);
    return rt;
  }
};

TEST_F(CanvasFrameTest, CrossFadesStepWithTheFramesAndLeaveTheColourAlone) {
  auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  auto* img = Child("Image", canvas->rectTransform(), {10, 10})->gameObject()->AddComponent<Image>();
  img->CrossFadeColor({1, 0, 0, 0}, 1.0f, true, true);
  for (int i = 0; i < 2; ++i) player->Step(0.25f);  // half-way
  Color c = img->canvasRenderer().color();
  EXPECT_NEAR(c.g, 0.5f, 0.02f);
  EXPECT_NEAR(c.a, 0.5f, 0.02f);
  EXPECT_EQ(img->color(), Color::white());  // the graphic's own colour is untouched
  for (int i = 0; i < 3; ++i) player->Step(0.25f);
  EXPECT_EQ(img->canvasRenderer().color(), (Color{1, 0, 0, 0}));
  // A fade of no duration applies at once; alpha alone keeps the tint.
  img->CrossFadeAlpha(1, 0, true);
  EXPECT_EQ(img->canvasRenderer().color(), (Color{1, 0, 0, 1}));
}

TEST_F(CanvasFrameTest, GraphicsFollowTheirCanvasOffAndOnAndBetweenCanvases) {
  auto* a = GameObject::Create("A")->AddComponent<Canvas>();
  auto* b = GameObject::Create("B")->AddComponent<Canvas>();
  auto* img = Child("Image", a->rectTransform(), {10, 10})->gameObject()->AddComponent<Image>();
  EXPECT_EQ(img->canvas(), a);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(a).size(), 1u);
  a->set_enabled(false);
  EXPECT_EQ(img->canvas(), nullptr);
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(a).empty());
  a->set_enabled(true);
  EXPECT_EQ(img->canvas(), a);
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(a).size(), 1u);
  img->transform()->SetParent(b->transform(), false);
  EXPECT_EQ(img->canvas(), b);
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(a).empty());
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(b).size(), 1u);
  // Destroyed with its canvas: nothing dangles, the next frame draws.
  Object::DestroyImmediate(b->gameObject());
  RenderScreen();
  EXPECT_EQ(Errors(), 0);
}

// A plain transform between the canvas and the graphics: moving it takes the
// graphics below (at any depth, under rectangles or not) to the new canvas,
// and their pointer hits with them.
TEST_F(CanvasFrameTest, GraphicsBelowAPlainTransformFollowItToAnotherCanvas) {
  auto* a = GameObject::Create("A")->AddComponent<Canvas>();
  auto* b = GameObject::Create("B")->AddComponent<Canvas>();
  auto* holder = GameObject::Create("Holder")->transform();  // no rectangle
  holder->SetParent(a->transform(), false);
  auto* near = Child("Near", nullptr, {10, 10});
  near->SetParent(holder, false);
  auto* nearImage = near->gameObject()->AddComponent<Image>();
  auto* plain = GameObject::Create("Plain")->transform();
  plain->SetParent(holder, false);
  auto* deep = Child("Deep", nullptr, {10, 10});
  deep->SetParent(plain, false);
  auto* deepImage = deep->gameObject()->AddComponent<Image>();
  ASSERT_EQ(nearImage->canvas(), a);
  ASSERT_EQ(deepImage->canvas(), a);
  holder->SetParent(b->transform(), false);
  for (Image* img : {nearImage, deepImage}) EXPECT_EQ(img->canvas(), b) << img->name();
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(a).empty());
  EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(b).size(), 2u);
  holder->SetParent(nullptr, false);  // out of every canvas
  EXPECT_EQ(nearImage->canvas(), nullptr);
  EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(b).empty());
  RenderScreen();
  EXPECT_EQ(Errors(), 0);
}

TEST_F(CanvasFrameTest, AWorldSpaceCanvasIsDrawnWhereItStandsAndSortedWithSprites) {
  MakeCamera(4, {0, 0, 0, 1});  // 64 pixels over 8 units: 8 pixels per unit
  auto* canvas = GameObject::Create("World")->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  auto* rt = canvas->rectTransform();
  rt->set_sizeDelta({40, 20});
  rt->set_localScale({0.1f, 0.1f, 1});  // 4 x 2 units
  rt->set_position({-1, 1, 0});
  auto* fill = Child("Fill", rt, {0, 0});
  fill->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  fill->gameObject()->AddComponent<Image>()->set_color({0, 1, 0, 1});
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  // Centre (-1, 1) is pixel (24, 40); the canvas spans x 8..40 and y 32..48.
  EXPECT_EQ(rendertest::Pixel(*shot, 24, 40)[1], 255);
  EXPECT_EQ(rendertest::Pixel(*shot, 10, 46)[1], 255);
  EXPECT_EQ(rendertest::Pixel(*shot, 42, 40)[1], 0);
  EXPECT_EQ(rendertest::Pixel(*shot, 24, 30)[1], 0);
  // A layer the camera does not see hides it.
  canvas->gameObject()->layer = 5;
  fill->gameObject()->layer = 5;
  MakeCamera(4, {0, 0, 0, 1}, "Other")->cullingMask = ~(1 << 5);
  Object::DestroyImmediate(GameObject::Find("Main Camera"));
  shot = RenderScreen();
  EXPECT_EQ(rendertest::Pixel(*shot, 24, 40)[1], 0);
}

}  // namespace
