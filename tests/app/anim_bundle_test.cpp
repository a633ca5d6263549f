// Animation clips and controllers packed by the packaging tool from a real
// source tree, loaded from the bundle it wrote (the controller finds its clips
// in the same bundle), played; a malformed clip is refused naming itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "package_builder.h"
#include "pack_config.h"

namespace fs = std::filesystem;
using namespace engine::anim;

namespace {

// The temporary stream is closed at the end of its statement, so the content is on disk before the
// packer reads it.
void Write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Writes a small source tree into a fresh temporary directory and packs it for each test, so the
// tests load a bundle made by the real tool. Error messages logged on the way are collected in
// logged_.
class AnimBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);
    std::string templ = (fs::temp_directory_path() / "anim_bundle_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so templ holds the real directory name only
    // after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    errors_ = engine::Debug::AddLogHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) logged_.push_back(m);
    });
    const fs::path src = root_ / "src";
    Write(src / "anim/grow.json", R"({"length": 0.5, "curves": [{"type": "Transform", "property": "localScale.x",
        "curve": {"keys": [[0, 1, 2, 2], [0.5, 2, 2, 2]]}}]})");
    // The event lacks its functionName. Packing still succeeds; the clip is refused when it is
    // loaded.
    Write(src / "anim/broken.json", R"({"length": 1, "events": [{"time": 0.5}]})");
    // Idle has no clip and waits for the Go trigger; Grow names its clip by asset name, which has
    // to be resolved inside the bundle.
    Write(src / "anim/grower.json", R"({"parameters": [{"name": "Go", "type": "Trigger"}],
        "layers": [{"states": [
          {"name": "Idle", "transitions": [{"to": "Grow", "conditions": [{"parameter": "Go"}]}]},
          {"name": "Grow", "clip": "grow"}]}]})");
    Write(src / "pack.json", R"({
      "packages": [{"name": "default_package", "bundles": [
        {"name": "anim/button.ab", "assets": [
          {"path": "anim/grow.json", "type": "AnimationClip"},
          {"path": "anim/broken.json", "type": "AnimationClip"},
          {"path": "anim/grower.json", "type": "AnimatorController"}]}]}]})");
    vdxpack::BuildOptions opt;
    opt.sourceRoot = src;
    opt.outDir = root_ / "out";
    opt.quiet = true;
    vdxpack::BuildPackage(vdxpack::LoadPackConfig(src / "pack.json"), opt);
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the fixture goes away.
    engine::Debug::RemoveLogHandler(errors_);
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::Debug::SetStderrEnabled(true);
    fs::remove_all(root_);
  }
  fs::path root_;
  int errors_ = 0;
  std::vector<std::string> logged_;
};

TEST_F(AnimBundleTest, PackedControllerFindsItsClipAndPlays) {
  engine::Player player;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((root_ / "out/anim/button.ab").string());
  ASSERT_NE(bundle, nullptr);
  auto controller = std::dynamic_pointer_cast<AnimatorController>(
      bundle->LoadAsset("grower", engine::TypeOf<AnimatorController>()));
  ASSERT_TRUE(controller) << (logged_.empty() ? "" : logged_[0]);
  auto clip = std::dynamic_pointer_cast<AnimationClip>(bundle->LoadAsset("grow", engine::TypeOf<AnimationClip>()));
  ASSERT_TRUE(clip);
  // Compares pointers, not contents: a second decoded copy of the clip would fail here.
  EXPECT_EQ(controller->animationClips(), (std::vector<std::shared_ptr<AnimationClip>>{clip}))
      << "the state's clip is the bundle's own";

  engine::GameObject* go = engine::GameObject::Create("button");
  auto* animator = go->AddComponent<Animator>();
  animator->runtimeAnimatorController = controller;
  // Lets the animator settle in Idle before the trigger is set.
  player.Step(0.1f);
  animator->SetTrigger("Go");
  for (int i = 0; i < 4; ++i) player.Step(0.1f);  // Grow entered, then 0.3 s
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Grow"));
  // The keys go from 1 to 2 in 0.5 s with slope 2 at both ends, a straight line, so 0.3 s after
  // entering Grow the scale is 1 + 2 * 0.3 = 1.6.
  EXPECT_NEAR(go->transform()->localScale().x, 1.6f, 1e-4f);
  EXPECT_TRUE(logged_.empty());
}

TEST_F(AnimBundleTest, MalformedClipIsRefusedNamingItself) {
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((root_ / "out/anim/button.ab").string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset("broken", engine::TypeOf<AnimationClip>()), nullptr);
  // Exactly one error is expected, so the same failure must not be reported again by another
  // layer. ASSERT also guards the access to logged_[0] that follows.
  ASSERT_EQ(logged_.size(), 1u);
  // The message leads from the bundle to the asset and then to the faulty event, counted from 0.
  EXPECT_EQ(logged_[0],
            "AssetBundle 'anim/button.ab': cannot decode AnimationClip 'broken': animation clip 'broken': event 0 has "
            "no \"functionName\"");
}

}  // namespace
