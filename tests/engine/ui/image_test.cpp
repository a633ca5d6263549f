// Image and canvas geometry against hand-computed values: sliced, tiled and
// filled meshes, preserved aspect, native size; the canvas scaler's factors;
// canvas groups and masks as raycast filters; canvas sorting.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_batch.h"
#include "engine/ui/text.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ImageTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    auto* c = Rect("Canvas");
    canvas = c->gameObject()->AddComponent<Canvas>();
    atlas = std::make_shared<Texture2D>(64, 32);
  }
  Image* MakeImage(Vector2 size, Vector2 pivot = {0, 0}) {
    auto* rt = Rect("Image", canvas->rectTransform());
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, pivot, {0, 0}, size);
    return rt->gameObject()->AddComponent<Image>();
  }
  static std::vector<UIVertex> Mesh(Image* img) {
    VertexHelper vh;
    img->OnPopulateMesh(vh);
    return vh.vertices();
  }
  Canvas* canvas = nullptr;
  std::shared_ptr<Texture2D> atlas;
};

TEST_F(ImageTest, SlicedKeepsBordersAndStretchesTheMiddle) {
  // A 16 x 16 cell at (32, 0) of a 64 x 32 atlas, borders 4 left/right, 2 bottom/top.
  auto sp = Sprite::Create(atlas, {32, 0, 16, 16});
  sp->border = {4, 2, 4, 2};
  Image* img = MakeImage({100, 40});
  img->set_sprite(sp);
  img->set_type(Image::Type::Sliced);
  auto v = Mesh(img);
  ASSERT_EQ(v.size(), 36u);  // nine quads
  // Columns at 0, 4, 96, 100 and rows at 0, 2, 38, 40; UVs at the atlas cell's border.
  const float xs[] = {0, 4, 96, 100}, ys[] = {0, 2, 38, 40};
  const float us[] = {32 / 64.f, 36 / 64.f, 44 / 64.f, 48 / 64.f}, vs[] = {0, 2 / 32.f, 14 / 32.f, 16 / 32.f};
  int q = 0;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y, ++q) {
      const UIVertex& bl = v[static_cast<size_t>(q * 4)];
      const UIVertex& tr = v[static_cast<size_t>(q * 4 + 2)];
      EXPECT_FLOAT_EQ(bl.position.x, xs[x]);
      EXPECT_FLOAT_EQ(bl.position.y, ys[y]);
      EXPECT_FLOAT_EQ(tr.position.x, xs[x + 1]);
      EXPECT_FLOAT_EQ(tr.position.y, ys[y + 1]);
      EXPECT_FLOAT_EQ(bl.uv0.x, us[x]);
      EXPECT_FLOAT_EQ(tr.uv0.y, vs[y + 1]);
    }
  // Without its middle: eight quads; smaller than its borders: they shrink in proportion.
  img->set_fillCenter(false);
  EXPECT_EQ(Mesh(img).size(), 32u);
  img->rectTransform()->set_sizeDelta({4, 40});
  auto small = Mesh(img);
  EXPECT_FLOAT_EQ(small[4 * 3].position.x, 2);  // the second column starts at half the width
  // A pixels-per-unit multiplier of 2 halves the borders.
  img->set_fillCenter(true);
  img->rectTransform()->set_sizeDelta({100, 40});
  img->set_pixelsPerUnitMultiplier(2);
  EXPECT_FLOAT_EQ(Mesh(img)[4 * 3].position.x, 2);
}

TEST_F(ImageTest, TiledRepeatsAtTheSpriteSizeAndCutsTheLastTile) {
  auto sp = Sprite::Create(atlas, {0, 0, 16, 8});
  Image* img = MakeImage({40, 8});
  img->set_sprite(sp);
  img->set_type(Image::Type::Tiled);
  auto v = Mesh(img);
  ASSERT_EQ(v.size(), 12u);  // 16 + 16 + 8
  EXPECT_FLOAT_EQ(v[8].position.x, 32);
  EXPECT_FLOAT_EQ(v[10].position.x, 40);
  EXPECT_FLOAT_EQ(v[10].uv0.x, 8 / 64.f);  // half a tile
}

