/*
 * Checks MD5 digests of strings, byte buffers, files and streamed input against well-known values
 * and the md5sum command. Much of the detail lies in how null and empty input is treated, since
 * the MD5 and StringTools entry points answer differently.
 */
#include <gtest/gtest.h>

#include "foundation/md5.h"
#include "foundation/string_tools.h"
#include "foundation/support/temp_dir.h"

namespace {

using VDX::MD5;

TEST(MD5, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The last input is 80 bytes long, more than MD5's 64-byte block, so it also covers carrying
  // state from one block to the next.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MD5::GetStringMd5(c.input), c.digest) << c.input;
    // StringTools::Md5 turns empty text into "", while MD5::GetStringMd5 gives the real digest of
    // zero bytes.
    EXPECT_EQ(StringTools::Md5(c.input), c.input.empty() ? "" : c.digest);
    // An empty byte buffer gives null and not a digest, so that case is left to the next test.
    if (!c.input.empty()) {
      EXPECT_EQ(MD5::BuildBytesMd5(VDX::ToBytes(c.input)), c.digest);
    }
  }
}

TEST(MD5, NullAndEmptyRules) {
  EXPECT_EQ(MD5::GetStringMd5(std::nullopt), std::nullopt);
  EXPECT_EQ(MD5::BuildBytesMd5({}), std::nullopt);
  EXPECT_EQ(StringTools::Md5(std::nullopt), "");
  // Each byte must give two lower-case digits. Dropping leading zeros would turn 00 0f into "0f"
  // or less.
  EXPECT_EQ(MD5::FormatMD5(VDX::Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

TEST(MD5, FileDigestMatchesMd5sum) {
  vdxtest::TempDir dir;
  std::string content;
  // Gives 449,389 groups of 7 bytes, just under 3 MiB. The first byte of each group runs through 0
  // to 250, so the data includes zero bytes and is not plain text.
  for (int i = 0; i < 3 * 1024 * 1024 / 7; ++i) content += static_cast<char>(i * 131 % 251) + std::string("abcdef");
  vdxtest::WriteFileBytes(dir / "data.bin", content);
  std::string out;
  ASSERT_EQ(vdxtest::RunCommand("md5sum '" + (dir / "data.bin") + "'", &out), 0);
  // md5sum prints the 32 digits first and the file name after them.
  EXPECT_EQ(MD5::BuildFileMd5(dir / "data.bin"), out.substr(0, 32));
  vdxtest::WriteFileBytes(dir / "empty", "");
  // An empty file does have a digest, unlike an empty byte buffer.
  EXPECT_EQ(MD5::BuildFileMd5(dir / "empty"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, FileFailuresLogAndGiveNull) {
  vdxtest::TempDir dir;
  vdxtest::LogCapture capture;
  EXPECT_EQ(MD5::BuildFileMd5(dir / "missing"), std::nullopt);
  EXPECT_EQ(MD5::BuildFileMd5(dir.path().string()), std::nullopt);  // a directory: read fails
  // Each failure must log exactly one line as well as return null.
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].type, engine::LogType::Error);
  EXPECT_NE(capture.lines()[0].text.find("missing"), std::string::npos);
}

TEST(MD5, HasherAndVerify) {
  VDX::Md5Hasher hasher;
  // The sentence is fed in two pieces, and the digest must equal that of the whole text.
  hasher.Update("The quick brown fox ");
  hasher.Update("jumps over the lazy dog");
  EXPECT_EQ(MD5::FormatMD5(hasher.Final()), "9e107d9d372bb6826bd81d3542a419d6");
  // The hasher has already been finished above, so this also shows that it can be reused without
  // traces of the earlier text.
  EXPECT_EQ(StringTools::GetMd5Hash(hasher, "abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Upper-case digits are accepted.
  EXPECT_TRUE(StringTools::VerifyMd5Hash(hasher, "abc", "900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_FALSE(StringTools::VerifyMd5Hash(hasher, "abd", "900150983cd24fb0d6963f7d28e17f72"));
  // The first half of the right digest must not count as a match.
  EXPECT_FALSE(StringTools::VerifyMd5Hash(hasher, "abc", "900150983cd24fb0"));
}

}  // namespace
