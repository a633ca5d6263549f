// The XML object format of SerializeHelper: each value is one element named
// after its kind (object, array, string, integer, unsigned, number, boolean,
// null, binary); members of an object carry their key in a "name" attribute.
//
// Written and read with pugixml, so the text is always well-formed XML 1.0. A
// text XML cannot carry (NUL and other control characters but tab, line feed
// and carriage return, or bytes that are not UTF-8) is written as Base64 of
// its bytes with encoding="base64" (name-encoding="base64" for a key), and a
// carriage return as "&#13;", so every text comes back unchanged.
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/base64.h"
#include "foundation/serialize_helper.h"

namespace VDX {

namespace {

constexpr int kMaxDepth = 512;

// True when XML 1.0 can hold the text as character data: valid UTF-8, no
// character outside the XML Char production.
bool XmlCanCarry(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + static_cast<std::size_t>(len) > n) return false;
    std::uint32_t cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;  // overlong
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

std::string Base64Of(std::string_view text) {
  return Base64::Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

const char* TagOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer: return "integer";
    case Json::value_t::number_unsigned: return "unsigned";
    case Json::value_t::number_float: return "number";
    case Json::value_t::binary: return "binary";
    default: return "null";
  }
}

void Build(pugi::xml_node parent, const Json& v, const std::string* name, int depth) {
  if (depth > kMaxDepth) throw FormatException("XML object data: nesting deeper than 512 levels");
  pugi::xml_node e = parent.append_child(TagOf(v));
  if (name) {
    if (XmlCanCarry(*name)) {
      e.append_attribute("name").set_value(name->c_str());
    } else {
      e.append_attribute("name").set_value(Base64Of(*name).c_str());
      e.append_attribute("name-encoding").set_value("base64");
    }
  }
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) Build(e, it.value(), &it.key(), depth + 1);
  } else if (v.is_array()) {
    for (const Json& item : v) Build(e, item, nullptr, depth + 1);
  } else if (v.is_string()) {
    const auto& text = v.get_ref<const std::string&>();
    if (text.empty()) return;
    if (XmlCanCarry(text)) {
      e.append_child(pugi::node_pcdata).set_value(text.c_str());
    } else {
      e.append_attribute("encoding").set_value("base64");
      e.append_child(pugi::node_pcdata).set_value(Base64Of(text).c_str());
    }
  } else if (v.is_binary()) {
    const auto& bin = v.get_binary();
    if (!bin.empty()) e.append_child(pugi::node_pcdata).set_value(Base64::Encode(bin.data(), bin.size()).c_str());
  } else if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    // JSON text has no spelling for these; the reader's strtod takes these.
    const double d = v.get<double>();
    e.append_child(pugi::node_pcdata).set_value(std::isnan(d) ? "NaN" : (d > 0 ? "INF" : "-INF"));
  } else if (!v.is_null()) {
    e.append_child(pugi::node_pcdata).set_value(v.dump().c_str());
  }
}

