/*
 * Puts known inputs through the package's codecs and checks them by round trips, fixed expected
 * values and damaged data. Failures surface in different ways: SeedError from envelopes and gzip,
 * FormatError from Base64, an empty optional from the byte form of the cipher. The envelope tests
 * share XXTEA::RES_PRE, so the one that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "seeds/util/base64.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/gzip.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/seed_log_capture.h"
#include "seeds/util/xxtea.h"
#include "tests/support/temp_dir.h"

using namespace SolitaireSeed;

TEST(SeedEnvelopeTest, RoundTripsAndPassesOtherTextThrough) {
  for (std::string text : {std::string(""), std::string("[{\"seed_id\":\"A1\"}]"), std::string("种子 ✓ ñ"),
                           std::string(5000, 'x')}) {
    std::string sealed = XXTEA::VDXResEncrypt(text);
    EXPECT_TRUE(sealed.starts_with("JIAMI"));
    EXPECT_TRUE(XXTEA::IsVDXResEncrypt(sealed));
    EXPECT_EQ(XXTEA::VDXResDecrypt(sealed), text);
    EXPECT_EQ(XXTEA::VDXResEncrypt(sealed), sealed);  // sealing twice is sealing once
  }
  // Text without the header comes back unchanged, even when it is Base64.
  EXPECT_EQ(XXTEA::VDXResDecrypt("[1,2]"), "[1,2]");
  EXPECT_EQ(XXTEA::VDXResDecrypt("SGVsbG8="), "SGVsbG8=");
  EXPECT_EQ(XXTEA::GetResKey().size(), 12u);
}

TEST(SeedEnvelopeTest, FollowsAChangedPrefix) {
  // The prefix outlives this test and the others expect JIAMI. The checks below are EXPECT, which
  // carries on after a failure; an ASSERT would return early and leave ENC in place.
  const std::string saved = XXTEA::RES_PRE;
  XXTEA::RES_PRE = "ENC";
  std::string sealed = XXTEA::VDXResEncrypt("table");
  EXPECT_TRUE(sealed.starts_with("ENC"));
  EXPECT_FALSE(sealed.starts_with("ENCJIAMI"));
  EXPECT_EQ(XXTEA::VDXResDecrypt(sealed), "table");
  XXTEA::RES_PRE = saved;
  // With JIAMI back, text starting with ENC no longer counts as sealed and is returned as it is,
  // without an error.
  EXPECT_EQ(XXTEA::VDXResDecrypt(sealed), sealed);
}

TEST(SeedEnvelopeTest, DamagedEnvelopesThrow) {
  std::string sealed = XXTEA::VDXResEncrypt("some seed table text");
  std::string flipped = sealed;
  // Index 10 is the sixth character after the five-letter header. Choosing A or B guarantees a
  // change yet stays in the Base64 alphabet, so the damage has to be noticed after decoding.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  // In order: characters outside the alphabet, a length not divisible by four, altered cipher
  // text, valid Base64 of 12 bytes (three whole words) that were never encrypted, a bare header,
  // padding alone.
  const std::string bad[] = {"JIAMI!!!!", "JIAMIabc", flipped, "JIAMI" + Base64Encode(ToBytes("twelve bytes")),
                             "JIAMI", "JIAMI===="};
  for (const std::string& b : bad) EXPECT_THROW(XXTEA::VDXResDecrypt(b), SeedError) << b;
  // The bare header was refused above, so a sealed empty text must carry something after it.
  EXPECT_EQ(XXTEA::VDXResDecrypt(XXTEA::VDXResEncrypt("")), "");
}

TEST(SeedCipherTest, LengthsKeysAndWrongKeys) {
  const Bytes five = ToBytes("hello");
  Bytes cipher = XXTEA::Encrypt(five, std::string_view("key"));
  EXPECT_EQ(cipher.size(), 12u);  // two data words and the length word
  EXPECT_EQ(XXTEA::Decrypt(cipher, std::string_view("key")), five);
  // A short key is zero-extended; a long one is cut to 16 bytes.
  EXPECT_EQ(XXTEA::Encrypt(five, std::string_view("key")), XXTEA::Encrypt(five, Bytes{'k', 'e', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(XXTEA::Encrypt(five, std::string_view("0123456789abcdefXYZ")),
            XXTEA::Encrypt(five, std::string_view("0123456789abcdef")));
  // Another key gives nullopt or other bytes, never an exception.
  for (const char* other : {"kez", "another key", ""}) {
    // XXTEA has no integrity check of its own, so a wrong key may go unnoticed and yield scrambled
    // bytes; hence both outcomes are accepted.
    std::optional<Bytes> out;
    EXPECT_NO_THROW(out = XXTEA::Decrypt(cipher, std::string_view(other)));
    EXPECT_TRUE(!out || *out != five) << other;
  }
  EXPECT_TRUE(XXTEA::Encrypt(Bytes{}, std::string_view("key")).empty());
  // Empty input succeeds with no bytes, which is not the same as nullopt; three bytes fail because
  // they do not fill a 4-byte word.
  EXPECT_EQ(XXTEA::Decrypt(Bytes{}, std::string_view("key")), Bytes{});
  EXPECT_FALSE(XXTEA::Decrypt(Bytes{1, 2, 3}, std::string_view("key")).has_value());
  // Text and Base64 variants agree with the byte form.
  std::string b64 = XXTEA::EncryptToBase64String(std::string_view("hello"), std::string_view("key"));
  EXPECT_EQ(b64, Base64Encode(cipher));
  EXPECT_EQ(XXTEA::DecryptBase64StringToString(b64, std::string_view("key")), "hello");
  EXPECT_THROW(XXTEA::DecryptToString(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, std::string_view("key")), ArgumentError);
}

TEST(SeedGZipTest, StreamsAndText) {
  EXPECT_EQ(GZip::CompressString(""), "");
  EXPECT_EQ(GZip::DecompressString(""), "");
  const std::string text = "solitaire seed table, solitaire seed table, 种子";
  EXPECT_EQ(GZip::DecompressString(GZip::CompressString(text)), text);
  Bytes z = GZip::Compress(ToBytes(text));
  // A gzip member has at least a 10-byte header and an 8-byte trailer. ASSERT also guards the
  // indexing below.
  ASSERT_GE(z.size(), 18u);
  EXPECT_EQ(z[0], 0x1f);  // an RFC 1952 member
  EXPECT_EQ(z[1], 0x8b);
  EXPECT_EQ(ToText(GZip::Decompress(z)), text);
  Bytes big(100000);
  // The pattern repeats every 251 bytes, which does not divide 1024: byte 0 is 0 but byte 1024 is
  // 140, so swapped or repeated pieces would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 % 251);
  EXPECT_EQ(GZip::Decompress(GZip::Compress(big)), big);  // many 1024-byte pieces
  Bytes truncated(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
  EXPECT_THROW(GZip::Decompress(truncated), SeedError);
  EXPECT_THROW(GZip::Decompress(ToBytes("not gzip at all")), SeedError);
}

TEST(SeedMd5Test, DigestsAreLowerCaseHex) {
  // Empty bytes give no digest, while an empty string gives the MD5 of no input.
  EXPECT_FALSE(MD5Tool::BuildBytesMd5(Bytes{}).has_value());
  EXPECT_EQ(MD5Tool::GetStringMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Tool::GetStringMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Tool::BuildBytesMd5(ToBytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Tool::FormatMD5(Bytes{0x00, 0xAB, 0x0F}), "00ab0f");

  vdxtest::TempDir temp("seeds-md5");
  const std::filesystem::path dir = temp.path();
  FileTool::SaveFile((dir / "f.txt").string(), "abc");
  EXPECT_EQ(MD5Tool::BuildFileMd5((dir / "f.txt").string()), "900150983cd24fb0d6963f7d28e17f72");
  seedtest::LogCapture log;
  // A file that cannot be read costs one logged exception and an empty result; nothing is thrown
  // to the caller.
  EXPECT_FALSE(MD5Tool::BuildFileMd5((dir / "missing").string()).has_value());
  EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
}

TEST(SeedBase64Test, StandardAlphabetWithPadding) {
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(ToBytes(c.plain)), c.encoded);
    EXPECT_EQ(ToText(Base64Decode(c.encoded)), c.plain);
  }
  // In order: a length of three, a single letter (6 bits, less than a byte), a stray character in
  // an otherwise well-formed text, and padding at the front.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9"}) EXPECT_THROW(Base64Decode(bad), FormatError) << bad;
}
