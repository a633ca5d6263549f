// Signed hot-update packages: only a download signed with the build's key is
// activated; a forger's package with consistent MD5s never is.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "tests/hotupdate/hotupdate_fixture.h"

using namespace VDX;
using vdxtest::GroupedFiles;
namespace fs = std::filesystem;

namespace {

// The private half is kept as a PEM file because Sign takes a path to it. The public half is
// base64 text of its DER form, which is what SetPublicKey is given.
struct KeyPair {
  fs::path privatePem;
  std::string publicDer64;
};

KeyPair MakeKey(const fs::path& dir, const std::string& name) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  EXPECT_TRUE(key);
  KeyPair kp{dir / (name + ".pem"), {}};
  FILE* f = std::fopen(kp.privatePem.c_str(), "wb");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  unsigned char* der = nullptr;
  // With der null on entry, OpenSSL allocates the buffer itself, so it has to be released with
  // OPENSSL_free further down.
  int n = i2d_PUBKEY(key, &der);
  // Base64 turns every started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero, hence the + 1. An Ed25519 key has 44 DER bytes: 4 * 15 + 1 = 61 characters
  // are reserved, and the resize to the returned 60 drops the zero.
  std::string b64(4 * ((n + 2) / 3) + 1, '\0');
  b64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der, n));
  OPENSSL_free(der);
  EVP_PKEY_free(key);
  kp.publicDer64 = b64;
  return kp;
}

class SignatureTest : public vdxtest::HotUpdateFixture {
 protected:
  void SetUp() override {
    HotUpdateFixture::SetUp();
    StartPlayer();
    WriteBuiltin(GroupedFiles(2, " builtin"));
    ours = MakeKey(dir.path(), "ours");
    theirs = MakeKey(dir.path(), "theirs");
    PackageSignature::SetPublicKey(ours.publicDer64);
    files = GroupedFiles(2, " new");
  }
  // Signs whatever lies in Down() at that moment, so the package has to be written first.
  void SignDownload(const KeyPair& key) {
    std::string error;
    ASSERT_TRUE(PackageSignature::Sign(Down(), key.privatePem, &error)) << error;
  }
  KeyPair ours, theirs;
  std::vector<vdxtest::PkgFile> files;
};

TEST_F(SignatureTest, SignedDownloadIsActivatedWithItsSignature) {
  WritePackage(Down(), files, "1.1.2");
  SignDownload(ours);
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(ResKitUtil::IsCandy());
  EXPECT_TRUE(fs::exists(Candy() / PackageSignature::FILE_NAME));
}

TEST_F(SignatureTest, ForgedOrUnsignedDownloadsAreNeverActivated) {
  struct Case {
    const char* what;
    std::function<void()> forge;
  };
  const Case cases[] = {
      {"unsigned", [] {}},
      {"signed with another key", [&] { SignDownload(theirs); }},
      {"file and manifest replaced after signing, MD5s consistent",
       [&] {
         // The order makes the case: the signature covers the original manifest, and the package
         // is rewritten afterwards. The MD5s agree again, so the signature is what has to give the
         // forgery away.
         SignDownload(ours);
         auto forged = files;
         forged[1].bytes = "os.execute('evil')";
         WritePackage(Down(), forged, "1.1.2");
       }},
      {"signature file damaged", [&] {
         SignDownload(ours);
         // This still parses as JSON, so the check has to reject the content and not just a syntax
         // error.
         WriteText(Down() / PackageSignature::FILE_NAME, "{\"manifest\": 1}");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both directories, the manager's state and the log are cleared per case. A candy directory or
    // a log line left by the case before would otherwise decide the checks below.
    fs::remove_all(Down());
    fs::remove_all(Candy());
    HotCandyManager::Reset();
    log.Clear();
    WritePackage(Down(), files, "1.1.2");
    c.forge();
    HotCandyManager::CheckStartGame();
    EXPECT_FALSE(ResKitUtil::IsCandy());
    EXPECT_FALSE(fs::exists(Candy()));  // nothing of it was copied
    EXPECT_TRUE(log.Contains("the download is not activated, its signature check failed"));
  }
}

TEST_F(SignatureTest, BuildWithoutKeySaysSoAndActivatesUnsigned) {
  PackageSignature::SetPublicKey("");
  WritePackage(Down(), files, "1.1.2");
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(ResKitUtil::IsCandy());
  EXPECT_TRUE(log.Contains("this build has no package key"));
}

}  // namespace
