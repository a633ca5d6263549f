// CSV lines and files: cells separated by _csvSeparator, quoted cells may hold
// separators and doubled quote characters, rows end with "\r\n".
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace VDX {

using CSVRow = std::vector<std::string>;
using CSVRows = std::vector<CSVRow>;

class CSVTool {
 public:
  // Separator used by ParseLine (a UTF-16 code unit; ',' by default). Shared by
  // every caller: set it from one thread only.
  static inline char16_t _csvSeparator = u',';
  // Trim white space at both ends of parsed cells.
  static inline bool _trimColumns = false;

  // A cell with a "," is quoted (quotes doubled); any other cell is unchanged.
  static std::string GetCSVFormat(std::string_view cell);
  // The formatted cells joined with "," and ended with "\r\n". Throws
  // ArgumentException for an empty row.
  static std::string GetCSVFormatLine(const CSVRow& cells);
  // Throws FormatException "格式错误，错误的双引号转义" for a quote that closes a
  // cell in the middle of it.
  static CSVRow ParseLine(std::string_view line);
  // Reads the file in `encoding` (an iconv name; "UTF-8" by default), splits at
  // "\r\n" dropping empty pieces and parses each. Throws IOException,
  // ArgumentException (unknown encoding) or FormatException.
  static CSVRows Read(const std::string& filePath, const std::string& encoding = "UTF-8");
  // Replaces the file with the formatted rows in `encoding`.
  static void Write(const std::string& filePath, const std::string& encoding, const CSVRows& rows);
  // Writes every cell, row by row, as an engine warning.
  static void Debug(const CSVRows& rows);
};

}  // namespace VDX
