// The player program killed and starved of disk during a hot update: each case
// ends with the game starting on a package that passed its digest check, no
// half-done package counted as complete, and a later clean run completing the
// update.
#include "tests/hotupdate/game_packages.h"

#ifdef VDX_HOTUPDATE_GAME_TESTS
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/hotupdate/nginx_server.h"

namespace {

using vdxtest::HotUpdateGame;
namespace fs = std::filesystem;

constexpr std::size_t kBig = 3 * 1024 * 1024;  // the slow location sends 1 MB/s

// A disk that is full once a file reaches 1 MiB.
testsupport::ProgramOptions DiskFullAtOneMiB() {
  testsupport::ProgramOptions o;
  o.fileSizeLimit = 1024 * 1024;
  return o;
}

std::string Line(const std::string& version) { return "print('[game] hot-patched scripts " + version + "')"; }

// Files under `root` whose names mark unfinished work.
std::vector<std::string> LeftOvers(const fs::path& root, const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(e.path().string());
  }
  return out;
}

class PlayerFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vdxtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh)";
    if (!HotUpdateGame::HasDevKey()) GTEST_SKIP() << "this build has no development key";
    nginx = std::make_unique<vdxtest::NginxServer>();
  }
  // Runs the player with the package server set; `options` may limit file sizes.
  testsupport::ProgramResult PlayChecking(const std::string& location, std::vector<std::string> args,
                                          testsupport::ProgramOptions options = {}) {
    std::vector<std::string> argv = {PLAYER_EXE, game.game().string(), "--no-render", "--persistent",
                                     game.persistent().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ::setenv("VDX_HOT_UPDATE_URL", nginx->Url(location).c_str(), 1);
    auto r = testsupport::RunProgram(argv, options);
    ::unsetenv("VDX_HOT_UPDATE_URL");
    return r;
  }
  // A real-time run until the script reports how the download of 1.1.2 ended
  // (at most 100 s of frames), so a loaded machine cannot end it early.
  testsupport::ProgramResult PlayUntilDownloadEnds(const std::string& location, testsupport::ProgramOptions options = {}) {
    options.stopWhen = "package 1.1.2 download";
    options.timeoutSeconds = 160;
    return PlayChecking(location, {"--frames", "6000", "--realtime"}, options);
  }
  static bool Has(const testsupport::ProgramResult& r, const std::string& what) {
    return HotUpdateGame::Has(r.out + r.err, what);
  }

  HotUpdateGame game{"faults"};
  std::unique_ptr<vdxtest::NginxServer> nginx;
};

// SIGKILL of the player while a large file is on its way: nothing counts as
// complete, and the next run asks only for the rest of that file.
TEST_F(PlayerFaults, KilledMidTransferResumesAndCompletesLater) {
  ASSERT_EQ(game.MakePackage(nginx->root() / "slow/pkg", "1.1.2", Line("1.1.2"), {}, kBig), "");
  const fs::path part = game.down() / "big/blob.ab.part";
  ::setenv("VDX_HOT_UPDATE_URL", nginx->Url("/slow/pkg").c_str(), 1);
  const std::string out = (game.root() / "run1.log").string();
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The player runs until killed: it goes with the test if the test dies first.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(PLAYER_EXE, PLAYER_EXE, game.game().c_str(), "--frames", "0", "--realtime", "--no-render",
            "--persistent", game.persistent().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::unsetenv("VDX_HOT_UPDATE_URL");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline && !(fs::exists(part, ec) && fs::file_size(part, ec) >= kBig / 3))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(fs::exists(part, ec)) << HotUpdateGame::Read(out).substr(0, 4000);
  const auto cutAt = fs::file_size(part);
  EXPECT_LT(cutAt, kBig);
  EXPECT_FALSE(fs::exists(game.down() / "big/blob.ab"));
  EXPECT_FALSE(fs::exists(game.down() / "project.manifest"));  // never complete
  EXPECT_FALSE(fs::exists(game.candy()));

  // Run 2 starts on the built-in package and finishes the download.
  auto second = PlayUntilDownloadEnds("/slow/pkg");
  EXPECT_TRUE(HotUpdateGame::StoppedCleanly(second));
  EXPECT_FALSE(Has(second, "hot-patched scripts"));
  EXPECT_TRUE(Has(second, "package 1.1.2 downloaded")) << second.err.substr(0, 4000);
  // What was on disk was not sent again.
  EXPECT_LT(nginx->BytesSent("/slow/pkg/big/blob.ab"), kBig + kBig / 4);

  auto third = game.Play(30);
  EXPECT_EQ(third.exitCode, 0) << third.err.substr(0, 4000);
  EXPECT_TRUE(Has(third, "hot-patched scripts 1.1.2"));
}

