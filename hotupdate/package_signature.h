// Detached signatures of hot-update packages. The packaging tool signs, with an
// Ed25519 private key that never enters the player, a statement of the
// package: the SHA-256 of its "project.manifest" and of every file it lists.
// The statement and the signature live in "project.manifest.sig" beside the
// manifest, so the manifest's own form is unchanged:
//   {"manifest": "<sha256>", "files": [{"Name": ..., "Sha256": ...}, ...],
//    "signature": "<Base64 Ed25519 over the statement text>"}
// The host refuses to activate a download whose signature or hashes do not
// match the public key of its build (a setting); with no key set, packages are
// not checked and the start-up log says so.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace VDX {

class PackageSignature {
 public:
  static inline const std::string FILE_NAME = "project.manifest.sig";

  // The public key packages must be signed with: Base64 of its DER
  // SubjectPublicKeyInfo; empty: no check. Starts as the build setting.
  static const std::string& PublicKey();
  static void SetPublicKey(std::string base64Der);

  // Signs the package at `root` (its manifest and every file the manifest's
  // groups list) with the PEM private key file; writes FILE_NAME beside the
  // manifest. False with *error on failure.
  static bool Sign(const std::filesystem::path& root, const std::filesystem::path& privateKeyPem,
                   std::string* error = nullptr);

  // Whether the package at `root` carries a valid signature by PublicKey()
  // covering its manifest and every file the manifest lists, each file's bytes
  // matching. True without a key. *why says what failed.
  static bool Verify(const std::filesystem::path& root, std::string* why = nullptr);
};

}  // namespace VDX
