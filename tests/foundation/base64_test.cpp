/*
 * Checks Base64 encoding and decoding: known texts, round trips of growing length, white space
 * inside the text, and malformed padding or characters, which must throw.
 */
#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/exception.h"

namespace {

using VDX::Base64;

TEST(Base64, KnownTextsAndRoundTrips) {
  EXPECT_EQ(Base64::Encode(std::string_view("")), "");
  EXPECT_EQ(Base64::Encode(std::string_view("M")), "TQ==");
  EXPECT_EQ(Base64::Encode(std::string_view("Ma")), "TWE=");
  EXPECT_EQ(Base64::Encode(std::string_view("Man")), "TWFu");
  EXPECT_EQ(Base64::Encode(VDX::Bytes{0xfb, 0xff, 0xbf}), "+/+/");
  VDX::Bytes all;
  // Lengths 0 to 299 meet each padding case; 37 is odd, so the first 256 bytes pushed all differ.
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all) << i;
    all.push_back(static_cast<std::uint8_t>(i * 37));
  }
}

TEST(Base64, DecodeSkipsWhiteSpace) {
  EXPECT_EQ(VDX::ToText(Base64::Decode(" TW\r\nFu\t")), "Man");
}

TEST(Base64, MalformedTextThrows) {
  for (const char* bad : {"TWF", "TWFu=", "T=Fu", "TW=u", "=TWF", "TWE*", "TQ===", "\xC3\xA9\xC3\xA9"}) {
    EXPECT_THROW(Base64::Decode(bad), VDX::FormatException) << bad;
  }
}

}  // namespace
