// Assembles the next candy package in the download directory: works out which
// files of the newest manifest are missing or different, carries unchanged
// files over from the installed candy package, fetches files identical to the
// built-in copy from the app's own streaming-assets root and the rest from the
// package server, two at a time, verifies every file by MD5 and retries failed
// files up to four attempts in all. Progress goes to the scripts' hot-patch
// manager. A scene-object singleton whose tasks are the transfers.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/mono_singleton.h"
#include "hotupdate/down_load_item.h"
#include "resources/project_manifest.h"

namespace VDX {

// Analytics payload of a failed transfer.
struct DownErr {
  std::string name;
  std::string err;
  std::string ToJson() const;
};
std::string DownErrJson(const std::string& name, const std::string& err);

// Plain records for the scripts.
struct DownloadData {
  std::string Url;
  std::string MD5;
  std::string FileName;
  float FileLength = 0.0f;
};
struct DownLoadWorkerData {
  std::int32_t State = 0;
  std::string TargetPath;
  std::vector<DownloadData> DownLoadArray;
};

class DownLoadManager : public MonoSingleton<DownLoadManager> {
 public:
  using Clock = std::chrono::system_clock;
  using LoadOverCallback = std::function<void(bool)>;

  VDX_OBJECT_TYPE(DownLoadManager, engine::Component)

  std::string mTargetPath;
  std::string mDownLoadUrl;
  std::string mDownLoadPath;
  ProjectManifestPtr resourceManifest;
  std::vector<FileData> mDownLoadList;
  std::map<std::string, FileData> mDownLoadDic;
  std::map<std::string, bool> mDownPath;
  std::vector<std::shared_ptr<DownLoadItem>> mAwaitDownLoadList;
  std::vector<std::shared_ptr<DownLoadItem>> mLoserDownLoadList;
  std::map<std::string, std::shared_ptr<DownLoadItem>> mAlreadyDownDic;
  // Files of this download whose names would leave the download directory:
  // never fetched, and the download fails.
  std::vector<std::string> mRefusedNames;
  LoadOverCallback LoadOver;
  std::int32_t mMaxCoroutineCount = 2;
  std::int32_t mTryDownCount = 0;
  static constexpr std::int32_t DOWNLOADCOUNT = 4;
  bool IsStartDownload = false;
  std::int32_t LoadFileCount = 0;
  float LoadSumSize = 0.0f;
  float EndSumSize = 0.0f;
  float TheSumSize = 0.0f;
  Clock::time_point startTime{};
  Clock::time_point endTime{};

  // How the manager calls the scripts' hot-patch manager (tests may record).
  static inline std::function<void(std::string_view)> RunScript;

  void SetDownLoadPath(const std::string& downLoadPath);
  void SetTargetPath(const std::string&) {}
  void DownLoadJson(const std::string& url, const std::string& downLoadPath, const std::string& targetPath,
                    const std::string& downloadData, LoadOverCallback hotCallBack);
  ProjectManifestPtr CheckDownList(const ProjectManifestPtr& manifest);
  void DownLoad(const std::string& url, const std::string& downLoadPath, const std::string& targetPath,
                const ProjectManifestPtr& downloadData, LoadOverCallback hotCallBack);
  void CheckDownload();
  void StartDownload();
  void DownloadCallback(DownLoadItem* item);
  std::string GetDownUrl(const DownLoadItem& item) const;
  std::string GetDownUrl(const std::string& fileName) const;
  static std::string GetStreamingAssetPath();
  bool CheckItem(const FileData& item) const;

 private:
  void CancelRunning();
  void StartItem(const std::shared_ptr<DownLoadItem>& item);
  void PrepareNext();
  void WatchBody(DownLoadAsset& asset);
  void Finish(bool ok);
  void Script(std::string_view code);
};

}  // namespace VDX
