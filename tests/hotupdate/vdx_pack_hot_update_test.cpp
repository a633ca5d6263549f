// vdx-pack's hot-update commands run as a program: diff of two packages and
// the signature the host accepts.
#ifdef VDX_PACK_EXE
#include "tests/hotupdate/hotupdate_fixture.h"
#include "tests/support/child_process.h"
#include "build_settings.h"

using namespace VDX;
using vdxtest::PkgFile;
namespace fs = std::filesystem;

namespace {

class VdxPackHotUpdateTest : public vdxtest::HotUpdateFixture {};

// The expected text fixes the rules of the report: unchanged files are left out, a group without
// changes is still listed with zeros, and sizes are those of the new package. For Default, 53 + 9
// = 62 bytes, and with the 2048 of the added file the total is 2110. The 53 is the size of the
// configuration WritePackage writes, so a change to its format moves three of these numbers.
TEST_F(VdxPackHotUpdateTest, DiffListsPerGroupWhatAClientFetches) {
  const std::vector<PkgFile> oldFiles = {{"Default", "default_package/default_package.bytes", "bundle v1"},
                                         {"Default", "scripts.lua", "return 1"},
                                         {"Map1_1", "default_package/map.bytes", "map"}};
  auto newFiles = oldFiles;
  // One byte longer than before (9 against 8), so the 9 in the output shows that the new size is
  // reported.
  newFiles[1].bytes = "return 22";                              // changed
  newFiles.push_back({"Map1_2", "default_package/new.bytes", std::string(2048, 'n')});  // added
  WritePackage(dir.path() / "old", oldFiles, "1.1.1");
  WritePackage(dir.path() / "new", newFiles, "1.1.2");
  auto r = testsupport::RunProgram({VDX_PACK_EXE, "diff", (dir.path() / "old").string(), (dir.path() / "new").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The configuration changed too (its version): 2 + 0 + 1 files.
  EXPECT_EQ(r.out,
            "Default: 2 file(s), 62 bytes\n"
            "  resources_config.json (53)\n"
            "  scripts.lua (9)\n"
            "Map1_1: 0 file(s), 0 bytes\n"
            "Map1_2: 1 file(s), 2048 bytes\n"
            "  default_package/new.bytes (2048)\n"
            "total: 3 file(s), 2110 bytes\n");
  auto bad = testsupport::RunProgram({VDX_PACK_EXE, "diff", (dir.path() / "old").string(), (dir.path() / "nope").string()});
  EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(VdxPackHotUpdateTest, SignedPackageIsAcceptedWithTheDevelopmentKey) {
  // The key comes from the build directory and has to be the partner of the public key compiled
  // into build_settings, which is used for the check below.
  const fs::path key = fs::path(VDX_BINARY_DIR) / "package-signing" / "dev_private.pem";
  if (!fs::exists(key)) GTEST_SKIP() << "this build has no development key";
  WritePackage(Down(), {{"Default", "default_package/default_package.bytes", "bundle"}}, "1.1.2");
  auto r = testsupport::RunProgram({VDX_PACK_EXE, "sign", Down().string(), "--key", key.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Signing ran in another process, so the public key still has to be set in this one before
  // Verify.
  PackageSignature::SetPublicKey(build_settings::kPackagePublicKey);
  std::string why;
  EXPECT_TRUE(PackageSignature::Verify(Down(), &why)) << why;
  // Both "bundle" and "forged" have 6 bytes and the manifest is left alone, so neither the file
  // size nor the signature over the manifest reveals the change. Verify has to look at the file's
  // content.
  WriteText(Down() / "default_package/default_package.bytes", "forged");
  EXPECT_FALSE(PackageSignature::Verify(Down(), &why));
}

}  // namespace
#endif
