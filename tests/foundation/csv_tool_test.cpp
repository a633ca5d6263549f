/*
 * Exercises the CSV reader and writer from single lines up to whole files. ParseLine splits one
 * line into cells, GetCSVFormat and GetCSVFormatLine go the other way, and Write and Read carry
 * whole tables to and from a file in a named encoding. The separator and trim settings are static
 * and outlive a test, so the fixture restores them after each one.
 */
#include <gtest/gtest.h>

#include "foundation/csv_tool.h"
#include "foundation/exception.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::CSVRow;
using VDX::CSVTool;

class CSVToolTest : public ::testing::Test {
 protected:
  // Without this, a test that sets ';' or trimming would change how later tests in the same
  // process parse.
  void TearDown() override {
    CSVTool::_csvSeparator = u',';
    CSVTool::_trimColumns = false;
  }
};

TEST_F(CSVToolTest, ParseLineWalk) {
  struct Case {
    const char* line;
    CSVRow cells;
  };
  // Where a quote is never closed, the cell runs to the end of the line, takes in any separators,
  // and gains "\r\n".
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,\"b,c\",d", {"a", "b,c", "d"}},          // quoted separator
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},  // doubled quotes
      {"a,b,", {"a", "b", ""}},                      // trailing separator
      {"\"a\",", {"a", ""}},
      {"", {"", ""}},                                // an empty line is two empty cells
      {",", {"", ""}},
      {"ab\"c,d", {"ab\"c", "d"}},                   // quote inside an unquoted cell
      {"\"abc\"", {"abc"}},
      {"\"\"", {""}},
      {"\"ab", {"ab\r\n"}},                          // unterminated quoted cell
      {"x,\"a,b", {"x", "a,b\r\n"}},
      {" a , b ", {" a ", " b "}},
      {"\xE5\x8D\xA1,\"\xE7\x89\x8C,\xE7\x89\x8C\"", {"\xE5\x8D\xA1", "\xE7\x89\x8C,\xE7\x89\x8C"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CSVTool::ParseLine(c.line), c.cells) << c.line;
}

TEST_F(CSVToolTest, ClosingQuoteFollowedByTextIsAFormatError) {
  // A closing quote may be followed only by a separator or the end of the line, so even a space
  // fails. In the third line the doubled quote is data, the next one closes the cell, and b is
  // then out of place.
  for (const char* line : {"\"a\"b,c", "x,\"a\" ,y", "\"a\"\"\"b"}) {
    try {
      CSVTool::ParseLine(line);
      ADD_FAILURE() << line;
    } catch (const VDX::FormatException& e) {
      EXPECT_STREQ(e.what(), "格式错误，错误的双引号转义");
    }
  }
}

TEST_F(CSVToolTest, SeparatorAndTrimSettings) {
  CSVTool::_csvSeparator = u';';
  EXPECT_EQ(CSVTool::ParseLine("a;\"b;c\";d,e"), (CSVRow{"a", "b;c", "d,e"}));
  CSVTool::_csvSeparator = u'\uFF1B';  // a full-width semicolon
  EXPECT_EQ(CSVTool::ParseLine("a\xEF\xBC\x9B\"b\xEF\xBC\x9B\"\xEF\xBC\x9B"), (CSVRow{"a", "b\xEF\xBC\x9B", ""}));
  CSVTool::_csvSeparator = u',';
  // Trimming reaches inside quotes too: " b " comes back as b.
  CSVTool::_trimColumns = true;
  EXPECT_EQ(CSVTool::ParseLine(" a ,\" b \", c"), (CSVRow{"a", "b", "c"}));
}

