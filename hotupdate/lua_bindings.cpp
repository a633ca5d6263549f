#include "hotupdate/lua_bindings.h"

#include <chrono>

#include "engine/core/component.h"
#include "hotupdate/down_load_manager.h"
#include "hotupdate/hot_candy_manager.h"
#include "lua/lua.h"

namespace VDX {

namespace {

using lua::Class;
using N = const std::string&;

double Seconds(DownLoadManager::Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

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
  Class<DownLoadItem>(s, "VDX.DownLoadItem")
      .Property("Url", [](const DownLoadItem& i) { return i.Url(); })
      .Property("SavePath", [](const DownLoadItem& i) { return i.SavePath(); })
      .Property("FileName", [](const DownLoadItem& i) { return i.FileName(); })
      .Property("SaveFilePath", [](const DownLoadItem& i) { return i.SaveFilePath(); })
      .Property("FileLength", &DownLoadItem::FileLength)
      .Property("CurLength", &DownLoadItem::CurLength)
      .Property("StartDownLoad", &DownLoadItem::StartDownLoad)
      .Method("GetProcess", &DownLoadItem::GetProcess)
      .Method("GetCurLength", &DownLoadItem::GetCurLength)
      .Method("Destory", &DownLoadItem::Destory);
  Class<DownLoadAsset, DownLoadItem>(s, "VDX.DownLoadAsset")
      .ReadOnlyField("m_fileSize", &DownLoadAsset::m_fileSize)
      .StaticFunction("CreateFile", &DownLoadAsset::CreateFile);

  Class<DownLoadManager, engine::Component>(s, "VDX.DownLoadManager")
      .StaticProperty("Instance", [] { return DownLoadManager::Instance(); })
      .Constant("DOWNLOADCOUNT", DownLoadManager::DOWNLOADCOUNT)
      .ReadOnlyField("mTargetPath", &DownLoadManager::mTargetPath)
      .ReadOnlyField("mDownLoadUrl", &DownLoadManager::mDownLoadUrl)
      .ReadOnlyField("mDownLoadPath", &DownLoadManager::mDownLoadPath)
      .Property("resourceManifest", [](DownLoadManager& m) { return m.resourceManifest; })
      .Property("mDownLoadList", [](DownLoadManager& m) { return m.mDownLoadList; })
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
        m.DownLoadJson(url, downLoadPath, targetPath, data, std::move(cb));
      })
      .Method("CheckDownList", &DownLoadManager::CheckDownList)
      .Method("DownLoad", [](DownLoadManager& m, N url, N downLoadPath, N targetPath,
                             std::shared_ptr<ProjectManifest> data, std::function<void(bool)> cb) {
        m.DownLoad(url, downLoadPath, targetPath, data, std::move(cb));
      })
      .Method("CheckDownload", &DownLoadManager::CheckDownload)
      .Method("StartDownload", &DownLoadManager::StartDownload)
      .Method("CheckItem", &DownLoadManager::CheckItem)
      .StaticFunction("GetStreamingAssetPath", &DownLoadManager::GetStreamingAssetPath);
}

void RegisterCandy(lua::State& s) {
  Class<CandyStatus>(s, "VDX.CandyStatus")
      .Constructor<>()
      .Field("canUseAreaId", &CandyStatus::canUseAreaId)
      .Field("willDownGroupNames", &CandyStatus::willDownGroupNames)
      .Field("needDown", &CandyStatus::needDown)
      .Field("downAreaId", &CandyStatus::downAreaId)
      .Field("checkGroupNames", &CandyStatus::checkGroupNames);
  Class<CandyEventData>(s, "VDX.CandyEventData")
      .Constructor<N, N>()
      .Field("msg", &CandyEventData::msg)
      .Field("g_res_version", &CandyEventData::g_res_version)
      .Field("g_ad_count", &CandyEventData::g_ad_count)
      .Field("g_use_seconds", &CandyEventData::g_use_seconds)
      .Method("ToJson", &CandyEventData::ToJson);
  Class<TaskVO>(s, "VDX.TaskVO").Constructor<>().Field("taskArea", &TaskVO::taskArea);
  Class<HotCandyManager>(s, "VDX.HotCandyManager")
      .StaticField("canDownCandy", &HotCandyManager::canDownCandy)
      .StaticField("isNeedForceCandy", &HotCandyManager::isNeedForceCandy)
      .Constant("KEY_NOW_CANDY_VERSION", HotCandyManager::KEY_NOW_CANDY_VERSION)
      .StaticProperty("candyStatus", [] { return HotCandyManager::candyStatus; })
      .StaticFunction("CheckStartGame", &HotCandyManager::CheckStartGame)
      .StaticFunction("CheckDownStatus", &HotCandyManager::CheckDownStatus)
      .StaticFunction("CheckGroupCanUse", [](std::shared_ptr<ProjectManifest> m, std::vector<std::string> names) {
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

void RegisterHotUpdateLua(lua::State& state) {
  RegisterDownload(state);
  RegisterCandy(state);
}

}  // namespace VDX
