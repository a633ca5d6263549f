// The one file writer against real files: a full disk (a file-size limit in a
// child process, /dev/full), a missing directory, links and special files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/io/safe_write.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Writes real files in a temporary directory and checks both the result and what is left beside
// it. Names() lists that directory, so a stray temporary shows up as an extra entry, and Read()
// fetches the raw bytes to compare. The file-size-limit cases run in a child process and report
// back through an integer code. Other cases cover links, permissions, devices and missing parents.
class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_);
  }

  // A file that cannot be opened reads as an empty string, so an empty result alone does not prove
  // that the file exists; a Names() check does.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  vdxtest::TempDir tempDir_{"safe-write"};
  const std::filesystem::path dir_ = tempDir_.path();
};

TEST_F(SafeWriteTest, WritesAndReplacesLeavingNothingElse) {
  const fs::path target = dir_ / "out.bin";
  std::string big(3 * 1024 * 1024, 'x');
  big[12345] = '\0';
  // Each round replaces the file of the one before: 5 bytes, then 3 MiB with a zero byte inside,
  // then nothing. The last round would show old bytes if the file were not cut to its new length.
  for (const std::string& content : {std::string("first"), big, std::string()}) {
    std::string error;
    ASSERT_TRUE(engine::SafeWriteFile(target, content, &error, {.durable = true})) << error;
    EXPECT_EQ(Read(target), content);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(SafeWriteTest, FullDiskKeepsTheOldFileAndRemovesTheTemporary) {
  const fs::path target = dir_ / "project.manifest";
  engine::SafeWriteFileOrThrow(target, "old contents");
  // 4 KiB may be written, the new file needs 64 KiB.
  int rc = testsupport::RunWithFileSizeLimit(4096, [&] {
    std::string error;
    bool ok = engine::SafeWriteFile(target, std::string(64 * 1024, 'n'), &error);
    // Failures that gtest records in the child would not reach the parent, so the outcome travels
    // as a number; 1 stands for the expected failure.
    if (ok) return 0;
    return error.find("project.manifest") != std::string::npos && error.find("too large") != std::string::npos
               ? 1
               : 2;
  });
  EXPECT_EQ(rc, 1) << "0: reported success, 2: the error does not name the file and the reason";
  EXPECT_EQ(Read(target), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"project.manifest"});
}

TEST_F(SafeWriteTest, StreamedWriterFailsOnAFullDiskAndLaterWritesDoNothing) {
  const fs::path target = dir_ / "stream.bytes";
  int rc = testsupport::RunWithFileSizeLimit(8192, [&] {
    engine::SafeWriter w(target);
    std::string chunk(4096, 'c');
    int accepted = 0;
    // The limit holds two chunks of 4096 bytes, so the first two writes succeed and the other six
    // return false. accepted ends at 2, and Commit must then fail as well.
    for (int i = 0; i < 8; ++i) accepted += w.Write(chunk) ? 1 : 0;
    if (w.Commit()) return 0;
    return accepted == 2 ? 1 : 3;
  });
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(Names().empty());
}

TEST_F(SafeWriteTest, DeviceThatIsFullIsAnErrorNotASuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(engine::SafeWriteFile("/dev/full", "some text", &error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device must be written in place, never replaced";
  EXPECT_TRUE(engine::SafeWriteFile("/dev/null", "discarded"));
}

TEST_F(SafeWriteTest, ErrorsNameTheFile) {
  struct Case {
    const char* what;
    fs::path target;
    engine::SafeWriteOptions options;
  };
  fs::create_directories(dir_ / "adir");
  const Case cases[] = {
      {"missing directory", dir_ / "no" / "such" / "dir" / "f.txt", {}},
      {"a directory as target", dir_ / "adir", {}},
      {"a file as a parent", dir_ / "adir" / "x" / "y.txt", {}},
  };
  // The array holds only paths, so x can be created after it, but it must exist before the loop,
  // where a plain file stands in the place of y.txt's parent directory.
  std::ofstream(dir_ / "adir" / "x") << "a plain file";
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::SafeWriteFile(c.target, "data", &error, c.options)) << c.what;
    EXPECT_NE(error.find(c.target.filename().string()), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_THROW(engine::SafeWriteFileOrThrow(dir_ / "adir", "x"), engine::SafeWriteError);
}

TEST_F(SafeWriteTest, CreatesParentsOnlyWhenAsked) {
  const fs::path target = dir_ / "a" / "b" / "c.json";
  EXPECT_FALSE(engine::SafeWriteFile(target, "{}"));
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  EXPECT_TRUE(engine::SafeWriteFile(target, "{}", nullptr, {.createParents = true}));
  EXPECT_EQ(Read(target), "{}");
}

TEST_F(SafeWriteTest, LinkStaysALinkAndItsFileIsReplaced) {
  fs::create_directories(dir_ / "real");
  engine::SafeWriteFileOrThrow(dir_ / "real" / "data.txt", "old");
  // A relative link target resolves from the link's own folder, here to dir_/real/data.txt.
  fs::create_symlink("real/data.txt", dir_ / "link.txt");
  engine::SafeWriteFileOrThrow(dir_ / "link.txt", "new");
  // is_symlink does not follow the link, so this fails if the new file was renamed over the link
  // itself.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(Read(dir_ / "real" / "data.txt"), "new");
}

TEST_F(SafeWriteTest, ExistingFileKeepsItsPermissions) {
  const fs::path target = dir_ / "script.sh";
  engine::SafeWriteFileOrThrow(target, "#!/bin/sh\n");
  // Mode 0740 includes an execute bit, which ordinary file creation does not set, so a replacement
  // file has to have the mode carried over.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read, fs::perm_options::replace);
  engine::SafeWriteFileOrThrow(target, "#!/bin/sh\necho hi\n");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_all | fs::perms::group_read);
}

TEST_F(SafeWriteTest, AbandonedWriterLeavesNoTemporaryAndNoTarget) {
  {
    // The scope ends without a Commit, so the destructor has to discard what was written.
    engine::SafeWriter w(dir_ / "half.bin");
    ASSERT_TRUE(w.Write("half of it"));
  }
  EXPECT_TRUE(Names().empty());
}

}  // namespace