// Collects pugixml's output; a carriage return becomes a character reference,
// since a reader folds a literal one into a line feed.
class TextWriter : public pugi::xml_writer {
 public:
  std::string out;
  void write(const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      if (p[i] == '\r')
        out += "&#13;";
      else
        out += p[i];
    }
  }
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Json Document() {
    CheckReferences();
    // Line ends are kept as written and white space inside a string is data.
    const unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration) & ~pugi::parse_eol;
    pugi::xml_parse_result r = doc_.load_buffer(text_.data(), text_.size(), options, pugi::encoding_utf8);
    if (!r) Fail(static_cast<std::size_t>(r.offset), r.description());
    pugi::xml_node root;
    for (pugi::xml_node n : doc_.children()) {
      if (n.type() == pugi::node_declaration) continue;
      if (n.type() == pugi::node_pcdata && Blank(n.value())) continue;
      if (n.type() != pugi::node_element || root) Fail(Offset(n), "content after the root element");
      root = n;
    }
    if (!root) Fail(text_.size(), "expected the root element");
    return Value(root, 1);
  }

 private:
  // pugixml leaves an unknown entity as text and takes any character
  // reference; both are errors in XML, so they are checked here first.
  void CheckReferences() const {
    const std::string_view s = text_;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 4, "<!--") == 0 || s.compare(i, 9, "<![CDATA[") == 0 || s.compare(i, 2, "<?") == 0) {
        const char* end = s[i + 1] == '?' ? "?>" : s[i + 2] == '-' ? "-->" : "]]>";
        std::size_t e = s.find(end, i);
        if (e == std::string_view::npos) return;  // the parser reports it
        i = e;
        continue;
      }
      if (s[i] != '&') continue;
      std::size_t semi = s.find(';', i);
      if (semi == std::string_view::npos || semi - i > 12) Fail(i, "bad entity");
      std::string_view ent = s.substr(i + 1, semi - i - 1);
      if (ent == "amp" || ent == "lt" || ent == "gt" || ent == "quot" || ent == "apos") continue;
      if (ent.size() < 2 || ent[0] != '#') Fail(i, "unknown entity");
      const bool hex = ent[1] == 'x' || ent[1] == 'X';
      std::string_view digits = ent.substr(hex ? 2 : 1);
      unsigned long cp = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      const bool isChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                          (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
      if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || !isChar)
        Fail(i, "bad character reference");
    }
  }

  [[noreturn]] void Fail(std::size_t offset, const std::string& why) const {
    throw FormatException("XML object data is malformed at offset " + std::to_string(offset) + ": " + why);
  }
  std::size_t Offset(pugi::xml_node n) const {
    std::ptrdiff_t o = n.offset_debug();
    return o < 0 ? 0 : static_cast<std::size_t>(o);
  }
  static bool Blank(const char* s) {
    for (; *s; ++s)
      if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
    return true;
  }
  // The element's text: its character data and CDATA sections in order.
  std::string Content(pugi::xml_node e, const std::string& tag) const {
    std::string out;
    for (pugi::xml_node n : e.children()) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        out += n.value();
      else if (n.type() == pugi::node_element)
        Fail(Offset(n), "markup inside <" + tag + ">");
    }
    return out;
  }
  std::string Decoded(const std::string& text, pugi::xml_node at) const {
    try {
      auto bytes = Base64::Decode(text);
      return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
      Fail(Offset(at), "bad Base64 text");
    }
  }

  Json Value(pugi::xml_node e, int depth) const {
    if (depth > kMaxDepth) Fail(Offset(e), "nesting too deep");
    const std::string tag = e.name();
    Json value;
    if (tag == "object" || tag == "array") {
      value = tag == "object" ? Json::object() : Json::array();
      for (pugi::xml_node n : e.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
          if (!Blank(n.value())) Fail(Offset(n), "text inside " + tag);
          continue;
        }
        if (n.type() != pugi::node_element) continue;
        if (tag == "array") {
          value.push_back(Value(n, depth + 1));
          continue;
        }
        pugi::xml_attribute name = n.attribute("name");
        if (!name) Fail(Offset(n), "an object member without a name");
        std::string key = name.value();
        if (std::string_view(n.attribute("name-encoding").value()) == "base64") key = Decoded(key, n);
        value[key] = Value(n, depth + 1);
      }
      return value;
    }
    std::string text = Content(e, tag);
    if (tag == "string") {
      if (std::string_view(e.attribute("encoding").value()) == "base64") return Decoded(text, e);
      return text;
    }
    if (tag == "boolean") {
      if (text != "true" && text != "false") Fail(Offset(e), "bad boolean");
      return text == "true";
    }
    if (tag == "integer") {
      std::int64_t n = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || p != text.data() + text.size() || text.empty()) Fail(Offset(e), "bad integer");
      return n;
    }
    if (tag == "unsigned") {
      std::uint64_t n = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || p != text.data() + text.size() || text.empty()) Fail(Offset(e), "bad unsigned integer");
      return n;
    }
    if (tag == "number") {
      char* end = nullptr;
      double d = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) Fail(Offset(e), "bad number");
      return d;
    }
    if (tag == "binary") {
      try {
        return Json::binary(Base64::Decode(text));
      } catch (const std::exception&) {
        Fail(Offset(e), "bad Base64 text");
      }
    }
    if (tag == "null") {
      if (!text.empty()) Fail(Offset(e), "text inside null");
      return nullptr;
    }
    Fail(Offset(e), "unknown element <" + tag + ">");
  }

  std::string_view text_;
  pugi::xml_document doc_;
};

}  // namespace

std::string SerializeHelper::ToXmlText(const Json& obj) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  decl.append_attribute("encoding").set_value("utf-8");
  Build(doc, obj, nullptr, 1);
  TextWriter w;
  doc.save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
  return w.out;
}

Json SerializeHelper::FromXmlText(std::string_view text) { return Reader(text).Document(); }

}  // namespace VDX
