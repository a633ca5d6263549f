// Temporary directories, log capture and stepping a player until a condition.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <set>

#include "engine/core/log.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, UniqueWritableAndGoneAfterwards) {
  fs::path kept;
  {
    vdxtest::TempDir a("support"), b("support");
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().filename().string().rfind("vdx-support-", 0), 0u);
    fs::path p = a.Write("deep/er/file.bin", std::string("x\0y", 3));
    EXPECT_EQ(p, a.path() / "deep/er/file.bin");
    EXPECT_EQ(a.Read("deep/er/file.bin"), std::string("x\0y", 3));
    EXPECT_EQ(a.Read("missing"), "");
    EXPECT_EQ(a / "name", (a.path() / "name").string());
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

// Directories named after a process that no longer runs go; those of a live
// process (this one, its parent) and names without a process id stay.
TEST(TempDirTest, StaleDirectoriesOfEndedProcessesAreRemoved) {
  const std::string prefix = vdxtest::ProcessPrefix("stale-probe");  // no other run shares it
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // ended and reaped: its id runs nothing now
  const fs::path tmp = fs::temp_directory_path();
  auto make = [&](const std::string& rest) {
    const fs::path p = tmp / ("vdx-" + prefix + "-" + rest);
    fs::create_directories(p / "Persistent");
    return p;
  };
  const fs::path dead = make(std::to_string(child) + "-AbC123");
  const fs::path self = make(std::to_string(::getpid()) + "-AbC123");
  const fs::path parent = make(std::to_string(::getppid()) + "-AbC123");
  const fs::path unnamed = make("AbC123");
  const fs::path digitsOnly = make("123456");
  vdxtest::RemoveStaleTempDirs(prefix);
  EXPECT_FALSE(fs::exists(dead));
  for (const auto& kept : {self, parent, unnamed, digitsOnly}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
    fs::remove_all(kept);
  }
}

TEST(LogCaptureTest, CollectsWhileAliveAndRestoresStderr) {
  engine::Debug::SetStderrEnabled(true);
  {
    vdxtest::LogCapture log;
    EXPECT_FALSE(engine::Debug::StderrEnabled());
    engine::Debug::Log("first line");
    engine::Debug::LogWarning("careful: first");
    engine::Debug::LogError("broken");
    engine::Debug::Log("first line");
    EXPECT_TRUE(log.Has("first line"));
    EXPECT_FALSE(log.Has("first"));
    EXPECT_TRUE(log.HasPrefix("careful"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "first"));
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "first"));
    EXPECT_TRUE(log.Contains("roke"));
    EXPECT_EQ(log.Count("first line"), 2u);
    EXPECT_EQ(log.Count(engine::LogType::Log), 2);
    EXPECT_EQ(log.Texts(engine::LogType::Error), std::vector<std::string>{"broken"});
    log.Clear();
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_TRUE(engine::Debug::StderrEnabled());
  vdxtest::LogCapture loud(vdxtest::LogCapture::Stderr::Keep);
  EXPECT_TRUE(engine::Debug::StderrEnabled());
}

class StepUntilTest : public vdxtest::PlayerTest {};

TEST_F(StepUntilTest, StopsAtTheConditionOrAtTheFirstLimit) {
  StartPlayer();
  struct Case {
    const char* name;
    int trueAfter;  // frames until the condition holds
    vdxtest::StepLimit limit;
    bool held;
    int stepped;
  };
  const Case cases[] = {
      {"already true", 0, {}, true, 0},
      {"after three frames", 3, {}, true, 3},
      {"frame limit first", 10, {.frames = 4}, false, 4},
      {"exactly at the limit", 4, {.frames = 4}, true, 4},
      {"time limit first", 1 << 30, {.frames = 1 << 30, .seconds = 0.05}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int framesSeen = 0, stepped = 0;
    // Checked before every frame: the n-th check has seen n - 1 frames.
    bool held = vdxtest::StepUntil(*player, [&] { return framesSeen++ >= c.trueAfter; }, c.limit, &stepped);
    EXPECT_EQ(held, c.held);
    if (c.stepped >= 0) EXPECT_EQ(stepped, c.stepped);
    else EXPECT_GT(stepped, 0);
  }
}

// A run that ends when its output says so, and one that is cut off at the
// time-out: neither waits for the program's own end.
TEST(RunProgramTest, StopsWhenTheTextShowsOrAtTheTimeOut) {
  struct Case {
    const char* name;
    const char* script;
    testsupport::ProgramOptions options;
    bool stopped, timedOut;
    int signal, exitCode;
  };
  const Case cases[] = {
      // The shell's trap answers the signal as a program's own shutdown would.
      {"text on stderr", "trap 'exit 143' TERM; echo ready >&2; while :; do sleep 0.05; done",
       {.stopWhen = "ready", .timeoutSeconds = 60}, true, false, 0, 143},
      {"text split across writes", "printf re; sleep 0.2; echo ady; exec sleep 60", {.stopWhen = "ready", .stopSignal = SIGKILL},
       true, false, SIGKILL, -1},
      {"text never shows", "echo other; exec sleep 60", {.stopWhen = "ready", .timeoutSeconds = 0.5}, false, true, SIGKILL, -1},
      {"ends by itself first", "echo done", {.stopWhen = "ready", .timeoutSeconds = 60}, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = testsupport::RunProgram({"/bin/sh", "-c", c.script}, c.options);
    EXPECT_EQ(r.stopped, c.stopped);
    EXPECT_EQ(r.timedOut, c.timedOut);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
}

// A program whose test dies (a crash, a ctest time-out) does not run on.
TEST(RunProgramTest, ProgramGoesWithTheTestThatDies) {
  vdxtest::TempDir dir("run-program");
  const std::string pidFile = (dir.path() / "pid").string();
  const pid_t test = ::fork();
  if (test == 0) {
    testsupport::RunProgram({"/bin/sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60", pidFile});
    ::_exit(0);
  }
  pid_t program = 0;
  for (int i = 0; i < 3000 && program == 0; ++i) {
    std::ifstream in(pidFile);
    if (!(in >> program)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(test, SIGKILL);
  ::waitpid(test, nullptr, 0);
  ASSERT_GT(program, 0);
  // Gone, or a zombie waiting for whoever adopted it.
  const auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  bool gone = false;
  for (int i = 0; i < 3000 && !(gone = ended()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone);
  if (!gone) ::kill(program, SIGKILL);
}

}  // namespace

namespace {

// Every test binary works in a fresh directory of its own, gone when it exits;
// a forked child that exits normally leaves the parent's in place.
TEST(OwnWorkDirTest, EachBinaryWorksInAFreshDirectoryRemovedAtExit) {
  const fs::path here = fs::current_path();
  EXPECT_TRUE(fs::equivalent(here.parent_path(), fs::temp_directory_path())) << here;
  EXPECT_EQ(here.filename().string().rfind("vdx-work-test_support_tests-", 0), 0u) << here;

  pid_t pid = ::fork();
  if (pid == 0) std::exit(0);  // runs the static destructors
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(fs::is_directory(here));

  auto r = testsupport::RunProgram({OWN_WORK_DIR_PROBE});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto at = r.out.find("cwd=");
  ASSERT_NE(at, std::string::npos) << r.out;
  const fs::path childDir = r.out.substr(at + 4, r.out.find('\n', at) - at - 4);
  EXPECT_NE(childDir, here);
  EXPECT_EQ(childDir.filename().string().rfind("vdx-work-own_work_dir_probe-", 0), 0u) << childDir;
  EXPECT_FALSE(fs::exists(childDir)) << "left behind: " << childDir;
}

}  // namespace
