#include "hotupdate/down_load_manager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "foundation/composite_format.h"
#include "foundation/log.h"
#include "host/build_config.h"
#include "host/script_calls.h"
#include "hotupdate/file_workers.h"
#include "hotupdate/package_files.h"
#include "resources/res_kit_util.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

void DebugLog(const std::string& line) {
  if (BuildConfig::Instance()->IsDebug()) Log::I(line);
}

bool FileMatches(const fs::path& path, const std::string& md5) {
  if (path.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  return hotupdate::FileMd5(path) == md5;
}

}  // namespace

std::string DownErr::ToJson() const {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["err"] = err;
  return j.dump();
}

std::string DownErrJson(const std::string& name, const std::string& err) { return DownErr{name, err}.ToJson(); }

void DownLoadManager::Script(std::string_view code) {
  try {
    if (RunScript) {
      RunScript(code);
    } else {
      ScriptCalls::RunChunk(code);
    }
  } catch (const std::exception& e) {
    // A broken hot-patch script must not stop the download.
    Log::E(std::string("[DownLoadManager] ") + std::string(code) + ": " + e.what());
  }
}

void DownLoadManager::SetDownLoadPath(const std::string& downLoadPath) {
  mDownLoadPath = downLoadPath;
  std::error_code ec;
  fs::create_directories(downLoadPath, ec);
}

std::string DownLoadManager::GetStreamingAssetPath() {
  std::string root = engine::Application::streamingAssetsPath();
  if (!root.empty() && root.front() == '/') return "file://" + root;
  return root;
}

bool DownLoadManager::CheckItem(const FileData& item) const {
  if (!resourceManifest) return false;
  for (const auto& f : resourceManifest->DataList)
    if (f.Name == item.Name) return f.Md5 == item.Md5;
  return false;
}

std::string DownLoadManager::GetDownUrl(const std::string& fileName) const {
  auto it = mDownPath.find(fileName);
  if (it != mDownPath.end() && it->second) return GetStreamingAssetPath();
  return mDownLoadUrl;
}

std::string DownLoadManager::GetDownUrl(const DownLoadItem& item) const { return GetDownUrl(item.FileName()); }

void DownLoadManager::DownLoadJson(const std::string& url, const std::string& downLoadPath,
                                   const std::string& targetPath, const std::string& downloadData,
                                   LoadOverCallback hotCallBack) {
  Log::I("[DownLoadManager] DownLoadJson url:" + url);
  Log::I("[DownLoadManager] DownLoadJson downLoadPath:" + downLoadPath);
  Log::I("[DownLoadManager] DownLoadJson targetPath:" + targetPath);
  Log::I("[DownLoadManager] DownLoadJson downloadData:" + downloadData);
  auto manifest = ProjectManifest::Parse(downloadData);
  if (!manifest) {
    // A manifest that is not JSON is a failed download, reported as such.
    Log::E("[DownLoadManager] DownLoadJson: the manifest is not a JSON object");
    IsStartDownload = false;
    if (hotCallBack) hotCallBack(false);
    return;
  }
  manifest->ReSetDataList();
  CancelRunning();
  auto reduced = CheckDownList(manifest);
  reduced->PrintInfo();
  DownLoad(url, downLoadPath, "", reduced, std::move(hotCallBack));
}

ProjectManifestPtr DownLoadManager::CheckDownList(const ProjectManifestPtr& manifest) {
  const fs::path candy = ResKitUtil::CandyPath();
  const fs::path down = ResKitUtil::CandyDownPath();
  std::error_code ec;
  if (!fs::is_directory(candy, ec)) return manifest;
  ProjectManifestPtr installed;
  const fs::path installedManifest = candy / "project.manifest";
  if (fs::is_regular_file(installedManifest, ec) && fs::file_size(installedManifest, ec) > 0) {
    installed = ResKitUtil::LoadProjectManifest(candy.string());
  }
  if (!installed) installed = std::make_shared<ProjectManifest>();
  // The installed entries by name, as HasSame reads them (the flat list, or
  // the groups when it is empty): one lookup per file instead of a scan.
  std::multimap<std::string, const FileData*> installedByName;
  if (!installed->DataList.empty()) {
    for (const auto& f : installed->DataList) installedByName.emplace(f.Name, &f);
  } else {
    for (const auto& g : installed->GroupList)
      for (const auto& f : g.DataList) installedByName.emplace(f.Name, &f);
  }
  auto hasSame = [&](const FileData& file) {
    auto [lo, hi] = installedByName.equal_range(file.Name);
    for (auto it = lo; it != hi; ++it)
      if (it->second->Md5 == file.Md5 && it->second->Size == file.Size) return true;
    return false;
  };
  if (!fs::is_directory(down, ec)) fs::create_directories(down / ResKitUtil::DEFAULT_GROUP, ec);
  // Each file is looked at on a few threads at once (digests and copies are
  // independent); the list and the log lines follow in manifest order.
  enum class Outcome { Fetch, Present, Copied, CopyFailed };
  struct Look {
    Outcome outcome = Outcome::Fetch;
    std::string error;
  };
  const auto& files = manifest->DataList;
  std::vector<Look> looks(files.size());
  hotupdate::ParallelFor(files.size(), [&](std::size_t i) {
    const FileData& file = files[i];
    Look& look = looks[i];
    const fs::path from = hotupdate::PathInside(candy, file.Name);
    const fs::path to = hotupdate::PathInside(down, file.Name);
    // A name leaving the package stays on the list: the download refuses it.
    if (from.empty() || to.empty() || !hasSame(file) || !FileMatches(from, file.Md5)) return;
    // The installed file matches the manifest: a copy there with the same
    // bytes has the right digest, and comparing is cheaper than hashing.
    std::error_code fileEc;
    if (fs::is_regular_file(to, fileEc) && hotupdate::SameBytes(from, to)) {
      look.outcome = Outcome::Present;
      return;
    }
    look.outcome = hotupdate::CopyFileSafely(from, to, false, &look.error) ? Outcome::Copied : Outcome::CopyFailed;
  });
  auto result = std::make_shared<ProjectManifest>();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (looks[i].outcome == Outcome::CopyFailed) Log::E("[DownLoadManager] carry-over failed: " + looks[i].error);
    // A failed carry-over is fetched instead.
    if (looks[i].outcome == Outcome::Fetch || looks[i].outcome == Outcome::CopyFailed) result->DataList.push_back(files[i]);
  }
  return result;
}

