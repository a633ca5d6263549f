// The seed package carries its own copy of the cipher, the envelope and gzip;
// packaged files are read by both, so the two must agree byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "foundation/xxtea.h"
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

}  // namespace
