// Parses arbitrary CSV lines with a few separators: each gives cells or the
// quote-escape FormatException, and formatted cells without quotes parse back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/csv_tool.h"
#include "foundation/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char16_t kSeparators[] = {u',', u';', u'\t', u'\uFF0C'};
  VDX::CSVTool::_csvSeparator = kSeparators[data[0] % 4];
  VDX::CSVTool::_trimColumns = (data[0] & 4) != 0;
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    VDX::CSVRow cells = VDX::CSVTool::ParseLine(line);
    if (cells.empty()) std::abort();
  } catch (const VDX::FormatException&) {
  }
  // A quote-free, comma-separated line survives format and parse.
  if (VDX::CSVTool::_csvSeparator == u',' && !VDX::CSVTool::_trimColumns &&
      line.find_first_of("\"\r\n") == std::string_view::npos) {
    VDX::CSVRow cells = VDX::CSVTool::ParseLine(line);
    std::string again = VDX::CSVTool::GetCSVFormatLine(cells);
    again.resize(again.size() - 2);
    if (VDX::CSVTool::ParseLine(again) != cells) std::abort();
  }
  return 0;
}