void DownLoadManager::DownLoad(const std::string& url, const std::string& downLoadPath, const std::string&,
                               const ProjectManifestPtr& downloadData, LoadOverCallback hotCallBack) {
  CancelRunning();
  resourceManifest = ResKitUtil::LoadProjectManifest(engine::Application::streamingAssetsPath());
  mDownLoadUrl = url;
  SetDownLoadPath(downLoadPath);
  mDownLoadList.clear();
  mDownLoadDic.clear();
  mDownPath.clear();
  mRefusedNames.clear();
  LoadSumSize = 0.0f;
  // Every download gets its four attempts: a counter kept across downloads of
  // one run would leave a retry after a failure with a single attempt.
  mTryDownCount = 0;
  if (downloadData) {
    for (const auto& file : downloadData->DataList) {
      if (hotupdate::PathInside(mDownLoadPath, file.Name).empty()) {
        Log::E("[HotPatchManager] " + file.Name + " 下载失败: the name leaves the download directory");
        mRefusedNames.push_back(file.Name);
        continue;
      }
      if (mDownLoadDic.count(file.Name)) {
        Log::W("[HotPatchManager] " + file.Name + " is listed twice; the first entry is used");
        continue;
      }
      mDownLoadList.push_back(file);
      mDownLoadDic[file.Name] = file;
      const bool fromApp = CheckItem(file);
      mDownPath[file.Name] = fromApp;
      if (!fromApp) LoadSumSize += file.Size;
    }
  }
  LoadOver = std::move(hotCallBack);
  IsStartDownload = true;
  CheckDownload();
  if (!mAwaitDownLoadList.empty()) {
    if (EndSumSize > 0) Script("HotPatchManager:analyEnd(false)");
    Script("HotPatchManager:analyBegin()");
    StartDownload();
    return;
  }
  Finish(mRefusedNames.empty());
}

void DownLoadManager::CheckDownload() {
  mLoserDownLoadList.clear();
  mAwaitDownLoadList.clear();
  EndSumSize = 0.0f;
  Log::I("[HotPatchManager] 开始对比本地之前下载的文件");
  for (const auto& file : mDownLoadList) {
    const fs::path target = hotupdate::PathInside(mDownLoadPath, file.Name);
    if (!FileMatches(target, file.Md5)) {
      mAwaitDownLoadList.push_back(
          std::make_shared<DownLoadAsset>(GetDownUrl(file.Name), file.Name, mDownLoadPath, file.Size));
    } else {
      if (!mDownPath[file.Name]) EndSumSize += file.Size;
      Log::I(Format("[HotPatchManager] 重复文件有:{0}", {file.Name}));
    }
  }
  Log::I("[HotPatchManager] 开始对比本地之前下载的文件");
}

void DownLoadManager::CancelRunning() {
  // A replaced download's transfers stop before the new one looks at the
  // files: two writers of one part, or an old transfer renaming its file over
  // one already checked, would install bytes that nothing verified.
  for (auto& [name, item] : mAlreadyDownDic)
    if (auto* asset = dynamic_cast<DownLoadAsset*>(item.get())) asset->Cancel();
  for (auto& item : mAwaitDownLoadList)
    if (auto* asset = dynamic_cast<DownLoadAsset*>(item.get())) asset->Cancel();
  mAlreadyDownDic.clear();
}

