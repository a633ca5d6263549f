// The one resource load path: how often a load asks the registry and the asset
// table, dependency links that follow the registry, dependency cycles in the
// log, reloading in place, and a resource kind added by the recipe.
#include "support/package_fixture.h"

#include "engine/assets/assets.h"
#include "resources/res_factory.h"
#include "resources/res_kinds.h"
#include "resources/res_loader.h"
#include "support/echo_res.h"

using namespace VDX;
using vdxtest::LogCapture;
namespace fs = std::filesystem;

namespace {

class LoadPathTest : public vdxtest::PackageFixture {
 protected:
  void Start(const std::vector<vdxtest::BundleDef>& bundles) {
    WriteBuiltinPackage(bundles);
    StartPlayer();
    ResManager::Init();
  }
  std::string Text(const std::string& fullName) {
    IResPtr r = Mgr()->Find(fullName);
    auto t = r ? std::dynamic_pointer_cast<engine::TextAsset>(r->Asset()) : nullptr;
    return t && !t->IsDestroyed() ? t->text() : "<none>";
  }
  bool LoadAsync(ResLoader& loader, const std::string& name) {
    loader.AddToLoad(name);
    bool done = false;
    loader.LoadAsync([&] { done = true; });
    return StepUntil([&] { return done; });
  }
};

TEST_F(LoadPathTest, ALoadAsksTheRegistryOnceForTheNameAndOncePerBundle) {
  Start(SampleBundles());
  struct Case {
    const char* name;  // as a script passes it
    const char* fullName;
    bool async;
    bool alreadyLoaded;  // by another loader, which still holds it
    std::uint64_t registry, table;
  };
  // "common" lives in shared/common.ab; "hello" in ui/main.ab, which needs
  // shared/common.ab. The table is asked once for the name and once for each
  // bundle the registry does not have yet; nothing is asked twice.
  const Case cases[] = {
      {"common", "shared/common.ab/common", false, false, 2, 2},
      {"common", "shared/common.ab/common", true, false, 2, 2},
      {"hello", "ui/hello.txt", false, false, 3, 3},
      {"hello", "ui/hello.txt", true, false, 3, 3},
      {"hello", "ui/hello.txt", false, true, 3, 1},
      {"ui/hello.txt", "ui/hello.txt", true, true, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.async ? " async" : " sync") + (c.alreadyLoaded ? " loaded" : ""));
    ResLoader other;
    if (c.alreadyLoaded) {
      ASSERT_TRUE(other.LoadTextAsset(c.name));
    }
    ResLoader loader;
    ResManager::Lookups before = Mgr()->LookupCounts();
    if (c.async) {
      ASSERT_TRUE(LoadAsync(loader, c.name));
    } else {
      ASSERT_TRUE(loader.LoadTextAsset(c.name));
    }
    ResManager::Lookups after = Mgr()->LookupCounts();
    EXPECT_EQ(after.registry - before.registry, c.registry);
    EXPECT_EQ(after.table - before.table, c.table);
    EXPECT_NE(Text(c.fullName), "<none>");
    other.ReleaseAllRes();
    loader.ReleaseAllRes();
    Step();
    EXPECT_EQ(Mgr()->ResCount(), 0u);
  }
}

TEST_F(LoadPathTest, DependencyLinksFollowTheRegistryAfterItIsCleared) {
  Start(SampleBundles());
  ResLoader before;
  ASSERT_TRUE(before.LoadTextAsset("common"));
  auto asset = std::dynamic_pointer_cast<AssetRes>(Mgr()->Find("shared/common.ab/common"));
  IResPtr oldBundle = Mgr()->Find("shared/common.ab");
  ASSERT_TRUE(asset && oldBundle);
  EXPECT_EQ(asset->DependRes(0, "shared/common.ab"), oldBundle);

  // A soft restart drops every resource; the loader still holds the old ones.
  Mgr()->ClearAllIEnumeratorTask();
  Mgr()->ClearAll();
  ResManager::Init();
  EXPECT_EQ(asset->Context(), nullptr);
  EXPECT_FALSE(asset->DependRes(0, "shared/common.ab"));  // nothing filed under the name yet
  ResLoader after;
  ASSERT_TRUE(after.LoadTextAsset("common"));
  IResPtr newBundle = Mgr()->Find("shared/common.ab");
  ASSERT_TRUE(newBundle);
  EXPECT_NE(newBundle, oldBundle);
  // The old resource's link no longer answers: the registry's bundle does.
  EXPECT_EQ(asset->DependRes(0, "shared/common.ab"), newBundle);
  EXPECT_TRUE(asset->IsDependResLoadFinish());
  // Releasing what was cleared away touches nothing of the new registry.
  before.ReleaseAllRes();
  Step();
  EXPECT_EQ(Mgr()->Find("shared/common.ab"), newBundle);
  EXPECT_EQ(newBundle->State(), ResState::Ready);
}

