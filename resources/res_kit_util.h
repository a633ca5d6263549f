// Package paths and checks: where bundles load from (the built-in package under
// the streaming-assets root, or an installed hot-update "candy" package), the
// configuration and manifest readers, and the checks that decide whether a
// candy directory is complete and usable.
#pragma once
#include <optional>
#include <string>

#include "resources/project_manifest.h"
#include "resources/res_config.h"

namespace VDX {

class ResKitUtil {
 public:
  static inline const std::string DEFAULT_GROUP = "default_package";
  static inline const std::string RESOURCES_GROUP = "resources_group";
  static inline const std::string HOT_CANDY = "candy";

  // Debug-build lines of this layer are written only when set; the host sets it
  // from its build configuration at start.
  static inline bool isDebugBuild = false;

  static bool InitCandyName(bool isCandy);
  static bool IsCandy() { return isCandyRes; }
  static std::string LoadABPath();
  static std::string DefaultABPath();
  static std::string CandyPath();
  static std::string CandyDownPath();

  static bool DeleteCandyDir();
  static bool DeleteDownDir();

  // With no path, or the streaming-assets root: the built-in text asset named
  // after the file without its extension. Otherwise the file fromPath/fileName.
  static std::optional<std::string> LoadTextFromPath(const std::string& fileName,
                                                     const std::optional<std::string>& fromPath);
  static ResConfigPtr LoadResConfig(const std::optional<std::string>& targetPath);
  static ResConfigPtr getCandyConfig();
  static ProjectManifestPtr LoadProjectManifest(const std::optional<std::string>& targetPath);
  static bool CheckCandyConfigFileExists(const std::string& targetPath);
  static bool CheckProjectManifest(const ProjectManifest* projectManifest, const std::string& targetPath,
                                   bool check_all);
  static bool CheckCandyAvailable(const std::string& targetPath, const ResConfig* baseConfig, bool checkMD5,
                                  bool check_all);
  static bool CheckCandyDownAvailable(const std::string& targetPath, const ResConfig* baseConfig, bool checkMD5,
                                      bool check_all);
  static std::string AssetBundleName2Url(const std::string& name);
  static std::string AssetBundleUrl2Name(const std::string& url);
  static std::string GetPackageName(const std::string& fileName);

  // A relative name that stays inside its root: not empty, not absolute, no ".."
  // part. Names from tables and configurations are checked before any read.
  static bool IsSafeRelativeName(const std::string& name);

  static inline bool isCandyRes = false;
};

}  // namespace VDX
