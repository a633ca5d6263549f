// The UI skeleton: a graphic in a canvas whose mesh is the posed skeleton in
// the graphic's space (scaled to canvas units), textured by the atlas, rebuilt
// as the animation plays; malformed data gives an empty mesh and one error.
#include <gtest/gtest.h>

#include "engine/anim/skeleton/skeleton_graphic.h"
#include "engine/core/game_object.h"
#include "engine/render/support/render_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "support/skeleton_atlas.h"
#include "support/skeleton_example.h"

using namespace engine;
using namespace engine::anim;

namespace {

class SkeletonGraphicTest : public rendertest::RenderTest {
 protected:
  SkeletonGraphic* MakeGraphic(std::shared_ptr<SkeletonAsset> data) {
    auto* canvasObj = GameObject::Create("Canvas");
    ui::RectTransform::Ensure(canvasObj);
    canvasObj->AddComponent<ui::Canvas>();
    auto* go = GameObject::Create("Hero");
    auto* rt = ui::RectTransform::Ensure(go);
    rt->SetParent(canvasObj->transform(), false);
    auto* g = go->AddComponent<SkeletonGraphic>();
    g->skeletonDataAsset = std::move(data);
    g->atlas = skeltest::ExampleAtlas(Pattern(skeltest::kExampleAtlasRows));
    g->meshScale = 10;
    g->freeze = true;
    g->Initialize(true);
    return g;
  }
  static std::vector<Vector3> Positions(const SkeletonGraphic& g) {
    std::vector<Vector3> out;
    for (const auto& v : g.canvasRenderer().vertices) out.push_back({v.x, v.y, v.z});
    return out;
  }
};

TEST_F(SkeletonGraphicTest, MeshIsThePosedSkeletonInCanvasUnits) {
  auto* g = MakeGraphic(skeltest::ExampleSkeleton());
  ASSERT_TRUE(g->valid());
  ui::Canvas::ForceUpdateCanvases();
  // Three slots: the body and arm regions and the hand mesh, four corners each.
  ASSERT_EQ(g->canvasRenderer().vertices.size(), 12u);
  EXPECT_EQ(g->canvasRenderer().indices.size(), 18u);
  EXPECT_EQ(g->canvasRenderer().texture.get(), g->atlas->texture().get());
  auto p = Positions(*g);
  // The body: 2 x 2 at the root, so -10..10 canvas units.
  EXPECT_NEAR(p[0].x, -10, 1e-4f);
  EXPECT_NEAR(p[0].y, -10, 1e-4f);
  EXPECT_NEAR(p[2].x, 10, 1e-4f);
  // The hand's mesh starts at the lower bone: (1, 2) in skeleton units.
  EXPECT_NEAR(p[8].x, 10, 1e-4f);
  EXPECT_NEAR(p[8].y, 15, 1e-4f);  // its vertex (0, -0.5) in bone space
  // Posed half-way through "wave" and rebuilt.
  g->state()->SetAnimation(0, "wave", false);
  g->Update(0.5f);
  ui::Canvas::ForceUpdateCanvases();
  auto q = Positions(*g);
  ASSERT_EQ(q.size(), 12u);
  EXPECT_NE(q[4].x, p[4].x);  // the arm moved
  EXPECT_EQ(Errors(), 0);
}

TEST_F(SkeletonGraphicTest, DrawnInsideAnOverlayCanvas) {
  MakeCamera(4, {0.1f, 0.1f, 0.1f, 1});
  auto* g = MakeGraphic(skeltest::ExampleSkeleton());
  g->meshScale = 8;  // the world test's 8 pixels a unit
  g->rectTransform()->set_anchoredPosition({-12, -8});
  g->state()->SetAnimation(0, "wave", false);
  g->Update(0.5f);
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "skeleton_ui_wave"));
  // The body (red) left of the centre, as in the world-space picture.
  EXPECT_EQ(rendertest::Pixel(*shot, 20, 24), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(SkeletonGraphicTest, MalformedDataDrawsNothing) {
  auto bad = std::make_shared<SkeletonAsset>();
  bad->set_name("broken_ui_hero");
  bad->SetJson(R"({"bones": []})");
  auto* g = MakeGraphic(bad);
  EXPECT_FALSE(g->valid());
  for (int i = 0; i < 3; ++i) RenderScreen();
  ui::Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(g->canvasRenderer().vertices.empty());
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(Logged("skeleton 'broken_ui_hero': 'bones' is missing or empty"));
}

}  // namespace
