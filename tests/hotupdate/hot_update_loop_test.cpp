// The whole loop with real parts: nginx serves a signed newer package of the
// sample game, the player's own hot-patch script finds it, downloads and
// verifies it during play, and the next start activates it: the new scripts
// run and the table shows their colour.
#include "tests/hotupdate/game_packages.h"

#ifdef VDX_HOTUPDATE_GAME_TESTS
#include <cstdlib>
#include <memory>

#include "engine/assets/assets.h"
#include "tests/hotupdate/nginx_server.h"

namespace {

using vdxtest::HotUpdateGame;
namespace fs = std::filesystem;

// The felt colour the newer package's table script draws.
const char* const kNewFelt = "local FELT = Engine.Color(0.10, 0.20, 0.55, 1)";

class HotUpdateLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vdxtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh)";
    if (!HotUpdateGame::HasDevKey()) GTEST_SKIP() << "this build has no development key";
    nginx = std::make_unique<vdxtest::NginxServer>();
    ASSERT_EQ(game.MakePackage(nginx->root() / "pkg", "1.1.2", "print('[game] hot-patched scripts 1.1.2')",
                               {{"scripts/solitaire/Table.lua", "local FELT = Engine.Color(0.06, 0.40, 0.22, 1)", kNewFelt}}),
              "");
  }
  // A run that checks the package server.
  testsupport::ProgramResult PlayChecking(int frames, std::vector<std::string> extra = {}) {
    ::setenv("VDX_HOT_UPDATE_URL", nginx->Url("/pkg").c_str(), 1);
    auto r = game.Play(frames, std::move(extra));
    ::unsetenv("VDX_HOT_UPDATE_URL");
    return r;
  }
  testsupport::ProgramResult PlayCheckingUntil(const std::string& text, std::vector<std::string> extra = {}) {
    ::setenv("VDX_HOT_UPDATE_URL", nginx->Url("/pkg").c_str(), 1);
    auto r = game.PlayUntil(text, std::move(extra));
    ::unsetenv("VDX_HOT_UPDATE_URL");
    return r;
  }
  // The pixel near the screenshot's bottom-left corner, where the felt shows.
  static engine::Color FeltPixel(const fs::path& png) {
    const std::string bytes = HotUpdateGame::Read(png);
    engine::Texture2D image(1, 1);
    std::string error;
    EXPECT_TRUE(image.LoadImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &error)) << error;
    // Near the bottom-left corner: felt in every frame (the top edge has the game's bar).
    return image.GetPixel(4, 4);
  }

  HotUpdateGame game{"loop"};
  std::unique_ptr<vdxtest::NginxServer> nginx;
};

TEST_F(HotUpdateLoop, NewerPackageIsDownloadedDuringPlayAndRunsAtTheNextStart) {
  // Run 1: the built-in game plays while its hot-patch script downloads, until
  // the script reports the package (however long that takes on a loaded machine).
  auto first = PlayCheckingUntil("package 1.1.2 download", {"--screenshot", (game.root() / "before.png").string()});
  ASSERT_TRUE(HotUpdateGame::StoppedCleanly(first));
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "newer package 1.1.2 (running 1.1.1)")) << first.err.substr(0, 4000);
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "package 1.1.2 downloaded; it is used from the next start"));
  EXPECT_FALSE(HotUpdateGame::Has(first.out + first.err, "hot-patched scripts"));
  EXPECT_TRUE(fs::exists(game.down() / "project.manifest"));
  EXPECT_TRUE(fs::exists(game.down() / "project.manifest.sig"));
  EXPECT_GT(nginx->Requests("/pkg/lua/scripts.ab"), 0);

  // Run 2: the download is verified and activated before the scripts start.
  auto second = PlayChecking(30, {"--screenshot", (game.root() / "after.png").string()});
  ASSERT_EQ(second.exitCode, 0) << second.err.substr(0, 4000);
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "mirk11 复制完可用"));
  EXPECT_TRUE(HotUpdateGame::Has(second.out + second.err, "hot-patched scripts 1.1.2"));
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "package 1.1.2 is current"));
  EXPECT_FALSE(fs::exists(game.down()));
  EXPECT_TRUE(fs::exists(game.candy() / "lua/scripts.ab"));

  const engine::Color before = FeltPixel(game.root() / "before.png");
  const engine::Color after = FeltPixel(game.root() / "after.png");
  EXPECT_NEAR(before.g, 0.40f, 0.03f);
  EXPECT_NEAR(after.r, 0.10f, 0.03f);
  EXPECT_NEAR(after.g, 0.20f, 0.03f);
  EXPECT_NEAR(after.b, 0.55f, 0.03f);
}

// A package the server offers unsigned (or signed by another key) is fetched
// but never activated: the built-in game runs.
TEST_F(HotUpdateLoop, UnsignedPackageIsNeverActivated) {
  fs::remove(nginx->root() / "pkg" / "project.manifest.sig");
  auto first = PlayCheckingUntil("package 1.1.2 download");
  ASSERT_TRUE(HotUpdateGame::StoppedCleanly(first));
  EXPECT_TRUE(HotUpdateGame::Has(first.err, "package 1.1.2 downloaded"));
  auto second = game.Play(30);
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "its signature check failed")) << second.err.substr(0, 4000);
  EXPECT_FALSE(HotUpdateGame::Has(second.out + second.err, "hot-patched scripts"));
  EXPECT_TRUE(HotUpdateGame::Has(second.err, "dealt Klondike"));
  EXPECT_FALSE(fs::exists(game.candy() / "lua/scripts.ab"));
}

}  // namespace
#endif
