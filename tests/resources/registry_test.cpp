// Resource objects, the registry and loaders, against a package built with the
// writers in a temporary game directory and a running player.
#include "support/package_fixture.h"

#include "engine/assets/assets.h"
#include "foundation/md5.h"
#include "foundation/xxtea.h"
#include "resources/res_factory.h"
#include "resources/res_kinds.h"
#include "resources/res_loader.h"

using namespace VDX;
using vdxtest::LogCapture;

namespace {

// A resource kind with an observable synchronous load, for the base behaviour.
class ProbeRes : public Res {
 public:
  explicit ProbeRes(std::string name, NameList deps = std::nullopt) : deps_(std::move(deps)) { mFullName = name; }
  const NameList& GetDependResList() override { return deps_; }
  bool LoadSync() override {
    if (!CheckLoadAble()) return false;
    ++loads;
    mAsset = std::make_shared<engine::TextAsset>(std::vector<std::uint8_t>{'x'});
    SetState(ResState::Ready);
    return true;
  }
  int loads = 0;
  NameList deps_;
};

ResListener Listener(std::vector<std::pair<int, bool>>* calls, int id) {
  return ResListener([calls, id](bool ok, IRes*) { calls->push_back({id, ok}); }, calls, static_cast<std::uintptr_t>(id));
}

class RegistryTest : public vdxtest::PackageFixture {
 protected:
  void SetUp() override {
    PackageFixture::SetUp();
    WriteBuiltinPackage(SampleBundles());
    WriteText(dir / "Resources" / "ui" / "icon.txt", "icon text");
    WriteText(dir / "Resources" / "r1.txt", "1");
    WriteText(dir / "Resources" / "r2.txt", "2");
    WriteText(dir / "Resources" / "r3.txt", "3");
    StartPlayer();
    ResManager::Init();
  }
};

TEST_F(RegistryTest, ResBaseBehaviour) {
  auto r = std::make_shared<ProbeRes>("a");
  EXPECT_EQ(r->ToString(), "Name:a\t State:Waiting\t RefCount:0");
  EXPECT_FLOAT_EQ(r->Progress(), 0.0f);

  // Two listeners registered while waiting: both once, in order; a listener
  // registered once ready is answered at once and not stored.
  std::vector<std::pair<int, bool>> calls;
  r->RegisteResListener(Listener(&calls, 1));
  r->RegisteResListener(Listener(&calls, 2));
  r->RegisteResListener(ResListener());  // null: ignored
  r->LoadSync();
  EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
  r->RegisteResListener(Listener(&calls, 3));
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(r->ListenerCount(), 0u);
  EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
  // A later load (after a release) calls none of them again.
  EXPECT_TRUE(r->ReleaseRes());
  EXPECT_EQ(r->State(), ResState::Waiting);
  EXPECT_FALSE(r->Asset());
  r->LoadSync();
  EXPECT_EQ(calls.size(), 3u);

  // Unregister removes one equal registration.
  auto q = std::make_shared<ProbeRes>("q");
  q->RegisteResListener(Listener(&calls, 7));
  q->RegisteResListener(Listener(&calls, 8));
  q->UnRegisteResListener(Listener(&calls, 7));
  q->OnResLoadFaild();
  EXPECT_EQ(calls.back(), (std::pair<int, bool>{8, false}));
  EXPECT_EQ(calls.size(), 4u);

  // Release below zero is allowed.
  q->Release();
  q->Release();
  EXPECT_EQ(q->RefCount(), -2);

  // ReleaseRes: refused while loading (nothing changes), true and no change while waiting.
  auto l = std::make_shared<ProbeRes>("l");
  l->mResState = ResState::Loading;
  l->RegisteResListener(Listener(&calls, 9));
  EXPECT_FALSE(l->ReleaseRes());
  EXPECT_EQ(l->State(), ResState::Loading);
  EXPECT_EQ(l->ListenerCount(), 1u);
  auto w = std::make_shared<ProbeRes>("w");
  EXPECT_TRUE(w->ReleaseRes());
  EXPECT_EQ(w->State(), ResState::Waiting);
}

TEST_F(RegistryTest, DependencyChecksUseTheRegistry) {
  ResManager* mgr = Mgr();
  IResPtr bundle = mgr->GetRes("shared/common.ab", nullptr, true);
  ASSERT_TRUE(bundle);
  auto r = std::make_shared<ProbeRes>("x", std::vector<std::string>{"shared/common.ab", "not/registered.ab"});
  EXPECT_FALSE(r->IsDependResLoadFinish());  // one name is not registered
  r->HoldDependRes();                         // ... and is skipped here
  EXPECT_EQ(bundle->RefCount(), 1);
  r->UnHoldDependRes();
  EXPECT_EQ(bundle->RefCount(), 0);
  auto ready = std::make_shared<ProbeRes>("y", std::vector<std::string>{"shared/common.ab"});
  EXPECT_FALSE(ready->IsDependResLoadFinish());
  ASSERT_TRUE(bundle->LoadSync());
  EXPECT_TRUE(ready->IsDependResLoadFinish());
  EXPECT_TRUE(std::make_shared<ProbeRes>("z", std::vector<std::string>{})->IsDependResLoadFinish());
}

TEST_F(RegistryTest, FactoryRoutesByPrefixThenTable) {
  // A table entry that carries a route prefix: the prefix wins.
  PackageData extra;
  extra.mPackageName = "extra";
  extra.AddAssetUnit("resources:ui/icon", "", ObjectAssetTypeCode::AssetBundle, std::nullopt, "");
  extra.AddAssetUnit("netimage:http://x/y.png", "", ObjectAssetTypeCode::AssetBundle, std::nullopt, "");
  Mgr()->ResDatas().AddPackage(extra.GetSerializeData());

  auto builtin = std::dynamic_pointer_cast<ResourcesRes>(ResFactory::Create("resources:ui/icon", nullptr));
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->AssetName(), "ui/icon");
  auto net = std::dynamic_pointer_cast<NetImageRes>(ResFactory::Create("netimage:http://x/y.png", nullptr));
  ASSERT_TRUE(net);
  EXPECT_EQ(net->url, "http://x/y.png");
  EXPECT_EQ(net->md5Name, MD5::Hex("http://x/y.png"));
  EXPECT_TRUE(std::dynamic_pointer_cast<AssetBundleRes>(ResFactory::Create("ui/main.ab", nullptr)));
  auto asset = std::dynamic_pointer_cast<AssetRes>(ResFactory::Create("ui/hello.txt", nullptr));
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->AssetName(), "hello");
  EXPECT_EQ(asset->AssetBundleName(), "ui/main.ab");

  LogCapture log;
  // The factory takes exact full names only: no nickname at this step.
  EXPECT_FALSE(ResFactory::Create("hello", nullptr));
  EXPECT_TRUE(log.Has("[ResFactory] Failed to Create Res. Not Find AssetData:hello"));
  log.Clear();
  EXPECT_FALSE(Mgr()->GetRes("nothing", nullptr, false));
  EXPECT_TRUE(log.Has("[ResManager] CreateNew:False"));
}

