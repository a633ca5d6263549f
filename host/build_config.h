// The build configuration: which kind of package this is and whether it is a
// debug build, read once from the built-in text resource "build_config".
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "foundation/singleton.h"

namespace VDX {

enum class PackageType : std::int32_t {
  Normal = 0,         // the start check only tests free space; downloads never used
  BackupPackage = 1,  // the start check activates downloaded packages
  HotPackage = 2,     // the same as BackupPackage at start
};
constexpr auto EnumNames(PackageType) {
  using enum PackageType;
  return engine::MakeEnumNames<PackageType>({{"Normal", Normal}, {"BackupPackage", BackupPackage},
      {"HotPackage", HotPackage}});
}

struct BuildConfigData {
  bool debug = false;
  PackageType pkgType = PackageType::Normal;
  std::string versionName = "1.0.1";
  std::int32_t versionCode = 2;
  std::string packageName;
  std::string optional;
};

// Keys in declaration order; reading keeps the default of every missing key.
void to_json(nlohmann::ordered_json& j, const BuildConfigData& d);
// Overwrites the fields whose keys are present. Throws nlohmann::json::exception
// on a value of the wrong type.
void ApplyJson(const nlohmann::json& j, BuildConfigData& d);

class BuildConfig : public Singleton<BuildConfig> {
  friend class SingletonCreator;

 public:
  static BuildConfig* GetInstance() { return Instance(); }

  BuildConfigData config;
  bool debug = false;
  PackageType pkgType = PackageType::Normal;
  std::string versionName;
  std::int32_t versionCode = 0;
  std::string packageName;

  bool IsDebug() const { return debug; }
  bool isNormalPkg() const { return pkgType == PackageType::Normal; }
  bool isBackupPack() const { return pkgType == PackageType::BackupPackage; }
  bool isHotPatch() const { return pkgType == PackageType::HotPackage; }

  // Build-time tool: writes `config` to "<streaming assets>/build_config.json".
  void WriteBuildConfig() const;

  // The first use builds the configuration from the resource. A missing resource
  // or invalid JSON throws: the build requires it.
  void OnSingletonInit() override;

  // Builds the fields from a configuration text (the second half of the
  // first-use step, also used by tests and tools).
  void BuildFrom(const std::string& jsonText);

  static constexpr const char kResourceName[] = "build_config";

 protected:
  BuildConfig() = default;
};

}  // namespace VDX
