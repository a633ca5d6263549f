/*
 * Reads, writes and compares the manifest that lists the seed tables. Versions are split into
 * numbers and compared from left to right, while tables are matched by name and checksum together.
 */
#include "seeds/net/version_manifest.h"

#include <charconv>
#include <stdexcept>

#include "seeds/util/errors.h"

namespace SolitaireSeed {

bool VersionManifest::Contains(const SeedFileInfo& fileInfo) const {
  // An entry with the same name but another md5 does not match, which is how a changed table is
  // noticed.
  for (const auto& f : fileList)
    if (f.name == fileInfo.name && f.md5 == fileInfo.md5) return true;
  return false;
}

std::vector<long long> VersionManifest::ParseVersion(const std::string& v) {
  std::vector<long long> parts;
  size_t pos = 0;
  while (true) {
    size_t dot = v.find('.', pos);
    // A doubled or trailing dot, as in "1..2" or "1.", yields an empty piece, which is refused
    // below.
    std::string_view piece(v.data() + pos, (dot == std::string::npos ? v.size() : dot) - pos);
    long long n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // The end check refuses "1a" and ec catches overflow. "-0" would parse to 0 and pass the n < 0
    // test, so the sign is looked at separately.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || n < 0 ||
        piece.front() == '+' || piece.front() == '-' || n > 2147483647LL)
      throw FormatError("invalid version text: '" + v + "'");
    parts.push_back(n);
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  if (parts.size() < 2 || parts.size() > 4) throw FormatError("invalid version text: '" + v + "'");
  return parts;
}

int VersionManifest::CompareVersions(const std::string& a, const std::string& b) {
  // Both texts are parsed before any comparison, so a malformed one throws even if the first
  // components already differ.
  auto pa = ParseVersion(a), pb = ParseVersion(b);
  for (size_t i = 0; i < 4; ++i) {
    // An absent component ranks below every present one, so "1.0" < "1.0.0".
    long long x = i < pa.size() ? pa[i] : -1, y = i < pb.size() ? pb[i] : -1;
    // Numbers are compared, not text: "1.10" ranks above "1.9".
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

VersionManifest VersionManifest::Parse(const std::string& text) {
  return nlohmann::json::parse(text).get<VersionManifest>();
}

std::string VersionManifest::ToJson() const {
  // The ordered type keeps the keys in the order they were inserted; plain nlohmann::json would
  // sort them.
  nlohmann::ordered_json j = *this;
  return j.dump();
}

}  // namespace SolitaireSeed
