// The skeleton model: the documented example file read, world transforms of
// the setup pose and of a keyframed pose against hand-computed values, slot
// timelines, skins, and malformed files refused with the asset and the fault.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/skeleton/animation_state.h"
#include "engine/anim/skeleton/skeleton.h"
#include "support/skeleton_example.h"

using namespace engine::anim;

namespace {

constexpr float kEps = 1e-4f;

void ExpectBone(const Bone& b, float a, float bb, float c, float d, float x, float y) {
  SCOPED_TRACE(b.data->name);
  EXPECT_NEAR(b.a, a, kEps);
  EXPECT_NEAR(b.b, bb, kEps);
  EXPECT_NEAR(b.c, c, kEps);
  EXPECT_NEAR(b.d, d, kEps);
  EXPECT_NEAR(b.worldX, x, kEps);
  EXPECT_NEAR(b.worldY, y, kEps);
}

TEST(SkeletonPose, ExampleFileReadsAsDocumented) {
  auto data = skeltest::ExampleSkeleton();
  ASSERT_EQ(data->bones.size(), 3u);
  EXPECT_EQ(data->bones[2].parent, 1);
  EXPECT_EQ(data->atlasName, "hero_atlas");
  ASSERT_EQ(data->animationCount(), 2);
  EXPECT_EQ(data->animations[0].name, "idle");  // file order, not sorted
  EXPECT_EQ(data->animations[1].name, "wave");
  EXPECT_FLOAT_EQ(data->animations[1].duration, 1.0f);
  EXPECT_FLOAT_EQ(data->GetMix("idle", "wave"), 0.25f);
  EXPECT_FLOAT_EQ(data->GetMix("wave", "idle"), 0.0f);
  EXPECT_EQ(data->skins[0]->name(), "default");
  EXPECT_NEAR(data->slots[1].color.g, 128 / 255.0f, 1e-6f);
}

TEST(SkeletonPose, SetupPoseWorldTransforms) {
  Skeleton s(skeltest::ExampleSkeleton());
  s.UpdateWorldTransform();
  // root: identity. upper: at (1, 0), turned 90 degrees. lower: 2 along
  // upper's x axis = (1, 2), turned back to 0, x scaled by 2.
  ExpectBone(s.bones()[0], 1, 0, 0, 1, 0, 0);
  ExpectBone(s.bones()[1], 0, -1, 1, 0, 1, 0);
  ExpectBone(s.bones()[2], 2, 0, 0, 1, 1, 2);
  engine::Vector2 tip = s.bones()[2].LocalToWorld({1, 0});
  EXPECT_NEAR(tip.x, 3, kEps);
  EXPECT_NEAR(tip.y, 2, kEps);
  // The skeleton's own placement and flip move everything.
  s.x = 10;
  s.scaleX = -1;
  s.UpdateWorldTransform();
  EXPECT_NEAR(s.bones()[2].worldX, 9, kEps);
  EXPECT_NEAR(s.bones()[2].worldY, 2, kEps);
}

TEST(SkeletonPose, KeyframedRotationWorldTransforms) {
  auto data = skeltest::ExampleSkeleton();
  Skeleton s(data);
  const SkeletalAnimation* wave = data->FindAnimation("wave");
  ASSERT_NE(wave, nullptr);
  // Half-way the upper bone has turned -45 of its -90: 45 degrees in all.
  wave->Apply(s, 0.5f, 1);
  s.UpdateWorldTransform();
  const float h = std::sqrt(0.5f);
  EXPECT_FLOAT_EQ(s.bones()[1].rotation, 45);
  ExpectBone(s.bones()[1], h, -h, h, h, 1, 0);
  // lower: world rotation -45 with x scaled by 2, at (1 + 2h, 2h).
  ExpectBone(s.bones()[2], 2 * h, h, -2 * h, h, 1 + 2 * h, 2 * h);
  EXPECT_NEAR(s.bones()[2].worldRotation(), -45, 1e-3f);
  // At the end: back along the x axis.
  wave->Apply(s, 1, 1);
  s.UpdateWorldTransform();
  ExpectBone(s.bones()[1], 1, 0, 0, 1, 1, 0);
  ExpectBone(s.bones()[2], 0, 1, -2, 0, 3, 0);
}

TEST(SkeletonPose, SlotTimelinesAndSkins) {
  auto data = skeltest::ExampleSkeleton();
  Skeleton s(data);
  Slot* hand = s.FindSlot("hand");
  Slot* arm = s.FindSlot("arm");
  ASSERT_TRUE(hand && arm);
  EXPECT_EQ(hand->attachment->name, "hand");
  const SkeletalAnimation* wave = data->FindAnimation("wave");
  struct Case {
    float time;
    const char* attachment;
    float alpha;
    int firstDrawn;
  };
  // Attachment keys hold (stepped); the drawing order changes at 0.75.
  for (Case c : {Case{0.25f, "hand", 0.75f, 0}, Case{0.5f, "fist", 0.5f, 0}, Case{0.8f, "fist", 0.2f, 1},
                 Case{0.1f, "hand", 0.9f, 0}}) {
    SCOPED_TRACE(c.time);
    wave->Apply(s, c.time, 1);
    EXPECT_EQ(hand->attachment->name, c.attachment);
    EXPECT_NEAR(arm->color.a, c.alpha, 1e-5f);
    EXPECT_EQ(s.drawOrder()[0], c.firstDrawn);
  }
  s.SetToSetupPose();
  EXPECT_EQ(s.drawOrder(), (std::vector<int>{0, 1, 2}));
  EXPECT_NEAR(arm->color.g, 128 / 255.0f, 1e-6f);
  // Skins: the body shows the gold skin's picture; others fall back to default.
  EXPECT_TRUE(s.SetSkin("gold"));
  EXPECT_EQ(s.FindSlot("body")->attachment->path, "yellow");
  EXPECT_EQ(hand->attachment->path, "blue");
  EXPECT_FALSE(s.SetSkin("silver"));
  EXPECT_TRUE(s.SetAttachment("hand", "fist"));
  EXPECT_FALSE(s.SetAttachment("hand", "glove"));
  EXPECT_TRUE(s.SetAttachment("hand", ""));
  EXPECT_EQ(hand->attachment, nullptr);
}

TEST(SkeletonPose, MalformedFilesNameTheAssetAndTheFault) {
  struct Case {
    const char* json;
    const char* says;
  };
  const Case cases[] = {
      {"{", "skeleton 'bad': not JSON"},
      {"[]", "not a JSON object"},
      {R"({"bones": []})", "'bones' is missing or empty"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
       "bones[1] 'b': parent 'c' is not a bone defined before it"},
      {R"({"bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})", "a second bone of that name"},
      {R"({"bones": [{"name": "a", "rotation": "x"}]})", "'rotation' is not a number"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "slots[0] 's': bone 'z' does not exist"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "x"}]})",
       "attachment 'x' is in no skin"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "zz0000"}]})", "not hexadecimal"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0, 1,1],
                                              "triangles": [0, 1, 3]}}}}})",
       "triangle index 3 is not a vertex"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"r": {"type": "region", "width": 0, "height": 1}}}}})",
       "positive width and height"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
           [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
       "animations 'x' bone 'a' rotate[1]: time 0.500000 is before the previous key"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"twist": [{"time": 0}]}}}}})",
       "unknown bone timeline"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "nope"}]}}})",
       "event 'nope' is not declared"},
      // Numbers beyond what the skeleton holds (a float, an int) are refused, not cast.
      {R"({"bones": [{"name": "a", "x": 1e300}]})", "'x' is out of range"},
      {R"({"bones": [{"name": "a"}], "events": {"hit": {"int": 1e17}}})", "'int' is not an int"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}, {"name": "t", "bone": "a"}],
           "animations": {"x": {"drawOrder": [{"time": 0, "order": ["s", "s"]}]}}})",
       "'order' names a slot twice"},
      {R"({"bones": [{"name": "a"}], "mixes": [{"from": "p", "to": "q"}]})", "animation 'p' does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_EQ(SkeletonData::Parse(c.json, "bad", error), nullptr);
    EXPECT_NE(error.find("skeleton 'bad': "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
