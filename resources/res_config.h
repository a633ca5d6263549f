// A package's resource configuration ("resources_config.json"): its version
// "base.code.revision" and the packages whose asset tables are loaded.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VDX {

// The stored form, keys in this order.
struct ResConfigData {
  std::string resVersion = "1.1.1";
  std::vector<std::string> packages;
  std::string p = "osx";
  std::int32_t r = 0;
  std::int32_t c = 0;

  // Null when the text is not a JSON object of this shape.
  static std::shared_ptr<ResConfigData> FromJson(const std::string& text);
  std::string ToJson() const;
};

class ResConfig {
 public:
  static inline const std::string RES_CONFIG_NAME = "resources_config";

  ResConfig();
  // A null data means the defaults.
  explicit ResConfig(const ResConfigData* data);

  std::string resVersion = "1.1.1";
  std::int32_t baseVersion = 1;
  std::int32_t versionCode = 1;
  std::int32_t versions = 1;
  std::vector<std::string> packages;

  void ParseData() {}

  // "^\d+.\d+.\d+$" with three dot-separated decimal parts, each 1..32767.
  static bool IsResVersion(const std::string& text);
  // The three numbers of a valid version text.
  static std::array<std::int32_t, 3> ConvertResVersion(const std::string& text);

  // The direct form (keys resVersion, baseVersion, versionCode, versions,
  // packages), parsed without any version check; null when not an object.
  static std::shared_ptr<ResConfig> FromJsonDirect(const std::string& text);
  std::string ToJson() const;
};
using ResConfigPtr = std::shared_ptr<ResConfig>;

class ResConfigUitl {
 public:
  static inline const std::string RES_CONFIG_NAME = "resources_config";
  static ResConfigPtr LoadResConfig();
  // The cached copy: "<dir>/resources_config.json" with the cache directory
  // below; null when there is no such file or it is empty.
  static ResConfigPtr LoadCacheConfig();
  static ResConfigPtr LoadResourcesConfig();
  static void SaveResConfig(const ResConfig& config);
  static ResConfigPtr EditorLoadResConfig();

  // The directory of the cached copy. Empty (the default) means there is none,
  // so LoadCacheConfig gives null and callers fall back to the built-in copy.
  static inline std::string CacheConfigDir;
};

class BundleTools {
 public:
  // Sum of the name's UTF-16 code units modulo groupCount (0: the sum itself).
  static std::int32_t getBundleGroupIdx(const std::string& fileName, std::int32_t groupCount);
};

class ResourcesTools {
 public:
  // The built-in text asset at that path; null when missing.
  static std::optional<std::string> LoadText(const std::string& path);
};

}  // namespace VDX
