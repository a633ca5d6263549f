/*
 * Brings the cached seed tables up to the server's set. Init loads the cached and packaged
 * manifests and must come first, because the server's manifest is later compared with the local
 * one. RequestServerVersion fetches that manifest, and its callback builds a list of tables to
 * download and starts a limited number at once. Each finished table is moved into the cache and
 * starts the next one waiting. The version file is written only after a batch without failures, so
 * the recorded version does not run ahead of the tables.
 */
#include "seeds/net/versions.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "engine/core/application.h"
#include "engine/web/web_request.h"
#include "seeds/events/seed_ta_event.h"
#include "seeds/system/seed_setting.h"
#include "seeds/system/seed_system.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/log.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/serialize_tool.h"

namespace SolitaireSeed {

namespace {

// Uses the loaded setting when there is one and falls back to the static default, so a path can be
// built without a setting object. CdnDir does the same for the address.
std::string CacheDir() {
  if (SeedSetting* s = SeedSystem::Setting.Get()) return s->CachePath();
  return SeedSetting::MakeCachePath();
}

std::string CdnDir() {
  if (SeedSetting* s = SeedSystem::Setting.Get()) return s->Url();
  return SeedSetting::MakeUrl();
}

}  // namespace

// ---------------------------------------------------------------- VersionRequest

std::string VersionRequest::URL() const { return CdnDir() + "/" + kSeedVersionFileName; }

engine::Task VersionRequest::SendRequest(std::function<void(VersionRequest&)> callback) {
  auto self = shared_from_this();
  Status = VersionRequestStatus::Downloading;
  auto request = engine::WebRequest::Get(URL());
  request->timeout = TimeoutSeconds;
  request->SendWebRequest();
  while (!request->isDone()) {
    Progress = request->downloadProgress();
    co_await engine::NextFrame{};
  }
  Progress = request->downloadProgress();
  if (request->result() == engine::WebRequestResult::Success) {
    Text = request->downloadHandler->text();
    try {
      Version = VersionManifest::Parse(Text);
      // Version is already assigned when this throws, so a Failed request may still hold a
      // manifest; readers must check Status first.
      VersionManifest::ParseVersion(Version.version);  // a bad version fails here, not mid-batch
      Error.reset();
      Status = VersionRequestStatus::Success;
    } catch (const std::exception& e) {
      // A broken version file ends the check like a failed request.
      Error = std::string("invalid version file: ") + e.what();
      Status = VersionRequestStatus::Failed;
    }
  } else {
    Error = request->error();
    Status = VersionRequestStatus::Failed;
  }
  request->Dispose();
  // Runs after success and failure alike, once Status and Error are final.
  if (callback) callback(*this);
}

// ---------------------------------------------------------------- SeedDownload

bool SeedDownload::IsPlainFileName(const std::string& name) {
  // Refuses names such as "..", "a/b" or "c:x". The bytes are read as unsigned because a signed
  // char would make non-ASCII UTF-8 bytes negative, and the control character test would refuse
  // them.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  return true;
}

engine::Task SeedDownload::StartDownload(std::function<void(SeedDownload&)> callback) {
  auto self = shared_from_this();
  Status = SeedDownloadStatus::Downloading;
  const std::string& name = DownFileInfo.name;
  if (!IsPlainFileName(name)) {
    // The name comes from the server: never let it place a file outside the cache.
    Log::E("[Versions] seed file name is not a plain file name, not downloaded: " + name);
    Status = SeedDownloadStatus::Failed;
    // A refused name still reports back, because OnDownloadEnd has to remove the entry and move
    // the batch on.
    if (callback) callback(*this);
    co_return;
  }
  // The download goes to its own path, so a partial or wrong file does not replace a cached table.
  // CopyToCache puts it in place after the check.
  savePath_ = CacheDir() + "/" + kDownloadCacheDir + name;
  downloader_ = std::make_shared<FileDownloader>();
  downloader_->MainUrl = CdnDir() + "/" + name;
  downloader_->FallbackUrl = "";
  downloader_->SavePath = savePath_;
  downloader_->Md5 = DownFileInfo.md5;
  downloader_->MaxRetryTimes = 3;
  engine::Task download = downloader_->DownloadFile(TimeoutSeconds);  // named: see FileDownloader
  co_await std::move(download);
  Status = downloader_->Status == DownloadStatus::Success ? SeedDownloadStatus::Success : SeedDownloadStatus::Failed;
  if (callback) callback(*this);
}

void SeedDownload::CopyToCache(const std::string& path) {
  // If the copy throws, the delete is not reached and the downloaded file is kept.
  FileTool::CopyFile(savePath_, path);
  FileTool::DeleteFile(savePath_);
}

// ---------------------------------------------------------------- Versions

std::string Versions::VersionCachePath() { return CacheDir() + "/" + kSeedVersionFileName; }

// Matches the whole name, so one with an extension gives 0, as does any other unknown table. The
// number is used only for the events sent below.
int Versions::GetSeedTypeIntByFileName(const std::string& name) {
  if (name == "solitaire_seed_config") return 1;
  if (name == "solitaire_normal3_config") return 2;
  if (name == "solitaire_challenge1_config") return 3;
  if (name == "solitaire_challenge3_config") return 4;
  return 0;
}

void Versions::Init() {
  Log::I("[Versions] 开始初始化");
  auto cached = SerializeTool::LoadJson<VersionManifest>(VersionCachePath());
  CacheVeirsion = cached ? std::make_shared<VersionManifest>(std::move(*cached)) : nullptr;

  // Starts from a default manifest, version "1.0", so the pointer is not null when it is read
  // below, even if no packaged text is loaded.
  PackageVeirsion = std::make_shared<VersionManifest>();
  if (SeedSystem::CanUsePacakeConfig) {
    const std::string name = std::string("solitaire_seed_version") + (SeedSystem::IsDebug ? "_test" : "");
    auto text = SeedSystem::LoadTextFile(name);
    if (text && !text->empty()) PackageVeirsion = std::make_shared<VersionManifest>(VersionManifest::Parse(*text));
  }
  Log::I("[Versions] 包内版本是:" + PackageVeirsion->version + " 缓存版本是:" +
         (CacheVeirsion ? CacheVeirsion->version : std::string("null")));
  // Only an older cache is dropped: 1.2 gives way to a packaged 1.3, while equal versions keep the
  // cache.
  if (CacheVeirsion && *CacheVeirsion < *PackageVeirsion) {
    CacheVeirsion = nullptr;  // the cached files stay on disk
    Log::I("[Versions] 包内版本高 走包内的种子");
  }
}

void Versions::RequestServerVersion() {
  // Any status but None stops here, a failed one included, so this request object is sent once.
  if (VersionRequest->Status != VersionRequestStatus::None) return;
  Log::I("[Versions] 开始请求服务器种子Version");
  // A weak reference keeps the running routine from holding this object alive; if it is gone when
  // the answer arrives, the callback does nothing.
  std::weak_ptr<Versions> weak = weak_from_this();
  VersionRequest->TimeoutSeconds = TimeoutSeconds;
  // The type needs its full name because the member VersionRequest hides it inside this class.
  SeedSystem::StartCoroutine(VersionRequest->SendRequest([weak](::SolitaireSeed::VersionRequest& r) {
    auto self = weak.lock();
    if (!self) return;
    if (r.Status == VersionRequestStatus::Success)
      Log::I("[Versions] 请求结成功 服务器版本是: " + r.Version.version);
    else
      Log::W("[Versions] 请求结失败 " + r.Error.value_or(""));
    // Called after a failure too; DownloadSeedConfig checks the status itself and returns.
    self->DownloadSeedConfig();
  }));
}

// Fills downList in two passes: the first finds out whether anything has to change, the second
// picks the tables. Both lists are cleared, so this must not run during a batch.
void Versions::CheckDownLoad() {
  downList.clear();
  failList.clear();
  const auto local = Version();
  // A table an earlier, partly failed batch already put in the cache is not
  // fetched again (its version file was not updated then).
  auto inCache = [](const SeedFileInfo& info) {
    if (!SeedDownload::IsPlainFileName(info.name)) return false;
    const std::string cached = CacheDir() + "/" + info.name;
    if (!FileTool::Exists(cached)) return false;
    // The checksum is built from the file itself, so a damaged or outdated cached table is fetched
    // again.
    const auto md5 = MD5Tool::BuildFileMd5(cached);
    return md5 && *md5 == info.md5;
  };
  const auto& server = VersionRequest->Version.fileList;
  // While the shipped tables are in use, a complete batch switches the next
  // start over to the cache alone, which must then hold the whole set: the
  // tables unchanged since the package are fetched along with the changed ones.
  bool anyChanged = false;
  // Suppose the package holds A and B and the server changed only A. Without a cache in use,
  // anyChanged becomes true and B is fetched as well, unless the cache already has it. With a
  // cache in use the flag stays false and only A is fetched.
  if (!IsCache()) {
    for (const auto& info : server)
      if (!local->Contains(info) && !inCache(info)) anyChanged = true;
  }
  for (const auto& info : server) {
    if (local->Contains(info) && !anyChanged) continue;
    if (inCache(info)) continue;
    downList.push_back(std::make_shared<SeedDownload>(info));
    Log::I("需要下载的种子文件: " + info.name);
  }
}

void Versions::DownloadSeedConfig() {
  if (VersionRequest->Status != VersionRequestStatus::Success) return;
  try {
    // Only a newer local version stops the update. Equal versions go on, so a table whose md5
    // differs is still fetched. The comparison throws on a malformed version, which is logged and
    // ends the update.
    if (*Version() > VersionRequest->Version) return;
  } catch (const std::exception& e) {
    Log::E(e);
    return;
  }
  // Tested before CheckDownLoad, which would otherwise clear the waiting and failed lists of the
  // running batch.
  if (downLoading) return;
  CheckDownLoad();
  downLoading = !downList.empty();
  if (!downLoading) return;

  Log::I("[Versions] 开始下载服务器种子");
  std::string types;
  // Joins the type numbers for the event; the first and third known tables give "1-3".
  for (const auto& d : downList) {
    if (!types.empty()) types += "-";
    types += std::to_string(GetSeedTypeIntByFileName(d->DownFileInfo.name));
  }
  SeedTaEventHelper::SendDownEvent("down_start", types);

  // Starts the first group only. With four tables and a limit of two, two start here and
  // OnDownloadEnd starts each of the others as a place comes free.
  for (int i = 0; i < maxCoroutineCount && !downList.empty(); ++i) {
    auto d = downList.front();
    downList.erase(downList.begin());
    // Listed before Start, so the end callback can find the entry however soon it runs.
    downingList.push_back(d);
    Start(d);
  }
}

// The caller must already have moved d from downList to downingList, because the batch ends when
// both are empty.
void Versions::Start(const std::shared_ptr<SeedDownload>& d) {
  d->TimeoutSeconds = TimeoutSeconds;
  std::weak_ptr<Versions> weak = weak_from_this();
  SeedSystem::StartCoroutine(d->StartDownload([weak](SeedDownload& done) {
    if (auto self = weak.lock()) self->OnDownloadEnd(done);
  }));
}

void Versions::OnDownloadEnd(SeedDownload& download) {
  const std::string& name = download.DownFileInfo.name;
  const std::string type = std::to_string(GetSeedTypeIntByFileName(name));
  auto it = std::find_if(downingList.begin(), downingList.end(),
                         [&](const std::shared_ptr<SeedDownload>& d) { return d.get() == &download; });
  // Holds an owner of the download past the erase below and gives failList something to store.
  std::shared_ptr<SeedDownload> keep = it != downingList.end() ? *it : download.shared_from_this();

  bool ok = download.Status == SeedDownloadStatus::Success;
  if (ok) {
    Log::I("种子文件: " + name + " 下载成功");
    SeedTaEventHelper::SendDownEvent("down_success", type);
    try {
      download.CopyToCache(CacheDir() + "/" + name);
    } catch (const std::exception& e) {
      // A table that never reached the cache must not be recorded as current.
      Log::E(e);
      // Failing the table here keeps the version file from being saved at the end of the batch.
      ok = false;
    }
  }
  if (!ok) {
    Log::E("种子文件: " + name + " 下载失败");
    failList.push_back(keep);
    SeedTaEventHelper::SendDownEvent("down_failed", type);
  }
  // Removed before the next one is added, so the number running stays within the limit.
  if (it != downingList.end()) downingList.erase(it);

  if (!downList.empty()) {
    auto next = downList.front();
    downList.erase(downList.begin());
    downingList.push_back(next);
    Start(next);
    return;
  }
  // Others are still running; the last of them to finish closes the batch.
  if (!downingList.empty()) return;
  if (!failList.empty()) {
    Log::W("服务器种子文件部分下载失败，版本文件不更新");
  } else {
    Log::I("[Versions] 服务器种子下载完毕");
    // Written last, so a batch cut short leaves the old version on disk. The next check then
    // compares again and skips the tables that already reached the cache.
    SerializeTool::SaveJson(VersionRequest->Version, VersionCachePath());
  }
  // Cleared after a failed batch too, so a later call to DownloadSeedConfig can try again.
  downLoading = false;
}

}  // namespace SolitaireSeed
