// Malformed clips, controllers, skeletons and particle systems in a real
// bundle file, loaded asynchronously by a running player while another object
// animates: each is refused with an error naming the asset and the fault, a
// template naming them builds without them and draws or emits nothing, and
// the frames go on with the other animation playing exactly on time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton/skeleton_animation.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "tests/engine/anim/support/anim_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Describes one malformed asset: how to write it into a bundle, how to ask for it, and what the
// error must say. The test writes the whole table into one bundle file, loads each entry
// asynchronously and expects a null asset with a fitting error. It then instantiates a template
// that names several of them. All the while a looping animation on another object is compared with
// the frame number, so a load that stalls or disturbs the frames is noticed.
struct BadAsset {
  const char* name;
  AssetKind kind;
  const ObjectType* type;
  std::string payload;
  const char* fault;  // part of the logged error, beside the asset's name
};

// The faults range from broken text to sound JSON with a wrong meaning. 1e999 is too large for a
// double and is refused as not JSON, even under the key "x" of huge_ctrl. In bad_ctrl the
// transition leads to B, but A is the sole state. ctrl_of_bad_clip has no fault of its own and
// fails through the clip it names.
std::vector<BadAsset> BadAssets() {
  return {
      {"bad_clip", AssetKind::AnimationClip, TypeOf<AnimationClip>(),
       R"({"length": 1, "curves": [{"type": "Transform", "property": "localPosition.x",
           "curve": {"keys": [[0, "high"]]}}]})",
       "curve 0 (:Transform.localPosition.x)"},
      {"cut_clip", AssetKind::AnimationClip, TypeOf<AnimationClip>(), R"({"length": 1, "curves": [)",
       "animation clip 'cut_clip': not JSON"},
      {"huge_clip", AssetKind::AnimationClip, TypeOf<AnimationClip>(), R"({"length": 1e999})",
       "animation clip 'huge_clip': not JSON"},
      {"huge_ctrl", AssetKind::AnimatorController, TypeOf<AnimatorController>(), R"({"layers": [], "x": -1e999})",
       "animator controller 'huge_ctrl': not JSON"},
      {"bad_event", AssetKind::AnimationClip, TypeOf<AnimationClip>(),
       R"({"length": 1, "events": [{"time": -1, "functionName": "OnEvent"}]})", "\"time\" must not be negative"},
      {"bad_ctrl", AssetKind::AnimatorController, TypeOf<AnimatorController>(),
       R"({"layers": [{"name": "Base", "states": [
           {"name": "A", "transitions": [{"to": "B", "exitTime": 1}]}]}]})",
       "which is no state"},
      {"ctrl_of_bad_clip", AssetKind::AnimatorController, TypeOf<AnimatorController>(),
       R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": "bad_clip"}]}]})", "bad_clip"},
      {"bad_skel", AssetKind::Skeleton, TypeOf<SkeletonAsset>(),
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})",
       "slots[0] 's': bone 'nobody' does not exist"},
      {"bad_fx", AssetKind::ParticleSystem, TypeOf<ParticleSystemAsset>(), R"({"main": {"maxParticles": 1.5}})",
       "main.maxParticles: not an integer"},
  };
}

// The template names every bad asset, beside an object that animates fine.
const char* const kStage = R"({"objects": [{"name": "Stage",
  "components": [{"type": "Animation", "fields": {"clip": "bad_clip", "clips": ["cut_clip", "good"]}},
                 {"type": "Animator", "fields": {"runtimeAnimatorController": "bad_ctrl"}}],
  "children": [
    {"name": "Hero", "components": [{"type": "SkeletonAnimation",
      "fields": {"skeletonDataAsset": "bad_skel", "AnimationName": "wave"}}]},
    {"name": "Sparks", "components": [{"type": "ParticleSystem", "fields": {"asset": "bad_fx"}}]}]}]})";

class AnimAssetFaultsTest : public animtest::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    player_->Start();
    // One second x from 0 to 8, looping: x is (frame - 1) mod 8 at 1/8 s frames.
    steady_ = GameObject::Create("Steady");
    auto* a = steady_->AddComponent<Animation>();
    // The value rises by 8 in one second, so each frame of 1/8 s moves the object by exactly one
    // unit.
    a->AddClip(AnimationClip::Parse(R"({"length": 1, "wrapMode": "Loop",
      "curves": [{"type": "Transform", "property": "localPosition.x",
                  "curve": {"keys": [[0, 0, 8, 8], [1, 8, 8, 8]]}}]})",
                                    "steady"),
               "steady");
    a->Play("steady");
  }
  void TearDown() override {
    // The test leaves its bundle open, so it is unloaded here, before the base fixture goes down.
    AssetBundle::UnloadAllAssetBundles(true);
    AnimFixture::TearDown();
  }
  // The steady object is where its clip puts it in this frame.
  static constexpr float kDt = 0.125f;
  // 0.125 is exact in binary, so eight frames add up to exactly one second and the loop doesn't
  // drift from the frame count.
  void Frame() { Step(kDt); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void ExpectOnTime() {
    // Frame 1 shows the clip's start, x = 0; frame 4 gives 3, and frame 9 gives 8 mod 8 = 0 again.
    float expected = static_cast<float>((frame() - 1) % 8);
    float x = std::fmod(steady_->transform()->localPosition().x, 8.0f);  // the end of a loop is its start
    EXPECT_NEAR(x, expected, 1e-3f) << "frame " << frame();
  }
  template <class Done>
  void StepUntil(Done done) {
    // Runs at most 50 frames, so a load that never finishes fails the test instead of hanging it.
    // The condition is tried before each frame, so a request that is already done costs none.
    for (int i = 0; i < 50 && !done(); ++i) {
      Frame();
      ExpectOnTime();
    }
    ASSERT_TRUE(done());
  }

  vdxtest::TempDir dir_{"anim faults"};
  GameObject* steady_ = nullptr;
};

