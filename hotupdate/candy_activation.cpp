// The start-up decision and the activation copy of HotCandyManager.
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/application.h"
#include "engine/io/player_prefs.h"
#include "foundation/composite_format.h"
#include "foundation/log.h"
#include "foundation/md5.h"
#include "host/build_config.h"
#include "hotupdate/file_workers.h"
#include "hotupdate/hot_candy_manager.h"
#include "hotupdate/package_files.h"
#include "hotupdate/package_signature.h"
#include "platform/sdk_bridge.h"
#include "resources/res_kit_util.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

void DebugLog(const std::string& line) {
  if (BuildConfig::Instance()->IsDebug()) Log::I(line);
}

// Through the platform's analytics manager (there once the native services started).
void SendEvent(const std::string& eventName, const std::string& data) {
  if (auto& analytics = SDKBridge::Instance()->analyticManager) analytics->OnEvent(eventName, data);
}

std::string ManifestDigest(const fs::path& packageDir) { return hotupdate::FileMd5(packageDir / "project.manifest"); }

// Whether the package at `dir` is the one whose scripts failed to start.
bool IsFailedPackage(const fs::path& dir) {
  const std::string& key = HotCandyManager::KEY_FAILED_CANDY;
  return engine::PlayerPrefs::HasKey(key) && engine::PlayerPrefs::GetString(key, "") == ManifestDigest(dir);
}

// Where a copy waits beside its place until the whole package is copied.
constexpr const char* kStagedSuffix = ".incoming";

// Whether the last CopyFromDownToCandy put every file in place. A failed copy
// leaves the installed package whole, and that package passing its check must
// not be taken for the activation of the download (which would delete it).
bool lastCopyComplete = false;
// The MD5 of every file the last CopyFromDownToCandy put in place, by name:
// the bytes written, digested as they were copied.
std::map<std::string, std::string> lastCopyDigests;

// The files of a download copied beside their places in the candy directory
// (`<name>.incoming`), each digested as it was read. The start-up stages the
// download while it checks its digests (one read of every file for both) and
// CopyFromDownToCandy then puts the staged files in place.
struct Staging {
  bool pending = false;  // staged, waiting for CopyFromDownToCandy
  bool candyExisted = true;
  std::vector<std::string> names;
  std::vector<std::pair<fs::path, fs::path>> staged;  // (incoming, final)
  std::string failure;                                // the first in list order, as it is logged
  std::map<std::string, std::string> digests;         // name: MD5 of the bytes staged
};
Staging staging;

// The copy list of a download: its manifest's flat list, the manifest, and
// the signature that goes with the package it covers.
std::vector<std::string> CopyNames(const ProjectManifest* manifest, const fs::path& down) {
  std::vector<std::string> names;
  if (manifest)
    for (const auto& f : manifest->DataList) names.push_back(f.Name);
  names.push_back("project.manifest");
  std::error_code ec;
  if (fs::is_regular_file(down / PackageSignature::FILE_NAME, ec)) names.push_back(PackageSignature::FILE_NAME);
  return names;
}

