// The resource API from the scripts' side: a screen script loading, holding and
// releasing resources through the bound classes, against a real package.
#include "resources/support/package_fixture.h"

#include "lua/engine/engine_lua.h"
#include "lua/lua.h"
#include "resources/lua_bindings.h"

namespace {

// Runs Lua chunks against the bound resource classes and judges them both by asserts inside the
// chunk and by globals that C++ reads back afterwards. Each test gets a fresh package, player,
// registry and Lua state. Locals end with their chunk, so whatever a later chunk or C++ needs,
// such as Screen, Other or Heard, is kept in a global. Frames are stepped from C++ between chunks,
// which is why work that finishes over frames (asynchronous loads, the sweep of unheld resources,
// disposal of the registry) is checked in a later chunk.
class ResLuaTest : public vdxtest::PackageFixture {
 protected:
  // The order matters: the base fixture comes first because the files go under its directory, and
  // the package must be on disk before Init loads it. The classes are bound last, so the first
  // chunk already finds an initialised registry. The icon file lies outside the bundles and is
  // reached as "resources:ui/icon", without its extension.
  void SetUp() override {
    PackageFixture::SetUp();
    WriteBuiltinPackage(SampleBundles());
    WriteText(dir / "Resources" / "ui" / "icon.txt", "icon");
    StartPlayer();
    VDX::ResManager::Init();
    state = std::make_unique<lua::State>(false);
    lua::RegisterEngineLua(*state);
    VDX::RegisterResourcesLua(*state);
  }
  // The state goes first: closing it finalizes the loaders and resources that scripts still hold,
  // and that has to happen while the fixture's player and registry are still there.
  void TearDown() override {
    state.reset();
    PackageFixture::TearDown();
  }
  // Compares with true inside Lua, so a global that was never set reads as false instead of
  // failing the conversion to bool. That lets StepUntil poll a flag before its callback has run.
  bool Flag(const char* name) { return state->Eval<bool>(std::string("_G.") + name + " == true"); }
  std::unique_ptr<lua::State> state;
};

// Follows the reference count of ui/hello.txt through two loaders: 1 with Screen, 2 once Other
// loads it, 1 after Screen releases everything, and 0 after Other is disposed of, when the next
// sweep removes it.
TEST_F(ResLuaTest, ScreenScriptLoadsHoldsAndReleases) {
  // The failed lookups leave nothing behind that blocks the loader: its progress still reaches 1
  // later. Both listeners are put on "a" before LoadAsync, and one is taken off again by passing
  // the same function value, so only the other may be heard. LoadAsync must return before its
  // callback runs, hence the check of AsyncDone right after it.
  state->DoString(R"(
    local mgr = VDX.ResManager.Instance
    assert(mgr:IsAsset("hello") and not mgr:IsAsset("nothing"))
    Screen = { loader = VDX.ResLoader() }
    local text = Screen.loader:LoadTextAsset("hello")
    assert(text.text == "hello text", text.text)
    local res = mgr:GetRes("ui/hello.txt")
    assert(res.State == VDX.ResState.Ready and res.RefCount == 1)
    assert(tostring(res) == "Name:ui/hello.txt\t State:Ready\t RefCount:1", tostring(res))
    assert(res.AssetName == "hello" and res.AssetBundleName == "ui/main.ab")
    assert(res.Asset.text == "hello text")

    -- a second screen shares the same resource
    Other = VDX.ResLoader()
    Other:LoadSync("ui/hello.txt")
    assert(res.RefCount == 2)
    assert(Screen.loader:LoadTextAsset("nothing") == nil)
    assert(Screen.loader:LoadTexture("hello") == nil)  -- a text asset is not a texture
    assert(Screen.loader:LoadTextAsset("resources:ui/icon").text == "icon")

    -- queued names loaded asynchronously, with a listener on one of them
    Screen.loader:AddToLoadList({"a", "b", "c"})
    local a = mgr:GetRes("a")
    Heard = {}
    a:RegisteResListener(function(ok, r) Heard[#Heard + 1] = tostring(ok) .. ":" .. r.FullName end)
    local dropped = function() Heard[#Heard + 1] = "dropped" end
    a:RegisteResListener(dropped)
    a:UnRegisteResListener(dropped)
    assert(Screen.loader.Progress < 1)
    Screen.loader:LoadAsync(function() AsyncDone = true end)
    assert(not AsyncDone)
  )");
  ASSERT_TRUE(StepUntil([&] { return Flag("AsyncDone"); }));
  // Releasing lowers the count at once, so the count of 1 can be asserted here, but the resources
  // leave the registry only in a later step. "a" and "b" are released by name and then covered
  // again by ReleaseAllRes, which must not release them twice.
  state->DoString(R"(
    assert(#Heard == 1 and Heard[1] == "true:a", table.concat(Heard, ","))
    assert(Screen.loader.Progress == 1)
    local mgr = VDX.ResManager.Instance
    for _, n in ipairs({"a", "b", "c"}) do
      local r = mgr:GetRes(n)
      assert(r.State == VDX.ResState.Ready and r.Asset ~= nil, n)
    end
    -- a loader that nobody references any more gives back what it held
    local temp = VDX.ResLoader()
    temp:LoadTextAsset("resources:ui/icon")
    temp = nil
    collectgarbage()
    collectgarbage()
    Screen.loader:ReleaseRes(nil)  -- a nil name is ignored, like an empty one
    Screen.loader:ReleaseRes("")
    Screen.loader:ReleaseRes({"a", "b"})
    Screen.loader:ReleaseAllRes()
    assert(mgr:GetRes("ui/hello.txt").RefCount == 1)
  )");
  // This has to come before the step: until the collected loader is released it still counts as a
  // holder of the icon, and the sweep would leave the icon registered.
  state->Tick();  // releases the collected loader
  Step();
  // GetRes without its third argument only looks a name up, so nil here proves that the resource
  // was swept and does not create it anew.
  state->DoString(R"(
    local mgr = VDX.ResManager.Instance
    assert(mgr:GetRes("a") == nil and mgr:GetRes("resources:ui/icon") == nil)
    assert(mgr:GetRes("ui/hello.txt").RefCount == 1)  -- Other still holds it
    Other:Dispose()
  )");
  Step();
  EXPECT_TRUE(state->Eval<bool>("VDX.ResManager.Instance:GetRes('ui/hello.txt') == nil"));
  // Zero also covers what the scripts never named: the bundles ui/main.ab and shared/common.ab,
  // which were loaded on behalf of the text, must have gone with it.
  EXPECT_EQ(state->Eval<int>("VDX.ResManager.Instance.ResCount"), 0);
}

// Checks the helpers that need no loader, then a bundle used straight from the registry. Nil
// arguments get the most attention, since scripts pass them easily: lookups answer nil or false,
// and an asset unit without a name is not added, so the array keeps its single entry.
TEST_F(ResLuaTest, TablesConfigAndToolsFromScripts) {
  // The version "1.16.5" splits into baseVersion 1, versionCode 16 and versions 5. The short name
  // "nick" is found as "NICK" too, so that lookup ignores case. With true as its third argument
  // GetRes creates the missing bundle resource, Waiting and with a count of 0, because the
  // registry itself is not a holder.
  state->DoString(R"(
    assert(VDX.ResConfig.IsResVersion("1.16.5") and not VDX.ResConfig.IsResVersion("1.0.2"))
    local d = VDX.ResConfigData()
    d.resVersion = "1.16.5"
    local c = VDX.ResConfig(d)
    assert(c.baseVersion == 1 and c.versionCode == 16 and c.versions == 5)
    assert(VDX.ResKitUtil.GetPackageName("ui/main.ab") == "ui")
    assert(VDX.BundleTools.getBundleGroupIdx("ab", 4) == 3)
    assert(VDX.ResKitUtil.DEFAULT_GROUP == "default_package")
    assert(VDX.ResKitUtil.isCandyRes == false and VDX.ResKitUtil.IsCandy == false)
    local t = VDX.AssetDatas()
    local p = VDX.PackageData()
    p.PackageName = "p"
    p:AddAssetUnit("Full/Name", "nick", VDX.ObjectAssetTypeCode.TextAsset, nil, "")
    t:AddPackage(p:GetSerializeData())
    assert(t:GetAssetData("NICK").AssetName == "Full/Name")
    assert(t:GetAssetData("Full/Name").Depends == nil)
    -- null names answer like empty ones
    assert(t:GetAssetData(nil) == nil and t:GetFullNameAssetData(nil) == nil and t:IsAssetData(nil) == false)
    assert(t:GetPackageData(nil) == nil and t:GetPackageData(nil, true) == nil)
    assert(VDX.ResManager.Instance:IsAsset(nil) == false and VDX.ResManager.Instance:IsPackage(nil) == false)
    assert(VDX.ResLoader():IsAsset(nil) == false)
    p:AddAssetUnit(nil, "ignored", VDX.ObjectAssetTypeCode.TextAsset, nil, nil)
    assert(#p.AssetUnitArray == 1)
    t:SaveAllPackageData(nil, false)  -- logged, nothing written
    assert(VDX.ObjectAssetTypeCode.ToCode(VDX.ObjectAssetTypeCode.TextAssetType) == 8)
    assert(VDX.ObjectAssetTypeCode.ToType(10) == nil)
    local ab = VDX.ResManager.Instance:GetRes("ui/main.ab", nil, true)
    assert(ab.RefCount == 0 and ab.State == VDX.ResState.Waiting)
    assert(ab:LoadSync() and ab.AssetBundle.bundleName == "ui/main.ab")
    assert(ab.AssetBundle:LoadAsset("a", VDX.ObjectAssetTypeCode.TextAssetType).text == "A")
    assert(ab:GetDependResList()[1] == "shared/common.ab")
    VDX.ResManager.Instance:ClearOnUpdate()
  )");
  Step();  // nobody holds the bundle: it goes in the sweep once the registry is dirty
  EXPECT_TRUE(state->Eval<bool>("VDX.ResManager.Instance:GetRes('ui/main.ab') == nil"));
}

}  // namespace

namespace {

// The resource kinds made by scripts, the listener helpers of Res and the
// registry's task queue: a queued resource that nobody holds gives up with its
// listeners told, and a finish reported without a start leaves the running
// count at zero (it is the limit of loads at once).
TEST_F(ResLuaTest, KindsListenersAndTaskQueueFromScripts) {
  // The kinds are constructed directly, not through the registry, so they must start Waiting and
  // unheld; for the network image this also means that no request exists until a load begins.
  // Heard gets "true" from the first notification, nothing from the second, and "failed:false"
  // from the listener registered afterwards.
  state->DoString(R"(
    local mgr = VDX.ResManager.Instance
    local plain = VDX.Res("plain")
    assert(plain.AssetName == "plain" and plain:CalculateProgress() == 0)
    Heard = {}
    plain:RegisteResListener(function(ok) Heard[#Heard + 1] = tostring(ok) end)
    plain:NotifyResEvent(true)
    plain:NotifyResEvent(true)           -- the list was cleared: heard once
    plain:RegisteResListener(function(ok) Heard[#Heard + 1] = "failed:" .. tostring(ok) end)
    plain:OnResLoadFaild()
    HeardText = table.concat(Heard, ",")
    FailedState = plain.State == VDX.ResState.Waiting

    local kinds = {VDX.AssetBundleRes("ui/main.ab", {}), VDX.AssetRes("hello", "ui/main.ab"),
                   VDX.ResourcesRes("ui/icon"), VDX.NetImageRes("netimage:http://127.0.0.1:1/x.png")}
    Kinds = {}
    for _, r in ipairs(kinds) do Kinds[#Kinds + 1] = r.State == VDX.ResState.Waiting and r.RefCount == 0 end
    NoDownload = kinds[4].textureWebRequest == nil

    mgr:OnIEnumeratorTaskFinish()
    mgr:OnIEnumeratorTaskFinish()
    Running = mgr.mCurrentCoroutineCount
    mgr:PushIEnumeratorTask(nil)          -- ignored
  )");
  EXPECT_EQ(state->Eval<std::string>("HeardText"), "true,failed:false");
  EXPECT_TRUE(Flag("FailedState"));
  // The four results are joined into one string so that a failure shows which kind was wrong.
  EXPECT_EQ(state->Eval<std::string>("tostring(Kinds[1]) .. tostring(Kinds[2]) .. tostring(Kinds[3]) .. tostring(Kinds[4])"),
            "truetruetruetrue");
  EXPECT_TRUE(Flag("NoDownload"));
  // Two finishes without a start would give -2 if simply subtracted, and with a limit of 2 that
  // would let four loads run at once.
  EXPECT_EQ(state->Eval<int>("Running"), 0);
}

}  // namespace

namespace {

// A script disposing of the registry: the object goes at the end of the frame,
// and the next Instance is a new registry.
TEST_F(ResLuaTest, DisposedRegistryIsMadeAgain) {
  // Dispose only schedules the removal, so Instance must still answer with the same object within
  // this chunk. First is a global because the chunk after the frame compares against it.
  state->DoString(R"(
    First = VDX.ResManager.Instance
    First:OnSingletonInit()
    First:Dispose()
    StillThere = VDX.ResManager.Instance == First
  )");
  EXPECT_TRUE(Flag("StillThere"));
  // One full frame is enough for the disposed object to go; the next access to Instance then
  // creates its successor.
  player->Step(1.0f / 60);
  state->DoString("Second = VDX.ResManager.Instance  Fresh = Second ~= nil and Second ~= First and Second.ResCount == 0");
  EXPECT_TRUE(Flag("Fresh"));
}

}  // namespace

namespace {

// The registry's and a resource's fields under their own names read what the
// accessors read.
TEST_F(ResLuaTest, FieldsBehindTheAccessors) {
  // The dirty flag is read in the same chunk as the release, before a step can run the sweep it
  // announces. mCacheConfig is set only to show that both accessors follow the field, then put
  // back to nil as it was found.
  state->DoString(R"(
    local mgr = VDX.ResManager.Instance
    local loader = VDX.ResLoader()
    local text = loader:LoadTextAsset("hello")
    local res = mgr:GetRes("ui/hello.txt")
    assert(res.mAsset == res.Asset and res.mAsset.text == "hello text")
    assert(mgr.mResDatas:IsAssetData("hello"))
    assert(mgr.mConfig ~= nil and mgr.mConfig.resVersion == mgr.ResVersion, tostring(mgr.mConfig))
    local listed = false
    for _, r in ipairs(mgr.mResList) do listed = listed or r.FullName == "ui/hello.txt" end
    assert(listed, "the registered resources in creation order")
    assert(mgr.mCacheConfig == nil)
    mgr.mCacheConfig = mgr.mConfig
    assert(mgr.CacheResConfig == mgr.mConfig and mgr.resConfig == mgr.mConfig)
    mgr.mCacheConfig = nil
    loader:ReleaseAllRes()
    assert(mgr.mIsResMapDirty == true, "a sweep is due")
    assert(loader.mLoadingBundleCount == 0)
    Done = true
  )");
  // Done is the chunk's last statement, so it is true only if every assert before it held.
  EXPECT_TRUE(Flag("Done"));
}

}  // namespace
