// The worker side of the hot update's file work: files written and digested
// behind a transfer, batches of digests, and the package check built on them.
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/md5.h"
#include "hotupdate/file_workers.h"
#include "hotupdate/package_files.h"
#include "resources/project_manifest.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using VDX::hotupdate::DigestingFileWriter;

namespace {

// Fills n bytes from a linear congruential generator, so the same n and seed give the same bytes
// on every run. The unsigned arithmetic wraps by definition, and n = 0 gives an empty string.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after very short
    // periods.
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// A file that cannot be opened reads as an empty string, so comparing with "" does not prove that
// the file exists.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of its statement, so the bytes can be read back as
// soon as this returns.
void WriteAll(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// Feeds `bytes` in uneven pieces, as a transfer would.
void Feed(DigestingFileWriter& w, const std::string& bytes) {
  std::size_t at = 0, step = 1;
  while (at < bytes.size()) {
    const std::size_t n = std::min(bytes.size() - at, step);
    w.Write(bytes.data() + at, n);
    at += n;
    // Gives pieces of 1, 4, 13, 40, 121 bytes and so on. The remainder is at most 70000, so the
    // step stays within 1 to 70001 and the loop always advances.
    step = step * 3 % 70001 + 1;
  }
}

TEST(DigestingFileWriterTest, WritesTheBytesAndTheirDigestWhateverTheSize) {
  vdxtest::TempDir dir("digesting-writer");
  // Empty, below one piece, a piece exactly, and past the bound of bytes in flight.
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{256u << 10}, std::size_t{9u << 20}}) {
    const std::string bytes = Pattern(size, static_cast<unsigned>(size));
    const fs::path path = dir.path() / ("f" + std::to_string(size));
    DigestingFileWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path.string(), O_WRONLY | O_CREAT | O_TRUNC, 0, &error)) << error;
    Feed(w, bytes);
    // Close ends the input and Wait blocks until the worker is through. The error, the digest and
    // the file are looked at only after both.
    w.Close();
    w.Wait();
    EXPECT_TRUE(w.Settled());
    EXPECT_EQ(w.error(), "") << size;
    EXPECT_EQ(w.Md5(), VDX::MD5::Hex(bytes)) << size;
    EXPECT_EQ(ReadAll(path), bytes) << size;
  }
}

TEST(DigestingFileWriterTest, AResumedFileIsDigestedWholeWithTheBytesAlreadyThere) {
  vdxtest::TempDir dir("digesting-writer");
  const std::string whole = Pattern(3u << 20, 5);
  // The cut at 1060921 bytes is 57 bytes into a 64-byte MD5 block, so the digest has to carry on
  // in the middle of a block.
  const std::size_t cut = (1u << 20) + 12345;
  const fs::path path = dir.path() / "big.part";
  WriteAll(path, whole.substr(0, cut));
  DigestingFileWriter w;
  std::string error;
  // There is no O_TRUNC, so the first part stays. Read access lets its bytes enter the digest, and
  // O_APPEND puts the new ones after them.
  ASSERT_TRUE(w.Open(path.string(), O_RDWR | O_APPEND, cut, &error)) << error;
  Feed(w, whole.substr(cut));
  w.Close();
  w.Wait();
  EXPECT_EQ(w.error(), "");
  EXPECT_EQ(w.Md5(), VDX::MD5::Hex(whole));
  EXPECT_EQ(ReadAll(path), whole);
}

TEST(DigestingFileWriterTest, AFullDiskIsReportedWithTheFileAndNoDigest) {
  vdxtest::TempDir dir("digesting-writer");
  {
    // The workers exist in this process before the child is forked: the child
    // must get its own instead of waiting for threads it does not have.
    DigestingFileWriter warm;
    ASSERT_TRUE(warm.Open((dir.path() / "warm").string(), O_WRONLY | O_CREAT, 0, nullptr));
    warm.Write("x", 1);
  }
  const fs::path path = dir.path() / "full.part";
  // The limit is 1 MiB and 3 MiB are fed, so a write must fail part way. The child tells its
  // outcome by exit code: 3 for a failed open, 4 for a wrong error text, 5 for a digest given
  // despite the failure.
  const int rc = testsupport::RunWithFileSizeLimit(1 << 20, [&] {
    DigestingFileWriter w;
    if (!w.Open(path.string(), O_WRONLY | O_CREAT | O_TRUNC, 0, nullptr)) return 3;
    Feed(w, Pattern(3u << 20, 9));
    w.Close();
    w.Wait();
    const std::string e = w.error();
    if (e.find(path.string() + ": ") != 0 || e.find("File too large") == std::string::npos) return 4;
    return w.Md5().empty() ? 0 : 5;
  });
  EXPECT_EQ(rc, 0);
}