void AtomicMin(std::atomic<std::size_t>& a, std::size_t v) {
  std::size_t cur = a.load(std::memory_order_relaxed);
  while (v < cur && !a.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

// Stages `names` from the download, a few files at once; past the first copy
// failure in list order nothing more is copied (it is logged when the copy is
// put in place). With `verify` (the download's manifest, whose flat list the
// names begin with) this is also the download's digest check: false when a
// file of the flat list is missing or has another MD5, and nothing then stays
// staged.
bool Stage(std::vector<std::string> names, const ProjectManifest* verify) {
  const fs::path candy = ResKitUtil::CandyPath();
  const fs::path down = ResKitUtil::CandyDownPath();
  std::error_code ec;
  staging = Staging{};
  staging.candyExisted = fs::is_directory(candy, ec);
  staging.names = std::move(names);
  const auto& list = staging.names;
  const std::size_t checked = verify ? std::min(verify->DataList.size(), list.size()) : 0;
  enum : char { kUnknown, kGood, kBad, kUnread };
  struct Item {
    bool copied = false;
    std::string failure;
    std::string md5;
    char verdict = kUnknown;
  };
  std::vector<Item> items(list.size());
  std::atomic<std::size_t> firstFailure{list.size()};
  std::atomic<std::size_t> firstBad{list.size()};
  hotupdate::ParallelFor(list.size(), [&](std::size_t i) {
    if (i > firstBad.load(std::memory_order_relaxed)) return;  // the download is no good already
    Item& item = items[i];
    const std::string& name = list[i];
    const fs::path from = hotupdate::PathInside(down, name);
    const fs::path to = hotupdate::PathInside(candy, name);
    if (i <= firstFailure.load(std::memory_order_relaxed)) {
      if (from.empty() || to.empty()) {
        item.failure = "mirk11 copy refused, the name leaves the package directory: " + name;
      } else {
        // Subdirectories of the package are created inside the candy directory.
        fs::path next = to;
        next += kStagedSuffix;
        std::string error;
        item.copied = hotupdate::CopyFileSafely(from, next, false, &error, &item.md5);
        if (!item.copied) item.failure = "mirk11 copy failed: " + error;
      }
      if (!item.failure.empty()) AtomicMin(firstFailure, i);
    }
    if (i >= checked) return;
    // The digest check of the flat list, as the resource layer's check reads it.
    const FileData& file = verify->DataList[i];
    bool good = ResKitUtil::IsSafeRelativeName(file.Name);
    if (good && !item.copied) {
      std::error_code fileEc;
      const fs::path path = down / file.Name;
      good = fs::is_regular_file(path, fileEc);
      if (good) {
        item.md5 = hotupdate::FileMd5(path);
        if (item.md5.empty()) item.verdict = kUnread;
      }
    }
    if (item.verdict != kUnread) item.verdict = good && item.md5 == file.Md5 ? kGood : kBad;
    if (item.verdict != kGood) AtomicMin(firstBad, i);
  });
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!items[i].copied) continue;
    staging.staged.emplace_back(hotupdate::PathInside(candy, list[i]), hotupdate::PathInside(candy, list[i]));
    staging.staged.back().first += kStagedSuffix;
    staging.digests[list[i]] = items[i].md5;
  }
  if (const std::size_t f = firstFailure.load(); f < list.size()) staging.failure = items[f].failure;
  staging.pending = true;
  if (const std::size_t bad = firstBad.load(); bad < list.size()) {
    // The reader's own message for a file that is there but cannot be read.
    if (items[bad].verdict == kUnread) MD5::BuildFileMd5((down / list[bad]).string());
    return false;
  }
  return true;
}

// Drops what Stage left (a download that is not activated after all).
void DiscardStaging() {
  std::error_code ec;
  for (const auto& [next, to] : staging.staged) fs::remove(next, ec);
  if (!staging.candyExisted) fs::remove_all(ResKitUtil::CandyPath(), ec);
  staging = Staging{};
}

// The installed-package check with digests (the resource layer's, its files
// digested a few at a time), reading again none of `known`.
bool CandyPackageUsable(const ResConfig* base, const std::map<std::string, std::string>* known = nullptr) {
  const std::string candy = ResKitUtil::CandyPath();
  if (!ResKitUtil::CheckCandyAvailable(candy, base, false, false)) return false;
  auto manifest = ResKitUtil::LoadProjectManifest(candy);
  return hotupdate::PackageFilesMatch(manifest.get(), candy, known);
}

std::string Verdict(bool ok) { return ok ? "True" : "False"; }

// The installed-package check for the groups the current area needs. An empty
// list (not even "Default" complete) never makes the candy package usable.
bool CandyUsableForCurrentArea(const ResConfig* base) {
  auto& st = *HotCandyManager::candyStatus;
  if (st.checkGroupNames.empty()) return false;
  const auto saved = st.willDownGroupNames;
  st.willDownGroupNames = st.checkGroupNames;
  const bool ok = CandyPackageUsable(base);
  st.willDownGroupNames = saved;
  Log::I("mirk11 avCandy 可用可用 avcandy " + Verdict(ok));
  return ok;
}

}  // namespace

