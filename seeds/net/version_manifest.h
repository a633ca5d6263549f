// The seed CDN's version file: the set's version and every table file's MD5.
#pragma once
#include <compare>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "seeds/util/errors.h"

namespace SolitaireSeed {

struct SeedFileInfo {
  std::string name;
  std::string md5;
};

class VersionManifest {
 public:
  std::string md5;              // checksum of the whole set; carried, never verified
  std::string version = "1.0";  // dotted, two to four components
  std::vector<SeedFileInfo> fileList;

  // Some entry has the same name and the same md5 (exact, case-sensitive).
  bool Contains(const SeedFileInfo& fileInfo) const;

  // Component-wise comparison of dotted versions; a missing component is lower
  // than any present one ("1.0" < "1.0.0"). Throws FormatError for a
  // version that is not two to four non-negative decimal integers.
  static int CompareVersions(const std::string& a, const std::string& b);
  static std::vector<long long> ParseVersion(const std::string& v);

  friend bool operator<(const VersionManifest& a, const VersionManifest& b) { return CompareVersions(a.version, b.version) < 0; }
  friend bool operator<=(const VersionManifest& a, const VersionManifest& b) { return CompareVersions(a.version, b.version) <= 0; }
  friend bool operator>(const VersionManifest& a, const VersionManifest& b) { return CompareVersions(a.version, b.version) > 0; }
  friend bool operator>=(const VersionManifest& a, const VersionManifest& b) { return CompareVersions(a.version, b.version) >= 0; }

  // Plain JSON text (keys md5, version, fileList); a missing key keeps its default.
  static VersionManifest Parse(const std::string& text);  // throws nlohmann::json::exception
  std::string ToJson() const;                             // compact
};

template <class J> void to_json(J& j, const SeedFileInfo& f) {
  j = J::object();
  j["name"] = f.name;
  j["md5"] = f.md5;
}
template <class J> void from_json(const J& j, SeedFileInfo& f) {
  if (j.contains("name") && !j["name"].is_null()) f.name = j["name"].template get<std::string>();
  if (j.contains("md5") && !j["md5"].is_null()) f.md5 = j["md5"].template get<std::string>();
}
template <class J> void to_json(J& j, const VersionManifest& m) {
  j = J::object();
  j["md5"] = m.md5;
  j["version"] = m.version;
  J list = J::array();
  for (const auto& f : m.fileList) list.push_back(f);
  j["fileList"] = std::move(list);
}
template <class J> void from_json(const J& j, VersionManifest& m) {
  if (!j.is_object()) throw JsonError("version file is not a JSON object");
  if (j.contains("md5") && !j["md5"].is_null()) m.md5 = j["md5"].template get<std::string>();
  if (j.contains("version") && !j["version"].is_null()) m.version = j["version"].template get<std::string>();
  if (j.contains("fileList") && !j["fileList"].is_null())
    m.fileList = j["fileList"].template get<std::vector<SeedFileInfo>>();
}

}  // namespace SolitaireSeed
