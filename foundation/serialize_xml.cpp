// The XML object format of SerializeHelper: each value is one element named
// after its kind (object, array, string, integer, unsigned, number, boolean,
// null, binary); members of an object carry their key in a "name" attribute.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/base64.h"
#include "foundation/serialize_helper.h"

namespace VDX {

namespace {

void Escape(std::string& out, std::string_view text, bool attribute) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out += ch;
        }
        break;
      default:
        // Control characters (and CR, which readers would fold into LF) as
        // character references, so every text comes back unchanged.
        if (c < 0x20 && (attribute || (c != '\n' && c != '\t'))) {
          out += "&#" + std::to_string(c) + ";";
        } else {
          out += ch;
        }
    }
  }
}

void Write(std::string& out, const Json& v, const std::string* name, int depth) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  const char* tag = "null";
  switch (v.type()) {
    case Json::value_t::object: tag = "object"; break;
    case Json::value_t::array: tag = "array"; break;
    case Json::value_t::string: tag = "string"; break;
    case Json::value_t::boolean: tag = "boolean"; break;
    case Json::value_t::number_integer: tag = "integer"; break;
    case Json::value_t::number_unsigned: tag = "unsigned"; break;
    case Json::value_t::number_float: tag = "number"; break;
    case Json::value_t::binary: tag = "binary"; break;
    default: tag = "null"; break;
  }
  out += '<';
  out += tag;
  if (name) {
    out += " name=\"";
    Escape(out, *name, true);
    out += '"';
  }
  if (v.is_null() || ((v.is_object() || v.is_array()) && v.empty())) {
    out += "/>\n";
    return;
  }
  out += '>';
  if (v.is_object()) {
    out += '\n';
    for (auto it = v.begin(); it != v.end(); ++it) Write(out, it.value(), &it.key(), depth + 1);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  } else if (v.is_array()) {
    out += '\n';
    for (const Json& item : v) Write(out, item, nullptr, depth + 1);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  } else if (v.is_string()) {
    Escape(out, v.get_ref<const std::string&>(), false);
  } else if (v.is_binary()) {
    const auto& bin = v.get_binary();
    out += Base64::Encode(bin.data(), bin.size());
  } else if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    // JSON text has no spelling for these; the reader's strtod takes these.
    const double d = v.get<double>();
    out += std::isnan(d) ? "NaN" : (d > 0 ? "INF" : "-INF");
  } else {
    out += v.dump();
  }
  out += "</";
  out += tag;
  out += ">\n";
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Json Document() {
    SkipMisc();
    if (Peek(0) != '<') Fail("expected the root element");
    Json root = Element(nullptr);
    SkipMisc();
    if (pos_ != s_.size()) Fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) {
    throw FormatException("XML object data is malformed at offset " + std::to_string(pos_) + ": " + why);
  }
  char Peek(std::size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
  bool StartsWith(std::string_view t) const { return s_.substr(pos_).starts_with(t); }
  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  void SkipPast(std::string_view end) {
    std::size_t e = s_.find(end, pos_);
    if (e == std::string_view::npos) Fail("unterminated markup");
    pos_ = e + end.size();
  }
  // White space, the declaration, processing instructions and comments.
  void SkipMisc() {
    while (true) {
      SkipSpace();
      if (StartsWith("\xEF\xBB\xBF")) {
        pos_ += 3;
      } else if (StartsWith("<?")) {
        SkipPast("?>");
      } else if (StartsWith("<!--")) {
        SkipPast("-->");
      } else {
        return;
      }
    }
  }
  std::string Name() {
    std::size_t b = pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '=') break;
      ++pos_;
    }
    if (b == pos_) Fail("expected a name");
    return std::string(s_.substr(b, pos_ - b));
  }
  void AppendCodePoint(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("bad character reference");
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Text up to `stop`, with entities and CDATA sections resolved.
  std::string Text(char stop) {
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != stop) {
      if (stop == '<' && StartsWith("<![CDATA[")) break;
      char c = s_[pos_];
      if (c != '&') {
        out += c;
        ++pos_;
        continue;
      }
      std::size_t semi = s_.find(';', pos_);
      if (semi == std::string_view::npos || semi - pos_ > 12) Fail("bad entity");
      std::string_view ent = s_.substr(pos_ + 1, semi - pos_ - 1);
      if (ent == "amp") out += '&';
      else if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (ent.size() > 1 && ent[0] == '#') {
        bool hex = ent[1] == 'x' || ent[1] == 'X';
        std::string_view digits = ent.substr(hex ? 2 : 1);
        unsigned long cp = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty()) Fail("bad character reference");
        AppendCodePoint(out, cp);
      } else {
        Fail("unknown entity");
      }
      pos_ = semi + 1;
    }
    return out;
  }
  std::string Content() {
    std::string out;
    while (true) {
      out += Text('<');
      if (StartsWith("<![CDATA[")) {
        std::size_t e = s_.find("]]>", pos_);
        if (e == std::string_view::npos) Fail("unterminated CDATA");
        out += s_.substr(pos_ + 9, e - pos_ - 9);
        pos_ = e + 3;
      } else if (StartsWith("<!--")) {
        SkipPast("-->");
      } else {
        return out;
      }
    }
  }

  Json Element(std::string* nameOut) {
    if (++depth_ > 512) Fail("nesting too deep");
    ++pos_;  // '<'
    std::string tag = Name();
    bool hasName = false;
    while (true) {
      SkipSpace();
      char c = Peek(0);
      if (c == '/' || c == '>') break;
      if (c == '\0') Fail("unterminated start tag");
      std::string attr = Name();
      SkipSpace();
      if (Peek(0) != '=') Fail("expected '='");
      ++pos_;
      SkipSpace();
      char q = Peek(0);
      if (q != '"' && q != '\'') Fail("expected a quoted attribute value");
      ++pos_;
      std::string value = Text(q);
      if (Peek(0) != q) Fail("unterminated attribute value");
      ++pos_;
      if (attr == "name") {
        hasName = true;
        if (nameOut) *nameOut = value;
      }
    }
    if (nameOut && !hasName) Fail("an object member without a name");
    bool empty = Peek(0) == '/';
    if (empty) {
      ++pos_;
      if (Peek(0) != '>') Fail("expected '>'");
    }
    ++pos_;
    Json value;
    if (tag == "object" || tag == "array") {
      value = tag == "object" ? Json::object() : Json::array();
      while (!empty) {
        SkipMisc();
        if (StartsWith("</")) break;
        if (Peek(0) != '<') Fail("text inside " + tag);
        if (tag == "object") {
          std::string key;
          Json member = Element(&key);
          value[key] = std::move(member);
        } else {
          value.push_back(Element(nullptr));
        }
      }
    } else {
      std::string text = empty ? std::string() : Content();
      if (tag == "string") {
        value = text;
      } else if (tag == "boolean") {
        if (text != "true" && text != "false") Fail("bad boolean");
        value = text == "true";
      } else if (tag == "integer") {
        std::int64_t n = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || p != text.data() + text.size()) Fail("bad integer");
        value = n;
      } else if (tag == "unsigned") {
        std::uint64_t n = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || p != text.data() + text.size()) Fail("bad unsigned integer");
        value = n;
      } else if (tag == "number") {
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) Fail("bad number");
        value = d;
      } else if (tag == "binary") {
        value = Json::binary(Base64::Decode(text));
      } else if (tag == "null") {
        if (!text.empty()) Fail("text inside null");
      } else {
        Fail("unknown element <" + tag + ">");
      }
    }
    if (!empty) {
      if (!StartsWith("</")) Fail("expected </" + tag + ">");
      pos_ += 2;
      if (Name() != tag) Fail("mismatched end tag for <" + tag + ">");
      SkipSpace();
      if (Peek(0) != '>') Fail("expected '>'");
      ++pos_;
    }
    --depth_;
    return value;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::string SerializeHelper::ToXmlText(const Json& obj) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  Write(out, obj, nullptr, 0);
  return out;
}

Json SerializeHelper::FromXmlText(std::string_view text) { return Parser(text).Document(); }

}  // namespace VDX
