/*
 * Checks in-memory gzip from three sides: its own round trip, exchange with the system's gzip
 * command in both directions, and input that is empty, joined or damaged. Text is turned into
 * bytes and back around the calls, while the string forms carry the packed bytes as Base64 text.
 */
#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/exception.h"
#include "foundation/gzip.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::Bytes;
using VDX::GZip;

// Builds 83,890 bytes, more than deflate's 32 KB window, with multi-byte characters in each line.
std::string SampleText() {
  std::string t;
  for (int i = 0; i < 5000; ++i) t += "line " + std::to_string(i) + " \xE4\xBD\xA0\xE5\xA5\xBD\n";
  return t;
}

TEST(GZip, RoundTripsAndWritesTheGzipFormat) {
  for (const std::string& text : {std::string(), std::string("a"), SampleText()}) {
    Bytes packed = GZip::Compress(text);
    // A gzip member has a 10-byte header and an 8-byte trailer, so even empty text packs to more
    // than nothing. The assertion also guards the index reads below.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(packed[0], 0x1f);
    EXPECT_EQ(packed[1], 0x8b);
    EXPECT_EQ(packed[2], 8);  // deflate
    EXPECT_EQ(VDX::ToText(GZip::Decompress(packed)), text);
  }
  // No input at all is treated as empty data and not as a damaged stream.
  EXPECT_TRUE(GZip::Decompress(Bytes{}).empty());
}

TEST(GZip, InteroperatesWithTheGzipCommand) {
  vdxtest::TempDir dir;
  const std::string text = SampleText();
  // Ours read by gzip(1).
  std::string packed = VDX::ToText(GZip::Compress(text));
  vdxtest::WriteFileBytes(dir / "ours.gz", packed);
  std::string out;
  ASSERT_EQ(vdxtest::RunCommand("gzip -dc '" + (dir / "ours.gz") + "'", &out), 0);
  EXPECT_EQ(out, text);
  // gzip(1)'s read by ours, at its strongest setting.
  vdxtest::WriteFileBytes(dir / "plain.txt", text);
  std::string theirs;
  ASSERT_EQ(vdxtest::RunCommand("gzip -9 -c '" + (dir / "plain.txt") + "'", &theirs), 0);
  EXPECT_EQ(VDX::ToText(GZip::Decompress(VDX::ToBytes(theirs))), text);
}

TEST(GZip, ConcatenatedMembersAreOneStream) {
  Bytes a = GZip::Compress(std::string_view("first "));
  Bytes b = GZip::Compress(std::string_view("second"));
  Bytes both = a;
  // The gzip format allows members back to back, so decoding must go on after the first trailer
  // and join the results.
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_EQ(VDX::ToText(GZip::Decompress(both)), "first second");
  // Bytes after a complete member that do not begin another are ignored. The same kind of bytes at
  // the very start are an error, as the garbage case in the next test shows.
  Bytes trailing = a;
  for (char c : std::string("junk")) trailing.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(VDX::ToText(GZip::Decompress(trailing)), "first ");
}

TEST(GZip, DamagedStreamsThrow) {
  Bytes packed = GZip::Compress(SampleText());
  // Half a stream must throw and not hand back the part that could be decoded.
  Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  EXPECT_THROW(GZip::Decompress(truncated), VDX::FormatException);
  Bytes garbage = VDX::ToBytes("this is not gzip at all");
  EXPECT_THROW(GZip::Decompress(garbage), VDX::FormatException);
  Bytes flipped = packed;
  flipped[packed.size() / 2] ^= 0x55;
  EXPECT_THROW(GZip::Decompress(flipped), VDX::FormatException);  // bad data or CRC
}

TEST(GZip, StringFormsKeepEmptyTextEmpty) {
  // Null and empty text skip compression altogether, so the result is "" and not the Base64 of an
  // empty gzip member. A single space, tested below, is real content and is kept.
  EXPECT_EQ(GZip::CompressString(std::nullopt), "");
  EXPECT_EQ(GZip::CompressString(std::string()), "");
  EXPECT_EQ(GZip::DecompressString(std::nullopt), "");
  EXPECT_EQ(GZip::DecompressString(std::string()), "");
  for (const std::string& text : {std::string(" "), std::string("{\"k\":\"\xC3\xA9\"}"), SampleText()}) {
    std::string packed = GZip::CompressString(text);
    EXPECT_NO_THROW(VDX::Base64::Decode(packed));
    EXPECT_EQ(GZip::DecompressString(packed), text);
  }
  EXPECT_THROW(GZip::DecompressString(std::string("not base64!")), VDX::FormatException);
}

}  // namespace
