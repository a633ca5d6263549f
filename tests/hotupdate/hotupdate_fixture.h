// A game directory in a temporary folder with a running player, and helpers
// that build packages on disk: the built-in package (files under
// StreamingAssets, its manifest and configuration as built-in resources), an
// installed candy package and a download directory, each with real digests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"
#include "foundation/md5.h"
#include "host/build_config.h"
#include "hotupdate/down_load_manager.h"
#include "hotupdate/hot_candy_manager.h"
#include "hotupdate/package_signature.h"
#include "platform/sdk_bridge.h"
#include "foundation/mono_singleton.h"
#include "resources/project_manifest.h"
#include "resources/res_kit_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

namespace fs = std::filesystem;

// One file of a package: group, name, bytes.
struct PkgFile {
  std::string group;
  std::string name;
  std::string bytes;
};

// The platform managers the hot update calls: analytics events recorded, a
// free storage size the test chooses.
class RecordingAnalytics : public VDX::AnalyticManager {
 public:
  explicit RecordingAnalytics(std::vector<std::pair<std::string, std::string>>* events) : events_(events) {}
  void OnEvent(const std::string& eventName, const std::string& data) override { events_->emplace_back(eventName, data); }

 private:
  std::vector<std::pair<std::string, std::string>>* events_;
};
class FreeSizeNative : public VDX::NativeManager {
 public:
  std::int64_t freeMegabytes = 500;
  std::int64_t getPhoneFreeSize() override { return freeMegabytes; }
};

class HotUpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "Resources");
    fs::create_directories(dir.path() / "StreamingAssets");
    fs::create_directories(dir.path() / "Persistent");
    VDX::ResKitUtil::isCandyRes = false;
    VDX::HotCandyManager::Reset();
    VDX::ResKitUtil::isDebugBuild = true;
    // Unsigned packages unless a test signs its own.
    VDX::PackageSignature::SetPublicKey("");
    VDX::InstallHotUpdate();
    VDX::SDKBridge::Instance()->analyticManager = std::make_shared<RecordingAnalytics>(&events);
    VDX::SDKBridge::Instance()->nativeManager = native;
    VDX::DownLoadManager::RunScript = [this](std::string_view code) { scriptCalls.emplace_back(code); };
    WriteText(dir.path() / "Resources" / "build_config.json", R"({"debug": true, "pkgType": 1})");
  }
  void TearDown() override {
    player.reset();
    VDX::ResKitUtil::isCandyRes = false;
    VDX::DownLoadManager::RunScript = nullptr;
    VDX::SDKBridge::Instance()->analyticManager = nullptr;
    VDX::SDKBridge::Instance()->nativeManager = nullptr;
    VDX::ProjectManifest::GroupSelection = nullptr;
    engine::Debug::SetStderrEnabled(true);
  }
  void StartPlayer() {
    engine::PlayerOptions o;
    o.gameDir = dir.path();
    player = std::make_unique<engine::Player>(o);
    player->Start();
    engine::Debug::SetStderrEnabled(false);
    VDX::BuildConfig::Instance()->BuildFrom(R"({"debug": true, "pkgType": 1})");
    engine::PlayerPrefs::DeleteAll();
  }
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000, double seconds = 60) {
    return vdxtest::StepUntil(*player, done, {.frames = maxFrames, .seconds = seconds});
  }

  static void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static std::string Md5(const std::string& bytes) { return VDX::MD5::Hex(bytes); }

  // The manifest of `files`, groups in first-seen order.
  static VDX::ProjectManifest ManifestOf(const std::vector<PkgFile>& files) {
    VDX::ProjectManifest m;
    for (const auto& f : files)
      m.AddData(f.group, VDX::FileData{f.name, Md5(f.bytes), static_cast<float>(f.bytes.size())});
    m.DataList.clear();  // stored manifests carry their groups; readers rebuild the flat list
    return m;
  }
  static std::string Config(const std::string& resVersion) {
    return R"({"resVersion":")" + resVersion + R"(","packages":["default_package"]})";
  }
  // A package directory: the files, "project.manifest" and "resources_config.json".
  // The configuration is a file of the package like any other (as the
  // packaging tool lists it).
  static std::vector<PkgFile> WithConfig(std::vector<PkgFile> files, const std::string& resVersion) {
    files.insert(files.begin(), PkgFile{"Default", "resources_config.json", Config(resVersion)});
    return files;
  }
  static void WritePackage(const fs::path& root, const std::vector<PkgFile>& files, const std::string& resVersion) {
    const auto all = WithConfig(files, resVersion);
    for (const auto& f : all) WriteText(root / f.name, f.bytes);
    WriteText(root / "project.manifest", ManifestOf(all).ToJson());
  }
  void WriteBuiltin(const std::vector<PkgFile>& files, const std::string& resVersion = "1.1.1") {
    for (const auto& f : files) WriteText(dir.path() / "StreamingAssets" / f.name, f.bytes);
    WriteText(dir.path() / "Resources" / "project.json", ManifestOf(files).ToJson());
    WriteText(dir.path() / "Resources" / "resources_config.json", Config(resVersion));
  }
  fs::path Candy() const { return dir.path() / "Persistent" / "candy"; }
  fs::path Down() const { return dir.path() / "Persistent" / "candy_down"; }

  std::vector<std::string> EventNames() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    return out;
  }

  TempDir dir{"hotupdate"};
  LogCapture log;
  std::unique_ptr<engine::Player> player;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::string> scriptCalls;
  std::shared_ptr<FreeSizeNative> native = std::make_shared<FreeSizeNative>();
};

// The files of a package with every group of the order, one small file each,
// plus the default bundle the package checks require.
inline std::vector<PkgFile> GroupedFiles(int groupsThrough, const std::string& salt = "") {
  std::vector<PkgFile> files;
  files.push_back({"Default", "default_package/default_package.bytes", "default bundle" + salt});
  const auto& order = VDX::HotCandyManager::GroupOrder();
  for (int i = 1; i <= groupsThrough && i < static_cast<int>(order.size()); ++i)
    files.push_back({order[i], "default_package/" + order[i] + ".bytes", "content of " + order[i] + salt});
  return files;
}

}  // namespace vdxtest
