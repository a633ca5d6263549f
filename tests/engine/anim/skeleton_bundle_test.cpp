// The skeleton asset kind through a real bundle: the documented example and
// its atlas (and the atlas's texture) packed side by side load as ready
// skeleton data with the atlas found beside it; a skeleton whose atlas is
// missing or whose file is malformed is refused with the asset named.
#include <gtest/gtest.h>

#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/core/game_object.h"
#include "engine/render/support/render_fixture.h"
#include "support/skeleton_atlas.h"
#include "support/skeleton_example.h"

using namespace engine;
using namespace engine::anim;

namespace {

class SkeletonBundleTest : public rendertest::RenderTest {
 protected:
  void TearDown() override {
    AssetBundle::UnloadAllAssetBundles(true);
    rendertest::RenderTest::TearDown();
  }
  AssetBundle* Pack(const std::string& skeletonJson, bool withAtlas) {
    BundleWriter w("art/hero.ab");
    auto tex = Pattern(skeltest::kExampleAtlasRows);
    EXPECT_TRUE(w.AddAsset("hero_sheet", AssetKind::Texture, tex->EncodeToPNG()));
    if (withAtlas) {
      EXPECT_TRUE(w.AddAsset("hero_atlas", AssetKind::SpriteAtlas,
                             R"({"texture": "hero_sheet", "sprites": {"red": [1, 0, 2, 2], "green": [5, 0, 2, 2],
                                 "blue": [9, 0, 2, 2], "yellow": [13, 0, 2, 2]}})"));
    }
    EXPECT_TRUE(w.AddAsset("hero", AssetKind::Skeleton, skeletonJson));
    return AssetBundle::LoadFromMemory(w.Build());
  }
};

TEST_F(SkeletonBundleTest, ASkeletonLoadsWithTheAtlasBesideIt) {
  AssetBundle* bundle = Pack(skeltest::DocBlock("skeleton-example"), true);
  ASSERT_NE(bundle, nullptr);
  // Asked for as the stored kind, it comes realized.
  auto data = std::dynamic_pointer_cast<SkeletonData>(bundle->LoadAsset<SkeletonAsset>("hero"));
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->atlas, nullptr);
  EXPECT_EQ(data->atlas->spriteCount(), 4);
  EXPECT_EQ(data->animationCount(), 2);
  EXPECT_FALSE(data->json().empty());
  // Drawn with the data's own atlas: the setup pose of the world-space test.
  MakeCamera(4, {0.1f, 0.1f, 0.1f, 1});
  auto* go = GameObject::Create("Hero");
  go->transform()->set_position({-1.5f, -1, 0});
  auto* s = go->AddComponent<SkeletonAnimation>();
  s->skeletonDataAsset = data;
  ASSERT_TRUE(s->Initialize(true));
  auto shot = RenderScreen();
  EXPECT_EQ(Errors(), 0);
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "skeleton_setup"));
}

TEST_F(SkeletonBundleTest, AMissingAtlasOrAMalformedFileIsRefusedByName) {
  AssetBundle* bundle = Pack(skeltest::DocBlock("skeleton-example"), false);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset<SkeletonAsset>("hero"), nullptr);
  EXPECT_TRUE(Logged("atlas 'hero_atlas' is not in its bundle")) << (logs.empty() ? "" : logs.back().text);
  AssetBundle::UnloadAllAssetBundles(true);
  logs.clear();
  bundle = Pack(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})", true);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset<SkeletonAsset>("hero"), nullptr);
  EXPECT_TRUE(Logged("slots[0] 's': bone 'nobody' does not exist")) << (logs.empty() ? "" : logs.back().text);
  EXPECT_TRUE(Logged("hero"));
}

}  // namespace
