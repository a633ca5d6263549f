/*
 * Tests the sealed text format: a JIAMI header followed by Base64 of the XXTEA cipher of the
 * gzipped text, under the key from the build settings. Sealing compresses, encrypts, encodes and
 * then adds the header; opening undoes these steps in reverse. The header alone decides whether a
 * text counts as sealed, so text without it passes through opening unchanged, while damage behind
 * it throws FormatException.
 */
#include <gtest/gtest.h>

#include "build_settings.h"
#include "foundation/base64.h"
#include "foundation/exception.h"
#include "foundation/gzip.h"
#include "foundation/xxtea.h"

namespace {

using VDX::XXTEA;

TEST(Envelope, RoundTripsTextsAndKeepsTheLayout) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "{\"id\":" + std::to_string(i) + ",\"name\":\"\xE5\x8D\xA1\xE7\x89\x8C\"},";
  for (const std::string& text :
       {std::string(""), std::string("print('hi')"), std::string("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x82\xA1 mixed"), big}) {
    std::string sealed = XXTEA::VDXResEncrypt(text);
    ASSERT_TRUE(sealed.starts_with("JIAMI"));
    EXPECT_TRUE(XXTEA::IsVDXResEncrypt(sealed));
    // The rest is plain Base64 of the cipher of the gzip of the text.
    std::string body = sealed.substr(5);
    EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    auto packed = XXTEA::Decrypt(VDX::Base64::Decode(body), std::string_view(build_settings::kResKey));
    // Decrypt returns an optional; stop here on failure, since the next line dereferences it.
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(VDX::ToText(VDX::GZip::Decompress(*packed)), text);
    EXPECT_EQ(XXTEA::VDXResDecrypt(sealed), text);
  }
}

TEST(Envelope, HeaderDecidesWhatHappens) {
  std::string sealed = XXTEA::VDXResEncrypt("abc");
  EXPECT_EQ(XXTEA::VDXResEncrypt(sealed), sealed);  // encrypting twice is once
  // A text that merely begins with JIAMI is taken as sealed already and comes back without being
  // encrypted.
  EXPECT_EQ(XXTEA::VDXResEncrypt("JIAMI not really"), "JIAMI not really");
  EXPECT_EQ(XXTEA::VDXResDecrypt("aGVsbG8="), "aGVsbG8=");  // Base64 but no header
  EXPECT_EQ(XXTEA::VDXResDecrypt("plain"), "plain");
  EXPECT_EQ(XXTEA::VDXResDecrypt(""), "");
  EXPECT_FALSE(XXTEA::IsVDXResEncrypt("jiami"));
  EXPECT_FALSE(XXTEA::IsVDXResEncrypt("JIAM"));
  EXPECT_TRUE(XXTEA::IsVDXResEncrypt("JIAMI"));
  EXPECT_EQ(XXTEA::RES_PRE, "JIAMI");
}

TEST(Envelope, DamagedEnvelopesThrow) {
  std::string sealed = XXTEA::VDXResEncrypt("some longer text to seal for the test");
  // The entries break different layers. Cutting eight characters keeps the Base64 length a
  // multiple of four, so that loss has to be noticed after decoding. An encrypted empty string
  // fails because there is no gzip stream inside, whereas sealing "" stores a gzip of nothing,
  // which is not itself empty.
  const std::string bad[] = {
      "JIAMI%%%%",                                                          // not Base64
      "JIAMI" + VDX::Base64::Encode(XXTEA::Encrypt(VDX::GZip::Compress("x"), "another key")),  // wrong key
      "JIAMI" + VDX::Base64::Encode(XXTEA::Encrypt(std::string_view("no gzip here"),
                                                   std::string_view(build_settings::kResKey))),
      sealed.substr(0, sealed.size() - 8),                                  // truncated
      "JIAMI",                                                              // nothing after the header
      "JIAMI====",                                                          // padding only
      "JIAMI" + VDX::Base64::Encode(XXTEA::Encrypt(std::string_view(""),
                                                   std::string_view(build_settings::kResKey))),
      "JIAMI" + VDX::Base64::Encode(XXTEA::Encrypt([] {
        auto zipped = VDX::GZip::Compress("a text long enough to be cut");
        // Keeps gzip's ten-byte fixed header and two bytes more, so the trailer with checksum and
        // length is gone.
        zipped.resize(12);
        return zipped;
      }(), std::string_view(build_settings::kResKey))),  // cut gzip
  };
  for (const auto& text : bad) EXPECT_THROW(XXTEA::VDXResDecrypt(text), VDX::FormatException) << text;
  // The envelope of the empty text still opens to the empty text.
  EXPECT_EQ(XXTEA::VDXResDecrypt(XXTEA::VDXResEncrypt("")), "");
}

TEST(Envelope, ResourceKeyIsTheBuildSetting) {
  EXPECT_EQ(XXTEA::GetResKey().size(), 12u);
  EXPECT_EQ(XXTEA::GetResKey(), build_settings::kResKey);
}

}  // namespace
