/*
 * Takes JSON trees and a plain struct through CBOR, XML and JSON text and back, in memory and
 * through files in a temporary directory. Most round trips start from the tree built by Sample(),
 * while Record shows that user types pass through the same calls. The tests also pin how failures
 * are reported: unusable arguments log a warning and give false or nullopt, while damaged content
 * raises FormatException. A missing file is a warning for the binary reader but
 * FileNotFoundException for XML and LoadJson.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "foundation/serialize_helper.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::Json;
using VDX::SerializeHelper;

// The JSON library finds both conversions by argument-dependent lookup, so they have to stay
// friends or live in the namespace of Record.
struct Record {
  std::string name;
  int count = 0;
  std::vector<double> values;
  // Generic over the JSON type, so it serves the ordered tree too.
  template <class J>
  friend void to_json(J& j, const Record& r) {
    // Each inner pair starts with a string, so the list becomes an object, not an array. JsonText
    // compares the exact output, so the member order here matters.
    j = J{{"name", r.name}, {"count", r.count}, {"values", r.values}};
  }
  template <class J>
  friend void from_json(const J& j, Record& r) {
    // at() throws for an absent member and get_to() for a wrong type. That is how {"name":1} fails
    // to load as a Record.
    j.at("name").get_to(r.name);
    j.at("count").get_to(r.count);
    j.at("values").get_to(r.values);
  }
};

// Covers the value kinds that a text format can easily lose or confuse. "zeta" is inserted first
// though it sorts last, so a reader or writer that sorts its keys is noticed.
Json Sample() {
  Json j;
  j["zeta"] = "first key stays first";
  // Mixes markup, both quote characters, a CR LF pair, a control character, multi-byte UTF-8 and
  // the "]]>" that would end a CDATA section.
  j["text"] = "<tag> & \"quotes\" 'apos' \r\n\t\x01 \xE5\x8D\xA1\xF0\x9F\x82\xA1 ]]>";
  j["int"] = -42;
  // Does not fit a signed 64-bit integer, so a reader that parses only signed numbers would fail
  // here.
  j["big"] = std::numeric_limits<std::uint64_t>::max();
  j["real"] = 0.1;
  j["yes"] = true;
  j["nothing"] = nullptr;
  // The empty object and the empty array must come back as different kinds.
  j["list"] = Json::array({1, "two", Json::object(), Json::array(), 3.5});
  j["nested"] = {{"a", {{"b", {{"c", "deep"}}}}}};
  j["empty"] = "";
  j["odd name <&>\""] = 1;
  return j;
}

TEST(SerializeHelper, BinaryRoundTripsThroughFileAndStream) {
  vdxtest::TempDir dir;
  const Json obj = Sample();
  ASSERT_TRUE(SerializeHelper::SerializeBinary(dir / "o.bin", obj));
  EXPECT_EQ(SerializeHelper::DeserializeBinary(dir / "o.bin"), obj);
  // The stream overload takes ownership through the unique_ptr. The file must be opened in binary
  // mode, since CBOR is not text.
  EXPECT_EQ(SerializeHelper::DeserializeBinary(std::make_unique<std::ifstream>(dir / "o.bin", std::ios::binary)), obj);
  // The file is CBOR: a standard reader sees the same tree.
  std::string bytes = vdxtest::ReadFileBytes(dir / "o.bin");
  EXPECT_EQ(Json::from_cbor(bytes), obj);
}

TEST(SerializeHelper, BinaryArgumentWarnings) {
  vdxtest::TempDir dir;
  vdxtest::LogCapture capture;
  EXPECT_FALSE(SerializeHelper::SerializeBinary(std::nullopt, Sample()));
  EXPECT_FALSE(SerializeHelper::SerializeBinary("", Sample()));
  EXPECT_FALSE(SerializeHelper::SerializeBinary(dir / "x.bin", Json()));
  EXPECT_EQ(SerializeHelper::DeserializeBinary(VDX::NullableString()), std::nullopt);
  EXPECT_EQ(SerializeHelper::DeserializeBinary(dir / "missing.bin"), std::nullopt);
  // Valid CBOR whose content is null counts as a failed read: the result is nullopt, and the
  // warning carries the path.
  vdxtest::WriteFileBytes(dir / "null.bin", std::string(1, '\xF6'));  // CBOR null
  EXPECT_EQ(SerializeHelper::DeserializeBinary(dir / "null.bin"), std::nullopt);
  EXPECT_EQ(SerializeHelper::DeserializeBinary(std::unique_ptr<std::istream>()), std::nullopt);
  std::vector<std::string> texts;
  for (auto& l : capture.lines()) {
    EXPECT_EQ(l.type, engine::LogType::Warning);
    texts.push_back(l.text);
  }
  // One warning per call, in call order. A null path and an empty one give the same text, so the
  // first message appears twice.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "SerializeBinary Without Valid Path.", "SerializeBinary Without Valid Path.",
                       "SerializeBinary obj is Null.", "DeserializeBinary Without Valid Path.",
                       "DeserializeBinary File Not Exit.", "DeserializeBinary Failed:" + (dir / "null.bin"),
                       "DeserializeBinary Failed!"}));
}

TEST(SerializeHelper, BinaryReadFailuresAreRaised) {
  vdxtest::TempDir dir;
  // 0xBF opens a map of indefinite length and 0x61 announces a one-byte key, but the data ends
  // before that key.
  vdxtest::WriteFileBytes(dir / "bad.bin", "\xBF\x61");  // an unterminated map
  EXPECT_THROW(SerializeHelper::DeserializeBinary(dir / "bad.bin"), VDX::FormatException);
  // 0x5A announces a byte string with a four-byte length, of which a single byte follows.
  EXPECT_THROW(SerializeHelper::DeserializeBinary(std::make_unique<std::istringstream>("\x5A\xFF")),
               VDX::FormatException);
}

TEST(SerializeHelper, XmlRoundTripsEveryKindOfValue) {
  vdxtest::TempDir dir;
  const Json obj = Sample();
  ASSERT_TRUE(SerializeHelper::SerializeXML(dir / "o.xml", obj));
  auto back = SerializeHelper::DeserializeXML(dir / "o.xml");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, obj);
  EXPECT_EQ(back->begin().key(), "zeta");  // member order kept
  EXPECT_EQ(SerializeHelper::FromXmlText(SerializeHelper::ToXmlText(Json::array())), Json::array());
  EXPECT_EQ(SerializeHelper::FromXmlText(SerializeHelper::ToXmlText("s")), "s");
  // JSON text has no form for infinities or NaN, so the XML form has to carry them itself.
  Json odd = Json::array({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
  EXPECT_EQ(SerializeHelper::FromXmlText(SerializeHelper::ToXmlText(odd)), odd);
  // NaN is unequal even to itself, so the usual comparison with the original would fail.
  EXPECT_TRUE(std::isnan(SerializeHelper::FromXmlText(SerializeHelper::ToXmlText(std::nan(""))).get<double>()));
  // Binary is a kind of its own in the tree: coming back as an array of three numbers would not
  // compare equal.
  Json binary = Json::binary({1, 2, 3});
  EXPECT_EQ(SerializeHelper::FromXmlText(SerializeHelper::ToXmlText(binary)), binary);
  ASSERT_TRUE(SerializeHelper::SerializeXML(dir / "r.xml", Json(Record{"r", 2, {1.5, -2}})));
  auto record = SerializeHelper::DeserializeXML<Record>(dir / "r.xml");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->name, "r");
  EXPECT_EQ(record->values, (std::vector<double>{1.5, -2}));
}

TEST(SerializeHelper, XmlReadsHandWrittenTextAndRejectsMalformedText) {
  // Uses forms a person may write: a byte order mark, a declaration, a comment, both quote styles,
  // a character reference and a CDATA section.
  const char* ok =
      "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- made by hand -->\n"
      "<object><string name='a'>x &amp; y &#x4E00;<![CDATA[<raw>]]></string>"
      "<integer name=\"n\">7</integer></object>";
  Json j = SerializeHelper::FromXmlText(ok);
  // The entity, the reference and the CDATA piece join into one string; U+4E00 becomes the bytes
  // E4 B8 80.
  EXPECT_EQ(j["a"], "x & y \xE4\xB8\x80<raw>");
  EXPECT_EQ(j["n"], 7);
}

// Texts XML cannot carry as characters (control characters, NUL, bytes that
// are not UTF-8) in strings and keys: the file stays well-formed XML and every
// text comes back byte for byte.
TEST(SerializeHelper, XmlOfAwkwardTextsIsWellFormedAndRoundTrips) {
  // The length 10 is needed because construction from a plain literal would stop at the NUL,
  // leaving "nul". ED A0 80 encodes a surrogate, which UTF-8 forbids, while EF BF BF is valid
  // UTF-8 for U+FFFF, which XML 1.0 excludes. A raw CR would be lost, since XML readers turn CR LF
  // into LF.
  const std::string texts[] = {
      std::string("nul\0inside", 10), "\x01\x02\x1F bell \x07", "cr\r\nlf", "\xFF\xFE not utf-8", "cut \xE4\xB8",
      "\xED\xA0\x80 surrogate", "tab\there", "  spaces kept  ", "\xEF\xBF\xBF", "]]> <&> \"'",
  };
  Json obj = Json::object();
  int i = 0;
  for (const auto& t : texts) {
    obj["k" + std::to_string(i++)] = t;
    // i has already been advanced, so the first text is stored under "k0" and, as a key, maps to
    // 1.
    obj[t] = i;  // as a key too
  }
  obj["list"] = Json::array({texts[0], texts[3], ""});
  const std::string xml = SerializeHelper::ToXmlText(obj);
  // A strict reader (pugixml itself, no leniency beyond the defaults) accepts it,
  // and no text holds a character XML 1.0 forbids.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  // The unsigned type matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and
  // fail the check. CR is not allowed raw either.
  for (unsigned char c : xml) EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << int(c);
  // A numeric reference to a control character is forbidden as well, and the byte scan above would
  // not notice it.
  EXPECT_EQ(xml.find("&#1;"), std::string::npos);
  EXPECT_EQ(SerializeHelper::FromXmlText(xml), obj);
  // The documented form still holds for plain text.
  EXPECT_NE(SerializeHelper::ToXmlText(Json{{"title", "Klondike & more"}})
                .find("<string name=\"title\">Klondike &amp; more</string>"),
            std::string::npos);
}

// The malformed texts include a missing root, unclosed and mismatched tags, two roots, an object
// member without a name, and numbers with a fraction or a leading space.
TEST(SerializeHelper, XmlErrors) {
  for (const char* bad : {"", "<object>", "<object></array>", "<string>a</string><string/>", "<object><string>x</string></object>",
                          "<integer>1.5</integer>", "<integer> 7</integer>", "<boolean>yes</boolean>", "<string>&bogus;</string>",
                          "<string>&#0;</string>", "<thing/>", "<string name=x>a</string>"}) {
    EXPECT_THROW(SerializeHelper::FromXmlText(bad), VDX::FormatException) << bad;
  }
  // Deep nesting has to end in the exception, not in an exhausted stack.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<array>";
  EXPECT_THROW(SerializeHelper::FromXmlText(deep), VDX::FormatException);
  vdxtest::TempDir dir;
  EXPECT_THROW(SerializeHelper::DeserializeXML(dir / "missing.xml"), VDX::FileNotFoundException);
  vdxtest::LogCapture capture;
  EXPECT_FALSE(SerializeHelper::SerializeXML("", Sample()));
  EXPECT_FALSE(SerializeHelper::SerializeXML(dir / "n.xml", Json()));
  EXPECT_EQ(SerializeHelper::DeserializeXML(VDX::NullableString()), std::nullopt);
  // One warning for each of the three calls since the capture began; the missing file above was
  // thrown, not logged.
  EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(SerializeHelper, JsonText) {
  vdxtest::TempDir dir;
  Record r{"n\xC3\xA9", 3, {0.5}};
  EXPECT_EQ(SerializeHelper::ToJson(r), "{\"name\":\"n\xC3\xA9\",\"count\":3,\"values\":[0.5]}");
  EXPECT_EQ(SerializeHelper::ToJson(Json{{"a", 1}}, VDX::Formatting::Indented), "{\n  \"a\": 1\n}");
  Record back = SerializeHelper::FromJson<Record>(SerializeHelper::ToJson(r));
  EXPECT_EQ(back.name, r.name);
  EXPECT_EQ(back.count, 3);
  // Conversion errors surface as FormatException, just as syntax errors do.
  EXPECT_THROW(SerializeHelper::FromJson<Record>("{\"name\":1}"), VDX::FormatException);
  EXPECT_THROW(SerializeHelper::FromJson("{"), VDX::FormatException);
  // Unlike the XML form, JSON text refuses bytes that are not UTF-8.
  EXPECT_THROW(SerializeHelper::ToJson(Json{{"bytes", "\xFF\xFE"}}), VDX::FormatException);  // not UTF-8

  std::string saved = SerializeHelper::SaveJson(r, dir / "r.json");
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "r.json"), saved);
  // The new text is shorter than the saved record, so a file that was overwritten without
  // truncation would show a leftover tail.
  SerializeHelper::SaveJson(Json{{"x", 1}}, dir / "r.json");
  EXPECT_EQ(vdxtest::ReadFileBytes(dir / "r.json"), "{\"x\":1}");  // replaced
  EXPECT_EQ(SerializeHelper::LoadJson(dir / "r.json")["x"], 1);
  EXPECT_THROW(SerializeHelper::LoadJson(dir / "missing.json"), VDX::FileNotFoundException);
}

}  // namespace
