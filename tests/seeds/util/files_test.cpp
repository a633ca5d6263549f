/*
 * Exercises the file, JSON, time and text helpers against real files in temporary directories and
 * against tables of good and bad input. Paths point into folders that do not exist yet, so the
 * writers have to create them. The full-disk case runs in a child process, which keeps the size
 * limit away from the other tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "seeds/cards/pile_codec.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/serialize_tool.h"
#include "seeds/util/text.h"
#include "seeds/util/time_tool.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace SolitaireSeed;
namespace fs = std::filesystem;

namespace {
class SeedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }
  std::string At(const std::string& rel) const { return (dir / rel).string(); }
  // Must stay ahead of dir: members are initialized in declaration order, and dir is built from
  // temp.path().
  vdxtest::TempDir temp{"seeds-files"};
  const fs::path dir = temp.path() / "files";  // not made yet: the tools create it
};

// The package's own writer on a full disk (a file-size limit in a child
// process): SeedError naming the file, the old table kept, nothing left beside it.
TEST(SeedFileToolTest, FullDiskKeepsTheOldFile) {
  vdxtest::TempDir temp("seed-full");
  const fs::path dir = temp.path() / "tables";  // made by the writer
  const std::string path = (dir / "solitaire_seed_config").string();
  FileTool::SaveFile(path, "[1]");
  // A failed check inside the forked child would not reach this process, so the lambda answers
  // through its exit status. Here 65536 bytes meet a limit of 1024, so the save cannot complete; 1
  // is the wanted answer, and 98 would mean an exception other than SeedError.
  int rc = testsupport::RunWithFileSizeLimit(1024, [&] {
    try {
      FileTool::SaveFile(path, std::string(64 * 1024, 's'));
      return 0;
    } catch (const SeedError& e) {
      return std::string(e.what()).find("solitaire_seed_config") != std::string::npos ? 1 : 2;
    }
  });
  EXPECT_EQ(rc, 1) << "0: reported success, 2: the error does not name the file";
  EXPECT_EQ(FileTool::ReadFile(path), "[1]");
  // A partial file left behind would make this count 2.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace

TEST_F(SeedFilesTest, SaveReadCopyDelete) {
  // A missing file reads as empty text, so callers cannot tell it from an empty file by the
  // result.
  EXPECT_EQ(FileTool::ReadFile(At("nothing.txt")), "");
  // The first text is the longer one on purpose: writing over it without truncating would leave
  // "second longer text".
  FileTool::SaveFile(At("a/b/c.txt"), "first, longer text");
  FileTool::SaveFile(At("a/b/c.txt"), "second");  // replaced, not appended or overlaid
  EXPECT_EQ(FileTool::ReadFile(At("a/b/c.txt")), "second");
  FileTool::SaveFile(At("other.txt"), "old");
  FileTool::CopyFile(At("a/b/c.txt"), At("other.txt"));
  FileTool::CopyFile(At("a/b/c.txt"), At("new/dir/copy.txt"));
  EXPECT_EQ(FileTool::ReadFile(At("other.txt")), "second");
  EXPECT_EQ(FileTool::ReadFile(At("new/dir/copy.txt")), "second");
  FileTool::DeleteFile(At("other.txt"));
  FileTool::DeleteFile(At("other.txt"));  // already gone: no error
  EXPECT_FALSE(fs::exists(At("other.txt")));
}

TEST_F(SeedFilesTest, JsonFilesArePlainCompactJson) {
  NormalPileData data;
  data.seed = 5;
  data.seedId = "-5";
  data.seedStrArr = std::vector<std::string>{"01", "3K"};
  std::string written = SerializeTool::SaveJson(data, At("d/pile.json"));
  EXPECT_EQ(written, R"({"seed":5,"seedId":"-5","seedStrArr":["01","3K"]})");
  EXPECT_EQ(FileTool::ReadFile(At("d/pile.json")), written);
  auto back = SerializeTool::LoadJson<NormalPileData>(At("d/pile.json"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->seedId, "-5");
  EXPECT_EQ(back->seedStrArr->size(), 2u);
  // A missing file gives nullopt, whereas a file with malformed content, as at the end of this
  // test, throws.
  EXPECT_FALSE(SerializeTool::LoadJson<NormalPileData>(At("missing.json")).has_value());
  // Position 0 is the opening brace, so a match at 1 means the line break follows at once and seed
  // comes first, indented by two spaces.
  EXPECT_EQ(SerializeTool::ToJson(data, Formatting::Indented).find("\n  \"seed\": 5"), 1u);
  FileTool::SaveFile(At("broken.json"), "{nope");
  EXPECT_THROW(SerializeTool::LoadJson<NormalPileData>(At("broken.json")), JsonError);
}

TEST(SeedTimeTest, TimestampsAndToday) {
  std::int64_t now = TimeTool::GetCurrentLocalTimestamp();
  // The value is plain epoch seconds: an added time-zone offset of even an hour would break the
  // 2-second tolerance, which only covers the gap between the two clock reads.
  EXPECT_LE(std::abs(now - static_cast<std::int64_t>(std::time(nullptr))), 2);
  EXPECT_TRUE(TimeTool::IsToday(now));
  // Two days, not one: late in a 25-hour day, when clocks go back, 86400 seconds earlier can still
  // be the same date.
  EXPECT_FALSE(TimeTool::IsToday(now - 2 * 86400));
  EXPECT_FALSE(TimeTool::IsToday(now + 2 * 86400));
}

TEST(SeedTextTest, IntegersAndFloatsIgnoreTheLocale) {
  struct IntCase {
    const char* text;
    std::int32_t value;
  } ints[] = {{"0", 0}, {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const IntCase& c : ints) EXPECT_EQ(ParseInt32(c.text), c.value) << c.text;
  for (const char* bad : {"", "-", "1.5", "0x10", "12a", "1 2"}) EXPECT_THROW(ParseInt32(bad), FormatError) << bad;
  // Well-formed digits one past the maximum are reported as overflow, not as a format error.
  EXPECT_THROW(ParseInt32("2147483648"), OverflowError);
  EXPECT_THROW(ParseInt64("9223372036854775808"), OverflowError);

  struct FloatCase {
    const char* text;
    bool ok;
    float value;
  } floats[] = {{"0.3", true, 0.3f}, {"1", true, 1.0f},   {" 2.5 ", true, 2.5f}, {"-0.25", true, -0.25f},
                {"1e2", true, 100.0f}, {"+.5", true, 0.5f}, {"0,3", false, 0},    {"abc", false, 0},
                {"", false, 0},        {"1.2.3", false, 0}};
  for (const FloatCase& c : floats) {
    // Matches no expected value, so a parse that reports success without storing its result is
    // caught. After a failed parse v is not checked.
    float v = -99.0f;
    EXPECT_EQ(TryParseFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // Empty pieces are kept: "a", "", "b". Empty text likewise gives one empty piece, not none.
  EXPECT_EQ(Split("a||b", '|').size(), 3u);
  EXPECT_EQ(Split("", '|').size(), 1u);
}
