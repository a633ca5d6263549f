// A candy package whose scripts fail to start: the run goes on with the
// built-in package, the package is not used again, and a different download
// takes its place. The player runs as a program on the packed sample game.
#include "tests/hotupdate/game_packages.h"

#ifdef VDX_HOTUPDATE_GAME_TESTS
namespace {

using vdxtest::HotUpdateGame;

TEST(CandyScripts, FailingCandyFallsBackToTheBuiltInPackageOnce) {
  if (!HotUpdateGame::HasDevKey()) GTEST_SKIP() << "this build has no development key";
  HotUpdateGame g("candy-scripts");
  ASSERT_EQ(g.MakePackage(g.down(), "1.1.2", "error('the candy scripts are broken')"), "");

  // Run 1: the download is activated, its scripts raise, the built-in game starts.
  auto first = g.Play();
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "mirk11 复制完可用")) << first.err.substr(0, 3000);
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "the candy scripts are broken"));
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "this run goes on with the built-in package"));
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "dealt Klondike")) << first.err.substr(0, 3000);
  EXPECT_TRUE(HotUpdateGame::Has(first.out, "stopped after 30 frames")) << first.out;
  EXPECT_TRUE(std::filesystem::exists(g.candy() / "project.manifest"));  // nothing deleted

  // Run 2: the installed package still passes its digest check, but it is not
  // used again: the built-in game starts cleanly, without trying it.
  auto second = g.Play();
  EXPECT_EQ(second.exitCode, 0) << second.err.substr(0, 3000);
  EXPECT_FALSE(HotUpdateGame::Has(second.err, "the candy scripts are broken"));
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "scripts failed to start in an earlier run"));
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "dealt Klondike"));

  // The same package downloaded again (as the built-in scripts would, with its
  // files carried over from the candy directory) is not activated either.
  std::filesystem::copy(g.candy(), g.down(), std::filesystem::copy_options::recursive);
  auto again = g.Play();
  EXPECT_EQ(again.exitCode, 0) << again.err.substr(0, 3000);
  EXPECT_TRUE(HotUpdateGame::Has(again.err, "whose scripts failed to start; it is not activated"));
  EXPECT_FALSE(HotUpdateGame::Has(again.err, "the candy scripts are broken"));
  std::filesystem::remove_all(g.down());

  // Run 3: a different, working download is activated and its scripts run.
  ASSERT_EQ(g.MakePackage(g.down(), "1.1.3", "print('[game] hot-patched scripts 1.1.3')"), "");
  auto third = g.Play();
  EXPECT_EQ(third.exitCode, 0) << third.err.substr(0, 3000);
  EXPECT_TRUE(HotUpdateGame::Has(third.out + third.err, "hot-patched scripts 1.1.3")) << third.out;
  EXPECT_TRUE(HotUpdateGame::Has(third.err, "dealt Klondike"));
  EXPECT_FALSE(std::filesystem::exists(g.down()));
}

// Scripts that fail in the built-in package have nothing to fall back to: the
// run reports the error as before.
TEST(CandyScripts, FailingBuiltInScriptsAreNotRetried) {
  HotUpdateGame g("builtin-scripts");
  const auto source = g.root() / "source";
  std::filesystem::copy(VDX_GAME_SOURCE_DIR, source, std::filesystem::copy_options::recursive);
  std::filesystem::remove(source / "CMakeLists.txt");
  HotUpdateGame::Write(source / "scripts/Application.lua",
                       "error('the built-in scripts are broken')\n" + HotUpdateGame::Read(source / "scripts/Application.lua"));
  auto packed = testsupport::RunProgram({VDX_PACK_EXE, "build", (source / "pack.json").string(), "-s", source.string(),
                                         "-o", g.game().string(), "--layout", "builtin", "-q"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  auto r = g.Play();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(HotUpdateGame::Has(r.err, "the built-in scripts are broken")) << r.err.substr(0, 3000);
  EXPECT_FALSE(HotUpdateGame::Has(r.err, "goes on with the built-in package"));
  EXPECT_FALSE(HotUpdateGame::Has(r.err, "dealt Klondike"));
}

}  // namespace
#endif
