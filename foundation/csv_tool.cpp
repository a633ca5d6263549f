/*
 * Reads, parses, formats and writes CSV tables, holding text as UTF-8 in between. Read brings the
 * file's bytes to UTF-8, cuts them into rows and hands each to ParseLine; Write formats all rows,
 * converts the text if another encoding is asked for and saves it in one call. ParseLine takes its
 * separator and trimming from the shared static settings, while the formatting side uses a fixed
 * comma.
 */
#include "foundation/csv_tool.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "engine/io/safe_write.h"
#include "foundation/exception.h"

namespace VDX {

namespace {

const char kQuote = '"';

// Encodes one UTF-16 code unit as one to three bytes, because ParseLine looks for the separator in
// UTF-8 text: U+FF0C becomes EF BC 8C.
std::string Utf8Of(char16_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsUtf8Name(const std::string& encoding) {
  std::string lower;
  for (char c : encoding) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "utf-8" || lower == "utf8";
}

std::string Convert(const std::string& text, const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // Both callers have UTF-8 on one side, so the message names the other side, the one the caller
  // chose.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw ArgumentException("Unknown text encoding '" + (IsUtf8Name(to) ? from : to) + "'");
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outp = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        // iconv has already moved in and outp past what it converted. The resize may move the
        // buffer, so outp is rebuilt from its offset and the conversion goes on from there.
        std::size_t used = static_cast<std::size_t>(outp - out.data());
        out.resize(out.size() * 2);
        outp = out.data() + used;
        outLeft = out.size() - used;
        continue;
      }
      // Invalid and cut-off sequences both end here; the descriptor must be closed before the
      // throw, as nothing else releases it.
      iconv_close(cd);
      throw FormatException("The text is not valid " + from + " (converting to " + to + ")");
    }
  }
  out.resize(static_cast<std::size_t>(outp - out.data()));
  iconv_close(cd);
  return out;
}

}  // namespace

std::string CSVTool::GetCSVFormat(std::string_view cell) {
  if (cell.find(',') == std::string_view::npos) return std::string(cell);
  std::string out;
  out.reserve(cell.size() + 2);
  out += kQuote;
  for (char c : cell) {
    // The cell a,"b" comes out as "a,""b""".
    if (c == kQuote) out += kQuote;
    out += c;
  }
  out += kQuote;
  return out;
}

std::string CSVTool::GetCSVFormatLine(const CSVRow& cells) {
  if (cells.empty()) throw ArgumentException("GetCSVFormatLine needs at least one cell");
  std::string out = GetCSVFormat(cells[0]);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    out += ',';
    out += GetCSVFormat(cells[i]);
  }
  out += "\r\n";
  return out;
}

// Walks the line once with two states: inCell says the current cell has begun, inQuotes that
// separators are plain text. A quote opens a quoted cell only as the cell's first character; later
// in an unquoted cell it is kept as it stands.
CSVRow CSVTool::ParseLine(std::string_view line) {
  const std::string sep = Utf8Of(_csvSeparator);
  auto isSepAt = [&](std::size_t pos) {
    return pos + sep.size() <= line.size() && line.compare(pos, sep.size(), sep) == 0;
  };
  CSVRow cells;
  std::string cell;
  bool inCell = false, inQuotes = false, unterminated = false;
  auto endCell = [&]() {
    cells.push_back(_trimColumns ? Trim(cell) : cell);
    cell.clear();
    inCell = false;
    inQuotes = false;
  };
  if (line.empty()) cells.emplace_back();
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (!inCell && c == kQuote) {
      inCell = true;
      inQuotes = true;
      continue;
    }
    inCell = true;
    if (inQuotes) {
      // The last character is handled apart, so the branches below can look at line[i + 1] without
      // running past the end.
      if (i + 1 == n) {
        if (c == kQuote) {
          inQuotes = false;
        } else {
          cell += c;
          unterminated = true;
        }
      } else if (c != kQuote) {
        cell += c;
      } else if (isSepAt(i + 1)) {
        endCell();
        // i stands on the closing quote, so this reaches the separator's last byte and the loop's
        // ++i starts the next cell. The unquoted case below starts on the separator itself and so
        // adds one less.
        i += sep.size();
      } else if (line[i + 1] == kQuote) {
        cell += kQuote;
        ++i;
      } else {
        throw FormatException("格式错误，错误的双引号转义");
      }
    } else if (isSepAt(i)) {
      endCell();
      i += sep.size() - 1;
    } else {
      cell += c;
    }
  }
  if (inCell) {
    // The line "ab with no closing quote gives ab plus a line break; with _trimColumns set,
    // endCell strips that break again.
    if (unterminated) cell += "\r\n";
    endCell();
  } else {
    // After a final separator no cell is open: "a," gets its empty second cell here.
    cells.emplace_back();
  }
  return cells;
}

CSVRows CSVTool::Read(const std::string& filePath, const std::string& encoding) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) throw FileNotFoundException("Could not find file '" + filePath + "'");
  // Read with checks: a directory (or a failing device) opens fine here but then
  // fails to read, which must not pass for an empty table.
  std::string text;
  // The last read usually comes up short and fails, so the loop also tests gcount to keep that
  // tail; the next read delivers nothing and ends it.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw IOException("Could not read file '" + filePath + "'");
  if (IsUtf8Name(encoding)) {
    // A byte order mark left in place would join the first cell and hide a quote that opens it.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  } else {
    text = Convert(text, "UTF-8", encoding);
  }
  CSVRows rows;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) rows.push_back(ParseLine(std::string_view(text).substr(pos, end - pos)));
    // For the last piece end is text.size(), so pos passes the size and the loop stops.
    pos = end + 2;
  }
  return rows;
}

void CSVTool::Write(const std::string& filePath, const std::string& encoding, const CSVRows& rows) {
  std::string text;
  // Formatting and conversion finish before the file is touched, so an empty row or a failed
  // conversion throws with the old file unchanged.
  for (const CSVRow& row : rows) text += GetCSVFormatLine(row);
  if (!IsUtf8Name(encoding)) text = Convert(text, encoding, "UTF-8");
  std::string error;
  if (!engine::SafeWriteFile(filePath, text, &error))
    throw IOException("Could not write file '" + filePath + "': " + error);
}

void CSVTool::Debug(const CSVRows& rows) {
  for (const CSVRow& row : rows)
    for (const std::string& cell : row) engine::Debug::LogWarning(cell);
}

}  // namespace VDX
