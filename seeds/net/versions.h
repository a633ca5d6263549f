// The seed-file version manager: decides at start-up whether the cached or the
// shipped seed tables are current, and in the background fetches newer tables
// from the seed CDN into the cache (used from the next start).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/enum_names.h"
#include "seeds/net/file_downloader.h"
#include "seeds/net/version_manifest.h"

namespace SolitaireSeed {

enum class VersionRequestStatus : int { None = 0, Downloading = 1, Success = 2, Failed = 3 };
constexpr auto EnumNames(VersionRequestStatus) {
  using enum VersionRequestStatus;
  return engine::MakeEnumNames<VersionRequestStatus>({{"None", None}, {"Downloading", Downloading},
      {"Success", Success}, {"Failed", Failed}});
}
enum class SeedDownloadStatus : int { None = 0, Downloading = 1, Success = 2, Failed = 3 };
constexpr auto EnumNames(SeedDownloadStatus) {
  using enum SeedDownloadStatus;
  return engine::MakeEnumNames<SeedDownloadStatus>({{"None", None}, {"Downloading", Downloading},
      {"Success", Success}, {"Failed", Failed}});
}

inline constexpr const char kSeedVersionFileName[] = "solitaire_seed_version.json";
inline constexpr const char kDownloadCacheDir[] = "DownloadCache/";

// The single request for the CDN's version file.
class VersionRequest : public std::enable_shared_from_this<VersionRequest> {
 public:
  VersionRequestStatus Status = VersionRequestStatus::None;
  VersionManifest Version;  // the CDN manifest once Success
  float Progress = 0.0f;
  std::string Text;
  std::optional<std::string> Error = std::string();
  std::string URL() const;  // the CDN version-file address
  int TimeoutSeconds = 30;

  bool IsDone() const { return Status == VersionRequestStatus::Success || Status == VersionRequestStatus::Failed; }
  engine::Task SendRequest(std::function<void(VersionRequest&)> callback);
};

// One table file of a batch: fetched into the staging directory, then copied
// into the cache by the version manager.
class SeedDownload : public std::enable_shared_from_this<SeedDownload> {
 public:
  explicit SeedDownload(SeedFileInfo info) : DownFileInfo(std::move(info)) {}
  SeedDownloadStatus Status = SeedDownloadStatus::None;
  SeedFileInfo DownFileInfo;
  int TimeoutSeconds = 30;

  float Progress() const { return downloader_ ? downloader_->Progress : 0.0f; }
  bool IsDone() const { return Status == SeedDownloadStatus::Success || Status == SeedDownloadStatus::Failed; }
  const std::shared_ptr<FileDownloader>& downloader() const { return downloader_; }
  const std::string& stagingPath() const { return savePath_; }

  engine::Task StartDownload(std::function<void(SeedDownload&)> callback);
  // Copies the staged file over `path` (directory created) and deletes the
  // staged file.
  void CopyToCache(const std::string& path);

  // A table name the cache may hold: a plain file name, no directory part,
  // no "." or "..", not absolute.
  static bool IsPlainFileName(const std::string& name);

 private:
  std::shared_ptr<FileDownloader> downloader_;
  std::string savePath_;
};

class Versions : public std::enable_shared_from_this<Versions> {
 public:
  std::shared_ptr<VersionManifest> CacheVeirsion;  // null when the cache is not in use
  std::shared_ptr<VersionManifest> PackageVeirsion = std::make_shared<VersionManifest>();
  std::shared_ptr<VersionManifest> Version() const { return CacheVeirsion ? CacheVeirsion : PackageVeirsion; }
  std::shared_ptr<VersionManifest> Veirsion() const { return Version(); }
  bool IsCache() const { return CacheVeirsion != nullptr; }

  std::shared_ptr<::SolitaireSeed::VersionRequest> VersionRequest =
      std::make_shared<::SolitaireSeed::VersionRequest>();
  std::vector<std::shared_ptr<SeedDownload>> downList, downingList, failList;
  bool downLoading = false;
  int maxCoroutineCount = 2;
  int TimeoutSeconds = 30;  // per transfer

  static std::string VersionCachePath();

  void Init();
  void RequestServerVersion();
  void DownloadSeedConfig();
  static int GetSeedTypeIntByFileName(const std::string& name);

  // internal steps, public for the tests
  void CheckDownLoad();
  void OnDownloadEnd(SeedDownload& download);

 private:
  void Start(const std::shared_ptr<SeedDownload>& d);
};

}  // namespace SolitaireSeed