TEST_F(ImageTest, FilledHorizontalVerticalAndRadial) {
  auto sp = Sprite::Create(atlas, {0, 0, 32, 32});
  Image* img = MakeImage({100, 50});
  img->set_sprite(sp);
  img->set_type(Image::Type::Filled);
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
    float x0, x1, y0, y1;  // bounds of the mesh
    size_t verts;
  };
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f, 0, 25, 0, 50, 4},
      {Image::FillMethod::Horizontal, 1, 0.25f, 75, 100, 0, 50, 4},
      {Image::FillMethod::Vertical, 0, 0.5f, 0, 100, 0, 25, 4},
      {Image::FillMethod::Vertical, 1, 0.5f, 0, 100, 25, 50, 4},
      // Radial 360 from the bottom, a quarter clockwise: the centre, the bottom middle, the bottom-left corner and the left middle.
      {Image::FillMethod::Radial360, 0, 0.25f, 0, 50, 0, 25, 4},
      {Image::FillMethod::Radial360, 0, 1.0f, 0, 100, 0, 50, 7},
      // Radial 90 about the bottom-left corner, half way: the corner, the top-left corner, (50, 50) on the diagonal.
      {Image::FillMethod::Radial90, 0, 0.5f, 0, 50, 0, 50, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.method)) + " " + std::to_string(c.amount));
    img->set_fillMethod(c.method);
    img->set_fillOrigin(c.origin);
    img->set_fillAmount(c.amount);
    auto v = Mesh(img);
    ASSERT_EQ(v.size(), c.verts);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (auto& u : v) {
      x0 = std::min(x0, u.position.x);
      x1 = std::max(x1, u.position.x);
      y0 = std::min(y0, u.position.y);
      y1 = std::max(y1, u.position.y);
    }
    EXPECT_NEAR(x0, c.x0, 1e-3);
    EXPECT_NEAR(x1, c.x1, 1e-3);
    EXPECT_NEAR(y0, c.y0, 1e-3);
    EXPECT_NEAR(y1, c.y1, 1e-3);
  }
  img->set_fillAmount(0);
  EXPECT_TRUE(Mesh(img).empty());
}

TEST_F(ImageTest, PreserveAspectAndNativeSize) {
  auto sp = Sprite::Create(atlas, {0, 0, 20, 10});  // 2:1
  Image* img = MakeImage({100, 100}, {0.5f, 0.5f});
  img->set_sprite(sp);
  img->set_preserveAspect(true);
  auto v = Mesh(img);
  EXPECT_FLOAT_EQ(v[0].position.x, -50);
  EXPECT_FLOAT_EQ(v[0].position.y, -25);  // centred by the pivot
  EXPECT_FLOAT_EQ(v[2].position.y, 25);
  img->SetNativeSize();
  EXPECT_EQ(img->rectTransform()->sizeDelta(), (Vector2{20, 10}));
  EXPECT_FLOAT_EQ(img->preferredWidth(), 20);
  // Sprites at 200 pixels per unit on a canvas of 100: half the size.
  auto dense = Sprite::Create(atlas, {0, 0, 20, 10}, {0.5f, 0.5f}, 200);
  img->set_sprite(dense);
  img->SetNativeSize();
  EXPECT_EQ(img->rectTransform()->sizeDelta(), (Vector2{10, 5}));
}