// A full disk while a file is written: the download fails with the reason,
// nothing half-written counts, the game plays on the built-in package, and
// a run with room completes the update.
TEST_F(PlayerFaults, DiskFullWhileDownloadingFailsCleanly) {
  ASSERT_EQ(game.MakePackage(nginx->root() / "pkg", "1.1.2", Line("1.1.2"), {}, kBig), "");
  auto first = PlayUntilDownloadEnds("/pkg", DiskFullAtOneMiB());
  EXPECT_TRUE(Has(first, "File too large")) << first.err.substr(0, 4000);
  EXPECT_TRUE(Has(first, "package 1.1.2 download failed"));
  EXPECT_TRUE(Has(first, "dealt Klondike"));
  EXPECT_FALSE(fs::exists(game.down() / "big/blob.ab"));
  EXPECT_FALSE(fs::exists(game.down() / "project.manifest"));
  EXPECT_EQ(LeftOvers(game.persistent(), ".part"), std::vector<std::string>{});

  auto second = PlayUntilDownloadEnds("/pkg");
  EXPECT_TRUE(Has(second, "package 1.1.2 downloaded")) << second.err.substr(0, 4000);
  EXPECT_FALSE(Has(second, "hot-patched scripts"));
  auto third = game.Play(30);
  EXPECT_EQ(third.exitCode, 0) << third.err.substr(0, 4000);
  EXPECT_TRUE(Has(third, "hot-patched scripts 1.1.2"));
}

// A full disk while a newer download is copied into the candy directory: the
// copy fails with the reason, the installed package is left whole and runs,
// and the download waits for a start with room.
TEST_F(PlayerFaults, DiskFullWhileActivatingKeepsTheInstalledPackage) {
  ASSERT_EQ(game.MakePackage(game.down(), "1.1.2", Line("1.1.2")), "");
  ASSERT_TRUE(Has(game.Play(30), "hot-patched scripts 1.1.2"));
  const std::string installed = HotUpdateGame::Read(game.candy() / "project.manifest");
  ASSERT_EQ(game.MakePackage(game.down(), "1.1.3", Line("1.1.3"), {}, kBig), "");

  auto starved = PlayChecking("/none", {"--frames", "30"}, DiskFullAtOneMiB());
  EXPECT_TRUE(Has(starved, "mirk11 copy failed")) << starved.err.substr(0, 4000);
  EXPECT_TRUE(Has(starved, "File too large"));
  EXPECT_TRUE(Has(starved, "hot-patched scripts 1.1.2"));  // the installed package, whole
  EXPECT_FALSE(Has(starved, "hot-patched scripts 1.1.3"));
  EXPECT_EQ(HotUpdateGame::Read(game.candy() / "project.manifest"), installed);
  EXPECT_FALSE(fs::exists(game.candy() / "big/blob.ab"));
  EXPECT_EQ(LeftOvers(game.candy(), ".incoming"), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(game.down() / "project.manifest")) << starved.err.substr(0, 8000);

  auto roomy = game.Play(30);
  EXPECT_EQ(roomy.exitCode, 0) << roomy.err.substr(0, 4000);
  EXPECT_TRUE(Has(roomy, "hot-patched scripts 1.1.3"));
  EXPECT_FALSE(fs::exists(game.down()));
}

// What a kill leaves at each step of the activation (copies staged beside the
// installed files; everything copied but the download not yet deleted and the
// version not recorded): the next start activates the download whole.
TEST_F(PlayerFaults, StartAfterAKilledActivationCompletesIt) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const std::vector<Case> cases = {
      {"killed while copying",
       [&] {
         for (const char* name : {"lua/scripts.ab", "resources_config.json"})
           fs::copy_file(game.down() / name, game.candy() / (std::string(name) + ".incoming"),
                         fs::copy_options::overwrite_existing);
       }},
      {"killed between the copy and the deletion",
       [&] {
         fs::copy(game.down(), game.candy(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game.persistent());
    ASSERT_EQ(game.MakePackage(game.down(), "1.1.2", Line("1.1.2")), "");
    ASSERT_TRUE(Has(game.Play(30), "hot-patched scripts 1.1.2"));
    ASSERT_EQ(game.MakePackage(game.down(), "1.1.3", Line("1.1.3")), "");
    c.leave();
    auto r = game.Play(30);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
    EXPECT_TRUE(Has(r, "hot-patched scripts 1.1.3"));
    EXPECT_FALSE(fs::exists(game.down()));
    EXPECT_EQ(LeftOvers(game.candy(), ".incoming"), std::vector<std::string>{});
  }
}

}  // namespace
#endif