TEST(DigestingFileWriterTest, OpenedAndRenamedByTheWorkerWhichReportsWhatFailed) {
  vdxtest::TempDir dir("digesting-writer");
  struct Case {
    const char* what;
    fs::path part;
    fs::path target;
    bool written;  // the bytes reach the part
    bool renamed;
  };
  const Case cases[] = {
      {"written and renamed", dir.path() / "a.part", dir.path() / "a", true, true},
      {"no directory for the part", dir.path() / "none/b.part", dir.path() / "b", false, false},
      {"no directory for the target", dir.path() / "c.part", dir.path() / "none/c", true, false},
  };
  const std::string bytes = Pattern(600u << 10, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DigestingFileWriter w;
    w.OpenLater(c.part.string(), O_WRONLY | O_CREAT | O_TRUNC, 0);
    EXPECT_FALSE(fs::exists(c.part)) << "nothing is opened before the first bytes reach the worker";
    // Atomic because the worker raises it while this thread polls it. The callback may still be on
    // its way when Wait returns, hence the polling loop of about a second below.
    std::atomic<int> settledCalls{0};
    w.SetOnSettled([&] { ++settledCalls; });
    Feed(w, bytes);
    // The target is named before Close, so the rename belongs to the work that Wait waits for and
    // renamed() is final afterwards.
    w.RenameWhenDone(c.target.string());
    w.Close();
    w.Wait();
    // Called on the worker after the file settled, once.
    for (int i = 0; i < 1000 && settledCalls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(settledCalls.load(), 1);
    EXPECT_EQ(w.renamed(), c.renamed);
    if (!c.written) {
      // OpenLater returns no result, so a failed open shows up only here. With no file written
      // there is no digest, and no rename error is added to the first one.
      EXPECT_EQ(w.error(), c.part.string() + ": No such file or directory");
      EXPECT_EQ(w.Md5(), "");
      EXPECT_EQ(w.renameError(), "");
      continue;
    }
    EXPECT_EQ(w.error(), "");
    EXPECT_EQ(w.Md5(), VDX::MD5::Hex(bytes));
    // A failed rename leaves the complete bytes under the part's name, and their digest is still
    // reported.
    EXPECT_EQ(ReadAll(c.renamed ? c.target : c.part), bytes);
    EXPECT_EQ(fs::exists(c.part), !c.renamed);
    EXPECT_EQ(w.renameError().empty(), c.renamed) << w.renameError();
  }
}

TEST(ParallelForTest, RunsEveryIndexOnce) {
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
    // One counter for each index, atomic since indices may run on different threads. Exactly 1
    // rules out both a skipped and a repeated index, and with a count of 0 no call may happen.
    std::vector<std::atomic<int>> runs(count);
    VDX::hotupdate::ParallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i << " of " << count;
  }
}

TEST(PackageFilesMatchTest, FailsAtABadFileAndTakesTheDigestsOfFreshCopies) {
  vdxtest::TempDir dir("package-files");
  VDX::ProjectManifest m;
  std::map<std::string, std::string> written;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "default_package/f" + std::to_string(i) + ".bytes";
    const std::string bytes = Pattern(3000 + i, i);
    WriteAll(dir.path() / name, bytes);
    m.DataList.push_back(VDX::FileData{name, VDX::MD5::Hex(bytes), static_cast<float>(bytes.size())});
    written[name] = VDX::MD5::Hex(bytes);
  }
  using VDX::hotupdate::PackageFilesMatch;
  EXPECT_TRUE(PackageFilesMatch(&m, dir.path()));
  EXPECT_FALSE(PackageFilesMatch(nullptr, dir.path()));
  VDX::ProjectManifest empty;
  // A manifest that lists no files does not match, although there is no bad file in it.
  EXPECT_FALSE(PackageFilesMatch(&empty, dir.path()));

  // One flipped byte, one missing file, a name leaving the package: each fails.
  {
    std::string bytes = ReadAll(dir.path() / m.DataList[33].Name);
    // Flipping one bit keeps the file's size, so only the digest can tell the difference.
    bytes[100] ^= 1;
    WriteAll(dir.path() / m.DataList[33].Name, bytes);
    EXPECT_FALSE(PackageFilesMatch(&m, dir.path()));
    // The digest of what a copy just wrote stands for the file.
    EXPECT_TRUE(PackageFilesMatch(&m, dir.path(), &written));
    // File 5 is intact on disk, so this failure shows that a supplied digest is used in place of
    // reading the file.
    auto wrong = written;
    wrong[m.DataList[5].Name] = std::string(32, '0');
    EXPECT_FALSE(PackageFilesMatch(&m, dir.path(), &wrong));
  }
  // File 33 is still damaged on disk. Passing the digests in `written` covers it, which leaves the
  // changed name as the reason to fail.
  auto missing = m;
  missing.DataList[0].Name = "default_package/none.bytes";
  EXPECT_FALSE(PackageFilesMatch(&missing, dir.path(), &written));
  auto leaving = m;
  leaving.DataList[39].Name = "../outside.bytes";
  WriteAll(dir.path().parent_path() / "outside.bytes", "x");
  EXPECT_FALSE(PackageFilesMatch(&leaving, dir.path(), &written));
  // This file lies beside the temporary directory, not in it, so it is removed by hand.
  fs::remove(dir.path().parent_path() / "outside.bytes");
}

TEST(PackageFilesTest, ACopyDigestsTheBytesItWrote) {
  vdxtest::TempDir dir("package-files");
  // The 7 odd bytes make the last piece of the copy a short one. The target's directory "sub" does
  // not exist yet, so the copy has to create it.
  const std::string bytes = Pattern((3u << 20) + 7, 3);
  WriteAll(dir.path() / "from.bytes", bytes);
  std::string md5, error;
  ASSERT_TRUE(VDX::hotupdate::CopyFileSafely(dir.path() / "from.bytes", dir.path() / "sub/to.bytes", false, &error,
                                             &md5))
      << error;
  EXPECT_EQ(md5, VDX::MD5::Hex(bytes));
  EXPECT_EQ(ReadAll(dir.path() / "sub/to.bytes"), bytes);
}

}  // namespace
