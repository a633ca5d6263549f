// What the configuration and difficulty models take from the seed facade: the
// scripts' flags and functions, the cache directory and whether a cached
// version file is in use. The facade fills these in; a missing function reads
// as "", null, false.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace SolitaireSeed {

struct SeedServices {
  std::function<std::string(const std::string& key)> GetConstant;
  std::function<std::optional<std::string>(const std::string& name)> LoadTextFile;
  std::function<bool()> IsDebug;
  std::function<bool()> CanUsePacakeConfig;
  std::function<std::string()> CachePath;
  // True when the version manager holds a cached manifest (the cache is in use).
  std::function<bool()> HasCacheVersion;

  std::string Constant(const std::string& key) const { return GetConstant ? GetConstant(key) : std::string(); }
  std::optional<std::string> TextFile(const std::string& name) const {
    return LoadTextFile ? LoadTextFile(name) : std::nullopt;
  }
  bool Debug() const { return IsDebug && IsDebug(); }
  bool PackageConfig() const { return CanUsePacakeConfig && CanUsePacakeConfig(); }
  std::string Cache() const { return CachePath ? CachePath() : std::string(); }
  bool CacheInUse() const { return HasCacheVersion && HasCacheVersion(); }
};

}  // namespace SolitaireSeed