TEST_F(RegistryTest, TwoLoadersShareOneResourceUntilTheSweepAfterBoth) {
  ResLoader a, b;
  auto ta = a.LoadTextAsset("ui/hello.txt");
  auto tb = b.LoadTextAsset("hello");  // by nickname: the same resource
  ASSERT_TRUE(ta && tb);
  EXPECT_EQ(ta, tb);
  EXPECT_EQ(ta->text(), "hello text");
  IResPtr res = Mgr()->Find("ui/hello.txt");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->RefCount(), 2);

  a.ReleaseAllRes();
  Step(2);
  EXPECT_EQ(Mgr()->Find("ui/hello.txt"), res);
  EXPECT_EQ(res->State(), ResState::Ready);

  b.ReleaseAllRes();
  EXPECT_EQ(Mgr()->Find("ui/hello.txt"), res);  // not at the release itself...
  Step();
  EXPECT_FALSE(Mgr()->Find("ui/hello.txt"));  // ...but in the next frame's sweep
  EXPECT_FALSE(Mgr()->Find("ui/main.ab"));
  EXPECT_EQ(res->State(), ResState::Waiting);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  // The bundle went with objects destroyed.
  EXPECT_TRUE(ta->IsDestroyed());
}

TEST_F(RegistryTest, SyncAssetLoadBringsItsBundlesFirst) {
  ResLoader loader;
  auto text = loader.LoadTextAsset("ui/hello.txt");
  ASSERT_TRUE(text);
  EXPECT_TRUE(loader.HasRes("ui/hello.txt"));
  EXPECT_TRUE(loader.HasRes("ui/main.ab"));
  EXPECT_TRUE(loader.HasRes("shared/common.ab"));  // the bundle's own dependency
  EXPECT_EQ(Mgr()->Find("ui/main.ab")->State(), ResState::Ready);
  EXPECT_EQ(Mgr()->Find("ui/main.ab")->RefCount(), 1);  // the asset holds it only while it loads
  // The type is checked: a text asset is not a texture.
  EXPECT_FALSE(loader.LoadTexture("ui/hello.txt"));
  // Nothing known: null, with the lines of each step.
  LogCapture log;
  EXPECT_FALSE(loader.LoadTextAsset("no/such"));
  EXPECT_TRUE(log.Has("[ResFactory] Failed to Create Res. Not Find AssetData:no/such"));
  EXPECT_TRUE(log.Has("Failed to Load ResName:no/such"));
  // Built-in and encrypted-or-plain JSON through the loader.
  auto icon = loader.LoadTextAsset("resources:ui/icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->text(), "icon text");
  EXPECT_EQ(loader.LoadJsonSync("resources:ui/icon").value_or(""), "icon text");
  WriteText(dir / "Resources" / "enc.txt", XXTEA::VDXResEncrypt("{\"k\":1}"));
  EXPECT_EQ(loader.LoadJsonSync("resources:enc").value_or(""), "{\"k\":1}");
}

TEST_F(RegistryTest, AddToLoadListStartsTheFirstNameFirst) {
  ResLoader loader;
  loader.AddToLoadList(std::vector<std::string>{"a", "b", "c"});
  std::vector<std::string> order;
  for (const auto& r : loader.mWaitLoadList) order.push_back(r->FullName());
  // a first; the bundles were queued behind c, the first name to bring them.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "shared/common.ab", "ui/main.ab", "c"}));
  EXPECT_EQ(loader.mLoadingCount, 5);
  EXPECT_FLOAT_EQ(loader.Progress(), 0.0f);
  // Asynchronously every asset waits for its bundles, so all of them load.
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(Mgr()->Find(n)->State(), ResState::Ready) << n;
  EXPECT_FLOAT_EQ(loader.Progress(), 1.0f);
  loader.AddToLoadList(nullptr);  // nothing
}

TEST_F(RegistryTest, LoadAsyncCompletesInDependencyOrder) {
  int calls = 0;
  ResLoader empty;
  empty.LoadAsync([&] { ++calls; });
  EXPECT_EQ(calls, 1);  // nothing queued: within the call

  ResLoader loader;
  loader.AddToLoad("ui/hello.txt");
  loader.AddToLoad("resources:ui/icon");
  loader.LoadAsync([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
  EXPECT_EQ(Mgr()->Find("ui/hello.txt")->State(), ResState::Ready);
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(Mgr()->Find("ui/hello.txt")->Asset());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello text");
  EXPECT_FALSE(loader.HasListener());
  Step(5);
  EXPECT_EQ(calls, 2);
}

TEST_F(RegistryTest, ASecondLoadAsyncWhileBundlesLoadStillCompletes) {
  // The first load's bundle is counted by the first call only; when it finishes
  // under the second call it must not leave the bundle count below zero and
  // block the remaining assets for good.
  ResLoader loader;
  loader.AddToLoad("shared/common.ab/common");
  int first = 0, second = 0;
  loader.LoadAsync([&] { ++first; });
  ASSERT_EQ(Mgr()->Find("shared/common.ab")->State(), ResState::Loading);
  loader.AddToLoad("a");
  loader.LoadAsync([&] { ++second; });  // replaces the first listener
  ASSERT_TRUE(StepUntil([&] { return second == 1; }));
  EXPECT_EQ(first, 0);
  for (const char* n : {"shared/common.ab/common", "a"}) EXPECT_EQ(Mgr()->Find(n)->State(), ResState::Ready) << n;
  EXPECT_EQ(loader.mLoadingCount, 0);
}

TEST_F(RegistryTest, ResourceLoadedElsewhereIsCountedOffInThePass) {
  ResLoader loader, other;
  loader.AddToLoad("resources:r1");
  ASSERT_TRUE(other.LoadTextAsset("resources:r1"));
  int calls = 0;
  loader.LoadAsync([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST_F(RegistryTest, ThirdAsyncTaskWaitsForOneOfTwo) {
  ResLoader loader;
  for (const char* n : {"resources:r1", "resources:r2", "resources:r3"}) loader.AddToLoad(n);
  int calls = 0;
  loader.LoadAsync([&] { ++calls; });
  EXPECT_EQ(Mgr()->RunningTaskCount(), 2);
  EXPECT_EQ(Mgr()->QueuedTaskCount(), 1u);
  int loading = 0;
  for (const char* n : {"resources:r1", "resources:r2", "resources:r3"})
    loading += Mgr()->Find(n)->State() == ResState::Loading;
  EXPECT_EQ(loading, 3);
  ASSERT_TRUE(StepUntil([&] { return Mgr()->QueuedTaskCount() == 0; }));
  EXPECT_LE(Mgr()->RunningTaskCount(), 2);
  ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
  EXPECT_EQ(Mgr()->RunningTaskCount(), 0);
}

TEST_F(RegistryTest, SweepsAfterABurstStillTakeEachReleasedResource) {
  // Thousands of resources made and dropped at once, then the usual few per
  // frame: every later sweep still takes each released one and keeps the rest.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(Mgr()->GetRes("resources:burst" + std::to_string(i), nullptr, true));
  ResLoader keep;
  ASSERT_TRUE(keep.LoadTextAsset("resources:r1"));
  Mgr()->ClearOnUpdate();
  Step();
  ASSERT_EQ(Mgr()->ResCount(), 1u);
  for (int round = 0; round < 3; ++round) {
    ResLoader loader;
    ASSERT_TRUE(loader.LoadTextAsset("resources:r2"));
    ASSERT_TRUE(loader.LoadTextAsset("resources:r3"));
    ASSERT_TRUE(loader.LoadTextAsset("resources:r1"));
    loader.ReleaseAllRes();
    EXPECT_EQ(Mgr()->ResCount(), 3u);
    Step();
    ASSERT_EQ(Mgr()->ResCount(), 1u) << "round " << round;
    EXPECT_TRUE(Mgr()->Find("resources:r1"));
  }
  EXPECT_EQ(Mgr()->Find("resources:r1")->RefCount(), 1);
}

TEST_F(RegistryTest, SweepKeepsLoadingResourcesAndCancelsQueuedLoads) {
  // Occupy both task slots, then queue a bundle behind them.
  ResLoader busy;
  busy.AddToLoad("resources:r1");
  busy.AddToLoad("resources:r2");
  busy.LoadAsync([] {});
  ASSERT_EQ(Mgr()->RunningTaskCount(), 2);

  ResLoader loader;
  loader.AddToLoad("ui/main.ab");
  bool called = false;
  loader.LoadAsync([&] { called = true; });
  IResPtr bundle = Mgr()->Find("ui/main.ab");
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->State(), ResState::Loading);
  std::vector<std::pair<int, bool>> results;
  bundle->RegisteResListener(Listener(&results, 1));

  // Its last holder lets go before the task starts, and the file goes away.
  LogCapture log;
  loader.ReleaseAllRes();
  std::filesystem::remove(dir / "StreamingAssets" / "ui" / "main.ab");
  EXPECT_EQ(bundle->RefCount(), 0);
  // The sweep of the next frame leaves it: it is still Loading.
  Step();
  EXPECT_EQ(Mgr()->Find("ui/main.ab"), bundle);
  ASSERT_TRUE(StepUntil([&] { return !results.empty(); }));
  // The task gave up without a read: false, and no failure line of a read.
  EXPECT_EQ(results.front(), (std::pair<int, bool>{1, false}));
  EXPECT_FALSE(log.HasPrefix("AssetBundleCreateRequest Not Done!"));
  EXPECT_FALSE(log.HasPrefix("Unable to open archive file"));
  EXPECT_EQ(bundle->State(), ResState::Waiting);
  EXPECT_FALSE(called);
  // Looked at again once the registry is dirty.
  Mgr()->ClearOnUpdate();
  Step();
  EXPECT_FALSE(Mgr()->Find("ui/main.ab"));
}

TEST_F(RegistryTest, ReleasingTheLastQueuedResourceDropsTheListener) {
  // An asset whose bundle is not in the table can never start: it stays queued.
  PackageData extra;
  extra.mPackageName = "extra";
  extra.AddAssetUnit("orphan", "orphan", ObjectAssetTypeCode::TextAsset, std::vector<std::string>{"gone.ab"}, "");
  Mgr()->ResDatas().AddPackage(extra.GetSerializeData());
  ResLoader loader;
  loader.AddToLoad("orphan");
  loader.AddToLoad("resources:r1");
  bool called = false;
  loader.LoadAsync([&] { called = true; });
  ASSERT_TRUE(StepUntil([&] { return Mgr()->Find("resources:r1")->State() == ResState::Ready; }));
  EXPECT_TRUE(loader.HasListener());
  EXPECT_EQ(loader.WaitingCount(), 1u);
  loader.ReleaseRes("orphan");
  EXPECT_FALSE(loader.HasListener());  // dropped, never called
  Step(3);
  EXPECT_FALSE(called);
  EXPECT_FLOAT_EQ(loader.Progress(), 1.0f);
}

TEST_F(RegistryTest, ClearAllEmptiesEverything) {
  ResLoader loader;
  ASSERT_TRUE(loader.LoadTextAsset("ui/hello.txt"));
  LogCapture log;
  Mgr()->PrintResInfo();
  EXPECT_TRUE(log.Has("Name:ui/hello.txt\t State:Ready\t RefCount:1"));
  Mgr()->ClearAllIEnumeratorTask();
  Mgr()->ClearAll();
  EXPECT_EQ(Mgr()->ResCount(), 0u);
  EXPECT_TRUE(log.Has("[ResManager] ClearAll 卸载资源:ui/main.ab"));
  EXPECT_FALSE(log.Has("[ResManager] ClearAll 卸载资源:ui/hello.txt"));
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_FALSE(Mgr()->IsAsset("hello"));
  // Init refills the table from the same root.
  ResManager::Init();
  EXPECT_TRUE(Mgr()->IsAsset("hello"));
  loader.ReleaseAllRes();  // harmless against the emptied registry
}

TEST_F(RegistryTest, UnloadImageFalseKeepsObjectsTakenFromTheBundle) {
  ResLoader loader;
  auto text = loader.LoadTextAsset("ui/hello.txt");
  ASSERT_TRUE(text);
  auto bundle = Mgr()->Find("ui/main.ab");
  EXPECT_TRUE(bundle->UnloadImage(false));
  // The asset resource gives its object back too, so take one straight from the bundle.
  auto* ab = dynamic_cast<engine::AssetBundle*>(bundle->Asset().get());
  auto direct = ab->LoadAsset<engine::TextAsset>("a");
  loader.ReleaseAllRes();
  Step();
  EXPECT_FALSE(Mgr()->Find("ui/main.ab"));
  EXPECT_FALSE(direct->IsDestroyed());
  EXPECT_EQ(direct->text(), "A");
}

}  // namespace