TEST_F(LoadPathTest, BundleDependencyCyclesAreLoggedAndTheLoadGoesOn) {
  using vdxtest::BundleDef;
  auto text = [](const char* n) { return BundleDef::Asset{n, engine::AssetKind::Text, n, ""}; };
  Start({
      BundleDef{"pair/a.ab", {"pair/b.ab"}, {text("in_a")}},
      BundleDef{"pair/b.ab", {"pair/a.ab"}, {text("in_b")}},
      BundleDef{"self.ab", {"self.ab"}, {text("in_self")}},
      BundleDef{"ring/x.ab", {"ring/y.ab"}, {text("in_x")}},
      BundleDef{"ring/y.ab", {"ring/z.ab"}, {}},
      BundleDef{"ring/z.ab", {"ring/x.ab"}, {}},
      // A diamond shares a bundle without a cycle.
      BundleDef{"diamond/top.ab", {"diamond/l.ab", "diamond/r.ab"}, {text("in_top")}},
      BundleDef{"diamond/l.ab", {"diamond/base.ab"}, {}},
      BundleDef{"diamond/r.ab", {"diamond/base.ab"}, {}},
      BundleDef{"diamond/base.ab", {}, {}},
  });
  struct Case {
    const char* asset;
    const char* line;  // null: no cycle line
  };
  const Case cases[] = {
      {"in_a", "[ResLoader] Dependency cycle: pair/a.ab -> pair/b.ab -> pair/a.ab"},
      {"in_b", "[ResLoader] Dependency cycle: pair/b.ab -> pair/a.ab -> pair/b.ab"},
      {"in_self", "[ResLoader] Dependency cycle: self.ab -> self.ab"},
      {"in_x", "[ResLoader] Dependency cycle: ring/x.ab -> ring/y.ab -> ring/z.ab -> ring/x.ab"},
      {"in_top", nullptr},
  };
  for (bool async : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.asset) + (async ? " async" : " sync"));
      LogCapture log;
      ResLoader loader;
      if (async) {
        ASSERT_TRUE(LoadAsync(loader, c.asset));
      } else {
        ASSERT_TRUE(loader.LoadTextAsset(c.asset));
      }
      if (c.line) {
        EXPECT_EQ(log.Count(c.line), 1u);
      }
      EXPECT_FALSE(log.HasPrefix("[ResLoader] Dependency cycle:") && !c.line);
      // Every bundle of the cycle is held and loaded all the same.
      for (const auto& [name, res] : loader.mResDictionary) EXPECT_EQ(res->State(), ResState::Ready) << name;
      loader.ReleaseAllRes();
      Step();
    }
  }
}

TEST_F(LoadPathTest, RecreateReloadsInPlaceFromTheActivePackage) {
  Start(SampleBundles());
  WriteText(dir / "Resources" / "ui" / "icon.txt", "icon text");
  ResLoader loader;
  ASSERT_TRUE(loader.LoadTextAsset("hello"));
  ASSERT_TRUE(loader.LoadTextAsset("resources:ui/icon"));
  IResPtr hello = Mgr()->Find("ui/hello.txt");
  IResPtr bundle = Mgr()->Find("ui/main.ab");
  IResPtr icon = Mgr()->Find("resources:ui/icon");
  const std::size_t registered = Mgr()->ResCount();
  auto expectInPlace = [&] {
    EXPECT_EQ(Mgr()->ResCount(), registered);
    EXPECT_EQ(Mgr()->Find("ui/hello.txt"), hello);
    EXPECT_EQ(Mgr()->Find("ui/main.ab"), bundle);
    EXPECT_EQ(hello->RefCount(), 1);
    EXPECT_EQ(bundle->RefCount(), 1);  // the asset held it only while it reloaded
    EXPECT_EQ(hello->State(), ResState::Ready);
  };

  // A development reload: the files changed under the same load root.
  auto bundles = SampleBundles();
  bundles[1].assets[0].payload = "hello again";
  WriteBundles(bundles, dir / "StreamingAssets");
  WriteText(dir / "Resources" / "ui" / "icon.txt", "new icon");
  EXPECT_EQ(Mgr()->RecreateLoaded(), 0u);
  expectInPlace();
  EXPECT_EQ(Text("ui/hello.txt"), "hello again");
  EXPECT_EQ(Text("resources:ui/icon"), "new icon");
  EXPECT_EQ(loader.LoadTextAsset("hello")->text(), "hello again");  // the holder sees the new object

  // A hot update: a candy package becomes the active one.
  bundles[1].assets[0].payload = "hello from candy";
  fs::path candy = ResKitUtil::CandyPath();
  PackageData pkg = WriteBundles(bundles, candy);
  pkg.mPackageName = "default_package";
  AssetDatas table;
  table.AddPackage(pkg.GetSerializeData());
  fs::create_directories(candy / "default_package");
  table.SaveAllPackageData(candy.string(), true);
  WriteText(candy / "resources_config.json", R"({"resVersion":"1.2.7","packages":["default_package"]})");
  ResKitUtil::InitCandyName(true);
  Mgr()->ClearGroupData();
  ResManager::Init();
  EXPECT_EQ(Mgr()->RecreateLoaded(), 0u);
  expectInPlace();
  EXPECT_EQ(Text("ui/hello.txt"), "hello from candy");
  EXPECT_EQ(icon, Mgr()->Find("resources:ui/icon"));

  // A reload that fails leaves the resource Waiting, with the usual lines; the
  // next load tries again.
  fs::remove(candy / "ui" / "main.ab");
  LogCapture log;
  EXPECT_EQ(Mgr()->RecreateLoaded(), 2u);  // the bundle, then the asset without it
  EXPECT_TRUE(log.Has("Failed Load AssetBundle:ui/main.ab"));
  EXPECT_TRUE(log.Has("Failed to Load Asset, Not Find AssetBundleImage:ui/main.ab"));
  EXPECT_EQ(bundle->State(), ResState::Waiting);
  EXPECT_EQ(hello->State(), ResState::Waiting);
  EXPECT_EQ(Mgr()->Find("ui/hello.txt"), hello);
}

