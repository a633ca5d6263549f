// The seed package carries its own copy of the cipher, the envelope and gzip;
// packaged files are read by both, so the two must agree byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "foundation/base64.h"
#include "foundation/exception.h"
#include "foundation/gzip.h"
#include "foundation/xxtea.h"
#include "seeds/util/base64.h"
#include "seeds/util/errors.h"
#include "seeds/util/gzip.h"
#include "seeds/util/xxtea.h"

namespace {

TEST(SeedCopy, EnvelopesOpenEitherWay) {
  std::string table = "[";
  for (int i = 0; i < 3000; ++i) table += "{\"seedId\":" + std::to_string(i) + ",\"seed\":\"\xE2\x99\xA0" "AKQJ\"},";
  table += "{}]";
  for (const std::string& text : {std::string(), std::string("x"), std::string("\xE4\xB8\xAD\xE6\x96\x87"), table}) {
    std::string ours = VDX::XXTEA::VDXResEncrypt(text);
    std::string theirs = SolitaireSeed::XXTEA::VDXResEncrypt(text);
    EXPECT_EQ(SolitaireSeed::XXTEA::VDXResDecrypt(ours), text);
    EXPECT_EQ(VDX::XXTEA::VDXResDecrypt(theirs), text);
  }
  EXPECT_EQ(VDX::XXTEA::GetResKey(), SolitaireSeed::XXTEA::GetResKey());
}

TEST(SeedCopy, CipherAgreesOnEveryLengthAndKey) {
  std::mt19937 rng(99);
  for (std::size_t n = 0; n < 200; n += 1 + n / 20) {
    VDX::Bytes data(n), key(rng() % 24);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    VDX::Bytes cipher = VDX::XXTEA::Encrypt(data, key);
    EXPECT_EQ(cipher, SolitaireSeed::XXTEA::Encrypt(data, key)) << n;
    // Decrypting anything, right or wrong, gives the same answer in both.
    VDX::Bytes noise(n);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(VDX::XXTEA::Decrypt(noise, key), SolitaireSeed::XXTEA::Decrypt(noise, key)) << n;
    EXPECT_EQ(VDX::XXTEA::Decrypt(cipher, key), SolitaireSeed::XXTEA::Decrypt(cipher, key)) << n;
  }
}

// Streams of one member are inflated in one call, anything else by the stream
// reader: both copies must give the same text for the first kind and refuse
// damage in either, whichever path it meets.
TEST(SeedCopy, GzipStreamsEitherPath) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "{\"n\":" + std::to_string(i * 7919 % 10007) + "},";
  const VDX::Bytes one = VDX::GZip::Compress(text);
  VDX::Bytes two = one;
  const VDX::Bytes second = VDX::GZip::Compress(std::string_view("tail"));
  two.insert(two.end(), second.begin(), second.end());
  auto withByte = [&](std::size_t at, std::uint8_t x) {
    VDX::Bytes b = one;
    b[at] ^= x;
    return b;
  };
  struct Case {
    const char* what;
    VDX::Bytes data;
    std::optional<std::string> text;  // nullopt: refused
  } cases[] = {
      {"one member", one, text},
      {"two members", two, text + "tail"},
      {"a wrong CRC", withByte(one.size() - 6, 0x40), std::nullopt},
      {"a wrong size in the trailer", withByte(one.size() - 3, 0x01), std::nullopt},
      {"a size claimed far past the data", withByte(one.size() - 1, 0x7f), std::nullopt},
      {"damaged deflate data", withByte(one.size() / 2, 0xff), std::nullopt},
      {"cut short", VDX::Bytes(one.begin(), one.end() - 9), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text) {
      EXPECT_EQ(VDX::GZip::DecompressToText(c.data.data(), c.data.size()), *c.text);
      EXPECT_EQ(SolitaireSeed::GZip::DecompressToText(c.data), *c.text);
      EXPECT_EQ(SolitaireSeed::GZip::Decompress(c.data), VDX::GZip::Decompress(c.data));
    } else {
      EXPECT_THROW(VDX::GZip::Decompress(c.data), VDX::FormatException);
      EXPECT_THROW(SolitaireSeed::GZip::Decompress(c.data), SolitaireSeed::SeedError);
      EXPECT_THROW(SolitaireSeed::GZip::DecompressToText(c.data), SolitaireSeed::SeedError);
    }
  }
}

// The seed package's Base64 reader, rewritten for speed, keeps its answers.
TEST(SeedCopy, Base64EitherWay) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"", true},          {"QQ==", true},     {"QUI=", true},      {"QUJD", true},
      {"QU JD\n", true},   {"QUJDRA==", true}, {"Q===", false},     {"QU=D", false},
      {"QUJ", false},      {"QU*D", false},    {"=QUJ", false},     {"QUJDR\xC3\xA9==", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ok) {
      EXPECT_EQ(SolitaireSeed::Base64Decode(c.text), VDX::Base64::Decode(c.text));
    } else {
      EXPECT_ANY_THROW(SolitaireSeed::Base64Decode(c.text));
    }
  }
  std::mt19937 rng(7);
  for (std::size_t n = 0; n < 100; ++n) {
    VDX::Bytes data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(SolitaireSeed::Base64Decode(VDX::Base64::Encode(data)), data) << n;
  }
}

}  // namespace
