/*
 * Signs a package directory with OpenSSL and checks one against a public key. Both directions
 * reduce the package to the same line-based text, and the signature is over that text, not over
 * the JSON that carries it. Signing hashes the files on disk, signs the text and writes the JSON
 * as its last step, so an earlier failure leaves the old signature file alone. Verifying rebuilds
 * the text from the JSON, checks the signature first and only then compares the signed hashes with
 * the disk. The key is one process-wide string with no lock around it.
 */
#include "hotupdate/package_signature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "build_settings.h"
#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"
#include "hotupdate/package_files.h"
#include "resources/project_manifest.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

// The string is built on first use and handed out by reference, so a reference from PublicKey()
// shows the new value after SetPublicKey().
std::string& Key() {
  static std::string key = build_settings::kPackagePublicKey;
  return key;
}

// High half of the byte first: 0x3f gives "3f". Hashes are compared as plain strings, so the
// digits must stay lower case on both sides.
std::string Hex(const unsigned char* d, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

// SHA-256 of a file as lower-case hex; empty when it cannot be read.
std::string FileSha256(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buf(1 << 20);
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    // A signal may interrupt the read before any byte arrives; the same read is then tried again.
    if (n < 0 && errno == EINTR) continue;
    // A read error also leaves the loop, but through ok, so the digest of a half-read file is
    // never returned.
    if (n < 0) ok = false;
    if (n <= 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  return Hex(md, len);
}

std::string Base64(const std::string& raw) {
  // Four characters for every started group of three bytes, plus one for the terminator
  // EVP_EncodeBlock writes. A 64-byte signature needs 4 * 22 + 1 = 89, and the resize below cuts
  // it to 88.
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> Unbase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes. 88 characters ending in "==" decode to
  // 66 bytes, and taking off the two padding bytes gives the 64 of the signature.
  std::size_t pad = 0;
  if (text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

struct Statement {
  std::string manifest;
  std::vector<std::pair<std::string, std::string>> files;  // name, sha256
  // The exact bytes that are signed, with the files in list order. Any change to the spacing, the
  // first line or the order makes existing signatures fail.
  std::string Text() const {
    std::string t = "vdx-package-1\nmanifest " + manifest + "\n";
    for (const auto& [name, sha] : files) t += sha + " " + name + "\n";
    return t;
  }
};

}  // namespace

const std::string& PackageSignature::PublicKey() { return Key(); }
// Nothing is checked here: a key that is not Base64 or not a public key only shows as a failure of
// Verify.
void PackageSignature::SetPublicKey(std::string base64Der) { Key() = std::move(base64Der); }

bool PackageSignature::Sign(const fs::path& root, const fs::path& privateKeyPem, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string manifestText;
  if (!engine::ReadWholeFile(root / "project.manifest", manifestText)) return fail("no project.manifest in " + root.string());
  auto manifest = ProjectManifest::Parse(manifestText);
  if (!manifest) return fail("project.manifest is not a manifest");
  Statement st;
  st.manifest = FileSha256(root / "project.manifest");
  for (const auto& g : manifest->GroupList)
    for (const auto& f : g.DataList) {
      // Names come from the manifest, so each is checked before it is joined to the root and
      // opened.
      fs::path p = hotupdate::PathInside(root, f.Name);
      if (p.empty()) return fail("a file name leaves the package: " + f.Name);
      std::string sha = FileSha256(p);
      if (sha.empty()) return fail("cannot read " + p.string());
      st.files.emplace_back(f.Name, sha);
    }
  FILE* kf = std::fopen(privateKeyPem.c_str(), "rb");
  if (!kf) return fail("cannot open the private key " + privateKeyPem.string());
  // With no callback given, OpenSSL asks for the passphrase on the terminal when the key is
  // encrypted.
  EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
  std::fclose(kf);
  if (!key) return fail("not a PEM private key: " + privateKeyPem.string());
  // Owns the key from here on, so each later return frees it.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> keyHolder(key, EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const std::string text = st.Text();
  std::size_t sigLen = 0;
  // Ed25519 does its own hashing, so no digest is named, and it signs in one call instead of in
  // updates. The call with a null output only asks for the signature's size.
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &sigLen, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
    return fail("the key cannot sign (an Ed25519 key is expected)");
  std::string sig(sigLen, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &sigLen,
                     reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
    return fail("signing failed");
  sig.resize(sigLen);
  nlohmann::ordered_json j;
  j["manifest"] = st.manifest;
  j["files"] = nlohmann::ordered_json::array();
  // The array keeps the order of the statement, which Verify needs to rebuild the same text.
  for (const auto& [name, sha] : st.files) j["files"].push_back({{"Name", name}, {"Sha256", sha}});
  j["signature"] = Base64(sig);
  std::string werr;
  if (!engine::SafeWriteFile(root / FILE_NAME, j.dump(1) + "\n", &werr)) return fail(werr);
  return true;
}

bool PackageSignature::Verify(const fs::path& root, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // Without a key the answer is true before anything is read, even for a directory with no
  // signature file.
  if (Key().empty()) return true;
  std::string text;
  if (!engine::ReadWholeFile(root / FILE_NAME, text)) return fail("no " + FILE_NAME);
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // test catches.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("manifest") || !j.contains("files") ||
      !j.contains("signature") || !j["manifest"].is_string() || !j["files"].is_array() || !j["signature"].is_string())
    return fail(FILE_NAME + " is not a signature file");
  Statement st;
  st.manifest = j["manifest"].get<std::string>();
  std::map<std::string, std::string> hashes;
  for (const auto& f : j["files"]) {
    if (!f.is_object() || !f.contains("Name") || !f.contains("Sha256") || !f["Name"].is_string() ||
        !f["Sha256"].is_string())
      return fail(FILE_NAME + " is not a signature file");
    st.files.emplace_back(f["Name"].get<std::string>(), f["Sha256"].get<std::string>());
    // The list keeps every entry in order for the statement; the map serves the lookups by name
    // below. When a name occurs twice, the later hash is the one compared.
    hashes[st.files.back().first] = st.files.back().second;
  }
  auto der = Unbase64(Key());
  auto sig = Unbase64(j["signature"].get<std::string>());
  if (!der) return fail("the build's package key is not Base64");
  if (!sig) return fail("the signature is not Base64");
  // d2i_PUBKEY moves the pointer it is given past the key, so it gets this copy.
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())),
                                                          EVP_PKEY_free);
  if (!key) return fail("the build's package key is not a public key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const std::string statement = st.Text();
  // OpenSSL may report an error with a negative value as well as a mismatch with 0, so only 1
  // counts as success.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                       reinterpret_cast<const unsigned char*>(statement.data()), statement.size()) != 1)
    return fail("the signature does not match the build's package key");
  // The hashes from the JSON mean something only once the signature has matched, so this
  // comparison must stay after it.
  if (FileSha256(root / "project.manifest") != st.manifest) return fail("project.manifest is not the signed one");
  std::string manifestText;
  engine::ReadWholeFile(root / "project.manifest", manifestText);
  auto manifest = ProjectManifest::Parse(manifestText);
  if (!manifest) return fail("project.manifest is not a manifest");
  // Every file of the package that is on disk must be the signed one, and every
  // file the current selection needs must be there: whatever the selection, no
  // unsigned file is ever activated.
  manifest->ReSetDataList();
  std::map<std::string, bool> needed;
  for (const auto& f : manifest->DataList) needed[f.Name] = true;
  // These point into the manifest's own lists, so the manifest must not change until the loop is
  // done.
  std::vector<const FileData*> all;
  for (const auto& g : manifest->GroupList)
    for (const auto& f : g.DataList) all.push_back(&f);
  for (const auto& f : manifest->DataList) all.push_back(&f);
  for (const FileData* f : all) {
    fs::path path = hotupdate::PathInside(root, f->Name);
    if (path.empty()) return fail(f->Name + " leaves the package");
    std::error_code ec;
    // A file outside the current selection may be absent, such as an optional group not downloaded
    // yet; if it is there, its hash must match.
    if (!fs::exists(path, ec)) {
      if (needed.count(f->Name)) return fail(f->Name + " is missing");
      continue;
    }
    auto it = hashes.find(f->Name);
    if (it == hashes.end()) return fail(f->Name + " is not signed");
    if (FileSha256(path) != it->second) return fail(f->Name + " does not match its signed hash");
  }
  return true;
}

}  // namespace VDX
