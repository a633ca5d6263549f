/*
 * Checks two file classes against a real disk: FileWrap, which appends and turns failures into
 * null or silence, and FileExplore, which replaces whole files and throws typed exceptions for
 * many failures. Nearly all tests work in a fresh TempDir and check results with independent
 * helpers or std::filesystem, so a mistake shared by a class's own reader and writer cannot cancel
 * out. The last two tests bring in CSVTool and SerializeHelper and hold them to the same strict
 * rules for failed reads and full disks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/csv_tool.h"
#include "foundation/exception.h"
#include "foundation/file_wrap.h"
#include "foundation/serialize_helper.h"
#include "foundation/support/temp_dir.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using VDX::FileExplore;
using VDX::FileWrap;

TEST(FileWrap, WriteAppendsAndCreates) {
  vdxtest::TempDir dir;
  const std::string path = dir / "log.txt";
  // The directory starts empty, so this call has to create the file and the next one has to
  // append. E4 B8 80 is a single UTF-8 character, which must reach the disk unchanged.
  FileWrap::Write(path, "first \xE4\xB8\x80\n");
  FileWrap::Write(path, "second");
  // Raw bytes are compared before Read is tried, because an encoding slip made in both Write and
  // Read would otherwise go unseen.
  EXPECT_EQ(vdxtest::ReadFileBytes(path), "first \xE4\xB8\x80\nsecond");
  EXPECT_EQ(FileWrap::Read(path), "first \xE4\xB8\x80\nsecond");
}

TEST(FileWrap, BlankArgumentsDoNothing) {
  vdxtest::TempDir dir;
  const std::string path = dir / "x.txt";
  // Blank content must not even create an empty file, which is why existence is checked below. The
  // full-width space shows that blankness covers Unicode white space as well as ASCII.
  for (const VDX::NullableString& content : {VDX::NullableString(), VDX::NullableString(""), VDX::NullableString(" \t\n"),
                                             VDX::NullableString("\xE3\x80\x80")})  // a full-width space
    FileWrap::Write(path, content);
  EXPECT_FALSE(fs::exists(path));
  // For a blank path Write has no effect and Read gives null, without throwing.
  for (const VDX::NullableString& p : {VDX::NullableString(), VDX::NullableString(""), VDX::NullableString("  ")}) {
    FileWrap::Write(p, "text");
    EXPECT_EQ(FileWrap::Read(p), std::nullopt);
  }
}

TEST(FileWrap, ReadCreatesAMissingFileAndSwallowsFailures) {
  vdxtest::TempDir dir;
  // Reading has a side effect here: the missing file is created and the result is empty text,
  // which callers can tell apart from the null of a failed read.
  EXPECT_EQ(FileWrap::Read(dir / "new.txt"), "");
  EXPECT_TRUE(fs::is_regular_file(dir / "new.txt"));
  // Creation stops at the file itself. Missing parent directories are not made, so this read fails
  // and gives null.
  EXPECT_EQ(FileWrap::Read(dir / "no/such/dir/file.txt"), std::nullopt);
  EXPECT_EQ(FileWrap::Read(dir.path().string()), std::nullopt);  // a directory
  // The text is lost without a signal, so a caller that must know whether it was stored needs
  // FileExplore::SaveFile, which throws in the same situation.
  EXPECT_NO_THROW(FileWrap::Write(dir / "no/such/dir/file.txt", "x"));
}

TEST(FileExplore, SaveReadAndExistence) {
  vdxtest::TempDir dir;
  const std::string path = dir / "a.txt";
  // Unlike FileWrap::Read, a missing file gives null here and not empty text.
  EXPECT_EQ(FileExplore::ReadFile(path), std::nullopt);
  FileExplore::SaveFile(path, "long first content");
  // The second text is shorter on purpose. A save that overwrote in place without truncating would
  // leave "shortfirst content".
  FileExplore::SaveFile(path, "short");
  EXPECT_EQ(FileExplore::ReadFile(path), "short");
  EXPECT_EQ(vdxtest::ReadFileBytes(path), "short");  // no byte-order mark
  EXPECT_TRUE(FileExplore::isFileExist(path));
  // The two existence checks also tell the kinds apart: a file is not a directory, even though the
  // path exists.
  EXPECT_FALSE(FileExplore::isDirExist(path));
  EXPECT_TRUE(FileExplore::isDirExist(dir.path().string()));
  FileExplore::deleteFile(path);
  EXPECT_FALSE(FileExplore::isFileExist(path));
  // Deleting a file that is already gone is accepted, so callers need no existence check first.
  EXPECT_NO_THROW(FileExplore::deleteFile(path));
  EXPECT_THROW(FileExplore::SaveFile(dir / "missing/dir/a.txt", "x"), VDX::IOException);
}

TEST(FileExplore, CreateDirEmptiesAndDeleteDirNeedsADirectory) {
  vdxtest::TempDir dir;
  const std::string d = dir / "one/two";
  // Neither "one" nor "two" exists yet, so the call has to make the whole chain.
  FileExplore::createDir(d);
  vdxtest::WriteFileBytes(d + "/f.txt", "x");
  fs::create_directories(d + "/sub");
  // On an existing directory the call wipes what is inside, both the file and the subdirectory. It
  // must not be used merely to make sure that a directory exists.
  FileExplore::createDir(d);
  EXPECT_TRUE(fs::is_directory(d));
  EXPECT_TRUE(fs::is_empty(d));
  // "one" still contains "two", so the delete has to be recursive.
  FileExplore::deleteDir(dir / "one");
  EXPECT_FALSE(fs::exists(dir / "one"));
  // A missing directory is an error here, in contrast to deleteFile, which ignores a missing file.
  EXPECT_THROW(FileExplore::deleteDir(dir / "one"), VDX::DirectoryNotFoundException);
}

TEST(FileExplore, ListsFilesAndDirectories) {
  vdxtest::TempDir dir;
  const std::string root = dir / "r";
  fs::create_directories(root + "/b/c");
  fs::create_directories(root + "/a");
  vdxtest::WriteFileBytes(root + "/z.txt", "");
  vdxtest::WriteFileBytes(root + "/b/y.txt", "");
  vdxtest::WriteFileBytes(root + "/b/c/x.txt", "");
  // The link points back to the root, so a recursive walk that entered it would go round in
  // circles.
  fs::create_directory_symlink(root, root + "/b/loop");  // must not be followed
  using List = std::vector<std::string>;
  EXPECT_EQ(FileExplore::getFiles(root, false), List{root + "/z.txt"});
  // A directory's own files come before those of its subdirectories: z.txt is listed ahead of
  // b/y.txt, though plain alphabetical order would reverse them.
  EXPECT_EQ(FileExplore::getFiles(root, true), (List{root + "/z.txt", root + "/b/y.txt", root + "/b/c/x.txt"}));
  EXPECT_EQ(FileExplore::GetDirs(root, false), (List{root + "/a", root + "/b"}));
  // The link itself counts as a directory and is listed, but nothing beneath it appears.
  EXPECT_EQ(FileExplore::GetDirs(root, true), (List{root + "/a", root + "/b", root + "/b/c", root + "/b/loop"}));
  // A missing root gives null, which differs from the empty list of a directory with no entries.
  EXPECT_EQ(FileExplore::getFiles(dir / "none", true), std::nullopt);
  EXPECT_EQ(FileExplore::GetDirs(dir / "none", false), std::nullopt);
}

TEST(FileExplore, CopyFileMakesTheDirectoryAndRespectsOverwrite) {
  vdxtest::TempDir dir;
  vdxtest::WriteFileBytes(dir / "src", "one");
  // Both "deep" and "er" are missing, so the copy must create them before it can write.
  FileExplore::CopyFile(dir / "src", dir / "deep/er/dst", false);
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "deep/er/dst"), "one");
  // Changing the source first lets the checks below tell a refused copy from one that went
  // through.
  vdxtest::WriteFileBytes(dir / "src", "two");
  // Without permission to overwrite, an existing target raises an error and keeps its contents, so
  // the refusal cannot pass unnoticed.
  EXPECT_THROW(FileExplore::CopyFile(dir / "src", dir / "deep/er/dst", false), VDX::IOException);
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "deep/er/dst"), "one");
  FileExplore::CopyFile(dir / "src", dir / "deep/er/dst", true);
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "deep/er/dst"), "two");
  EXPECT_THROW(FileExplore::CopyFile(dir / "nothing", dir / "d2", true), VDX::FileNotFoundException);
}

// A file that opens but fails to read (the kernel answers EIO at offset 0 of
// /proc/self/mem) must raise, not come back as a short or empty text.
TEST(FileExplore, ReadErrorsAreRaisedNotShortened) {
  const std::string path = "/proc/self/mem";
  // Where the path does not exist, ReadFile would return null and not throw, so the expectations
  // below would fail for an unrelated reason.
  if (!fs::is_regular_file(path)) GTEST_SKIP() << "no /proc here";
  EXPECT_THROW(FileExplore::ReadFile(path), VDX::IOException);
  EXPECT_THROW(VDX::CSVTool::Read(path), VDX::IOException);
  EXPECT_THROW(VDX::SerializeHelper::LoadJson(path), VDX::IOException);
  EXPECT_EQ(FileWrap::Read(path), std::nullopt);  // the forgiving reader gives null
}


// Every strict writer on a full disk (a file-size limit in a child process):
// it throws IOException naming the file, and the file keeps its old contents.
TEST(FileWriters, FullDiskThrowsAndKeepsTheOldFile) {
  vdxtest::TempDir dir;
  // 64 KiB is far above the 1024-byte limit set below, so no writer can finish by luck. The CSV
  // rows reach it too: 200 rows of 400 characters make at least 80,000 bytes.
  const std::string big(64 * 1024, 'b');
  VDX::CSVRows rows(200, VDX::CSVRow{big.substr(0, 400), "x"});
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> writers = {
      {"FileExplore::SaveFile", [&](const std::string& p) { FileExplore::SaveFile(p, big); }},
      {"CSVTool::Write", [&](const std::string& p) { VDX::CSVTool::Write(p, "UTF-8", rows); }},
      {"SerializeBinary", [&](const std::string& p) { VDX::SerializeHelper::SerializeBinary(p, VDX::Json{{"k", big}}); }},
      {"SerializeXML", [&](const std::string& p) { VDX::SerializeHelper::SerializeXML(p, VDX::Json{{"k", big}}); }},
  };
  for (const auto& entry : writers) {
    // Named copies rather than a structured binding: clang 14 (the fuzz
    // preset) cannot capture a structured binding in a lambda.
    const char* name = entry.first;
    const auto& write = entry.second;
    SCOPED_TRACE(name);
    const std::string path = dir / "target.dat";
    // The known contents are written here in the parent, before the limit applies, so that damage
    // by the failed write can be detected.
    FileExplore::SaveFile(path, "old contents");
    // The limit lives in a child process, so it does not affect the test runner or the next
    // writer. The lambda's return value comes back as rc.
    int rc = testsupport::RunWithFileSizeLimit(1024, [&] {
      try {
        write(path);
        return 0;
      } catch (const VDX::IOException& e) {
        // The exception type alone is not enough. The message must also contain the file name, so
        // the two outcomes get different codes.
        return std::string(e.what()).find("target.dat") != std::string::npos ? 1 : 2;
      }
    });
    EXPECT_EQ(rc, 1) << "0: reported success, 2: the error does not name the file";
    EXPECT_EQ(FileExplore::ReadFile(path), std::optional<std::string>("old contents"));
    // A writer that protects the old file by writing a temporary one beside it has to remove that
    // file on failure. Only target.dat may remain, and since the directory is shared by all
    // writers, a leftover would upset later rounds too.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left";
  }
}

}  // namespace
