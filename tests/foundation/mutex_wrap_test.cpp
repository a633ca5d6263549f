/*
 * Checks a named lock that lets one holder at a time use an id, across processes as well as within
 * one. Create(id) gives a wrapper when the lock is free and null when it is held or the id is
 * blank; closing or destroying the wrapper, or the death of its process, frees it. Contention is
 * produced with forked children and the flock command. Lock files live under XDG_RUNTIME_DIR,
 * which the fixture redirects for each test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/mutex_wrap.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::MutexWrap;

// Every test gets its own runtime directory, so lock files never meet other runs.
class MutexWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) old_ = old;
    // Keeps "not set" apart from "set to an empty value", so TearDown can restore either state
    // exactly.
    had_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // Forks a process that tries Create(id) and exits 0 when it got the lock.
  static int CreateInChild(const std::string& id) {
    pid_t pid = fork();
    if (pid == 0) {
      auto m = MutexWrap::Create(id);
      // _exit ends the child at once, without running the test framework's exit handlers a second
      // time. The exit code carries the answer back to the parent.
      _exit(m ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which cannot be mistaken for either answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  vdxtest::TempDir dir_;
  std::string old_;
  bool had_ = false;
};

TEST_F(MutexWrapTest, BlankIdsGiveNull) {
  EXPECT_EQ(MutexWrap::Create(std::nullopt), nullptr);
  EXPECT_EQ(MutexWrap::Create(""), nullptr);
  EXPECT_EQ(MutexWrap::Create(" \t"), nullptr);
  EXPECT_EQ(MutexWrap::Create("\xC2\xA0\xE3\x80\x80"), nullptr);  // no-break and full-width spaces
}

TEST_F(MutexWrapTest, HeldLockRefusesASecondCreateHereAndElsewhere) {
  auto first = MutexWrap::Create("game.instance");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsHeld());
  // The lock excludes a second holder inside the same process too, not just other processes.
  EXPECT_EQ(MutexWrap::Create("game.instance"), nullptr);
  EXPECT_EQ(CreateInChild("game.instance"), 1);
  // The flock(1) command sees the same lock.
  const std::string path = MutexWrap::LockFilePath("game.instance");
  // With -n the command does not wait: it exits with 1 when the lock is taken and never runs
  // "true".
  EXPECT_EQ(vdxtest::RunCommand("flock -n '" + path + "' true"), 1);
  EXPECT_EQ(CreateInChild("another.name"), 0);

  first->Close();
  EXPECT_FALSE(first->IsHeld());
  // Closing twice must be harmless.
  first->Close();  // nothing left to do
  EXPECT_EQ(CreateInChild("game.instance"), 0);
  auto again = MutexWrap::Create("game.instance");
  ASSERT_NE(again, nullptr);
  // Frees the lock just as Close does. The wrapper is still in scope, so the success below comes
  // from this call and not from its destructor.
  again->Relase();
  EXPECT_NE(MutexWrap::Create("game.instance"), nullptr);
}

TEST_F(MutexWrapTest, DestroyingTheWrapperReleases) {
  { auto m = MutexWrap::Create("scoped"); ASSERT_NE(m, nullptr); }
  // The first wrapper ended with its block and nothing called Close, so its destructor must have
  // released the lock.
  EXPECT_NE(MutexWrap::Create("scoped"), nullptr);
}

TEST_F(MutexWrapTest, AKilledHolderDoesNotKeepTheLock) {
  // The pipe orders the two processes: the child reports only after Create has returned, so the
  // parent does not test the lock too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto m = MutexWrap::Create("crashy");
    char c = m ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();  // hold it until killed
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(MutexWrap::Create("crashy"), nullptr);
  kill(pid, SIGKILL);
  // kill only sends the signal. Waiting ensures that the child has ended and the kernel has closed
  // its files, which is what frees the lock.
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_NE(MutexWrap::Create("crashy"), nullptr);
}

TEST_F(MutexWrapTest, IdsOnlyEverNameAFileInsideTheRuntimeDirectory) {
  // Whatever the id contains, such as parent steps, slashes or a line break, the lock file must
  // lie directly in the runtime directory.
  for (const std::string id : {"../../etc/passwd", "/abs/path", "a/b", "..", "\xE5\x8D\xA1 name", "x\n"}) {
    std::filesystem::path p = MutexWrap::LockFilePath(id);
    EXPECT_EQ(p.parent_path(), dir_.path()) << id;
    EXPECT_EQ(p.filename().string().find('/'), std::string::npos);
  }
  // Simply replacing "/" with "_" would give both ids one file, and two unrelated locks would
  // block each other.
  EXPECT_NE(MutexWrap::LockFilePath("a/b"), MutexWrap::LockFilePath("a_b"));
  auto m = MutexWrap::Create("../escape");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "escape"));
}

}  // namespace
