// Frame-stepped single-file and text downloads over the engine's web requests.
// Each runs as a routine on a component (SeedSystem::StartCoroutine) and never
// blocks the frame.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/coroutine.h"
#include "engine/core/enum_names.h"

namespace SolitaireSeed {

enum class DownloadStatus : int { None = 0, Downloading = 1, Success = 2, Failed = 3 };
constexpr auto EnumNames(DownloadStatus) {
  using enum DownloadStatus;
  return engine::MakeEnumNames<DownloadStatus>({{"None", None}, {"Downloading", Downloading},
      {"Success", Success}, {"Failed", Failed}});
}

// Downloads one file to SavePath and checks its MD5, with up to MaxRetryTimes
// attempts (alternating with FallbackUrl when one is set).
class FileDownloader : public std::enable_shared_from_this<FileDownloader> {
 public:
  std::string MainUrl;
  std::string FallbackUrl;
  std::string Md5;  // expected, compared exactly (case-sensitive)
  std::string SavePath;
  int MaxRetryTimes = 3;
  int retryCount = 0;  // attempts made so far
  DownloadStatus Status = DownloadStatus::None;
  std::optional<std::string> Error;  // nullopt after a success
  std::string Text;
  float Progress = 0.0f;

  bool IsDone() const { return Status == DownloadStatus::Success || Status == DownloadStatus::Failed; }
  // The address of the next attempt.
  std::string GetRequestURL() const;
  bool HasError() const { return Status != DownloadStatus::Success; }
  std::string GetError() const { return Error.value_or(""); }

  // The download routine; keeps this downloader alive while it runs.
  engine::Task DownloadFile(int timeoutSeconds);
};

// A plain text GET, available to the scripts (the seed flow does not use it).
class WebDataRequest : public std::enable_shared_from_this<WebDataRequest> {
 public:
  std::string URL;
  std::string Text;
  std::optional<std::string> Error;
  float Progress = 0.0f;
  bool IsDone = false;

  // True when the request failed (an error text is present).
  bool HasError() const { return Error.has_value() && !Error->empty(); }
  std::string GetError() const { return Error.value_or(""); }

  engine::Task SendRequest(std::string url, int timeoutSeconds);
};

}  // namespace SolitaireSeed
