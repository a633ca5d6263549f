// The world-space skeleton drawn by the renderer (golden pictures, 64x64,
// tolerance 3): the setup pose and a keyframed pose; bad data draws nothing
// and is reported once while the frames go on.
#include <gtest/gtest.h>

#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/support/render_fixture.h"
#include "support/skeleton_atlas.h"
#include "support/skeleton_example.h"

using namespace engine;
using namespace engine::anim;
using rendertest::MatchesGolden;
using rendertest::Pixel;

namespace {

class SkeletonRenderTest : public rendertest::RenderTest {
 protected:
  SkeletonAnimation* AddSkeleton(std::shared_ptr<SkeletonAsset> data, Vector3 at) {
    auto* go = GameObject::Create("Hero");
    go->transform()->set_position(at);
    auto* s = go->AddComponent<SkeletonAnimation>();
    s->skeletonDataAsset = std::move(data);
    s->atlas = skeltest::ExampleAtlas(Pattern(skeltest::kExampleAtlasRows));
    s->Initialize(true);
    return s;
  }
};

TEST_F(SkeletonRenderTest, SetupPoseAndKeyframedPose) {
  MakeCamera(4, {0.1f, 0.1f, 0.1f, 1});
  auto* s = AddSkeleton(skeltest::ExampleSkeleton(), {-1.5f, -1, 0});
  ASSERT_TRUE(s->valid());
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*shot, "skeleton_setup"));
  // 8 pixels a unit, origin at the screen centre: the body (red, 2x2 units at
  // the root) and the arm (green tinted by the slot's ff8080) standing up from (1, 0).
  EXPECT_EQ(Pixel(*shot, 32 - 12, 32 - 8), (std::array<int, 4>{255, 0, 0, 255}));
  auto arm = Pixel(*shot, 27, 30);
  EXPECT_EQ(arm[1], 128);
  // Half-way through "wave": the arm has turned to 45 degrees and the hand
  // shows its fist.
  s->state()->SetAnimation(0, "wave", false);
  s->Update(0.5f);
  s->timeScale = 0;  // hold the pose through the frame
  auto waved = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(MatchesGolden(*waved, "skeleton_wave"));
  EXPECT_EQ(s->currentAnimationName(), "wave");
}

TEST_F(SkeletonRenderTest, MalformedDataDrawsNothingAndIsReportedOnce) {
  MakeCamera(4, {0, 0, 0, 1});
  auto bad = std::make_shared<SkeletonAsset>();
  bad->set_name("broken_hero");
  bad->SetJson(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "torso"}]})");
  auto* s = AddSkeleton(bad, {0, 0, 0});
  EXPECT_FALSE(s->valid());
  std::shared_ptr<Texture2D> shot;
  for (int i = 0; i < 3; ++i) shot = RenderScreen();
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(Logged("skeleton 'broken_hero': bones[1] 'arm': parent 'torso' is not a bone defined before it"));
  EXPECT_EQ(Pixel(*shot, 32, 32), (std::array<int, 4>{0, 0, 0, 255}));
  // A good skeleton beside it draws as usual.
  AddSkeleton(skeltest::ExampleSkeleton(), {0, 0, 0});
  shot = RenderScreen();
  EXPECT_EQ(Pixel(*shot, 30, 30), (std::array<int, 4>{255, 0, 0, 255}));
}

}  // namespace
