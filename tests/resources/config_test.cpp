// Resource configuration, version rules, package paths and candy checks.
#include "support/package_fixture.h"

#include "engine/core/application.h"
#include "foundation/md5.h"
#include "resources/res_config.h"
#include "resources/res_kit_util.h"
#include "support/child_process.h"

#include <fstream>
#include <iterator>

using namespace VDX;
using vdxtest::LogCapture;
namespace fs = std::filesystem;

namespace {

// A version is three numbers joined by dots, each from 1 to 32767. Anything else is replaced as a
// whole by 1.1.1, and the package list is dropped with it.
TEST(ResConfigTest, VersionTexts) {
  struct Case {
    const char* text;
    bool valid;
    int base, code, revision;
  };
  // "1.0.2" fails on its zero part and "1x2x3" on its separators. Leading zeros do not count:
  // "0000000001.2.3" is 1.2.3 despite its ten digits, while "000032768.1.1" is still one above the
  // limit.
  const Case cases[] = {
      {"1.16.5", true, 1, 16, 5},   {"1.0.2", false, 1, 1, 1},     {"1.2", false, 1, 1, 1},
      {"1.2.3.4", false, 1, 1, 1},  {"a.b.c", false, 1, 1, 1},     {"32767.1.1", true, 32767, 1, 1},
      {"32768.1.1", false, 1, 1, 1}, {"1x2x3", false, 1, 1, 1},    {"", false, 1, 1, 1},
      {"01.02.03", true, 1, 2, 3},  {"99999999999.1.1", false, 1, 1, 1},
      {"0000000001.2.3", true, 1, 2, 3}, {"000032768.1.1", false, 1, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResConfig::IsResVersion(c.text), c.valid) << c.text;
    ResConfigData d;
    d.resVersion = c.text;
    d.packages = {"default_package", "extra"};
    ResConfig cfg(&d);
    EXPECT_EQ(cfg.baseVersion, c.base) << c.text;
    EXPECT_EQ(cfg.versionCode, c.code) << c.text;
    EXPECT_EQ(cfg.versions, c.revision) << c.text;
    EXPECT_EQ(cfg.packages.size(), c.valid ? 2u : 0u) << c.text;
    EXPECT_EQ(cfg.resVersion, c.valid ? std::string(c.text) : "1.1.1");
  }
  // Very long texts (a damaged or hostile package configuration) are judged, not a crash.
  EXPECT_TRUE(ResConfig::IsResVersion(std::string(200000, '0') + "1.2.3"));
  // The padded text above still has the value 1 in its first part. Here the digits are
  // significant, so the number is far out of range and must be refused without overflowing.
  EXPECT_FALSE(ResConfig::IsResVersion(std::string(200000, '1') + ".2.3"));
  EXPECT_FALSE(ResConfig::IsResVersion("1.2." + std::string(200000, 'x')));
  // No data at all gives the same version as a refused text.
  ResConfig defaults(nullptr);
  EXPECT_EQ(defaults.resVersion, "1.1.1");
}

TEST(ResConfigTest, StoredFormsAndSmallTools) {
  // Keys missing from the text take their defaults, which is why ToJson writes `p` and `c`
  // although this input has neither.
  auto d = ResConfigData::FromJson(R"({"resVersion":"2.3.4","packages":["a","b"],"r":7})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->p, "osx");
  EXPECT_EQ(d->r, 7);
  EXPECT_EQ(d->ToJson(), R"({"resVersion":"2.3.4","packages":["a","b"],"p":"osx","r":7,"c":0})");
  EXPECT_FALSE(ResConfigData::FromJson("not json"));
  auto direct = ResConfig::FromJsonDirect(R"({"resVersion":"x","baseVersion":3,"versions":0})");
  ASSERT_TRUE(direct);  // no version check on the direct form
  EXPECT_EQ(direct->baseVersion, 3);
  EXPECT_EQ(direct->versions, 0);

  // A name with a slash belongs to the directory before it. Without one, a .bytes file names its
  // own package and any other file here falls to default_package.
  EXPECT_EQ(ResKitUtil::GetPackageName("ui/main.ab"), "ui");
  EXPECT_EQ(ResKitUtil::GetPackageName("extra.bytes"), "extra");
  EXPECT_EQ(ResKitUtil::GetPackageName("main.ab"), "default_package");
  // The index is the sum of the name's UTF-16 units modulo the group count: 97 + 98 = 195, and 195
  // % 4 = 3. A count of 0 returns the plain sum, which avoids a division by zero.
  EXPECT_EQ(BundleTools::getBundleGroupIdx("ab", 4), 3);
  EXPECT_EQ(BundleTools::getBundleGroupIdx("ab", 0), 195);
  // Summing the two UTF-8 bytes would give 195 + 169 = 364; the expected 233 shows that the text
  // is converted first.
  EXPECT_EQ(BundleTools::getBundleGroupIdx("\xc3\xa9", 1000), 0xE9);          // one UTF-16 unit
  EXPECT_EQ(BundleTools::getBundleGroupIdx("\xf0\x9f\x98\x80", 0), 0xD83D + 0xDE00);  // a surrogate pair

  // Refused are ".." as a path component with either kind of slash, absolute paths, drive letters
  // and the empty name. Dots inside a longer component, as in "a..b/c" below, are allowed.
  for (const char* bad : {"../x.ab", "a/../../x", "/etc/passwd", "..", "a\\..\\b", "C:/x", ""})
    EXPECT_FALSE(ResKitUtil::IsSafeRelativeName(bad)) << bad;
  for (const char* good : {"ui/main.ab", "a..b/c", "x", "default_package/default_package.bytes"})
    EXPECT_TRUE(ResKitUtil::IsSafeRelativeName(good)) << good;
}

// Tests write a complete package under `candy` with MakePackage and then damage one thing, so a
// failing check can be traced to that one change.
class CandyTest : public vdxtest::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    StartPlayer();
    candy = ResKitUtil::CandyPath();
  }
  // A complete package directory whose manifest lists every file.
  void MakePackage(const std::string& root, const std::string& resVersion) {
    // Calling this again on the same root rewrites these files and the manifest, which repairs an
    // earlier change; other files in the directory stay.
    WriteText(fs::path(root) / "resources_config.json",
              R"({"resVersion":")" + resVersion + R"(","packages":["default_package"]})");
    WriteText(fs::path(root) / "default_package" / "default_package.bytes", "");
    WriteText(fs::path(root) / "ui" / "main.ab", "bundle bytes");
    // Built last, from the files on disk, so that the digests match what was just written. The
    // manifest does not list itself.
    ProjectManifest m;
    for (const char* f : {"resources_config.json", "default_package/default_package.bytes", "ui/main.ab"}) {
      auto md5 = MD5::BuildFileMd5((fs::path(root) / f).string());
      m.AddData("Default", FileData{f, md5.value_or(""), 1.0f});
    }
    WriteText(fs::path(root) / "project.manifest", m.ToJson());
  }
  std::string candy;
};

