// The build configuration: defaults for missing keys, the resource, the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/application.h"
#include "host/build_config.h"
#include "host/support/host_fixture.h"
#include "support/child_process.h"

namespace host_test {
namespace {

using VDX::BuildConfig;
using VDX::PackageType;

// Checks how the build configuration is parsed from JSON, filled from its resource and written
// back to disk. Each test starts a player, takes the shared instance and drives it through
// BuildFrom, OnSingletonInit or WriteBuildConfig. The instance outlives a single test, so a test
// loads known values before it relies on any. The write tests compare the object with
// StreamingAssets/build_config.json under the fixture's root.
class BuildConfigTest : public HostTest {};

TEST_F(BuildConfigTest, MissingKeysKeepTheirDefaults) {
  struct Case {
    const char* json;
    bool debug;
    PackageType pkg;
    const char* versionName;
    int versionCode;
    const char* packageName;
  };
  // Order matters: the first row turns debug on and the empty object after it expects false, so
  // BuildFrom must put missing keys back to their defaults instead of keeping the previous row's
  // values. The last row also shows that an unknown key is ignored.
  const Case cases[] = {
      {R"({"debug": true})", true, PackageType::Normal, "1.0.1", 2, ""},
      {R"({})", false, PackageType::Normal, "1.0.1", 2, ""},
      {R"({"pkgType": 2, "versionCode": 40, "packageName": "p.q"})", false, PackageType::HotPackage, "1.0.1", 40,
       "p.q"},
      {R"({"debug": false, "pkgType": 1, "versionName": "3.2.1", "versionCode": 7, "packageName": "a.b",
           "optional": "x", "unknownKey": [1, 2]})",
       false, PackageType::BackupPackage, "3.2.1", 7, "a.b"},
  };
  StartPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A fresh instance per case: the singleton is built once per process.
    BuildConfig* cfg = BuildConfig::Instance();
    cfg->BuildFrom(c.json);
    EXPECT_EQ(cfg->debug, c.debug);
    EXPECT_EQ(cfg->IsDebug(), c.debug);
    EXPECT_EQ(cfg->pkgType, c.pkg);
    EXPECT_EQ(cfg->config.pkgType, c.pkg);
    EXPECT_EQ(cfg->versionName, c.versionName);
    EXPECT_EQ(cfg->versionCode, c.versionCode);
    EXPECT_EQ(cfg->packageName, c.packageName);  // from the JSON, empty when absent
    EXPECT_EQ(cfg->isNormalPkg(), c.pkg == PackageType::Normal);
    EXPECT_EQ(cfg->isBackupPack(), c.pkg == PackageType::BackupPackage);
    EXPECT_EQ(cfg->isHotPatch(), c.pkg == PackageType::HotPackage);
  }
}

TEST_F(BuildConfigTest, InvalidJsonIsNotCaught) {
  StartPlayer();
  BuildConfig* cfg = BuildConfig::Instance();
  // Three different failures: text that does not parse, a value of the wrong type, and a top-level
  // array where an object is expected.
  EXPECT_ANY_THROW(cfg->BuildFrom("{debug: true"));
  EXPECT_ANY_THROW(cfg->BuildFrom(R"({"debug": "yes"})"));
  EXPECT_ANY_THROW(cfg->BuildFrom("[]"));
}

TEST_F(BuildConfigTest, FirstUseReadsTheResourceAndWriteKeepsKeyOrder) {
  StartPlayer();
  BuildConfig* cfg = BuildConfig::Instance();
  // This text has no packageName, which leaves it empty, so the name checked below can only come
  // from the resource that OnSingletonInit reads.
  cfg->BuildFrom(R"({"debug": true})");  // whatever an earlier test left
  cfg->OnSingletonInit();                // what the first use does
  EXPECT_TRUE(cfg->debug);
  EXPECT_EQ(cfg->packageName, "com.orbis.glint.test");
  cfg->config.optional = "note";
  cfg->WriteBuildConfig();
  std::ifstream in(root_ / "StreamingAssets" / "build_config.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::vector<size_t> at;
  for (const char* key : {"\"debug\"", "\"pkgType\"", "\"versionName\"", "\"versionCode\"", "\"packageName\"",
                          "\"optional\""}) {
    at.push_back(s.find(key));
    // npos is the largest size_t, so without this stop a missing last key would still pass the
    // sorted check.
    ASSERT_NE(at.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << s;
  // What was written reads back the same.
  BuildConfig* again = BuildConfig::Instance();
  again->BuildFrom(s);
  EXPECT_EQ(again->config.optional, "note");
  EXPECT_TRUE(again->debug);
}

// A full disk (a file-size limit in a child process): the write throws with
// the file's name and the reason, and the earlier file stays whole.
TEST_F(BuildConfigTest, WriteOnAFullDiskThrowsAndKeepsTheOldFile) {
  StartPlayer();
  BuildConfig* cfg = BuildConfig::Instance();
  cfg->BuildFrom(R"({"debug": true})");
  cfg->WriteBuildConfig();
  const auto file = root_ / "StreamingAssets" / "build_config.json";
  std::ifstream before(file);
  const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  // 65536 characters against a limit of 1024 bytes: the write cannot fit, whatever the other
  // fields take.
  cfg->config.optional = std::string(64 * 1024, 'x');
  // The lambda's result comes back as rc. Only 1 passes: the write threw and the message names the
  // file.
  int rc = testsupport::RunWithFileSizeLimit(1024, [&] {
    try {
      cfg->WriteBuildConfig();
      return 0;
    } catch (const std::exception& e) {
      return std::string(e.what()).find("build_config.json") != std::string::npos ? 1 : 2;
    }
  });
  EXPECT_EQ(rc, 1) << "0: reported success, 2: the error does not name the file";
  std::ifstream after(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
  // A failed write must not leave a partial temporary file beside the real one.
  for (const auto& e : std::filesystem::directory_iterator(root_ / "StreamingAssets"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(BuildConfigTest, MissingResourceIsAnError) {
  std::filesystem::remove(root_ / "Resources" / "build_config.json");
  StartPlayer();
  // Calls the initialiser directly, because an earlier test may already have built the instance,
  // and then Instance() alone would not read the resource again.
  EXPECT_ANY_THROW(BuildConfig::Instance()->OnSingletonInit());
}

}  // namespace
}  // namespace host_test