TEST_F(ImageTest, ScalerFactors) {
  CanvasScaler scaler;
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {800, 600};
  struct Case {
    CanvasScaler::ScreenMatchMode mode;
    float match;
    Vector2 screen;
    float factor;
  };
  const Case cases[] = {
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, {1600, 600}, 2},
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, {1600, 600}, 1},
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, {1600, 1200}, 2},
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, {1600, 300}, 1},  // log average of 2 and 0.5
      {CanvasScaler::ScreenMatchMode::Expand, 0, {1600, 900}, 1.5f},
      {CanvasScaler::ScreenMatchMode::Shrink, 0, {1600, 900}, 2},
  };
  for (const Case& c : cases) {
    scaler.screenMatchMode = c.mode;
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ComputeScaleFactor(c.screen, 96), c.factor, 1e-4) << c.screen.x << "x" << c.screen.y;
  }
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
  scaler.physicalUnit = CanvasScaler::Unit::Points;
  EXPECT_NEAR(scaler.ComputeScaleFactor({100, 100}, 144), 2, 1e-4);  // 144 dpi / 72 points per inch
  // On the canvas: the root rectangle is the screen divided by the factor.
  auto* s = canvas->gameObject()->AddComponent<CanvasScaler>();
  s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  s->referenceResolution = {200, 150};  // the screen is 400 x 300
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
  EXPECT_FLOAT_EQ(canvas->rectTransform()->rect().width, 200);
  EXPECT_EQ(canvas->rectTransform()->position(), (Vector3{200, 150, 0}));
}

TEST_F(ImageTest, GroupsAndMasksFilterRaycastsAndSortingOrdersCanvases) {
  Image* img = MakeImage({100, 100}, {0.5f, 0.5f});  // screen pixels 150..250 x 100..200
  EXPECT_TRUE(img->Raycast({200, 150}, nullptr));
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->set_blocksRaycasts(false);
  EXPECT_FALSE(img->Raycast({200, 150}, nullptr));
  EXPECT_FALSE(CanvasGroup::AllowsRaycastsFor(img->transform()));
  // A group below that ignores its parents lets it through again.
  auto* own = img->gameObject()->AddComponent<CanvasGroup>();
  own->ignoreParentGroups = true;
  EXPECT_TRUE(img->Raycast({200, 150}, nullptr));
  own->set_alpha(0.5f);
  group->set_alpha(0.5f);
  EXPECT_FLOAT_EQ(CanvasGroup::GetAlphaFor(img->transform()), 0.5f);
  group->set_blocksRaycasts(true);
  // A rectangular mask above refuses points outside it.
  auto* maskRt = Rect("Mask", canvas->rectTransform());
  maskRt->set_sizeDelta({20, 20});
  maskRt->gameObject()->AddComponent<RectMask2D>();
  img->rectTransform()->SetParent(maskRt, false);
  EXPECT_TRUE(img->Raycast({200, 150}, nullptr));
  EXPECT_FALSE(img->Raycast({230, 150}, nullptr));
  // Overlay canvases draw by sorting order; a nested one without override draws with its parent.
  auto* second = Rect("Second")->gameObject()->AddComponent<Canvas>();
  second->set_sortingOrder(-1);
  auto* nested = Rect("Nested", canvas->rectTransform())->gameObject()->AddComponent<Canvas>();
  nested->set_sortingOrder(50);
  Canvas::ForceUpdateCanvases();
  EXPECT_LT(second->renderOrder(), canvas->renderOrder());
  EXPECT_EQ(nested->sortingOrder(), 0);  // inherits its parent's
  EXPECT_FALSE(nested->isRootCanvas());
  nested->overrideSorting = true;
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(nested->sortingOrder(), 50);
  EXPECT_GT(nested->renderOrder(), canvas->renderOrder());
}

}  // namespace

namespace {

using engine::ui::CanvasBatch;

class BatchTest : public uitest::UITest {
 protected:
  Graphic* Add(Canvas* canvas, bool text, Vector2 pos, Vector2 size = {20, 20}) {
    auto* rt = Rect(text ? "Label" : "Image", canvas->rectTransform());
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, pos, size);
    if (text) {
      auto* t = rt->gameObject()->AddComponent<Text>();
      t->set_text("ab");
      return t;
    }
    return rt->gameObject()->AddComponent<Image>();
  }
};

