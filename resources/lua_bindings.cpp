// Resource objects, loaders and the registry are shared with Lua through
// std::shared_ptr, so a script that keeps a resource or loader keeps it alive;
// a loader that Lua collects gives back what it holds. ResManager is a scene
// object singleton and is borrowed.
#include "resources/lua_bindings.h"

#include "engine/bundle/asset_bundle.h"
#include "engine/assets/bundle_assets.h"
#include "engine/bundle/bundle_web_request.h"
#include "engine/assets/assets.h"
#include "lua/lua.h"
#include "resources/asset_datas.h"
#include "resources/project_manifest.h"
#include "resources/res.h"
#include "resources/res_config.h"
#include "resources/res_factory.h"
#include "resources/res_kinds.h"
#include "resources/res_kit_util.h"
#include "resources/res_loader.h"
#include "resources/res_manager.h"

namespace VDX {

namespace {

using lua::Class;
// Descriptors are taken as const: a const parameter accepts the descriptors
// the host pushes, whatever their qualification.
using ObjectTypeArg = const engine::ObjectType*;
using N = const std::string&;
using N_ = N;
// Lookups where a null name answers like an empty one (null or false).
using OptName = std::optional<std::string>;

// Script listeners are told apart by the function they were registered with.
constexpr std::uintptr_t kScriptListener = 0x5C;

// Turns the raw pointer a listener receives into a shared one that a script may keep.
// shared_from_this is reached through Res, so the cast comes first; a null pointer, or an IRes
// that is not a Res, gives an empty result. The object must already be owned by a shared_ptr, as
// those built with make_shared in the constructors below are.
std::shared_ptr<IRes> SharedOf(IRes* r) {
  if (auto* res = dynamic_cast<Res*>(r)) return res->shared_from_this();
  return nullptr;
}

// Wraps the Lua value at stack index idx as a ResListener. The callback passes on the success flag
// and the shared handle from SharedOf, while identity and kScriptListener form the key by which a
// second wrapper of the same function matches the first.
ResListener ScriptListener(lua_State* L, int idx) {
  // lua_topointer gives the address of the function object, so the same function value yields the
  // same identity each time. Two closures created separately, even from the same source text,
  // normally have different addresses and count as different listeners.
  const void* identity = lua_topointer(L, idx);
  // The callback captures fn by copy, so it does not depend on the stack slot, which is gone once
  // the binding returns.
  lua::Function fn = lua::Stack<lua::Function>::Get(L, idx);
  return ResListener([fn](bool ok, IRes* r) { fn(ok, SharedOf(r)); }, identity, kScriptListener);
}

// Takes its arguments straight from the stack, because ScriptListener needs the position of the
// function and not only a converted value. Index 1 is the resource, index 2 the listener, and no
// result goes back to Lua. A nil or absent listener is ignored.
int RegisteResListenerRaw(lua_State* L) {
  auto res = lua::Stack<std::shared_ptr<IRes>>::Get(L, 1);
  if (!res) throw lua::ArgError(1, "resource expected");
  if (lua_isnoneornil(L, 2)) return 0;
  res->RegisteResListener(ScriptListener(L, 2));
  return 0;
}

// Removes by key: it builds a new wrapper around the function, whose callback is a different
// object but whose identity and tag equal those made at registration. Scripts must therefore pass
// the very function they registered; an equivalent one written inline does not match it.
int UnRegisteResListenerRaw(lua_State* L) {
  auto res = lua::Stack<std::shared_ptr<IRes>>::Get(L, 1);
  if (!res) throw lua::ArgError(1, "resource expected");
  if (lua_isnoneornil(L, 2)) return 0;
  res->UnRegisteResListener(ScriptListener(L, 2));
  return 0;
}

// Except for ObjectType, each class here names engine::Object or engine::AsyncOperation as its
// base. Neither base is registered in this function, so the engine bindings have to be open by
// now.
void RegisterEngineBundleTypes(lua::State& s) {
  Class<engine::ObjectType>(s, "Engine.ObjectType")
      .Property("name", [](const engine::ObjectType& t) { return std::string(t.name); })
      .Method("IsAssignableFrom", [](const engine::ObjectType& t, ObjectTypeArg o) { return t.IsAssignableFrom(o); })
      .ToString([](const engine::ObjectType& t) { return std::string(t.name); });

  // Where a property goes through a lambda with no stated return type, the deduced type drops a
  // reference, so texture is returned as a value of its own even if the accessor yields a
  // reference.
  Class<engine::SpriteAtlas, engine::Object>(s, "Engine.SpriteAtlas")
      .Property("spriteCount", &engine::SpriteAtlas::spriteCount)
      .Property("texture", [](const engine::SpriteAtlas& a) { return a.texture(); })
      .Method("GetSprite", &engine::SpriteAtlas::GetSprite)
      .Method("GetSpriteNames", &engine::SpriteAtlas::GetSpriteNames);
  Class<engine::AudioClip, engine::Object>(s, "Engine.AudioClip")
      .Property("channels", &engine::AudioClip::channels)
      .Property("frequency", &engine::AudioClip::frequency)
      .Property("samples", &engine::AudioClip::samples)
      .Property("length", &engine::AudioClip::length);
  Class<engine::Shader, engine::Object>(s, "Engine.Shader")
      .Property("source", [](const engine::Shader& sh) { return sh.source(); });
  Class<engine::Material, engine::Object>(s, "Engine.Material")
      .Property("shaderName", [](const engine::Material& m) { return m.shaderName(); })
      .Method("HasProperty", &engine::Material::HasProperty);
  // vertexCount is narrowed from the container's size to int. Reading triangles copies the whole
  // index list each time, so a loop in a script should read it once into a local.
  Class<engine::Mesh, engine::Object>(s, "Engine.Mesh")
      .Property("vertexCount", [](const engine::Mesh& m) { return static_cast<int>(m.vertices.size()); })
      .Property("triangles", [](const engine::Mesh& m) { return m.triangles; });
  Class<engine::SceneAsset, engine::Object>(s, "Engine.SceneAsset");

  Class<engine::AssetBundleRequest, engine::AsyncOperation>(s, "Engine.AssetBundleRequest")
      .Property("asset", [](const engine::AssetBundleRequest& r) { return r.asset(); })
      .Property("allAssets", [](const engine::AssetBundleRequest& r) { return r.allAssets; });
  Class<engine::AssetBundleCreateRequest, engine::AsyncOperation>(s, "Engine.AssetBundleCreateRequest")
      .Property("assetBundle", [](const engine::AssetBundleCreateRequest& r) { return r.assetBundlePtr(); });
  // LoadFromFile is wrapped to fix its signature at one path argument and a plain pointer result.
  // The type argument of the three load methods may be left out by a script and then becomes a
  // null descriptor.
  Class<engine::AssetBundle, engine::Object>(s, "Engine.AssetBundle")
      .StaticFunction("LoadFromFile",
                      [](const std::string& path) -> engine::AssetBundle* { return engine::AssetBundle::LoadFromFile(path); })
      .StaticFunction("LoadFromFileAsync", &engine::AssetBundle::LoadFromFileAsync)
      .StaticFunction("GetAllLoadedAssetBundles", &engine::AssetBundle::GetAllLoadedAssetBundles)
      .StaticFunction("UnloadAllAssetBundles", &engine::AssetBundle::UnloadAllAssetBundles)
      .Property("bundleName", [](const engine::AssetBundle& b) { return b.bundleName(); })
      .Method("GetAllDependencies", [](const engine::AssetBundle& b) { return b.GetAllDependencies(); })
      .Method("GetAllAssetNames", &engine::AssetBundle::GetAllAssetNames)
      .Method("GetAllScenePaths", &engine::AssetBundle::GetAllScenePaths)
      .Method("Contains", [](const engine::AssetBundle& b, const std::string& n) { return b.Contains(n); })
      .Method("LoadAsset", [](engine::AssetBundle& b, const std::string& n, std::optional<ObjectTypeArg> t) {
        return b.LoadAsset(n, t.value_or(nullptr));
      })
      .Method("LoadAssetAsync", [](engine::AssetBundle& b, const std::string& n, std::optional<ObjectTypeArg> t) {
        return b.LoadAssetAsync(n, t.value_or(nullptr));
      })
      .Method("LoadAllAssets",
              [](engine::AssetBundle& b, std::optional<ObjectTypeArg> t) { return b.LoadAllAssets(t.value_or(nullptr)); })
      .Method("Unload", &engine::AssetBundle::Unload);
}

// Registers the resource classes from the base down: IRes, then Res, then the concrete kinds, so
// that a base is in place before a class that names it. Functions common to all kinds are bound
// once on a base, while each kind adds its constructor and its own data.
void RegisterResObjects(lua::State& s) {
  lua::Enum<ResState>(s, "VDX.ResState");
  Class<ResType>(s, "VDX.ResType")
      .Constant("AssetBundle", ResType::AssetBundle)
      .Constant("ABAsset", ResType::ABAsset)
      .Constant("ABScene", ResType::ABScene)
      .Constant("Internal", ResType::Internal)
      .Constant("NetImageRes", ResType::NetImageRes)
      .Constant("LocalImageRes", ResType::LocalImageRes);

  // Retain and Release take no argument in Lua; the C++ parameter is filled with null. Among the
  // properties AssetType alone has a setter, which goes through SetAssetType. The two listener
  // functions are bound raw because they work on stack positions.
  Class<IRes>(s, "VDX.IRes")
      .Property("FullName", [](const IRes& r) { return r.FullName(); })
      .Property("AssetName", [](const IRes& r) { return r.AssetName(); })
      .Property("State", &IRes::State)
      .Property("Asset", [](const IRes& r) { return r.Asset(); })
      .Property("AssetType", &IRes::AssetType, [](IRes& r, ObjectTypeArg t) { r.SetAssetType(t); })
      .Property("Progress", &IRes::Progress)
      .Property("RefCount", &IRes::RefCount)
      .Method("Retain", [](IRes& r) { r.Retain(nullptr); })
      .Method("Release", [](IRes& r) { r.Release(nullptr); })
      .RawMethod<&RegisteResListenerRaw>("RegisteResListener")
      .RawMethod<&UnRegisteResListenerRaw>("UnRegisteResListener")
      .Method("UnloadImage", &IRes::UnloadImage)
      .Method("LoadSync", &IRes::LoadSync)
      .Method("LoadAsync", &IRes::LoadAsync)
      .Method("GetDependResList", &IRes::GetDependResList)
      .Method("IsDependResLoadFinish", &IRes::IsDependResLoadFinish)
      .Method("ReleaseRes", &IRes::ReleaseRes)
      .Method("ToString", &IRes::ToString)
      .ToString([](const IRes& r) { return r.ToString(); });
  // One conversion serves Res and its kinds: it takes the IRes base and calls ToString through it,
  // so each class below can pass the same lambda.
  auto str = [](const IRes& r) { return r.ToString(); };
  // mRefCount is bound as the member itself, so a write to it goes around Retain and Release.
  // mResState and mAsset have a getter and no setter.
  Class<Res, IRes>(s, "VDX.Res")
      .ToString(str)
      .Field("mRefCount", &Res::mRefCount)
      .Field("mFullName", &Res::mFullName)
      .Field("mAssetName", &Res::mAssetName)
      .Property("mResState", [](const Res& r) { return r.mResState; })
      .Property("mAsset", [](const Res& r) { return r.mAsset; })
      .Constructor<>()
      .Constructor<std::string>()
      .Method("CalculateProgress", &Res::CalculateProgress)
      .Method("NotifyResEvent", &Res::NotifyResEvent)
      .Method("OnResLoadFaild", &Res::OnResLoadFaild)
      .Method("CheckLoadAble", &Res::CheckLoadAble)
      .Method("HoldDependRes", &Res::HoldDependRes)
      .Method("UnHoldDependRes", &Res::UnHoldDependRes);
  Class<AssetBundleRes, Res>(s, "VDX.AssetBundleRes")
      .ToString(str)
      .Constructor([](const std::string& bundleName, NameList depends) {
        return std::make_shared<AssetBundleRes>(bundleName, depends);
      })
      .Constant("MAX_LOADSYNC_TIME", AssetBundleRes::MAX_LOADSYNC_TIME)
      .Property("AssetBundle", [](const AssetBundleRes& r) {
        // Asset() is typed more generally than a bundle, so it is narrowed here; the result is
        // empty while there is no asset, or when the asset is not a bundle.
        return std::dynamic_pointer_cast<engine::AssetBundle>(r.Asset());
      })
      .Field("mUnloadFlag", &AssetBundleRes::mUnloadFlag)
      .Field("md5", &AssetBundleRes::md5)
      .Property("mDependResList", [](const AssetBundleRes& r) { return r.mDependResList; });
  // A resource whose AssetBundleName is empty fails AssetRes::CanLoad, so a script can test that
  // property before it asks for a load. Leaving out the type in the constructor passes a null
  // descriptor.
  Class<AssetRes, Res>(s, "VDX.AssetRes")
      .ToString(str)
      .Constructor([](const std::string& assetName, const std::string& bundleName, std::optional<ObjectTypeArg> t) {
        return std::make_shared<AssetRes>(assetName, bundleName, t.value_or(nullptr));
      })
      .Property("AssetBundleName", &AssetRes::AssetBundleName)
      .Property("mAssetBundleArray", [](const AssetRes& r) { return r.mAssetBundleArray; });
  Class<ResourcesRes, Res>(s, "VDX.ResourcesRes")
      .ToString(str)
      .Constructor([](const std::string& name, std::optional<ObjectTypeArg> t) {
        return std::make_shared<ResourcesRes>(name, t.value_or(nullptr));
      })
      .Constant("RouteName", ResourcesRes::RouteName);
  // NetImageRes::LoadStepAsync sets textureWebRequest when a load begins and clears it before it
  // finishes, so scripts must expect nil. md5Name is computed from url once, in the constructor;
  // setting url later does not recompute it, and the cache file would still carry the old name.
  Class<NetImageRes, Res>(s, "VDX.NetImageRes")
      .ToString(str)
      .Constructor<std::string>()
      .Property("textureWebRequest", [](const NetImageRes& r) { return r.textureWebRequest; })
      .Constant("RouteName", NetImageRes::RouteName)
      .StaticProperty("SavePath", &NetImageRes::SavePath)
      .Field("url", &NetImageRes::url)
      .Field("md5Name", &NetImageRes::md5Name);
  Class<ResFactory>(s, "VDX.ResFactory")
      .StaticFunction("Create", [](const std::string& fullName, std::optional<ObjectTypeArg> t) {
        return ResFactory::Create(fullName, t.value_or(nullptr));
      });
}

// Binds the manager and the loader. The manager's asset tables go out as a pointer to its own
// object, so script changes act on the live tables, whereas a value such as mCurrentCoroutineCount
// is a copy taken at the time of the read.
void RegisterRegistry(lua::State& s) {
  // GetRes defaults to no type and to createNew false, so a bare GetRes(name) does not ask for a
  // new resource to be made. GetAsset is fixed to engine::Object, since a template argument cannot
  // be chosen from Lua. Assigning mCacheConfig or mResourcesConfig runs the same setter as the
  // plain name, so neither spelling bypasses it.
  Class<ResManager, engine::Component>(s, "VDX.ResManager")
      .StaticProperty("Instance", [] { return ResManager::Instance(); })
      .StaticFunction("Init", &ResManager::Init)
      .Method("InitData", &ResManager::InitData)
      .Method("LoadGroupData", &ResManager::LoadGroupData)
      .Method("ClearGroupData", &ResManager::ClearGroupData)
      .Property("ResDatas", [](ResManager& m) { return &m.ResDatas(); })
      .Property("Versions", &ResManager::Versions)
      .Property("BaseVersion", &ResManager::BaseVersion)
      .Property("VersionCode", &ResManager::VersionCode)
      .Property("ResVersion", &ResManager::ResVersion)
      .Property("CandyVersion", &ResManager::CandyVersion)
      .Property("CacheResConfig", &ResManager::CacheResConfig, &ResManager::SetCacheResConfig)
      .Property("ResourcesConfig", &ResManager::ResourcesConfig, &ResManager::SetResourcesConfig)
      .Property("resConfig", &ResManager::resConfig)
      // The fields behind the accessors above, under their own names.
      .Property("mConfig", [](const ResManager& m) { return m.mConfig; })
      .Property("mCacheConfig", &ResManager::CacheResConfig, &ResManager::SetCacheResConfig)
      .Property("mResourcesConfig", &ResManager::ResourcesConfig, &ResManager::SetResourcesConfig)
      .Property("mResDatas", [](ResManager& m) { return &m.ResDatas(); })
      .Property("mResList", [](const ResManager& m) { return m.ResList(); })
      .Property("mIsResMapDirty", &ResManager::IsResMapDirty)
      .Field("mMaxCoroutineCount", &ResManager::mMaxCoroutineCount)
      .Property("mCurrentCoroutineCount", [](const ResManager& m) { return m.mCurrentCoroutineCount; })
      .Method("IsAsset", [](const ResManager& m, OptName n) { return m.IsAsset(n.value_or("")); })
      .Method("IsPackage", [](ResManager& m, OptName n) { return m.IsPackage(n.value_or("")); })
      .Method("GetRes", [](ResManager& m, const std::string& name, std::optional<ObjectTypeArg> t,
                           std::optional<bool> createNew) { return m.GetRes(name, t.value_or(nullptr), createNew.value_or(false)); })
      .Method("GetAsset", [](ResManager& m, const std::string& name) { return m.GetAsset<engine::Object>(name); })
      .Method("ClearOnUpdate", &ResManager::ClearOnUpdate)
      .Method("RemoveUnusedRes", &ResManager::RemoveUnusedRes)
      .Method("PushIEnumeratorTask", [](ResManager& m, std::shared_ptr<Res> task) { m.PushIEnumeratorTask(task); })
      .Method("TryStartNextIEnumeratorTask", &ResManager::TryStartNextIEnumeratorTask)
      .Method("OnIEnumeratorTaskFinish", &ResManager::OnIEnumeratorTaskFinish)
      .Method("ClearAllIEnumeratorTask", &ResManager::ClearAllIEnumeratorTask)
      .Method("ClearAll", &ResManager::ClearAll)
      .Method("PrintResInfo", &ResManager::PrintResInfo)
      .Method("OnSingletonInit", [](ResManager& m) { m.OnSingletonInit(); })
      .Method("Dispose", [](ResManager& m) { m.Dispose(); })
      .Property("ResCount", [](const ResManager& m) { return static_cast<int>(m.ResCount()); });

  // LoadSync and ReleaseRes are each bound twice under one name and told apart by their arguments:
  // nothing or a name for the first, a name or a list of names for the second. LoadAsync moves the
  // listener into the loader, as it is not needed here afterwards.
  Class<ResLoader>(s, "VDX.ResLoader")
      .Constructor<>()
      .Method("LoadGameObject", &ResLoader::LoadGameObject)
      .Method("LoadTextAsset", &ResLoader::LoadTextAsset)
      .Method("LoadSpriteAtlas", &ResLoader::LoadSpriteAtlas)
      .Method("LoadTexture", &ResLoader::LoadTexture)
      .Method("LoadSprite", &ResLoader::LoadSprite)
      .Method("LoadSingleSprite", &ResLoader::LoadSingleSprite)
      .Method("LoadShader", &ResLoader::LoadShader)
      .Method("LoadAudioClip", &ResLoader::LoadAudioClip)
      .Method("LoadMaterial", &ResLoader::LoadMaterial)
      .Method("LoadJsonSync", &ResLoader::LoadJsonSync)
      // LoadSync() loads the queue; LoadSync(name[, type]) loads one asset.
      .Method("LoadSync", [](ResLoader& l) { l.LoadSync(); })
      .Method("LoadSync", [](ResLoader& l, N name, std::optional<ObjectTypeArg> t) { return l.LoadSync(name, t.value_or(nullptr)); })
      .Method("AddToLoad", &ResLoader::AddToLoad)
      .Method("AddToLoadList", [](ResLoader& l, std::optional<std::vector<std::string>> names) {
        // Nil and an empty list stay distinct: nil arrives as a null pointer, an empty list as a
        // pointer to an empty vector. The pointer refers to the lambda's own parameter and is
        // valid only until this call returns, so AddToLoadList must not keep it.
        l.AddToLoadList(names ? &*names : nullptr);
      })
      .Method("IsAsset", [](const ResLoader& l, OptName n) { return l.IsAsset(n.value_or("")); })
      .Property("Progress", &ResLoader::Progress)
      .Method("LoadAsync", [](ResLoader& l, std::function<void()> listener) { l.LoadAsync(std::move(listener)); })
      // A nil name is ignored like an empty one.
      .Method("ReleaseRes", [](ResLoader& l, std::optional<std::string> name) { l.ReleaseRes(name.value_or("")); })
      .Method("ReleaseRes", [](ResLoader& l, const std::vector<std::string>& names) { l.ReleaseRes(&names); })
      .Method("ReleaseAllRes", &ResLoader::ReleaseAllRes)
      .Method("Dispose", &ResLoader::Dispose)
      .Method("Dump", &ResLoader::Dump)
      .Property("mLoadingCount", [](const ResLoader& l) { return l.mLoadingCount; })
      .Property("mLoadingBundleCount", [](const ResLoader& l) { return l.mLoadingBundleCount; })
      .Property("HeldCount", [](const ResLoader& l) { return static_cast<int>(l.HeldCount()); });
}

// Binds the asset tables from the smallest part up: units, packages of units, and AssetDatas over
// the packages. Optional strings become empty ones before the C++ call, but optional dependency
// lists are passed on as optionals, so no list and an empty list can be told apart.
void RegisterTables(lua::State& s) {
  Class<AssetUnit>(s, "VDX.AssetUnit")
      .Constructor<>()
      .Constructor([](N_ assetName, N_ nickName, std::int16_t type, std::optional<std::vector<std::string>> depends,
                      N_ md5) { return std::make_shared<AssetUnit>(assetName, nickName, type, std::move(depends), md5); })
      .Field("AssetType", &AssetUnit::AssetType)
      .Field("AssetName", &AssetUnit::AssetName)
      .Field("NickName", &AssetUnit::NickName)
      .Field("Depends", &AssetUnit::Depends)
      .Field("Md5", &AssetUnit::Md5);
  // AssetDataArray is read as a copy, so adding to the returned list does not change the package;
  // a script has to assign the whole list back. Assigning nil leaves the member without a list
  // rather than with an empty one.
  Class<PackageSerializeData>(s, "VDX.PackageSerializeData")
      .Constructor<>()
      .Field("PackageName", &PackageSerializeData::mPackageName)
      .Property("AssetDataArray", [](const PackageSerializeData& p) { return p.mAssetDataArray; },
                [](PackageSerializeData& p, std::optional<std::vector<AssetUnitPtr>> v) { p.mAssetDataArray = std::move(v); });
  Class<PackageData>(s, "VDX.PackageData")
      .Constructor<>()
      .Field("PackageName", &PackageData::mPackageName)
      .Property("AssetUnitArray", [](const PackageData& p) { return p.mAssetUnitArray; })
      .Method("AddAssetUnit", [](PackageData& p, AssetUnitPtr u) { p.AddAssetUnit(u); })
      .Method("AddAssetUnit", [](PackageData& p, OptName name, OptName nick, std::int16_t type,
                                 std::optional<std::vector<std::string>> deps, OptName md5) {
        // A nil name, nickname or md5 becomes an empty string here, while nil deps stay unset. For
        // example, the arguments ("a", nil, 1, nil, nil) are passed on as "a", "", 1, no list and
        // "".
        p.AddAssetUnit(name.value_or(""), nick.value_or(""), type, std::move(deps), md5.value_or(""));
      })
      .Method("GetSerializeData", &PackageData::GetSerializeData);
  Class<AssetDatas>(s, "VDX.AssetDatas")
      .Constructor<>()
      .Property("PackageDatas", [](const AssetDatas& d) { return d.PackageDatas(); })
      .Method("Clear", &AssetDatas::Clear)
      .Method("GetPackageNames", &AssetDatas::GetPackageNames)
      .Method("GetAssetData", [](const AssetDatas& d, OptName n) { return d.GetAssetData(n.value_or("")); })
      .Method("GetFullNameAssetData",
              [](const AssetDatas& d, OptName n) { return d.GetFullNameAssetData(n.value_or("")); })
      .Method("IsAssetData", [](const AssetDatas& d, OptName n) { return d.IsAssetData(n.value_or("")); })
      .Method("AddPackage", &AssetDatas::AddPackage)
      .Method("AddAssetUnit", &AssetDatas::AddAssetUnit)
      .Method("GetPackageData", [](AssetDatas& d, OptName name, std::optional<bool> create) {
        // create is false unless given, so a plain GetPackageData(name) does not ask for a missing
        // package to be added.
        return d.GetPackageData(name.value_or(""), create.value_or(false));
      })
      .Method("RefreshPackageData", &AssetDatas::RefreshPackageData)
      .Method("LoadResourcesPackageData", &AssetDatas::LoadResourcesPackageData)
      .Method("LoadCachePackageData", &AssetDatas::LoadCachePackageData)
      .Method("SaveAllPackageData", [](const AssetDatas& d, OptName out, std::optional<bool> isDir) {
        d.SaveAllPackageData(out.value_or(""), isDir.value_or(false));
      });
  // The codes are bound as constants, while the matching entries ending in Type are static
  // properties backed by functions. ToCode and ToType convert between the two; ToCode sits in a
  // lambda so that its parameter is the const descriptor pointer of ObjectTypeArg.
  Class<ObjectAssetTypeCode>(s, "VDX.ObjectAssetTypeCode")
      .Constant("GameObject", ObjectAssetTypeCode::GameObject)
      .Constant("AudioClip", ObjectAssetTypeCode::AudioClip)
      .Constant("Sprite", ObjectAssetTypeCode::Sprite)
      .Constant("Scene", ObjectAssetTypeCode::Scene)
      .Constant("SpriteAtlas", ObjectAssetTypeCode::SpriteAtlas)
      .Constant("Mesh", ObjectAssetTypeCode::Mesh)
      .Constant("Texture2D", ObjectAssetTypeCode::Texture2D)
      .Constant("TextAsset", ObjectAssetTypeCode::TextAsset)
      .Constant("AssetBundle", ObjectAssetTypeCode::AssetBundle)
      .StaticProperty("GameObjectType", &ObjectAssetTypeCode::GameObjectType)
      .StaticProperty("AudioClipType", &ObjectAssetTypeCode::AudioClipType)
      .StaticProperty("SpriteType", &ObjectAssetTypeCode::SpriteType)
      .StaticProperty("SceneType", &ObjectAssetTypeCode::SceneType)
      .StaticProperty("SpriteAtlasType", &ObjectAssetTypeCode::SpriteAtlasType)
      .StaticProperty("MeshType", &ObjectAssetTypeCode::MeshType)
      .StaticProperty("Texture2DType", &ObjectAssetTypeCode::Texture2DType)
      .StaticProperty("TextAssetType", &ObjectAssetTypeCode::TextAssetType)
      .StaticProperty("AssetBundleType", &ObjectAssetTypeCode::AssetBundleType)
      .StaticFunction("ToCode", [](ObjectTypeArg t) { return ObjectAssetTypeCode::ToCode(t); })
      .StaticFunction("ToType", &ObjectAssetTypeCode::ToType);
}

// Binds the configuration, path and manifest tools. Functions that check a configuration or
// manifest receive a shared pointer from Lua and pass get() on: the C++ side is lent a raw
// pointer, and the lambda's parameter keeps the object alive during the call.
void RegisterConfig(lua::State& s) {
  Class<ResConfigData>(s, "VDX.ResConfigData")
      .Constructor<>()
      .Field("resVersion", &ResConfigData::resVersion)
      .Field("packages", &ResConfigData::packages)
      .Field("p", &ResConfigData::p)
      .Field("r", &ResConfigData::r)
      .Field("c", &ResConfigData::c);
  Class<ResConfig>(s, "VDX.ResConfig")
      .Constructor<>()
      .Constructor([](std::shared_ptr<ResConfigData> d) { return std::make_shared<ResConfig>(d.get()); })
      .Constant("RES_CONFIG_NAME", ResConfig::RES_CONFIG_NAME)
      .Field("resVersion", &ResConfig::resVersion)
      .Field("baseVersion", &ResConfig::baseVersion)
      .Field("versionCode", &ResConfig::versionCode)
      .Field("versions", &ResConfig::versions)
      .Field("packages", &ResConfig::packages)
      .Method("ParseData", &ResConfig::ParseData)
      .StaticFunction("IsResVersion", &ResConfig::IsResVersion)
      .StaticFunction("ConvertResVersion", [](N_ text) {
        // The result is copied element by element into a vector of 32-bit integers, so scripts get
        // a plain list whatever container ConvertResVersion returns.
        auto v = ResConfig::ConvertResVersion(text);
        return std::vector<std::int32_t>(v.begin(), v.end());
      });
  using Path = std::optional<std::string>;
  // Path arguments stay optional all the way: unlike the names in the asset tables, a missing path
  // is passed on as missing and not replaced by an empty string, so LoadTextFromPath,
  // LoadResConfig and LoadProjectManifest can tell the two cases apart.
  Class<ResKitUtil>(s, "VDX.ResKitUtil")
      .Constant("DEFAULT_GROUP", ResKitUtil::DEFAULT_GROUP)
      .Constant("RESOURCES_GROUP", ResKitUtil::RESOURCES_GROUP)
      .Constant("HOT_CANDY", ResKitUtil::HOT_CANDY)
      .StaticProperty("IsCandy", &ResKitUtil::IsCandy)
      .StaticField("isCandyRes", &ResKitUtil::isCandyRes)
      .StaticProperty("LoadABPath", &ResKitUtil::LoadABPath)
      .StaticProperty("DefaultABPath", &ResKitUtil::DefaultABPath)
      .StaticProperty("CandyPath", &ResKitUtil::CandyPath)
      .StaticProperty("CandyDownPath", &ResKitUtil::CandyDownPath)
      .StaticFunction("InitCandyName", &ResKitUtil::InitCandyName)
      .StaticFunction("DeleteCandyDir", &ResKitUtil::DeleteCandyDir)
      .StaticFunction("DeleteDownDir", &ResKitUtil::DeleteDownDir)
      .StaticFunction("LoadTextFromPath", [](N_ f, Path p) { return ResKitUtil::LoadTextFromPath(f, p); })
      .StaticFunction("LoadResConfig", [](Path p) { return ResKitUtil::LoadResConfig(p); })
      .StaticFunction("getCandyConfig", &ResKitUtil::getCandyConfig)
      .StaticFunction("LoadProjectManifest", [](Path p) { return ResKitUtil::LoadProjectManifest(p); })
      .StaticFunction("CheckCandyConfigFileExists", &ResKitUtil::CheckCandyConfigFileExists)
      .StaticFunction("CheckProjectManifest", [](std::shared_ptr<ProjectManifest> m, N_ path, bool all) {
        return ResKitUtil::CheckProjectManifest(m.get(), path, all);
      })
      .StaticFunction("CheckCandyAvailable", [](N_ path, std::shared_ptr<ResConfig> base, bool md5, bool all) {
        return ResKitUtil::CheckCandyAvailable(path, base.get(), md5, all);
      })
      .StaticFunction("CheckCandyDownAvailable", [](N_ path, std::shared_ptr<ResConfig> base, bool md5, bool all) {
        return ResKitUtil::CheckCandyDownAvailable(path, base.get(), md5, all);
      })
      .StaticFunction("AssetBundleName2Url", &ResKitUtil::AssetBundleName2Url)
      .StaticFunction("AssetBundleUrl2Name", &ResKitUtil::AssetBundleUrl2Name)
      .StaticFunction("GetPackageName", &ResKitUtil::GetPackageName);
  Class<ResConfigUitl>(s, "VDX.ResConfigUitl")
      .Constant("RES_CONFIG_NAME", ResConfigUitl::RES_CONFIG_NAME)
      .StaticFunction("LoadResConfig", &ResConfigUitl::LoadResConfig)
      .StaticFunction("LoadCacheConfig", &ResConfigUitl::LoadCacheConfig)
      .StaticFunction("LoadResourcesConfig", &ResConfigUitl::LoadResourcesConfig)
      .StaticFunction("SaveResConfig", [](std::shared_ptr<ResConfig> c) {
        // SaveResConfig takes the object itself, so the pointer is tested before it is
        // dereferenced; nil makes the call do nothing and raises no error in the script.
        if (c) ResConfigUitl::SaveResConfig(*c);
      })
      .StaticFunction("EditorLoadResConfig", &ResConfigUitl::EditorLoadResConfig);
  Class<BundleTools>(s, "VDX.BundleTools").StaticFunction("getBundleGroupIdx", &BundleTools::getBundleGroupIdx);
  Class<ResourcesTools>(s, "VDX.ResourcesTools").StaticFunction("LoadText", &ResourcesTools::LoadText);

  Class<FileData>(s, "VDX.FileData")
      .Constructor<>()
      .Field("Name", &FileData::Name)
      .Field("Md5", &FileData::Md5)
      .Field("Size", &FileData::Size);
  Class<GroupData>(s, "VDX.GroupData")
      .Constructor<>()
      .Field("Name", &GroupData::Name)
      .Field("DataList", &GroupData::DataList)
      .Method("HasSame", &GroupData::HasSame);
  // Groups reach the scripts as copies: a pointer into GroupList would dangle
  // once the list grows.
  auto groupCopy = [](GroupData* g) { return g ? std::optional<GroupData>(*g) : std::nullopt; };
  // RemoveFileData and GetGroupByName both pass their group through groupCopy: a null result
  // becomes nil, and a found group becomes a detached copy. Editing that copy does not alter the
  // manifest, so changes have to be made on the manifest itself.
  Class<ProjectManifest>(s, "VDX.ProjectManifest")
      .Constructor<>()
      .StaticFunction("Parse", &ProjectManifest::Parse)
      .Field("DataList", &ProjectManifest::DataList)
      .Field("GroupList", &ProjectManifest::GroupList)
      .Method("RemoveFileData", [groupCopy](ProjectManifest& m, N name) { return groupCopy(m.RemoveFileData(name)); })
      .Method("GetGroupByName", [groupCopy](ProjectManifest& m, N name) { return groupCopy(m.GetGroupByName(name)); })
      .Method("ReSetDataList", &ProjectManifest::ReSetDataList)
      .Method("HasSame", &ProjectManifest::HasSame)
      .Method("AddData", &ProjectManifest::AddData)
      .Method("PrintInfo", &ProjectManifest::PrintInfo)
      .Method("ToJson", [](const ProjectManifest& m) { return m.ToJson(); });
}

}  // namespace

// Later steps use types from earlier ones: AssetBundleRes returns the engine::AssetBundle
// registered by the first step, and PushIEnumeratorTask takes the Res registered by the second. A
// new class belongs after the base it names.
void RegisterResourcesLua(lua::State& state) {
  RegisterEngineBundleTypes(state);
  RegisterResObjects(state);
  RegisterRegistry(state);
  RegisterTables(state);
  RegisterConfig(state);
}

}  // namespace VDX