std::int32_t HotCandyManager::CopyFromDownToCandy() {
  const fs::path candy = ResKitUtil::CandyPath();
  const fs::path down = ResKitUtil::CandyDownPath();
  std::error_code ec;
  fs::create_directories(candy, ec);
  std::vector<std::string> names;
  if (staging.pending) {
    names = staging.names;
  } else {
    auto manifest = ResKitUtil::LoadProjectManifest(down.string());
    names = CopyNames(manifest.get(), down);
  }
  Log::I(Format("mirk11 file count: {0}", {std::to_string(names.size())}));
  // Two passes: every file is first copied beside its place and synced, and
  // only when all copies succeeded are they renamed over the installed files.
  // A full disk half way thus leaves the installed package as it was; the
  // download stays for the next start either way. The start-up has done the
  // first pass already, while it checked the download.
  if (!staging.pending) Stage(names, nullptr);
  staging.pending = false;
  lastCopyComplete = false;
  lastCopyDigests.clear();
  const auto& staged = staging.staged;
  bool copied = staging.failure.empty();
  if (!copied) Log::E(staging.failure);
  // Flushed once all are written, in one go where the system can.
  if (copied && !staged.empty()) {
    std::string error;
    if (!hotupdate::SyncFiles(candy, staged, &error)) {
      Log::E("mirk11 copy failed: " + error);
      copied = false;
    }
  }
  if (!copied) {
    for (const auto& [next, to] : staged) fs::remove(next, ec);
  } else {
    std::set<fs::path> dirs;
    bool renamed = true;
    for (const auto& [next, to] : staged) {
      fs::rename(next, to, ec);
      if (ec) {
        Log::E("mirk11 copy failed: " + to.string() + ": " + ec.message());
        renamed = false;
      }
      dirs.insert(to.parent_path());
    }
    for (const auto& dir : dirs) hotupdate::SyncDirectory(dir);
    lastCopyComplete = renamed;
    if (renamed) lastCopyDigests = std::move(staging.digests);
  }
  staging = Staging{};
  hotupdate::SyncDirectory(candy);
  Log::I("mirk11 copy over");
  return static_cast<std::int32_t>(names.size());
}