TEST_F(LoadPathTest, RecreateOnlyReloadsWhatIsLoaded) {
  Start(SampleBundles());
  auto waiting = std::dynamic_pointer_cast<Res>(Mgr()->GetRes("ui/main.ab", nullptr, true));
  ASSERT_TRUE(waiting);
  EXPECT_FALSE(waiting->Recreate());
  EXPECT_EQ(waiting->State(), ResState::Waiting);
  EXPECT_FALSE(waiting->Asset());

  // A loading resource keeps its load and its listeners.
  ResLoader loader;
  loader.AddToLoad("shared/common.ab");
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  auto loading = std::dynamic_pointer_cast<Res>(Mgr()->Find("shared/common.ab"));
  ASSERT_EQ(loading->State(), ResState::Loading);
  EXPECT_FALSE(loading->Recreate());
  EXPECT_EQ(loading->State(), ResState::Loading);
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_EQ(loading->State(), ResState::Ready);
}

TEST_F(LoadPathTest, AKindAddedByTheRecipeLoadsThroughTheOnePath) {
  Start(SampleBundles());
  vdxtest::EchoRes::Register();
  EXPECT_FALSE(vdxtest::EchoRes::Register());  // one entry per prefix

  ResLoader loader;
  auto text = loader.LoadTextAsset("echo:hi there");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hi there");
  auto echo = std::dynamic_pointer_cast<vdxtest::EchoRes>(Mgr()->Find("echo:hi there"));
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->Context(), Mgr());
  EXPECT_EQ(echo->RefCount(), 1);

  // Asynchronously, through the registry's task queue; Recreate runs its step again.
  ASSERT_TRUE(LoadAsync(loader, "echo:later"));
  EXPECT_EQ(Text("echo:later"), "later");
  EXPECT_TRUE(echo->Recreate());
  EXPECT_EQ(echo->steps, 2);
  EXPECT_EQ(Text("echo:hi there"), "hi there");

  // A name the kind cannot load stays Waiting; the route wins over the table
  // as for the built-in kinds.
  ResLoader other;
  EXPECT_FALSE(other.LoadTextAsset("echo:"));
  EXPECT_EQ(Mgr()->Find("echo:")->State(), ResState::Waiting);

  // Abandoned while queued: every holder let go before its turn.
  Mgr()->mMaxCoroutineCount = 0;
  ResLoader queued;
  queued.AddToLoad("echo:never");
  queued.LoadAsync([] {});
  IResPtr never = Mgr()->Find("echo:never");
  queued.ReleaseAllRes();
  Mgr()->mMaxCoroutineCount = 2;
  Mgr()->TryStartNextIEnumeratorTask();
  ASSERT_TRUE(StepUntil([&] { return never->State() == ResState::Waiting; }));
  EXPECT_EQ(std::dynamic_pointer_cast<vdxtest::EchoRes>(never)->steps, 0);

  loader.ReleaseAllRes();
  other.ReleaseAllRes();
  Step();
  EXPECT_FALSE(Mgr()->Find("echo:hi there"));
}

}  // namespace
