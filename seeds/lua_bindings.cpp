// Script bindings of the seed facade, the play history, the version manager and
// the seed events, and the package's opener.
#include <lua/lua.h>

#include <stdexcept>

#include "lua/engine/engine_lua.h"
#include "seeds/config/seed_config_model.h"
#include "seeds/difficulty/dynamic_difficulty.h"
#include "seeds/events/seed_ta_event.h"
#include "seeds/lua_bindings.h"
#include "seeds/net/file_downloader.h"
#include "seeds/net/versions.h"
#include "seeds/system/seed_model.h"
#include "seeds/system/seed_setting.h"
#include "seeds/system/seed_system.h"

namespace SolitaireSeed {

namespace {

// The script functions as installed, so that reading a member gives back the
// function the scripts set.
struct InstalledFunctions {
  // Each of these pairs with one callback slot of SeedSystem. The slot holds a C++ lambda around
  // the script function, and the function cannot be taken back out of that lambda, so the setters
  // keep a second copy here for the property getters.
  lua::Function taEvent, getConstant, getTodayCount, loadTextFile;
};
// Built on the first call and then shared by the whole process, as the static slots of SeedSystem
// are: with two Lua states open, the last one to set a member decides what both read.
InstalledFunctions& Installed() {
  static InstalledFunctions f;
  return f;
}

// The four setters share one shape: record the function first, then either clear the slot or wrap
// the function for C++. Recording comes before the validity test so that a cleared member also
// reads back as cleared.
void SetTaEvent(lua::Function fn) {
  Installed().taEvent = fn;
  if (!fn.valid()) { SeedSystem::TaEventFunc = nullptr; return; }
  // fn is captured by value because the parameter is gone when SeedSystem calls the slot later.
  // Call<void> drops whatever the script function returns.
  SeedSystem::TaEventFunc = [fn](const std::string& name, const std::string& data) { fn.Call<void>(name, data); };
}
void SetGetConstant(lua::Function fn) {
  Installed().getConstant = fn;
  if (!fn.valid()) { SeedSystem::GetConstantFunc = nullptr; return; }
  // A constant the scripts do not have (nil) reads as "".
  SeedSystem::GetConstantFunc = [fn](const std::string& key) {
    // Asking for an optional lets a nil result arrive as an empty value, which value_or then
    // replaces; C++ therefore gets a plain string in both cases.
    return fn.Call<std::optional<std::string>>(key).value_or(std::string());
  };
}
void SetGetTodayCount(lua::Function fn) {
  Installed().getTodayCount = fn;
  if (!fn.valid()) { SeedSystem::GetTodayCountFunc = nullptr; return; }
  SeedSystem::GetTodayCountFunc = [fn]() { return fn.Call<std::optional<int32_t>>().value_or(0); };
}
void SetLoadTextFile(lua::Function fn) {
  Installed().loadTextFile = fn;
  if (!fn.valid()) { SeedSystem::LoadTextFileFunc = nullptr; return; }
  // Unlike the two setters above, no default is filled in: the empty optional goes on to C++, so a
  // nil result stays distinct from an empty text.
  SeedSystem::LoadTextFileFunc = [fn](const std::string& name) { return fn.Call<std::optional<std::string>>(name); };
}

// SeedSystem.StartCoroutine(fn): the script routine runs on the Setting
// component as any component's StartCoroutine runs it; the handle comes back.
int StartCoroutineL(lua_State* L) {
  if (!lua_isfunction(L, 1)) lua::ThrowTypeError(L, 1, "function");
  lua::Function routine = lua::Stack<lua::Function>::Get(L, 1);
  SeedSetting* setting = SeedSystem::Setting.Get();
  if (setting == nullptr) throw std::logic_error("SeedSystem.Setting is not set: call SeedSystem.Init first");
  // Two values go on the stack: the component, then its StartCoroutine member at -1. Popping both
  // restores the stack the script called with, and start is used after that, so it must be read
  // before the pop.
  lua::Push(L, setting);
  lua_getfield(L, -1, "StartCoroutine");  // the method every component has
  lua::Function start = lua::Stack<lua::Function>::Get(L, -1);
  lua_pop(L, 2);
  if (!start.valid()) throw std::logic_error("SeedSetting has no StartCoroutine: bind the engine's classes first");
  // The member was fetched as a plain field, so the component is passed explicitly as the first
  // argument, as setting:StartCoroutine(routine) does in Lua. The result is taken as a lua::Ref
  // and pushed back without being interpreted.
  lua::Push(L, start.Call<lua::Ref>(setting, routine));
  return 1;
}

// A script callback of a frame-driven routine, called with the routine's
// object when it ends; nil for none.
template <class T>
std::function<void(T&)> Callback(lua::Function fn) {
  // A callable comes back even when the script passed nil, and the test is made when the routine
  // ends; the C++ routines need no case for a missing callback. The object goes over by address,
  // not as a copy made here.
  return [fn](T& done) {
    if (fn.valid()) fn.Call<void>(&done);
  };
}

void RegisterFacade(lua::State& s) {
  // Scripts find members by these texts, spelling included, so CanUsePacakeConfig has to stay as
  // it is while scripts use it. init, Versions, SeedModel, ConfigModel, DynamicModel and
  // curSeedType get a getter and no setter: scripts read them but do not replace them.
  lua::Class<SeedSystem>(s, "SolitaireSeed.SeedSystem")
      .StaticField("CanUsePacakeConfig", &SeedSystem::CanUsePacakeConfig)
      .StaticField("IsDebug", &SeedSystem::IsDebug)
      .StaticProperty("TaEventFunc", [] { return Installed().taEvent; }, &SetTaEvent)
      .StaticProperty("GetConstantFunc", [] { return Installed().getConstant; }, &SetGetConstant)
      .StaticProperty("GetTodayCountFunc", [] { return Installed().getTodayCount; }, &SetGetTodayCount)
      .StaticProperty("LoadTextFileFunc", [] { return Installed().loadTextFile; }, &SetLoadTextFile)
      .StaticProperty("Setting", [] { return SeedSystem::Setting.Get(); },
                      [](SeedSetting* setting) { SeedSystem::Setting = setting; })
      .StaticProperty("init", [] { return SeedSystem::init; })
      .StaticProperty("Versions", [] { return SeedSystem::Versions; })
      .StaticProperty("SeedModel", [] { return SeedSystem::SeedModel; })
      .StaticProperty("ConfigModel", [] { return SeedSystem::ConfigModel; })
      .StaticProperty("DynamicModel", [] { return SeedSystem::DynamicModel; })
      .StaticProperty("curSeedType", [] { return SeedSystem::curSeedType; })
      .StaticFunction("GetConstant", &SeedSystem::GetConstant)
      .StaticFunction("GetTodayCount", &SeedSystem::GetTodayCount)
      .StaticFunction("LoadTextFile", &SeedSystem::LoadTextFile)
      .StaticFunction("TaEvent", &SeedSystem::TaEvent)
      .RawStaticFunction<&StartCoroutineL>("StartCoroutine")
      .StaticFunction("Init", &SeedSystem::Init)
      .StaticFunction("IsOpen", &SeedSystem::IsOpen)
      .StaticFunction("GetSolitaireNor1Seed", &SeedSystem::GetSolitaireNor1Seed)
      .StaticFunction("GetSolitaireNor3Seed", &SeedSystem::GetSolitaireNor3Seed)
      .StaticFunction("GetSolitaireCha1Seed", &SeedSystem::GetSolitaireCha1Seed)
      .StaticFunction("GetSolitaireCha3Seed", &SeedSystem::GetSolitaireCha3Seed)
      .StaticFunction("GetSeed", [](EGameType type, EDraw draw, int32_t layerFlag, float layer, int32_t lineFlag,
                                    int32_t totalEnterCount, int32_t todayEnterCount, bool bUseNewUserSeed) {
        // GetSeed is bound under one name with two argument lists, and the count tells them apart:
        // eight arguments reach this call, three reach the one below.
        return SeedSystem::GetSeed(type, draw, layerFlag, layer, lineFlag, totalEnterCount, todayEnterCount,
                                   bUseNewUserSeed);
      })
      .StaticFunction("GetSeed", [](EGameType type, EDraw draw, int32_t drawIndex) {
        return SeedSystem::GetSeed(type, draw, drawIndex);
      })
      .StaticFunction("PlaySeed", &SeedSystem::PlaySeed)
      .StaticFunction("OnGameEnd", &SeedSystem::OnGameEnd)
      .StaticFunction("RandomSeed", &SeedSystem::RandomSeed);

  // A component: scripts start their routines on it (StartCoroutine).
  lua::Class<SeedSetting, engine::Component>(s, "SolitaireSeed.SeedSetting")
      .Field("FallbackUrl", &SeedSetting::FallbackUrl)
      .Field("CacheDirName", &SeedSetting::CacheDirName)
      .Property("Url", &SeedSetting::Url)
      .Property("CachePath", &SeedSetting::CachePath)
      .StaticFunction("GetSeedSetting", &SeedSetting::GetSeedSetting);

  lua::Class<SeedVO>(s, "SolitaireSeed.SeedVO").Constructor<>().Field("HistorySeedIds", &SeedVO::HistorySeedIds);
  lua::Class<PlaySeedData>(s, "SolitaireSeed.PlaySeedData")
      .Constructor<>()
      .Field("Time", &PlaySeedData::Time)
      .Field("Item", &PlaySeedData::Item);
  lua::Class<SeedModel>(s, "SolitaireSeed.SeedModel")
      .Constant("SEED_MAX", SeedModel::SEED_MAX)
      .Constant("KEY", std::string(SeedModel::KEY))
      .Field("vo", &SeedModel::vo)
      .Field("playData", &SeedModel::playData)
      .Method("InitModel", &SeedModel::InitModel)
      .Method("GetHistorySeedIds", [](const SeedModel& m) { return m.GetHistorySeedIds(); })
      .Method("PlaySeed", &SeedModel::PlaySeed)
      .Method("OnGameEnd", &SeedModel::OnGameEnd)
      .Method("ContainsSeed", &SeedModel::ContainsSeed)
      .Method("SaveModel", &SeedModel::SaveModel);
}

// The plain records come first, then the objects that do the transfers, then Versions, which shows
// its lists and its request to the scripts. The transfer objects follow one pattern: results are
// read-only fields, and the start method hands a C++ routine to SeedSystem::StartCoroutine.
void RegisterVersions(lua::State& s) {
  lua::Enum<VersionRequestStatus>(s, "SolitaireSeed.VersionRequestStatus");
  lua::Enum<SeedDownloadStatus>(s, "SolitaireSeed.SeedDownloadStatus");
  lua::Enum<DownloadStatus>(s, "SolitaireSeed.DownloadStatus");

  lua::Class<SeedFileInfo>(s, "SolitaireSeed.SeedFileInfo")
      .Constructor<>()
      .Field("name", &SeedFileInfo::name)
      .Field("md5", &SeedFileInfo::md5);
  // Two metamethods are enough for the four ordering operators, since Lua evaluates a > b as b < a
  // and a >= b as b <= a.
  lua::Class<VersionManifest>(s, "SolitaireSeed.VersionManifest")
      .Constructor<>()
      .Field("md5", &VersionManifest::md5)
      .Field("version", &VersionManifest::version)
      .Field("fileList", &VersionManifest::fileList)
      .Method("Contains", &VersionManifest::Contains)
      // -1, 0 or 1 by version, for the comparisons
      .Method("CompareTo", [](const VersionManifest& a, const VersionManifest& b) {
        // Just the version members are compared: two manifests with the same version and different
        // md5 or fileList give the result for equal versions.
        return VersionManifest::CompareVersions(a.version, b.version);
      })
      .StaticFunction("CompareVersions", &VersionManifest::CompareVersions)
      // a < b, a <= b, a > b and a >= b compare the versions, as in C++.
      .MetaMethod("__lt", [](const VersionManifest& a, const VersionManifest& b) { return a < b; })
      .MetaMethod("__le", [](const VersionManifest& a, const VersionManifest& b) { return a <= b; });
  lua::Class<VersionRequest>(s, "SolitaireSeed.VersionRequest")
      .ReadOnlyField("Status", &VersionRequest::Status)
      .ReadOnlyField("Version", &VersionRequest::Version)
      .ReadOnlyField("Progress", &VersionRequest::Progress)
      .ReadOnlyField("Text", &VersionRequest::Text)
      .ReadOnlyField("Error", &VersionRequest::Error)
      .Property("URL", &VersionRequest::URL)
      .Property("IsDone", &VersionRequest::IsDone)
      // Runs on the seed setting's routines; callback(request) when it ends.
      .Method("SendRequest", [](VersionRequest& r, lua::Function callback) {
        // The request's routine is built first and then handed over to be run; the value
        // StartCoroutine returns goes back to the script.
        return SeedSystem::StartCoroutine(r.SendRequest(Callback<VersionRequest>(std::move(callback))));
      });
  lua::Class<SeedDownload>(s, "SolitaireSeed.SeedDownload")
      .Constructor([](const SeedFileInfo& info) { return std::make_shared<SeedDownload>(info); })
      .ReadOnlyField("Status", &SeedDownload::Status)
      .ReadOnlyField("DownFileInfo", &SeedDownload::DownFileInfo)
      .Property("Progress", &SeedDownload::Progress)
      .Property("IsDone", &SeedDownload::IsDone)
      .Method("CopyToCache", &SeedDownload::CopyToCache)
      // Runs on the seed setting's routines; callback(download) when it ends.
      .Method("StartDownload", [](SeedDownload& d, lua::Function callback) {
        return SeedSystem::StartCoroutine(d.StartDownload(Callback<SeedDownload>(std::move(callback))));
      });
  // The writable fields are the inputs and the read-only ones the outcome. Set the urls, Md5,
  // SavePath and MaxRetryTimes before DownloadFile, which takes the timeout alone as argument.
  lua::Class<FileDownloader>(s, "SolitaireSeed.FileDownloader")
      .Constructor<>()
      .Field("MainUrl", &FileDownloader::MainUrl)
      .Field("FallbackUrl", &FileDownloader::FallbackUrl)
      .Field("Md5", &FileDownloader::Md5)
      .Field("SavePath", &FileDownloader::SavePath)
      .Field("MaxRetryTimes", &FileDownloader::MaxRetryTimes)
      .ReadOnlyField("Status", &FileDownloader::Status)
      .ReadOnlyField("Error", &FileDownloader::Error)
      .ReadOnlyField("Text", &FileDownloader::Text)
      .ReadOnlyField("Progress", &FileDownloader::Progress)
      .Property("IsDone", &FileDownloader::IsDone)
      .Method("GetRequestURL", &FileDownloader::GetRequestURL)
      .Method("HasError", &FileDownloader::HasError)
      .Method("GetError", &FileDownloader::GetError)
      // Runs on the seed setting's routines; poll IsDone.
      .Method("DownloadFile", [](FileDownloader& d, int32_t timeout) {
        // Nothing is returned here, unlike VersionRequest.SendRequest and
        // SeedDownload.StartDownload: the script gets neither a handle nor a callback, and learns
        // the outcome from the read-only fields.
        SeedSystem::StartCoroutine(d.DownloadFile(timeout));
      });
  lua::Class<WebDataRequest>(s, "SolitaireSeed.WebDataRequest")
      .Constructor<>()
      .ReadOnlyField("URL", &WebDataRequest::URL)
      .ReadOnlyField("Text", &WebDataRequest::Text)
      .ReadOnlyField("Error", &WebDataRequest::Error)
      .ReadOnlyField("Progress", &WebDataRequest::Progress)
      .ReadOnlyField("IsDone", &WebDataRequest::IsDone)
      .Method("HasError", &WebDataRequest::HasError)
      .Method("GetError", &WebDataRequest::GetError)
      .Method("SendRequest", [](WebDataRequest& r, const std::string& url, int32_t timeout) {
        SeedSystem::StartCoroutine(r.SendRequest(url, timeout));
      });
  // The lambdas return by value, so reading downList, downingList or failList hands over a copy of
  // the member, and no setter is bound for them.
  lua::Class<Versions>(s, "SolitaireSeed.Versions")
      .Property("CacheVeirsion", [](const Versions& v) { return v.CacheVeirsion; })
      .Property("PackageVeirsion", [](const Versions& v) { return v.PackageVeirsion; })
      .Property("Version", &Versions::Version)
      .Property("Veirsion", &Versions::Veirsion)
      .Property("IsCache", &Versions::IsCache)
      .Property("VersionRequest", [](const Versions& v) { return v.VersionRequest; })
      .Property("downList", [](const Versions& v) { return v.downList; })
      .Property("downingList", [](const Versions& v) { return v.downingList; })
      .Property("failList", [](const Versions& v) { return v.failList; })
      .ReadOnlyField("downLoading", &Versions::downLoading)
      .ReadOnlyField("maxCoroutineCount", &Versions::maxCoroutineCount)
      .StaticProperty("VersionCachePath", &Versions::VersionCachePath)
      .StaticFunction("GetSeedTypeIntByFileName", &Versions::GetSeedTypeIntByFileName)
      .Method("Init", &Versions::Init)
      .Method("RequestServerVersion", &Versions::RequestServerVersion)
      .Method("DownloadSeedConfig", &Versions::DownloadSeedConfig);
}

void RegisterEvents(lua::State& s) {
  lua::Class<SeedTaEvent>(s, "SolitaireSeed.SeedTaEvent")
      .Constructor<>()
      .Field("g_seed_id_str", &SeedTaEvent::g_seed_id_str)
      .Field("g_user_is_debug", &SeedTaEvent::g_user_is_debug)
      .Field("g_seed_result", &SeedTaEvent::g_seed_result)
      .Field("g_draw_way", &SeedTaEvent::g_draw_way)
      .Field("g_draw_type", &SeedTaEvent::g_draw_type)
      .Field("g_seed_time", &SeedTaEvent::g_seed_time)
      .Field("g_seed_step", &SeedTaEvent::g_seed_step)
      .Field("g_seed_magic", &SeedTaEvent::g_seed_magic)
      .Field("g_seed_tep", &SeedTaEvent::g_seed_tep)
      .Field("g_ws_tep", &SeedTaEvent::g_ws_tep)
      .Field("g_seed_version", &SeedTaEvent::g_seed_version)
      .Method("ToJson", &SeedTaEvent::ToJson);
  lua::Class<SeedDownEvent>(s, "SolitaireSeed.SeedDownEvent")
      .Constructor<>()
      .Field("g_seed_down_status", &SeedDownEvent::g_seed_down_status)
      .Field("g_down_current_version", &SeedDownEvent::g_down_current_version)
      .Field("g_down_target_version", &SeedDownEvent::g_down_target_version)
      .Field("g_seed_down_types", &SeedDownEvent::g_seed_down_types);
  lua::Class<SeedTaEventHelper>(s, "SolitaireSeed.SeedTaEventHelper")
      // The names by game type, as GameTypeToName reads them (a fresh table).
      .StaticProperty("gameTypeNameDic",
                      [&s] {
                        // The getter runs whenever a script reads the member, long after
                        // RegisterEvents has returned. It holds s by reference, so the State
                        // object given to the opener has to outlive the scripts that use it.
                        lua::Table names = s.NewTable();
                        // The types are listed by hand: a new EGameType value appears in the table
                        // once it is added here. Keys are the integer values of the enum, so a
                        // script indexes the table with the number it also passes to
                        // GameTypeToName.
                        for (EGameType t : {EGameType::Normal, EGameType::DayChallenge, EGameType::ActiveNormal})
                          names.Set(static_cast<int>(t), SeedTaEventHelper::GameTypeToName(t));
                        return names;
                      })
      .StaticFunction("GameTypeToName", [](int32_t type) { return SeedTaEventHelper::GameTypeToName(static_cast<int>(type)); })
      .StaticFunction("SendEvent", [](const SeedConfigItem& item, const std::string& result, int32_t playTime,
                                      int32_t step, int32_t magic) {
        SeedTaEventHelper::SendEvent(item, result, playTime, step, magic);
      })
      .StaticFunction("SendDownEvent", &SeedTaEventHelper::SendDownEvent);
}

}  // namespace

void RegisterSeedsSystemLua(lua::State& state) {
  RegisterFacade(state);
  RegisterVersions(state);
  RegisterEvents(state);
}

void RegisterSeedsLua(lua::State& state) {
  // SeedSetting is an engine component: the engine's classes come first. A
  // program that binds them itself has done so already (its opener runs before).
  lua_State* L = state.L();
  // PushPath leaves one value on the stack, nil when nothing is bound under that path. This single
  // class stands for the whole engine binding: if it is there, the engine's classes are taken as
  // registered.
  lua::PushPath(L, "Engine.Component");
  const bool engineBound = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!engineBound) lua::RegisterEngineLua(state);
  RegisterSeedsModelLua(state);
  RegisterSeedsSystemLua(state);
  RegisterSeedsSolverLua(state);
  RegisterSeedsJsonLua(state);
}

}  // namespace SolitaireSeed
