// The seed package carries its own copy of the resource cipher and envelope;
// tables sealed by the framework's tools must open here and the other way round.
#include <gtest/gtest.h>

#include "foundation/gzip.h"
#include "foundation/xxtea.h"
#include "seeds/util/gzip.h"
#include "seeds/util/xxtea.h"

TEST(SeedEnvelopeCompatTest, SealedByEitherOpensInTheOther) {
  for (std::string text : {std::string(""), std::string(R"([{"seed_id":"A1","draw_sort":"AB"}])"),
                           std::string("种子表 ✓"), std::string(3000, 'q')}) {
    EXPECT_EQ(VDX::XXTEA::VDXResDecrypt(SolitaireSeed::XXTEA::VDXResEncrypt(text)), text);
    EXPECT_EQ(SolitaireSeed::XXTEA::VDXResDecrypt(VDX::XXTEA::VDXResEncrypt(text)), text);
  }
  EXPECT_EQ(SolitaireSeed::XXTEA::GetResKey(), VDX::XXTEA::GetResKey());
}

TEST(SeedEnvelopeCompatTest, SameCipherBytes) {
  const SolitaireSeed::Bytes data = SolitaireSeed::ToBytes("the same bytes under the same key");
  for (const char* key : {"k", "VdxDevResKey", "0123456789abcdefgh"}) {
    auto mine = SolitaireSeed::XXTEA::Encrypt(data, std::string_view(key));
    auto theirs = VDX::XXTEA::Encrypt(VDX::Bytes(data.begin(), data.end()), std::string_view(key));
    EXPECT_EQ(mine, SolitaireSeed::Bytes(theirs.begin(), theirs.end())) << key;
  }
  EXPECT_EQ(SolitaireSeed::GZip::DecompressString(VDX::GZip::CompressString("gzip text")), "gzip text");
}