void HotCandyManager::CheckStartGame() {
  const bool enough = GetFreeSizeEnough();
  if (!enough) {
    SendEvent("g_not_enoughsize", "");
    DebugLog("** 空间不足，本次不下载也不备份");
  }
  if (PackageSignature::PublicKey().empty())
    Log::W("hot update: this build has no package key; downloaded packages are activated unsigned");
  auto* build = BuildConfig::Instance();
  if (!build->isBackupPack() && !build->isHotPatch()) {
    ResKitUtil::InitCandyName(false);
    return;
  }
  CheckDownStatus();
  hotupdate::RemoveLeftoverAside(ResKitUtil::CandyDownPath());
  canDownCandy = enough;
  auto base = ResKitUtil::LoadResConfig(engine::Application::streamingAssetsPath());
  const std::string down = ResKitUtil::CandyDownPath();
  bool downloaded = ResKitUtil::CheckCandyDownAvailable(down, base.get(), false, false);
  if (downloaded) {
    // The digest check of the download, which copies it beside the candy
    // package as it reads it; what it staged goes again unless activated.
    auto manifest = ResKitUtil::LoadProjectManifest(down);
    downloaded = manifest && !manifest->DataList.empty() && Stage(CopyNames(manifest.get(), down), manifest.get());
  }
  if (downloaded) {
    // Downloaded code runs only when the package is signed with this build's key.
    std::string why;
    if (!PackageSignature::Verify(down, &why)) {
      Log::E("mirk11 the download is not activated, its signature check failed: " + why);
      downloaded = false;
    }
  }
  if (downloaded && IsFailedPackage(down)) {
    // Downloading the same package again (its files carried over from the
    // candy directory) must not bring it back.
    Log::W("mirk11 the download is the candy package whose scripts failed to start; it is not activated");
    downloaded = false;
  }
  if (!downloaded) DiscardStaging();
  if (downloaded) {
    candyStatus->needDown = false;
    const auto start = std::chrono::steady_clock::now();
    DebugLog("** StartGame 有下载完成的资源可用");
    Log::I("mirk11 下载可用");
    std::error_code ec;
    if (!fs::is_directory(ResKitUtil::CandyPath(), ec))
      fs::create_directories(fs::path(ResKitUtil::CandyPath()) / ResKitUtil::DEFAULT_GROUP, ec);
    auto downConfig = ResKitUtil::LoadResConfig(down);
    CandyEventData event("success", downConfig ? downConfig->resVersion : std::string());
    SendEvent("g_use_candy_start", event.ToJson());
    event.g_ad_count = CopyFromDownToCandy();
    const bool ok = lastCopyComplete && CandyPackageUsable(base.get(), &lastCopyDigests);
    Log::I("mirk11 avCandy 复制完成检查一下 avcandy " + Verdict(ok));
    event.g_use_seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() /
        1000.0;
    if (ok) {
      // The copies are on disk (synced by CopyFromDownToCandy) before the
      // version is recorded and the download removed.
      bool changed = false;
      if (engine::PlayerPrefs::GetString(KEY_NOW_CANDY_VERSION, "") != event.g_res_version) {
        engine::PlayerPrefs::SetString(KEY_NOW_CANDY_VERSION, event.g_res_version);
        changed = true;
      }
      if (engine::PlayerPrefs::HasKey(KEY_FAILED_CANDY)) {
        engine::PlayerPrefs::DeleteKey(KEY_FAILED_CANDY);  // a different package: it gets its chance
        changed = true;
      }
      if (changed) engine::PlayerPrefs::Save();
      SendEvent("g_use_candy_ok", event.ToJson());
      // Off the start-up's path: renamed aside now, deleted in the background.
      hotupdate::RemoveTreeAside(ResKitUtil::CandyDownPath());
      candyStatus->canUseAreaId = candyStatus->downAreaId;
      Log::I("mirk11 复制完可用");
      ResKitUtil::InitCandyName(true);
      return;
    }
    event.msg = "fail";
    SendEvent("g_use_candy_error", event.ToJson());
  }
  if (CandyUsableForCurrentArea(base.get())) {
    if (IsFailedPackage(ResKitUtil::CandyPath())) {
      Log::W("hot update: the installed candy package's scripts failed to start in an earlier run; "
             "the built-in package is used until a different download is activated");
      ResKitUtil::InitCandyName(false);
      return;
    }
    ResKitUtil::InitCandyName(true);
    return;
  }
  std::error_code ec;
  const bool recorded = engine::PlayerPrefs::HasKey(KEY_NOW_CANDY_VERSION);
  if (recorded || fs::is_directory(ResKitUtil::CandyPath(), ec)) {
    CandyEventData event("error_candy", engine::PlayerPrefs::GetString(KEY_NOW_CANDY_VERSION, ""));
    SendEvent("g_use_candy_error", event.ToJson());
  }
  ResKitUtil::InitCandyName(false);
}

bool HotCandyManager::FallBackToBuiltin(const std::string& error) {
  if (!ResKitUtil::IsCandy()) return false;
  Log::E("hot update: the candy package's scripts failed to start (" + error +
         "); this run goes on with the built-in package, and the candy package is not used again until a "
         "different download is activated");
  engine::PlayerPrefs::SetString(KEY_FAILED_CANDY, ManifestDigest(ResKitUtil::CandyPath()));
  engine::PlayerPrefs::Save();
  ResKitUtil::InitCandyName(false);
  return true;
}

}  // namespace VDX