// Binary mode keeps the exact bytes for comparison. A file that cannot be opened reads as an empty
// string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saving the configuration on a full disk (a file-size limit in a child
// process): the failure is logged and both copies keep their earlier text.
TEST_F(CandyTest, SavingTheConfigurationOnAFullDiskKeepsBothCopies) {
  const fs::path copies[] = {fs::path(engine::Application::streamingAssetsPath()) / "resources_config.json",
                             fs::path(engine::Application::dataPath()) / "Resources" / "resources_config.json"};
  ResConfig small;
  small.packages = {"default_package"};
  ResConfigUitl::SaveResConfig(small);
  const std::string old = small.ToJson();
  // Both copies must hold the small text before the failing save, or the comparison at the end
  // would prove nothing.
  for (const auto& c : copies) ASSERT_EQ(ReadText(c), old) << c;
  ResConfig big = small;
  // 4000 names of at least nine characters make a text of more than 36000 bytes, far over the
  // limit set below.
  for (int i = 0; i < 4000; ++i) big.packages.push_back("package_" + std::to_string(i));
  // The limit applies in the child process only, so the test process can still write. The
  // allowance fits the old text but not the new one. The log is captured in the child too, and
  // only the return code carries the verdict back.
  int rc = testsupport::RunWithFileSizeLimit(old.size() + 16, [&] {
    LogCapture log;
    ResConfigUitl::SaveResConfig(big);
    return log.Contains("SaveResConfig failed") ? 1 : 2;
  });
  EXPECT_EQ(rc, 1) << "2: the failure was not logged";
  // Read back in the parent. Had the save written directly over its targets, they would now hold a
  // cut-off text.
  for (const auto& c : copies) EXPECT_EQ(ReadText(c), old) << c;
}