void DownLoadManager::StartItem(const std::shared_ptr<DownLoadItem>& item) {
  mAlreadyDownDic[item->FileName()] = item;
  if (auto* asset = dynamic_cast<DownLoadAsset*>(item.get()); asset && !asset->BodyReceived) WatchBody(*asset);
  // The transfer holds its item (the callback lives in the task): a new
  // DownLoad empties the running map while the last one's transfers may still
  // run. A transfer no longer in the map is not this attempt's to report.
  StartCoroutine(item->Download([this, item](DownLoadItem* done) {
    if (auto it = mAlreadyDownDic.find(done->FileName()); it != mAlreadyDownDic.end() && it->second == item)
      DownloadCallback(done);
  }));
}

void DownLoadManager::WatchBody(DownLoadAsset& asset) {
  // Only a transfer of this attempt (running, or asked for ahead) makes room.
  asset.BodyReceived = [this, raw = &asset] {
    auto it = mAlreadyDownDic.find(raw->FileName());
    const bool running = it != mAlreadyDownDic.end() && it->second.get() == raw;
    const bool ahead = std::any_of(mAwaitDownLoadList.begin(), mAwaitDownLoadList.end(),
                                   [raw](const std::shared_ptr<DownLoadItem>& w) { return w.get() == raw; });
    if (running || ahead) PrepareNext();
  };
}

void DownLoadManager::PrepareNext() {
  // A body has arrived and its file is being written: the next waiting file
  // is asked for now, so the network does not wait for the disk. It starts
  // (its log line, its place among the running ones) only when a callback
  // takes it, as before. Each body that arrives lets one more be sent, so at
  // most mMaxCoroutineCount are on the network; files asked for ahead are
  // kept to as many, which bounds the bytes waiting for the writers.
  int ahead = 0;
  for (const auto& waiting : mAwaitDownLoadList) {
    auto* asset = dynamic_cast<DownLoadAsset*>(waiting.get());
    if (!asset) return;
    if (asset->Prepared()) {
      if (++ahead >= mMaxCoroutineCount) return;
      continue;
    }
    WatchBody(*asset);
    asset->Prepare();
    return;
  }
}

void DownLoadManager::StartDownload() {
  Script("HotPatchManager:markSizeAndTime()");
  startTime = endTime = Clock::now();
  TheSumSize = 0.0f;
  ++mTryDownCount;
  Log::I(Format("[HotPatchManager] 第{0}次下载", {std::to_string(mTryDownCount)}));
  mAlreadyDownDic.clear();
  for (int i = 0; i < mMaxCoroutineCount && !mAwaitDownLoadList.empty(); ++i) {
    auto item = mAwaitDownLoadList.front();
    mAwaitDownLoadList.erase(mAwaitDownLoadList.begin());
    StartItem(item);
  }
}

void DownLoadManager::DownloadCallback(DownLoadItem* item) {
  // Keep the item alive until this call ends: it leaves the running map below.
  std::shared_ptr<DownLoadItem> keep;
  if (auto it = mAlreadyDownDic.find(item->FileName()); it != mAlreadyDownDic.end()) keep = it->second;
  const std::string name = item->FileName();
  auto entry = mDownLoadDic.find(name);
  const fs::path target = hotupdate::PathInside(mDownLoadPath, name);
  // A transfer of ours digested the file as it arrived; any other item's
  // file is read back.
  const auto* asset = dynamic_cast<const DownLoadAsset*>(item);
  const bool ok = entry != mDownLoadDic.end() &&
                  (asset && !asset->receivedMd5.empty() && asset->SaveFilePath() == target.string()
                       ? asset->receivedMd5 == entry->second.Md5
                       : FileMatches(target, entry->second.Md5));
  if (!ok) {
    if (keep) mLoserDownLoadList.push_back(keep);
    Log::I("[HotPatchManager] " + name + "下载失败");
  } else {
    endTime = Clock::now();
    if (!mDownPath[name]) {
      TheSumSize += entry->second.Size;
      EndSumSize += entry->second.Size;
    }
    Script("HotPatchManager:setTimeAndSize()");
    DebugLog("[HotPatchManager] " + name + "下载成功 url  " + item->Url());
  }
  mAlreadyDownDic.erase(name);
  if (!mAwaitDownLoadList.empty()) {
    auto next = mAwaitDownLoadList.front();
    mAwaitDownLoadList.erase(mAwaitDownLoadList.begin());
    StartItem(next);
    return;
  }
  if (!mAlreadyDownDic.empty()) return;
  if (mLoserDownLoadList.empty()) {
    Finish(mRefusedNames.empty());
    return;
  }
  if (mTryDownCount >= DOWNLOADCOUNT) {
    Finish(false);
    return;
  }
  for (auto& failed : mLoserDownLoadList)
    mAwaitDownLoadList.push_back(std::make_shared<DownLoadAsset>(
        GetDownUrl(failed->FileName()), failed->FileName(), mDownLoadPath, mDownLoadDic[failed->FileName()].Size));
  mLoserDownLoadList.clear();
  StartDownload();
}

void DownLoadManager::Finish(bool ok) {
  IsStartDownload = false;
  Log::I(ok ? "[HotPatchManager] 下载成功" : "[HotPatchManager] 下载失败");
  // The callback may start the next download, which replaces LoadOver.
  auto callback = LoadOver;
  if (callback) callback(ok);
}

}  // namespace VDX