TEST_F(CSVToolTest, FormatQuotesOnlyCellsWithCommas) {
  EXPECT_EQ(CSVTool::GetCSVFormat("plain"), "plain");
  EXPECT_EQ(CSVTool::GetCSVFormat("has \"quote\"\r\n"), "has \"quote\"\r\n");
  EXPECT_EQ(CSVTool::GetCSVFormat("a,\"b\""), "\"a,\"\"b\"\"\"");
  CSVTool::_csvSeparator = u';';
  EXPECT_EQ(CSVTool::GetCSVFormat("a;b"), "a;b");  // only "," is looked at
  // The separator is still ';' here, yet the cells are joined with commas.
  EXPECT_EQ(CSVTool::GetCSVFormatLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
  EXPECT_THROW(CSVTool::GetCSVFormatLine({}), VDX::ArgumentException);
}

TEST_F(CSVToolTest, WriteThenReadRoundTrips) {
  vdxtest::TempDir dir;
  const std::string path = dir / "t.csv";
  const VDX::CSVRows rows = {{"id", "name", "note"}, {"1", "\xE5\x8D\xA1", "a, \"b\""}, {"2", "", "x"}};
  CSVTool::Write(path, "UTF-8", rows);
  EXPECT_EQ(vdxtest::ReadFileBytes(path), "id,name,note\r\n1,\xE5\x8D\xA1,\"a, \"\"b\"\"\"\r\n2,,x\r\n");
  EXPECT_EQ(CSVTool::Read(path, "UTF-8"), rows);
  CSVTool::Write(path, "UTF-8", {{"x"}});
  EXPECT_EQ(CSVTool::Read(path), (VDX::CSVRows{{"x"}}));  // replaced, not appended
}

TEST_F(CSVToolTest, ReadRules) {
  vdxtest::TempDir dir;
  // Empty pieces between "\r\n" are dropped; a leading byte-order mark is not data.
  vdxtest::WriteFileBytes(dir / "a.csv", "\xEF\xBB\xBF" "a,b\r\n\r\nc\r\n");
  EXPECT_EQ(CSVTool::Read(dir / "a.csv"), (VDX::CSVRows{{"a", "b"}, {"c"}}));
  // Bare "\n" line ends make one line.
  vdxtest::WriteFileBytes(dir / "b.csv", "a,b\nc,d\n");
  EXPECT_EQ(CSVTool::Read(dir / "b.csv"), (VDX::CSVRows{{"a", "b\nc", "d\n"}}));
  // A cell that starts with a quote but has no comma is written as it is and so
  // reads back differently.
  CSVTool::Write(dir / "c.csv", "UTF-8", {{"\"q", "z"}});
  // The line is "q,z so the opening quote swallows the comma and, never closed, gives one cell
  // instead of two.
  EXPECT_EQ(CSVTool::Read(dir / "c.csv"), (VDX::CSVRows{{"q,z\r\n"}}));
  EXPECT_THROW(CSVTool::Read(dir / "missing.csv"), VDX::IOException);
  EXPECT_THROW(CSVTool::Read(dir.path().string()), VDX::IOException);  // a directory is no empty table
  vdxtest::WriteFileBytes(dir / "empty.csv", "");
  // No bytes give no rows, unlike ParseLine on an empty line, which gives two empty cells.
  EXPECT_EQ(CSVTool::Read(dir / "empty.csv"), VDX::CSVRows{});
}

TEST_F(CSVToolTest, OtherEncodings) {
  vdxtest::TempDir dir;
  const VDX::CSVRows rows = {{"\xE5\x8D\xA1\xE7\x89\x8C", "a,b"}};
  CSVTool::Write(dir / "gbk.csv", "GBK", rows);
  // Cells are UTF-8 in memory and converted only at the file: each of the two characters takes two
  // bytes in GBK instead of three.
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "gbk.csv"), "\xBF\xA8\xC5\xC6,\"a,b\"\r\n");
  EXPECT_EQ(CSVTool::Read(dir / "gbk.csv", "GBK"), rows);
  EXPECT_THROW(CSVTool::Read(dir / "gbk.csv", "no-such-encoding"), VDX::ArgumentException);
  // ASCII has no bytes above 0x7F, so the GBK ones are refused rather than replaced.
  EXPECT_THROW(CSVTool::Read(dir / "gbk.csv", "ASCII"), VDX::FormatException);
}

TEST_F(CSVToolTest, DebugWritesEveryCellAsAWarning) {
  vdxtest::LogCapture capture;
  CSVTool::Debug({{"a", "b"}, {"c"}});
  // Must hold before lines()[2] is read.
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[2].text, "c");
  EXPECT_EQ(capture.lines()[2].type, engine::LogType::Warning);
}

}  // namespace