TEST_F(BatchTest, GraphicsThatDoNotOverlapJoinRunsOfTheirState) {
  auto* canvas = Rect("Canvas")->gameObject()->AddComponent<Canvas>();
  // Images and labels alternating side by side: two calls, not ten.
  for (int i = 0; i < 10; ++i) Add(canvas, i % 2 == 1, {-190.0f + i * 30, 0});
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(canvas->batch->draws.size(), 2u);
  // A label over an image over a label: order kept, three calls more.
  Graphic* a = Add(canvas, true, {0, 100});
  Graphic* b = Add(canvas, false, {5, 105});
  Graphic* c = Add(canvas, true, {10, 110});
  Canvas::ForceUpdateCanvases();
  const auto& draws = canvas->batch->draws;
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].texture, draws[2].texture);  // images: the row, then b on its own
  EXPECT_NE(draws[1].texture, draws[2].texture);  // the row's labels with a, before b
  EXPECT_LT(a->depth(), b->depth());
  EXPECT_LT(b->depth(), c->depth());
  // The last call draws c, after b's image: its vertices lie at c's place.
  const auto& last = draws.back();
  EXPECT_GE(canvas->batch->vertices[canvas->batch->indices[last.firstIndex]].y, 110);
}

}  // namespace

namespace {

class ClipTest : public uitest::UITest {};

TEST_F(ClipTest, RectMasksClipCullAndIntersect) {
  auto* canvas = Rect("Canvas")->gameObject()->AddComponent<Canvas>();  // 400 x 300, centred at (200, 150)
  auto* outer = Rect("Outer", canvas->rectTransform());
  outer->set_sizeDelta({100, 100});  // canvas space -50..50
  outer->gameObject()->AddComponent<RectMask2D>();
  auto* inner = Rect("Inner", outer);
  inner->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {60, 20});  // 10..70 x -10..10
  inner->gameObject()->AddComponent<RectMask2D>();
  auto image = [&](const char* name, RectTransform* parent, Vector2 pos) {
    auto* rt = Rect(name, parent);
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {10, 10});
    return rt->gameObject()->AddComponent<Image>();
  };
  Image* inside = image("Inside", outer, {0, 0});
  Image* partly = image("Partly", outer, {48, 0});
  Image* outside = image("Outside", outer, {200, 0});
  Image* nested = image("Nested", inner, {0, 0});
  Image* unmasked = image("Unmasked", outer, {200, 50});
  unmasked->set_maskable(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_FALSE(inside->canvasRenderer().cull);
  EXPECT_GE(inside->depth(), 0);
  EXPECT_EQ(partly->canvasRenderer().clipRect(), (engine::Rect{-50, -50, 100, 100}));
  EXPECT_TRUE(outside->canvasRenderer().cull);
  EXPECT_EQ(outside->depth(), -1);
  // The inner mask cuts to the intersection with the outer one.
  EXPECT_EQ(nested->canvasRenderer().clipRect(), (engine::Rect{10, -10, 40, 20}));
  EXPECT_FALSE(unmasked->canvasRenderer().hasRectClipping());
  // In the batch, the partly visible image's triangles end at x = 50: nothing
  // drawn lies between the mask's edge and the unmasked image at 195..205.
  bool beyondEdge = false, unmaskedDrawn = false;
  for (std::uint32_t i : canvas->batch->indices) {
    const float x = canvas->batch->vertices[i].x;
    beyondEdge = beyondEdge || (x > 50.01f && x < 190);
    unmaskedDrawn = unmaskedDrawn || x >= 204;
  }
  EXPECT_FALSE(beyondEdge);
  EXPECT_TRUE(unmaskedDrawn);
  // Switching the outer mask off brings the culled image back unclipped.
  outer->gameObject()->GetComponent<RectMask2D>()->set_enabled(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_FALSE(outside->canvasRenderer().cull);
  EXPECT_FALSE(partly->canvasRenderer().hasRectClipping());
  EXPECT_GE(outside->depth(), 0);
}

}  // namespace