TEST_F(CandyTest, InstalledAndDownloadedPackageChecks) {
  // The defaults are version 1.1.1, so packages below are compared with base version 1.
  ResConfig base;  // baseVersion 1
  MakePackage(candy, "1.16.2");
  EXPECT_TRUE(ResKitUtil::CheckCandyConfigFileExists(candy));
  EXPECT_TRUE(ResKitUtil::CheckCandyAvailable(candy, &base, true, false));

  // Revision 1 is never a usable candy, even with every file intact.
  MakePackage(candy, "1.16.1");
  EXPECT_FALSE(ResKitUtil::CheckCandyAvailable(candy, &base, true, true));
  // ...but passes the downloaded-package check.
  EXPECT_TRUE(ResKitUtil::CheckCandyDownAvailable(candy, &base, true, false));

  // Another base version: unusable whatever the revision.
  MakePackage(candy, "2.16.9");
  // The digest check is off and all files are intact, so only the base version, 2 against 1, can
  // fail these two.
  EXPECT_FALSE(ResKitUtil::CheckCandyAvailable(candy, &base, false, false));
  EXPECT_FALSE(ResKitUtil::CheckCandyDownAvailable(candy, &base, false, false));

  // A changed file fails the digest check; without it the package is usable.
  MakePackage(candy, "1.16.2");
  // The manifest still holds the digest of "bundle bytes", so the file no longer matches its
  // entry.
  WriteText(fs::path(candy) / "ui" / "main.ab", "changed");
  EXPECT_FALSE(ResKitUtil::CheckCandyAvailable(candy, &base, true, true));
  EXPECT_TRUE(ResKitUtil::CheckCandyAvailable(candy, &base, false, false));
  // A directory where the asset table should be is no package.
  fs::remove(fs::path(candy) / "default_package" / "default_package.bytes");
  // A plain existence test would be satisfied by this directory; the check has to ask for a
  // regular file.
  fs::create_directories(fs::path(candy) / "default_package" / "default_package.bytes");
  EXPECT_FALSE(ResKitUtil::CheckCandyConfigFileExists(candy));
  EXPECT_FALSE(ResKitUtil::CheckCandyAvailable(candy, &base, false, false));
  // Removes the empty directory, so that MakePackage can write a file at that path again.
  fs::remove(fs::path(candy) / "default_package" / "default_package.bytes");
  MakePackage(candy, "1.16.2");
  // A missing control file.
  fs::remove(fs::path(candy) / "project.manifest");
  EXPECT_FALSE(ResKitUtil::CheckCandyConfigFileExists(candy));
  EXPECT_FALSE(ResKitUtil::CheckCandyAvailable(candy, &base, false, false));

  // Only the manifest is gone; the configuration file is still there and its 1.16.2 gives revision
  // 2.
  EXPECT_EQ(ResKitUtil::getCandyConfig()->versions, 2);
  EXPECT_TRUE(ResKitUtil::DeleteCandyDir());
  // Nothing is left to delete, so the second call reports false, and the configuration reads as
  // null afterwards.
  EXPECT_FALSE(ResKitUtil::DeleteCandyDir());
  EXPECT_FALSE(ResKitUtil::getCandyConfig());
}

