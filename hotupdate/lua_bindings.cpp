/*
 * Exposes the download and candy types to Lua, adding guards where a script could otherwise upset
 * a running transfer. Transfers started by a script run as a coroutine on the DownLoadManager,
 * which shares ownership of the item and calls the script back after the transfer has ended.
 * Fields that describe transfers in progress are mostly registered read-only, and wrappers refuse
 * unsuitable file names and a restart over running transfers. The candy half gives scripts the
 * same static state that the C++ start-up code uses.
 */
#include "hotupdate/lua_bindings.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "hotupdate/down_load_manager.h"
#include "hotupdate/hot_candy_manager.h"
#include "hotupdate/package_files.h"
#include "lua/lua.h"

namespace VDX {

namespace {

using lua::Class;
using N = const std::string&;

double Seconds(DownLoadManager::Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

using ItemPtr = std::shared_ptr<DownLoadItem>;
using ScriptItemCallback = std::function<void(ItemPtr)>;

// A transfer a script started: the frame keeps the item alive until the
// transfer ends, whether or not the script still holds it, and the script's
// callback gets the item as a shared object it may keep. The base transfer
// ends without calling back, and so does this.
engine::Task TransferForScript(ItemPtr item, ScriptItemCallback callback) {
  // This local lives in the coroutine frame and so outlasts the co_await, which keeps the pointer
  // captured below valid for the whole transfer.
  bool finished = false;
  bool* flag = &finished;
  // The inner callback only records that the transfer called back. It receives a raw pointer,
  // which a script could not keep, so the script's callback waits until the shared pointer can be
  // passed.
  engine::Task transfer = item->Download([flag](DownLoadItem*) { *flag = true; });
  co_await std::move(transfer);
  // A transfer that ended without calling back leaves finished false, and the script hears
  // nothing. An empty callback is allowed.
  if (finished && callback) callback(item);
}

// Both refusals are thrown before the coroutine is created, so they come out of the script's own
// Download call and not out of a later frame. The manager is needed even for an item the script
// built itself, because it runs the coroutine.
engine::Coroutine StartTransfer(ItemPtr item, ScriptItemCallback callback) {
  if (!item) throw lua::Error("DownLoadItem:Download: no item");
  DownLoadManager* manager = DownLoadManager::Instance();
  if (!manager) throw lua::Error("DownLoadItem:Download: the download manager is not available");
  return manager->StartCoroutine(TransferForScript(std::move(item), std::move(callback)));
}

// A script-built transfer writes `<savePath>/<fileName>`: a name that would
// leave that directory is refused, as the manager refuses it for manifests.
std::shared_ptr<DownLoadAsset> MakeAsset(N urlBase, N fileName, N savePath, float fileSize) {
  // PathInside answers with an empty path for a name it refuses: "maps/a.bin" passes, while
  // "../a.bin", "/a.bin" and an empty name raise the error. The check runs before the object
  // exists, so no asset with such a name reaches a script through this constructor.
  if (hotupdate::PathInside(savePath, fileName).empty())
    throw lua::Error("DownLoadAsset: file name '" + fileName + "' leaves the directory " + savePath);
  return std::make_shared<DownLoadAsset>(urlBase, fileName, savePath, fileSize);
}

// DownLoadItem comes before DownLoadAsset, which names it as its base. A new type that derives
// from one of these belongs after its base as well.
void RegisterDownload(lua::State& s) {
  Class<DownErr>(s, "VDX.DownErr")
      .Constructor<>()
      .Field("name", &DownErr::name)
      .Field("err", &DownErr::err)
      .Method("ToJson", &DownErr::ToJson);
  Class<DownloadData>(s, "VDX.DownloadData")
      .Constructor<>()
      .Field("Url", &DownloadData::Url)
      .Field("MD5", &DownloadData::MD5)
      .Field("FileName", &DownloadData::FileName)
      .Field("FileLength", &DownloadData::FileLength);
  Class<DownLoadWorkerData>(s, "VDX.DownLoadWorkerData")
      .Constructor<>()
      .Field("State", &DownLoadWorkerData::State)
      .Field("TargetPath", &DownLoadWorkerData::TargetPath)
      .Field("DownLoadArray", &DownLoadWorkerData::DownLoadArray);
  // No constructor is registered here, so a script that wants its own transfer builds a
  // DownLoadAsset. Download is bound to a lambda taking a shared pointer, because the coroutine
  // has to share ownership of the item; a plain member binding would pass only the object.
  Class<DownLoadItem>(s, "VDX.DownLoadItem")
      .Property("Url", [](const DownLoadItem& i) { return i.Url(); })
      .Property("SavePath", [](const DownLoadItem& i) { return i.SavePath(); })
      .Property("FileName", [](const DownLoadItem& i) { return i.FileName(); })
      .Property("SaveFilePath", [](const DownLoadItem& i) { return i.SaveFilePath(); })
      .Property("FileLength", &DownLoadItem::FileLength)
      .Property("CurLength", &DownLoadItem::CurLength)
      .Property("StartDownLoad", &DownLoadItem::StartDownLoad)
      // The transfer's own record: the manager and the transfer rely on where it
      // points, so only the two counters kept for scripts are writable.
      .ReadOnlyField("m_Url", &DownLoadItem::m_Url)
      .ReadOnlyField("m_SavePath", &DownLoadItem::m_SavePath)
      .ReadOnlyField("m_FileName", &DownLoadItem::m_FileName)
      .ReadOnlyField("m_SaveFilePath", &DownLoadItem::m_SaveFilePath)
      .Field("m_FileLength", &DownLoadItem::m_FileLength)
      .Field("m_CurLength", &DownLoadItem::m_CurLength)
      .ReadOnlyField("m_StartDownLoad", &DownLoadItem::m_StartDownLoad)
      .Method("Download", [](ItemPtr self, ScriptItemCallback cb) { return StartTransfer(std::move(self), std::move(cb)); })
      .Method("GetProcess", &DownLoadItem::GetProcess)
      .Method("GetCurLength", &DownLoadItem::GetCurLength)
      .Method("Destory", &DownLoadItem::Destory);
  // The constructor goes through MakeAsset, so the file name is checked for each asset a script
  // builds. m_fileSize and m_WebRequest can be read but not replaced.
  Class<DownLoadAsset, DownLoadItem>(s, "VDX.DownLoadAsset")
      .Constructor(&MakeAsset)
      .ReadOnlyField("m_fileSize", &DownLoadAsset::m_fileSize)
      .ReadOnlyField("m_WebRequest", &DownLoadAsset::m_WebRequest)
      .StaticFunction("CreateFile", &DownLoadAsset::CreateFile);

  // Scripts reach the manager through Instance; no constructor is offered. The writable fields are
  // LoadOver, mMaxCoroutineCount and LoadFileCount. Keep a container or counter that the transfers
  // rely on read-only when adding to this list.
  Class<DownLoadManager, engine::Component>(s, "VDX.DownLoadManager")
      .StaticProperty("Instance", [] { return DownLoadManager::Instance(); })
      .Constant("DOWNLOADCOUNT", DownLoadManager::DOWNLOADCOUNT)
      .ReadOnlyField("mTargetPath", &DownLoadManager::mTargetPath)
      .ReadOnlyField("mDownLoadUrl", &DownLoadManager::mDownLoadUrl)
      .ReadOnlyField("mDownLoadPath", &DownLoadManager::mDownLoadPath)
      .Property("resourceManifest", [](DownLoadManager& m) { return m.resourceManifest; })
      .Property("mDownLoadList", [](DownLoadManager& m) { return m.mDownLoadList; })
      // Fresh copies (see the binding layer's container conversion), read-only:
      // the running transfers are held by these lists, and a script that
      // replaced one would free a transfer while it runs.
      .ReadOnlyField("mDownLoadDic", &DownLoadManager::mDownLoadDic)
      .ReadOnlyField("mDownPath", &DownLoadManager::mDownPath)
      .ReadOnlyField("mAwaitDownLoadList", &DownLoadManager::mAwaitDownLoadList)
      .ReadOnlyField("mLoserDownLoadList", &DownLoadManager::mLoserDownLoadList)
      .ReadOnlyField("mAlreadyDownDic", &DownLoadManager::mAlreadyDownDic)
      .Field("LoadOver", &DownLoadManager::LoadOver)
      .Field("mMaxCoroutineCount", &DownLoadManager::mMaxCoroutineCount)
      .ReadOnlyField("mTryDownCount", &DownLoadManager::mTryDownCount)
      .ReadOnlyField("IsStartDownload", &DownLoadManager::IsStartDownload)
      .Field("LoadFileCount", &DownLoadManager::LoadFileCount)
      .ReadOnlyField("LoadSumSize", &DownLoadManager::LoadSumSize)
      .ReadOnlyField("EndSumSize", &DownLoadManager::EndSumSize)
      .ReadOnlyField("TheSumSize", &DownLoadManager::TheSumSize)
      .Property("startTime", [](DownLoadManager& m) { return Seconds(m.startTime); })
      .Property("endTime", [](DownLoadManager& m) { return Seconds(m.endTime); })
      .Method("SetDownLoadPath", &DownLoadManager::SetDownLoadPath)
      .Method("SetTargetPath", &DownLoadManager::SetTargetPath)
      .Method("DownLoadJson", [](DownLoadManager& m, N url, N downLoadPath, N targetPath, N data,
                                 std::function<void(bool)> cb) {
        // The callback arrives by value and is moved on, so the manager receives this call's own
        // copy. The script call itself returns no value.
        m.DownLoadJson(url, downLoadPath, targetPath, data, std::move(cb));
      })
      .Method("CheckDownList", &DownLoadManager::CheckDownList)
      .Method("DownLoad", [](DownLoadManager& m, N url, N downLoadPath, N targetPath,
                             std::shared_ptr<ProjectManifest> data, std::function<void(bool)> cb) {
        // Takes the manifest as a shared object where DownLoadJson takes a string, so a script can
        // pass on a manifest it already holds.
        m.DownLoad(url, downLoadPath, targetPath, data, std::move(cb));
      })
      .Method("CheckDownload", &DownLoadManager::CheckDownload)
      // A new attempt empties the running map, which holds the running
      // transfers: started over them it would free transfers still writing.
      .Method("StartDownload", [](DownLoadManager& m) {
        // mAlreadyDownDic is that running map, in spite of its name. With three entries the script
        // gets "StartDownload: 3 transfers are running" and the manager is left untouched.
        if (!m.mAlreadyDownDic.empty())
          throw lua::Error("StartDownload: " + std::to_string(m.mAlreadyDownDic.size()) + " transfers are running");
        m.StartDownload();
      })
      .Method("GetDownUrl", [](const DownLoadManager& m, const DownLoadItem& item) { return m.GetDownUrl(item); })
      .Method("CheckItem", &DownLoadManager::CheckItem)
      .StaticFunction("GetStreamingAssetPath", &DownLoadManager::GetStreamingAssetPath);
}

void RegisterCandy(lua::State& s) {
  // A CandyStatus built by a script starts with both areas at 7 and needDown false, and is
  // separate from the manager's own record. Group names written to the manager's record are what
  // GetGropList returns next.
  Class<CandyStatus>(s, "VDX.CandyStatus")
      .Constructor<>()
      .Field("canUseAreaId", &CandyStatus::canUseAreaId)
      .Field("willDownGroupNames", &CandyStatus::willDownGroupNames)
      .Field("needDown", &CandyStatus::needDown)
      .Field("downAreaId", &CandyStatus::downAreaId)
      .Field("checkGroupNames", &CandyStatus::checkGroupNames);
  // Only the constructor with message and version is offered, so the count and the seconds start
  // at 0 and are set through their fields.
  Class<CandyEventData>(s, "VDX.CandyEventData")
      .Constructor<N, N>()
      .Field("msg", &CandyEventData::msg)
      .Field("g_res_version", &CandyEventData::g_res_version)
      .Field("g_ad_count", &CandyEventData::g_ad_count)
      .Field("g_use_seconds", &CandyEventData::g_use_seconds)
      .Method("ToJson", &CandyEventData::ToJson);
  // GetNowAreaId does not use this type: it looks up "taskArea" in the saved JSON directly, so
  // renaming the field here would not change what C++ reads.
  Class<TaskVO>(s, "VDX.TaskVO").Constructor<>().Field("taskArea", &TaskVO::taskArea);
  // The two flags are bound by address, so a script's write is seen at once by GetIsCanDownCandy
  // and GetIsNeedForceCandy. candyStatus has only a getter: a script can change the record's
  // fields but cannot put another record in its place.
  Class<HotCandyManager>(s, "VDX.HotCandyManager")
      .StaticField("canDownCandy", &HotCandyManager::canDownCandy)
      .StaticField("isNeedForceCandy", &HotCandyManager::isNeedForceCandy)
      .Constant("KEY_NOW_CANDY_VERSION", HotCandyManager::KEY_NOW_CANDY_VERSION)
      .StaticProperty("candyStatus", [] { return HotCandyManager::candyStatus; })
      .StaticFunction("CheckStartGame", &HotCandyManager::CheckStartGame)
      .StaticFunction("CheckDownStatus", &HotCandyManager::CheckDownStatus)
      .StaticFunction("CheckGroupCanUse", [](std::shared_ptr<ProjectManifest> m, std::vector<std::string> names) {
        // The parameter m keeps the manifest alive during the check, which takes a raw pointer. A
        // null manifest gives -1.
        return HotCandyManager::CheckGroupCanUse(m.get(), names);
      })
      .StaticFunction("CopyFromDownToCandy", &HotCandyManager::CopyFromDownToCandy)
      .StaticFunction("GetFreeSizeEnough", &HotCandyManager::GetFreeSizeEnough)
      .StaticFunction("GetNowAreaId", &HotCandyManager::GetNowAreaId)
      .StaticFunction("CheckNeedDown", &HotCandyManager::CheckNeedDown)
      .StaticFunction("GetCandyAreaId", &HotCandyManager::GetCandyAreaId)
      .StaticFunction("GetGropList", &HotCandyManager::GetGropList)
      .StaticFunction("GetIsCanDownCandy", &HotCandyManager::GetIsCanDownCandy)
      .StaticFunction("GetIsNeedForceCandy", &HotCandyManager::GetIsNeedForceCandy)
      .StaticFunction("StartLoadCandyRes", &HotCandyManager::StartLoadCandyRes)
      .StaticFunction("StartForceLoadCandyRes", &HotCandyManager::StartForceLoadCandyRes);
}

}  // namespace

// Neither half names a type registered by the other, so these two calls may run in either order.
void RegisterHotUpdateLua(lua::State& state) {
  RegisterDownload(state);
  RegisterCandy(state);
}

}  // namespace VDX
