// The engine's whole-file reader against real files in a temporary directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/file_read.h"

namespace fs = std::filesystem;
using engine::FileReadError;
using engine::FileReadFailure;
using engine::ReadWholeFile;

namespace {

class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "file_read_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and `templ` holds
    // the real directory name only after the call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    // Binary mode keeps line-ending bytes as they are, and the temporary stream is closed before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(FileReadTest, ReadsEveryByteIntoEachKindOfStorage) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The extra 17 bytes keep the size from being a multiple of a usual block size, so the last read
  // is a short one.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // `i * 7` alone repeats every 256 bytes; the second term shifts the pattern every 512, so a lost
  // or swapped block would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
  // The length is given for the binary case because its text starts with a zero byte, at which a
  // plain C string would end.
  const Case cases[] = {
      {"empty", ""},
      {"binary", std::string("\x00\xff\x01\r\n\x1a", 6)},
      {"utf8 bom", "\xEF\xBB\xBFtext"},
      {"larger than one read", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = Write("f.bin", c.bytes);
    // Storage and error start with old content, so the checks also prove that a success replaces
    // both.
    std::string text = "stale";
    FileReadError err{FileReadFailure::Open, "stale"};
    ASSERT_TRUE(ReadWholeFile(p, text, &err));
    EXPECT_EQ(text, c.bytes);
    EXPECT_EQ(err.failure, FileReadFailure::None);
    EXPECT_TRUE(err.message.empty());
    std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(ReadWholeFile(p, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    // A value no case has as its size, so the check below proves that the callback ran, for the
    // empty file too, where it is asked for 0 bytes.
    std::size_t asked = 12345;
    std::vector<std::uint8_t> own;
    ASSERT_TRUE(ReadWholeFile(p, [&](std::size_t n) {
      asked = n;
      own.resize(n);
      return own.data();
    }));
    EXPECT_EQ(asked, c.bytes.size());
    EXPECT_EQ(std::string(own.begin(), own.end()), c.bytes);
  }
}

// A failed read names its reason (the texts reach log lines) and leaves the
// caller's storage as it was.
TEST_F(FileReadTest, FailuresSayWhyAndKeepTheOutput) {
  fs::create_directories(dir_ / "sub");
  struct Case {
    const char* name;
    fs::path path;
    FileReadFailure failure;
    std::string message;
  };
  // The system's own text is looked up instead of written out, as its wording differs between
  // platforms. An empty path fails in the same way as a file that isn't there.
  const Case cases[] = {
      {"missing", dir_ / "missing.bin", FileReadFailure::Open, std::strerror(ENOENT)},
      {"directory", dir_ / "sub", FileReadFailure::NotRegular, "not a regular file"},
      {"empty path", fs::path(), FileReadFailure::Open, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    FileReadError err;
    EXPECT_FALSE(ReadWholeFile(c.path, out, &err));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(err.failure, c.failure);
    EXPECT_EQ(err.message, c.message);
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(ReadWholeFile(c.path, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
  }
  bool allocated = false;
  // The callback must not be asked for storage when the file can't be opened.
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing.bin", [&](std::size_t) {
    allocated = true;
    return static_cast<std::uint8_t*>(nullptr);
  }));
  EXPECT_FALSE(allocated);
}

// Kernel files state a size of 0: their text is still read whole, and a read
// the kernel refuses (offset 0 of /proc/self/mem) is a failure, not an empty text.
TEST_F(FileReadTest, FilesLongerThanTheirStatedSize) {
  if (!fs::is_regular_file("/proc/self/status")) GTEST_SKIP() << "no /proc here";
  std::string status;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", status));
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  std::string mem = "kept";
  FileReadError err;
  EXPECT_FALSE(ReadWholeFile("/proc/self/mem", mem, &err));
  // Opening succeeds and the read fails, hence Read and not Open.
  EXPECT_EQ(err.failure, FileReadFailure::Read);
  EXPECT_EQ(mem, "kept");
}

}  // namespace