TEST_F(CandyTest, ManifestEntriesOutsideThePackageFail) {
  MakePackage(candy, "1.16.2");
  WriteText(dir / "Persistent" / "secret.txt", "x");
  ProjectManifest m;
  // The file exists and its digest is right, so the refusal can only come from the path leaving
  // the package.
  m.AddData("Default", FileData{"../secret.txt", MD5::BuildFileMd5((dir / "Persistent" / "secret.txt").string()).value_or(""), 1});
  EXPECT_FALSE(ResKitUtil::CheckProjectManifest(&m, candy, true));
  EXPECT_FALSE(ResKitUtil::CheckProjectManifest(nullptr, candy, true));
  ProjectManifest empty;
  // With no entries there is no file to fail a comparison, so an empty manifest has to be refused
  // explicitly.
  EXPECT_FALSE(ResKitUtil::CheckProjectManifest(&empty, candy, true));
}

TEST_F(CandyTest, PathsAndTextSources) {
  EXPECT_EQ(ResKitUtil::LoadABPath(), ResKitUtil::DefaultABPath());
  // Switches the load path from the built-in root to the candy directory. AssetBundleName2Url
  // follows the current choice, so its check must run before the switch back below.
  EXPECT_TRUE(ResKitUtil::InitCandyName(true));
  EXPECT_EQ(ResKitUtil::LoadABPath(), candy);
  EXPECT_EQ(ResKitUtil::CandyDownPath(), candy + "_down");
  EXPECT_EQ(ResKitUtil::AssetBundleName2Url("ui/a.ab"), candy + "/ui/a.ab");
  // The built-in root is stripped even while the candy directory is selected, and so is the
  // persistent data path on the next line.
  EXPECT_EQ(ResKitUtil::AssetBundleUrl2Name(ResKitUtil::DefaultABPath() + "/ui/a.ab"), "ui/a.ab");
  EXPECT_EQ(ResKitUtil::AssetBundleUrl2Name(engine::Application::persistentDataPath() + "/candy/x"), "candy/x");
  // The choice is held in static state, so it is put back before the checks of the built-in root.
  ResKitUtil::InitCandyName(false);

  // The streaming root reads the built-in asset, never the file under that root.
  WriteText(dir / "Resources" / "note.txt", "built-in");
  // The same name with a different text in each place tells which source was read.
  WriteText(dir / "StreamingAssets" / "note.txt", "file");
  EXPECT_EQ(ResKitUtil::LoadTextFromPath("note.txt", ResKitUtil::DefaultABPath()).value_or(""), "built-in");
  EXPECT_EQ(ResKitUtil::LoadTextFromPath("note.txt", std::nullopt).value_or(""), "built-in");
  // "/." names the same directory but is not the same text as the streaming root, so the path is
  // treated as an ordinary directory and the file is read.
  EXPECT_EQ(ResKitUtil::LoadTextFromPath("note.txt", (dir / "StreamingAssets").string() + "/.").value_or(""), "file");
  EXPECT_FALSE(ResKitUtil::LoadTextFromPath("none.txt", candy));

  // The built-in configuration, and no cached copy by default.
  WriteText(dir / "Resources" / "resources_config.json", R"({"resVersion":"1.20.3","packages":["p"]})");
  auto cfg = ResKitUtil::LoadResConfig(ResKitUtil::DefaultABPath());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->versionCode, 20);
  EXPECT_FALSE(ResConfigUitl::LoadCacheConfig());
  ASSERT_TRUE(ResConfigUitl::LoadResConfig());
  // The built-in configuration lists one package, so the empty list shows that the editor loader
  // returns something else.
  EXPECT_EQ(ResConfigUitl::EditorLoadResConfig()->packages.size(), 0u);
  EXPECT_EQ(ResourcesTools::LoadText("note").value_or(""), "built-in");
  // No package was made in this test, so the candy directory has no configuration to load.
  EXPECT_FALSE(ResKitUtil::LoadResConfig(candy));
}

}  // namespace
