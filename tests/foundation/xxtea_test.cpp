/*
 * Tests the XXTEA layer from byte and text calls down to the raw word operations. Encryption packs
 * the plain bytes into 32-bit words and adds a word holding their length; decryption uses that
 * word to cut the padding and to detect a wrong key or damage, answering nullopt. Random input
 * comes from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/base64.h"
#include "foundation/exception.h"
#include "foundation/xxtea.h"

namespace {

using VDX::Bytes;
using VDX::XXTEA;

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The size is the plain length rounded up to a multiple of four, plus four: 5 bytes fill two
// words, and with the length word that makes 12.
TEST(XXTEA, CipherTextIsFourBytesPerWordPlusTheLengthWord) {
  const Bytes key = VDX::ToBytes("0123456789abcdef");
  struct Case {
    std::size_t plain, cipher;
  };
  for (Case c : {Case{1, 8}, Case{4, 8}, Case{5, 12}, Case{8, 12}, Case{9, 16}, Case{1000, 1004}}) {
    Bytes plain(c.plain, 0x41);
    Bytes cipher = XXTEA::Encrypt(plain, key);
    EXPECT_EQ(cipher.size(), c.cipher) << c.plain;
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(XXTEA::Decrypt(cipher, key), plain) << c.plain;
  }
  // Empty input gets no length word at all.
  EXPECT_TRUE(XXTEA::Encrypt(Bytes{}, key).empty());
  // Decrypt returns an optional; the match is with an empty value, not with nullopt.
  EXPECT_EQ(XXTEA::Decrypt(Bytes{}, key), Bytes{});
}

TEST(XXTEA, RoundTripsEveryLengthAndTextOverloads) {
  std::mt19937 rng(7);
  for (std::size_t n = 1; n < 80; ++n) {
    // Key lengths run from 0 to 19, covering empty, short, exact and overlong keys.
    Bytes key = RandomBytes(rng, n % 20);
    Bytes plain = RandomBytes(rng, n);
    EXPECT_EQ(XXTEA::Decrypt(XXTEA::Encrypt(plain, key), key), plain) << n;
  }
  const std::string text = "h\xC3\xA9llo, \xE4\xB8\x96\xE7\x95\x8C";
  EXPECT_EQ(XXTEA::Encrypt(text, "key"), XXTEA::Encrypt(VDX::ToBytes(text), VDX::ToBytes("key")));
  EXPECT_EQ(XXTEA::Encrypt(VDX::ToBytes(text), "key"), XXTEA::Encrypt(text, VDX::ToBytes("key")));
  EXPECT_EQ(XXTEA::DecryptToString(XXTEA::Encrypt(text, "key"), "key"), text);
  std::string b64 = XXTEA::EncryptToBase64String(text, "key");
  EXPECT_EQ(b64, VDX::Base64::Encode(XXTEA::Encrypt(text, "key")));
  EXPECT_EQ(XXTEA::DecryptBase64StringToString(b64, "key"), text);
  EXPECT_EQ(XXTEA::DecryptBase64StringToString(b64, VDX::ToBytes("key")), text);
  EXPECT_EQ(XXTEA::LuaDecryptString(XXTEA::LuaEncryptString(text, "k2"), "k2"), text);
  EXPECT_EQ(XXTEA::DecryptBase64String(b64, "key"), VDX::ToBytes(text));
}

TEST(XXTEA, KeysArePaddedWithZerosAndCutAtSixteenBytes) {
  const Bytes plain = VDX::ToBytes("some plain text");
  Bytes shortKey{1, 2, 3};
  Bytes padded = shortKey;
  padded.resize(16, 0);
  EXPECT_EQ(XXTEA::Encrypt(plain, shortKey), XXTEA::Encrypt(plain, padded));
  Bytes longKey = VDX::ToBytes("0123456789abcdefEXTRA");
  EXPECT_EQ(XXTEA::Encrypt(plain, longKey), XXTEA::Encrypt(plain, "0123456789abcdef"));
  // The two keys differ only in their sixteenth byte, the last one that counts.
  EXPECT_NE(XXTEA::Encrypt(plain, "0123456789abcdef"), XXTEA::Encrypt(plain, "0123456789abcdeF"));
  EXPECT_EQ(XXTEA::Encrypt(plain, ""), XXTEA::Encrypt(plain, Bytes(16, 0)));
}

TEST(XXTEA, WrongKeyGivesNullOrOtherBytesNeverAnException) {
  std::mt19937 rng(11);
  int nulls = 0;
  for (int i = 0; i < 200; ++i) {
    Bytes plain = RandomBytes(rng, 5);
    Bytes cipher = XXTEA::Encrypt(plain, "right key");
    std::optional<Bytes> out;
    // The prefix has 10 characters and the number at most 3, so the varying part stays within the
    // 16 key bytes that are used.
    ASSERT_NO_THROW(out = XXTEA::Decrypt(cipher, "wrong key " + std::to_string(i)));
    if (!out) {
      ++nulls;
    } else {
      EXPECT_NE(*out, plain);
      // Five plain bytes occupy two data words, so no accepted length can exceed 8.
      EXPECT_LE(out->size(), 8u);
    }
  }
  EXPECT_GT(nulls, 150);  // a random length word rarely fits
  // The text variants turn the null into an exception.
  Bytes cipher = XXTEA::Encrypt(Bytes(64, 7), "right key");
  EXPECT_THROW(XXTEA::DecryptToString(cipher, "wrong key"), VDX::FormatException);
  // The percent sign is outside the Base64 alphabet, so this fails before any decryption.
  EXPECT_THROW(XXTEA::DecryptBase64StringToString("%%%%", "k"), VDX::FormatException);
}

TEST(XXTEA, TruncatedOrTamperedDataStaysInBounds) {
  std::mt19937 rng(3);
  const Bytes plain = RandomBytes(rng, 37);
  const Bytes cipher = XXTEA::Encrypt(plain, "k");
  for (std::size_t len = 1; len < cipher.size(); ++len) {
    Bytes cut(cipher.begin(), cipher.begin() + static_cast<long>(len));
    std::optional<Bytes> out = XXTEA::Decrypt(cut, "k");
    if (out) {
      // A cut inside a word may still count as a whole word: for len 5 the bound is 8.
      EXPECT_LE(out->size(), (len + 3) / 4 * 4);
    }
  }
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    Bytes bad = cipher;
    // Flips the top bit of one byte at a time, in the data and in the length word alike.
    bad[i] ^= 0x80;
    std::optional<Bytes> out = XXTEA::Decrypt(bad, "k");
    if (out) {
      EXPECT_NE(*out, plain) << i;
    }
  }
  // A stored length of exactly the available bytes, or up to three fewer, is the only
  // accepted form: forge words whose last word claims too much.
  for (std::uint32_t claim : {0u, 1u, 4u, 5u, 8u, 9u, 0xFFFFFFFFu}) {
    // Two data words hold 8 bytes, so only claims from 5 to 8 fit: 4 would have needed a single
    // word, and 9 would need three.
    std::uint32_t v[3] = {0x11111111, 0x22222222, claim};
    std::uint32_t k[4] = {0, 0, 0, 0};
    // Works on the words directly, because Encrypt would write the true length itself.
    XXTEA::EncryptWords(v, 3, k);
    Bytes forged(12);
    // Bytes are taken lowest first: byte 5 is bits 8 to 15 of v[1].
    for (int b = 0; b < 12; ++b) forged[b] = static_cast<std::uint8_t>(v[b / 4] >> (8 * (b % 4)));
    std::optional<Bytes> out = XXTEA::Decrypt(forged, Bytes(16, 0));
    bool fits = claim >= 5 && claim <= 8;
    EXPECT_EQ(out.has_value(), fits) << claim;
    if (out) {
      EXPECT_EQ(out->size(), claim);
    }
  }
}

TEST(XXTEA, WordOperationsAreInverse) {
  std::mt19937 rng(5);
  const std::uint32_t k[4] = {static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
                             static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())};
  // Standard XXTEA runs 6 + 52 / n rounds in integer division, so 13, 14 and 53 words give 10, 9
  // and 6 rounds.
  for (std::size_t n : {1u, 2u, 3u, 13u, 14u, 53u, 1000u}) {
    std::vector<std::uint32_t> v(n);
    for (auto& w : v) w = static_cast<std::uint32_t>(rng());
    auto original = v;
    XXTEA::EncryptWords(v.data(), n, k);
    if (n == 1) {
      EXPECT_EQ(v, original);  // a single word is left as it is
    } else {
      EXPECT_NE(v, original);
    }
    XXTEA::DecryptWords(v.data(), n, k);
    EXPECT_EQ(v, original) << n;
  }
}

// Pins the cipher output for the development round constant (worked out apart from
// this code), so that a change of the word layout, rounds or mixing, which would
// break every packaged file, shows.
TEST(XXTEA, FixedVectorForTheDevelopmentConstant) {
  // The expected text holds only for this constant, so other builds skip the test instead of
  // failing it. Five plain bytes give 12 cipher bytes, hence 16 Base64 characters without padding.
  if (XXTEA::delta != 0x9E3779B9u) GTEST_SKIP() << "built with another round constant";
  EXPECT_EQ(VDX::Base64::Encode(XXTEA::Encrypt(std::string_view("hello"), std::string_view("key"))),
            "b63Q5yiQYZaI4I5s");
}

}  // namespace
