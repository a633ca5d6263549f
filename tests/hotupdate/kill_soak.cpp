// Long kill runs (label soak): the player is killed with SIGKILL again and
// again at unplanned moments of a slow download and of the activation of a
// large package; after every kill the next start must run a package that
// passed its digest check, and in the end the update completes.
#include "tests/hotupdate/game_packages.h"

#ifdef VDX_HOTUPDATE_GAME_TESTS
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "tests/hotupdate/nginx_server.h"

namespace {

using vdxtest::HotUpdateGame;
namespace fs = std::filesystem;

// Starts the player (realtime, until killed) and kills it after `after`.
void PlayAndKill(const HotUpdateGame& game, const std::string& url, std::chrono::milliseconds after) {
  if (!url.empty()) ::setenv("VDX_HOT_UPDATE_URL", url.c_str(), 1);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The player runs until killed: it goes with the test if the test dies first.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(PLAYER_EXE, PLAYER_EXE, game.game().c_str(), "--frames", "0", "--realtime", "--no-render",
            "--persistent", game.persistent().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::unsetenv("VDX_HOT_UPDATE_URL");
  std::this_thread::sleep_for(after);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(KillSoak, RepeatedKillsDuringADownloadLoseNothing) {
  if (!vdxtest::NginxServer::Available() || !HotUpdateGame::HasDevKey()) GTEST_SKIP() << "needs nginx and a key";
  vdxtest::NginxServer nginx;
  HotUpdateGame game("kill-soak-download");
  constexpr std::size_t kBig = 8 * 1024 * 1024;
  ASSERT_EQ(game.MakePackage(nginx.root() / "slow/pkg", "1.1.2", "print('[game] hot-patched scripts 1.1.2')", {}, kBig),
            "");
  std::mt19937 rng(20261225);
  for (int i = 0; i < 6; ++i) {
    PlayAndKill(game, nginx.Url("/slow/pkg"), std::chrono::milliseconds(300 + rng() % 1200));
    EXPECT_FALSE(fs::exists(game.candy() / "big/blob.ab")) << "kill " << i;
  }
  // A run until the download completes, then the activation.
  ::setenv("VDX_HOT_UPDATE_URL", nginx.Url("/slow/pkg").c_str(), 1);
  auto rest = game.PlayUntil("package 1.1.2 download");
  ::unsetenv("VDX_HOT_UPDATE_URL");
  ASSERT_TRUE(HotUpdateGame::StoppedCleanly(rest));
  ASSERT_TRUE(HotUpdateGame::Has(rest.err, "package 1.1.2 downloaded")) << rest.err.substr(0, 4000);
  // Cut transfers resumed: far less than one whole file per cut was sent.
  EXPECT_LT(nginx.BytesSent("/slow/pkg/big/blob.ab"), kBig * 2);
  auto r = game.Play(30);
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  EXPECT_TRUE(HotUpdateGame::Has(r.out + r.err, "hot-patched scripts 1.1.2"));
}

TEST(KillSoak, KillsDuringTheActivationOfALargePackage) {
  if (!HotUpdateGame::HasDevKey()) GTEST_SKIP() << "this build has no development key";
  HotUpdateGame game("kill-soak-activation");
  ASSERT_EQ(game.MakePackage(game.down(), "1.1.2", "print('[game] hot-patched scripts 1.1.2')"), "");
  ASSERT_TRUE(HotUpdateGame::Has(game.Play(30).err, "mirk11 复制完可用"));
  ASSERT_EQ(game.MakePackage(game.down(), "1.1.3", "print('[game] hot-patched scripts 1.1.3')", {}, 96u << 20), "");
  // 1.1.2 installed, 1.1.3 downloaded: each round starts from here.
  const fs::path snapshot = game.root() / "snapshot";
  fs::copy(game.persistent(), snapshot, fs::copy_options::recursive);
  std::mt19937 rng(7);
  for (int i = 0; i < 8; ++i) {
    fs::remove_all(game.persistent());
    fs::copy(snapshot, game.persistent(), fs::copy_options::recursive);
    PlayAndKill(game, "", std::chrono::milliseconds(20 + rng() % 600));
    // Wherever the kill fell, the download was complete until its activation
    // was: the next start runs the new package whole.
    auto r = game.Play(5);
    EXPECT_EQ(r.exitCode, 0) << "kill " << i << ": " << r.err.substr(0, 4000);
    EXPECT_TRUE(HotUpdateGame::Has(r.out + r.err, "hot-patched scripts 1.1.3")) << "kill " << i;
    EXPECT_FALSE(fs::exists(game.down())) << "kill " << i;
  }
}

}  // namespace
#endif