TEST_F(AnimAssetFaultsTest, MalformedAssetsAreRefusedByNameWhileTheFramesGoOn) {
  vdxtest::LogCapture log;
  BundleWriter w("fx/broken.ab");
  // The writer takes the broken payloads as they are; their faults come to light at loading.
  for (const BadAsset& b : BadAssets()) ASSERT_TRUE(w.AddAsset(b.name, b.kind, b.payload)) << b.name;
  // A valid clip without curves: it can be played but moves nothing, which is enough to show that
  // good assets survive beside bad ones.
  ASSERT_TRUE(w.AddAsset("good", AssetKind::AnimationClip, R"({"length": 1, "curves": []})"));
  ASSERT_TRUE(w.AddAsset("Stage", AssetKind::Template, kStage));
  const std::string path = (dir_.path() / "broken.ab").string();
  ASSERT_TRUE(w.WriteFile(path));

  // Gets the steady animation going before the first load begins.
  Frames(3);
  auto open = AssetBundle::LoadFromFileAsync(path);
  ASSERT_NE(open, nullptr);
  StepUntil([&] { return open->isDone(); });
  ASSERT_NE(open->assetBundle(), nullptr) << open->error();

  for (const BadAsset& b : BadAssets()) {
    SCOPED_TRACE(b.name);
    // Cleared for each asset, so that an error left by an earlier one can't pass for this one's.
    log.Clear();
    auto req = open->assetBundle()->LoadAssetAsync(b.name, b.type);
    StepUntil([&] { return req->isDone(); });
    EXPECT_EQ(req->asset(), nullptr);
    std::vector<std::string> errors = log.Texts(LogType::Error);
    ASSERT_FALSE(errors.empty());
    bool named = false;
    // Name and fault must stand in the same message; two errors with one half each are not enough.
    for (const std::string& e : errors) named = named || (e.find(b.name) != std::string::npos && e.find(b.fault) != std::string::npos);
    EXPECT_TRUE(named) << errors.back();
    // A refusal is a logged error and a null asset, not an exception.
    EXPECT_EQ(log.Count(LogType::Exception), 0);
  }

  // A template naming them: built without them, nothing drawn or emitted.
  log.Clear();
  auto req = open->assetBundle()->LoadAssetAsync("Stage", TypeOf<GameObjectTemplate>());
  StepUntil([&] { return req->isDone(); });
  auto tmpl = std::dynamic_pointer_cast<GameObjectTemplate>(req->asset());
  ASSERT_NE(tmpl, nullptr) << "a template is not refused for the assets it names";
  // Each text joins the component's field with the type and name of the missing asset, so the log
  // tells which reference was left empty.
  for (const char* who : {"Animation.clip: AnimationClip 'bad_clip'", "Animation.clips: AnimationClip 'cut_clip'",
                          "Animator.runtimeAnimatorController: AnimatorController 'bad_ctrl'",
                          "SkeletonAnimation.skeletonDataAsset: SkeletonAsset 'bad_skel'",
                          "ParticleSystem.asset: ParticleSystemAsset 'bad_fx'"})
    EXPECT_TRUE(log.Contains(LogType::Error, who)) << who;
  GameObject* stage = Instantiate(*tmpl);
  ASSERT_NE(stage, nullptr);
  auto* anim = stage->GetComponent<Animation>();
  EXPECT_EQ(anim->clip, nullptr);
  // Of the three clips named in the template, bad_clip and cut_clip are dropped and one remains.
  EXPECT_EQ(anim->GetClipCount(), 1) << "the good clip is there";
  EXPECT_EQ(stage->GetComponent<Animator>()->runtimeAnimatorController, nullptr);
  auto* hero = stage->transform()->Find("Hero")->gameObject()->GetComponent<SkeletonAnimation>();
  auto* sparks = stage->transform()->Find("Sparks")->gameObject()->GetComponent<particles::ParticleSystem>();
  // Twelve frames are 1.5 s, so the steady clip passes its loop point at least once while the
  // incomplete objects are updated.
  for (int i = 0; i < 12; ++i) {
    Frame();
    ExpectOnTime();
    EXPECT_FALSE(hero->valid());
    EXPECT_EQ(sparks->particleCount(), 0) << "no settings were given: nothing is emitted";
  }
  EXPECT_TRUE(anim->Play("good"));
  // A refused clip is unknown to the component by name, so Play returns false.
  EXPECT_FALSE(anim->Play("cut_clip"));
  // The animator has no controller and so no such trigger; the call and the frames after it must
  // still raise no exception.
  stage->GetComponent<Animator>()->SetTrigger("Pressed");
  Frames(3);
  ExpectOnTime();
  // Counts from the last Clear, so it covers loading the template, building it and all the frames
  // since.
  EXPECT_EQ(log.Count(LogType::Exception), 0);
}

}  // namespace
