// A game directory in a temporary folder with a running player, and a small
// package built with the bundle and table writers: bundles under
// StreamingAssets, the asset table and resources_config as built-in resources.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <functional>
#include <vector>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_web_request.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "foundation/md5.h"
#include "resources/asset_datas.h"
#include "resources/res_kit_util.h"
#include "resources/res_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

namespace fs = std::filesystem;

// One bundle of a package: its assets (name, kind, payload) and dependencies.
struct BundleDef {
  std::string name;
  std::vector<std::string> depends;
  struct Asset {
    std::string name;  // the nickname: the name inside the bundle
    engine::AssetKind kind;
    std::string payload;
    std::string fullName;  // the table's full name
  };
  std::vector<Asset> assets;
};

class PackageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "Resources");
    fs::create_directories(dir / "StreamingAssets");
    fs::create_directories(dir / "Persistent");
    VDX::ResKitUtil::isCandyRes = false;
  }
  void TearDown() override {
    StopPlayer();
    VDX::ResKitUtil::isCandyRes = false;
  }

  void StartPlayer(engine::PlayerOptions o = {}) {
    o.gameDir = dir;
    player = std::make_unique<engine::Player>(o);
    player->Start();
    engine::Debug::SetStderrEnabled(false);
  }
  void StopPlayer() {
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::AssetBundleCache::ClearCache();
    player.reset();
    engine::Debug::SetStderrEnabled(true);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) player->Step(1.0f / 60);
  }
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 500) {
    return vdxtest::StepUntil(*player, done, {.frames = maxFrames});
  }

  static void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  // Writes the bundles under `bundleRoot` and returns the table of them (one
  // unit per bundle, one per asset; the asset's Depends lists its bundle first).
  VDX::PackageData WriteBundles(const std::vector<BundleDef>& bundles, const fs::path& bundleRoot) {
    VDX::PackageData pkg;
    for (const auto& b : bundles) {
      engine::BundleWriter w(b.name);
      w.SetDependencies(b.depends);
      for (const auto& a : b.assets) EXPECT_TRUE(w.AddAsset(a.name, a.kind, a.payload));
      std::string err;
      EXPECT_TRUE(w.WriteFile((bundleRoot / b.name).string(), &err)) << err;
      std::string md5 = withDigests ? VDX::MD5::BuildFileMd5((bundleRoot / b.name).string()).value_or("") : "";
      pkg.AddAssetUnit(b.name, "", VDX::ObjectAssetTypeCode::AssetBundle,
                       b.depends.empty() ? std::nullopt : std::optional(b.depends), md5);
      for (const auto& a : b.assets) {
        std::vector<std::string> deps{b.name};
        pkg.AddAssetUnit(a.fullName.empty() ? b.name + "/" + a.name : a.fullName, a.name, KindCode(a.kind), deps, "");
      }
    }
    return pkg;
  }

  static std::int16_t KindCode(engine::AssetKind k) {
    switch (k) {
      case engine::AssetKind::Template: return VDX::ObjectAssetTypeCode::GameObject;
      case engine::AssetKind::AudioClip: return VDX::ObjectAssetTypeCode::AudioClip;
      case engine::AssetKind::Sprite: return VDX::ObjectAssetTypeCode::Sprite;
      case engine::AssetKind::Scene: return VDX::ObjectAssetTypeCode::Scene;
      case engine::AssetKind::SpriteAtlas: return VDX::ObjectAssetTypeCode::SpriteAtlas;
      case engine::AssetKind::Mesh: return VDX::ObjectAssetTypeCode::Mesh;
      case engine::AssetKind::Texture: return VDX::ObjectAssetTypeCode::Texture2D;
      case engine::AssetKind::Text: return VDX::ObjectAssetTypeCode::TextAsset;
      default: return 0;
    }
  }

  // The built-in package: bundles under StreamingAssets, table and config as
  // built-in resources.
  void WriteBuiltinPackage(const std::vector<BundleDef>& bundles, const std::string& resVersion = "1.1.1",
                           const std::string& packageName = "default_package") {
    VDX::PackageData pkg = WriteBundles(bundles, dir / "StreamingAssets");
    pkg.mPackageName = packageName;
    std::string bytes = pkg.GetSerializeData()->Serialize();
    WriteText(dir / "Resources" / (packageName + ".bytes"), bytes);
    WriteText(dir / "Resources" / "resources_config.json",
              R"({"resVersion":")" + resVersion + R"(","packages":[")" + packageName + R"("]})");
  }

  // The usual sample: a shared bundle, a ui bundle depending on it.
  static std::vector<BundleDef> SampleBundles() {
    return {
        BundleDef{"shared/common.ab", {}, {{"common", engine::AssetKind::Text, "common text", ""}}},
        BundleDef{"ui/main.ab",
                   {"shared/common.ab"},
                   {{"hello", engine::AssetKind::Text, "hello text", "ui/hello.txt"},
                    {"a", engine::AssetKind::Text, "A", "a"},
                    {"b", engine::AssetKind::Text, "B", "b"},
                    {"c", engine::AssetKind::Text, "C", "c"},
                    {"Main.lua", engine::AssetKind::Text, "return 42", "Main.lua"}}},
    };
  }

  VDX::ResManager* Mgr() { return VDX::ResManager::Instance(); }

  TempDir tempDir{"resources"};
  const fs::path dir = tempDir.path();
  std::unique_ptr<engine::Player> player;
  bool withDigests = false;  // bundle units carry the MD5 of their file
};

}  // namespace vdxtest
