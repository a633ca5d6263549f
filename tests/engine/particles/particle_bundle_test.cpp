// The particle-system asset kind through a real bundle: the documented
// example loads as ready settings that a system takes; a malformed file is
// refused with the asset named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_format.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/particles/particle_system.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::particles;

namespace {

// Takes the particle example straight from the animation document, packs it with a deliberately
// invalid asset into an in-memory bundle, and loads both back. Example() cuts out the text between
// the opening fence line and the next closing one, without either fence. The good asset must drive
// a live ParticleSystem, while the bad one must load as null and leave its reason in the log.
std::string Example() {
  std::ifstream in(std::string(VDX_SOURCE_DIR) + "/docs/animation.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str(), open = "```json particles-example\n";
  auto start = doc.find(open) + open.size();
  return doc.substr(start, doc.find("\n```", start) - start);
}

TEST(ParticleBundle, TheExampleLoadsFromABundleAndAMalformedOneIsRefused) {
  vdxtest::TempDir gameDir("particles-game");
  PlayerOptions o;
  o.gameDir = gameDir.path();
  Player player(o);
  vdxtest::LogCapture log;
  BundleWriter w("fx/sparks.ab");
  ASSERT_TRUE(w.AddAsset("sparks", AssetKind::ParticleSystem, Example()));
  // The writer accepts the negative duration; the refusal comes only when LoadAsset reads the
  // asset.
  ASSERT_TRUE(w.AddAsset("fizzle", AssetKind::ParticleSystem, R"({"main": {"duration": -1}})"));
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(bundle, nullptr);
  auto data = std::dynamic_pointer_cast<ParticleSystemData>(bundle->LoadAsset<ParticleSystemAsset>("sparks"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->settings.main.maxParticles, 200);
  auto* ps = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
  ASSERT_TRUE(ps->Load(data));
  ps->Play();
  // A step of zero length is enough to fire a burst set at time 0, so the count can be checked
  // before any time has passed.
  ps->Step(0);
  EXPECT_EQ(ps->particleCount(), 40);  // the burst at 0
  EXPECT_EQ(bundle->LoadAsset<ParticleSystemAsset>("fizzle"), nullptr);
  EXPECT_TRUE(log.Contains("main.duration: must be positive")) << (log.Texts(LogType::Error).empty() ? "" : log.Texts(LogType::Error).back());
  EXPECT_TRUE(log.Contains("fizzle"));
  AssetBundle::UnloadAllAssetBundles(true);
}

}  // namespace
