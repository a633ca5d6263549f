// The resource kinds against real files and a real HTTP server on 127.0.0.1.
#include "support/package_fixture.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "engine/assets/assets.h"
#include "foundation/md5.h"
#include "resources/res_kinds.h"
#include "resources/res_loader.h"
#include "support/child_process.h"
#include "tests/support/http_server.h"

using namespace VDX;
namespace fs = std::filesystem;
using vdxtest::LogCapture;

namespace {

class KindsTest : public vdxtest::PackageFixture {};

TEST_F(KindsTest, NetworkImageIsFetchedOnceThenReadFromTheDiskCache) {
  vdxtest::HttpServer server;
  engine::Texture2D img(3, 2);
  auto png = img.EncodeToPNG();
  server.Put("/img.png", std::string(png.begin(), png.end()), "image/png");
  server.routes().set_keep_alive_max_count(1);  // no idle connection holds up the stop
  server.Start();
  StartPlayer();
  std::string url = server.Url("/img.png");
  std::string name = "netimage:" + url;
  for (int round = 0; round < 2; ++round) {
    ResLoader loader;
    loader.AddToLoad(name);
    bool done = false;
    loader.LoadAsync([&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(Mgr()->Find(name)->Asset());
    ASSERT_TRUE(tex) << round;
    EXPECT_EQ(tex->width(), 3);
    loader.ReleaseAllRes();
    Step();
    EXPECT_FALSE(Mgr()->Find(name));
    EXPECT_TRUE(tex->IsDestroyed());  // the texture was made for the resource
  }
  EXPECT_EQ(server.Hits("/img.png"), 1);
  std::string cacheFile = NetImageRes::SavePath() + "/" + MD5::Hex(url);
  EXPECT_TRUE(fs::exists(cacheFile));
  EXPECT_EQ(NetImageRes::SavePath(), (dir / "Persistent" / "Cache" / "Image").string());

  // A failing URL ends Waiting with false; a sync load is not supported.
  ResLoader loader;
  loader.AddToLoad("netimage:" + server.Url("/none.png"));
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_EQ(Mgr()->Find("netimage:" + server.Url("/none.png"))->State(), ResState::Waiting);
  EXPECT_FALSE(NetImageRes("netimage:x").LoadSync());
}

// A full disk while the cache is written (this process's file-size limit
// lowered for the load): the image still loads, and no cut image is left for
// later starts.
TEST_F(KindsTest, NetworkImageCacheOnAFullDiskLeavesNoCutFile) {
  vdxtest::HttpServer server;
  engine::Texture2D img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      img.SetPixel(x, y, engine::Color{((x * 37 + y * 11) % 256) / 255.0f, ((y * 53) % 256) / 255.0f,
                                       ((x ^ y) % 256) / 255.0f, 1});
  auto png = img.EncodeToPNG();
  ASSERT_GT(png.size(), 256u);
  server.Put("/big.png", std::string(png.begin(), png.end()), "image/png");
  server.routes().set_keep_alive_max_count(1);  // no idle connection holds up the stop
  server.Start();
  StartPlayer();
  const std::string url = server.Url("/big.png");
  const std::string cacheFile = NetImageRes::SavePath() + "/" + MD5::Hex(url);
  {
    // In this process: the test server runs on a thread of its own.
    testsupport::ScopedFileSizeLimit full(png.size() / 2);
    ResLoader loader;
    loader.AddToLoad("netimage:" + url);
    bool done = false;
    loader.LoadAsync([&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(Mgr()->Find("netimage:" + url)->Asset());
    ASSERT_TRUE(tex) << "the image did not load";
    EXPECT_EQ(tex->width(), 64);
    loader.ReleaseAllRes();
  }
  EXPECT_FALSE(fs::exists(cacheFile)) << "a cut image was left as the cached copy";
  for (const auto& e : fs::directory_iterator(NetImageRes::SavePath()))
    ADD_FAILURE() << "left in the cache: " << e.path();
}

TEST_F(KindsTest, NetworkImageRecreatesAsynchronouslyFromItsDiskCache) {
  vdxtest::HttpServer server;
  engine::Texture2D img(3, 2);
  auto png = img.EncodeToPNG();
  server.Put("/img.png", std::string(png.begin(), png.end()), "image/png");
  server.routes().set_keep_alive_max_count(1);  // no idle connection holds up the stop
  server.Start();
  StartPlayer();
  std::string name = "netimage:" + server.Url("/img.png");
  ResLoader loader;
  loader.AddToLoad(name);
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  auto res = std::dynamic_pointer_cast<NetImageRes>(Mgr()->Find(name));
  ASSERT_TRUE(res && res->Asset());
  auto before = res->Asset();

  // No synchronous load: Recreate starts the queued one and answers at once.
  EXPECT_TRUE(res->Recreate());
  EXPECT_EQ(res->State(), ResState::Loading);
  EXPECT_TRUE(before->IsDestroyed());
  ASSERT_TRUE(StepUntil([&] { return res->State() == ResState::Ready; }));
  auto after = std::dynamic_pointer_cast<engine::Texture2D>(res->Asset());
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->width(), 3);
  EXPECT_EQ(server.Hits("/img.png"), 1);  // the second image came from the cache file
  EXPECT_EQ(res->RefCount(), 1);
  EXPECT_EQ(Mgr()->Find(name), res);
}

// Packages of versionCode 15 and above load bundles through the web request; on
// Android the streaming root is a URL, here a local server's.
class WebBundleTest : public KindsTest {
 protected:
  void Build(const std::string& version) {
    WriteBuiltinPackage(SampleBundles(), version);
    for (const char* b : {"shared/common.ab", "ui/main.ab"}) {
      std::ifstream f(dir / "StreamingAssets" / b, std::ios::binary);
      files[b] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    server.routes().Get(R"(/sa/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string name = req.matches[1];
      if (failFirst.count(name) && server.Hits(req.path) == 1) {
        res.status = 500;
        return;
      }
      auto it = files.find(name);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server.routes().set_keep_alive_max_count(1);  // no idle connection holds up the stop
    server.Start();
    engine::PlayerOptions o;
    o.platform = engine::RuntimePlatform::Android;
    o.streamingAssetsPath = server.Url("/sa");
    StartPlayer(o);
    ResManager::Init();
  }
  int Hits(const std::string& name) const { return server.Hits("/sa/" + name); }
  std::map<std::string, std::string> files;
  std::set<std::string> failFirst;
  vdxtest::HttpServer server;  // last: stops before the state its handler uses goes away
};

TEST_F(WebBundleTest, EmptyDigestMakesTheSecondRequestWhenTheFirstYieldsNothing) {
  failFirst = {"ui/main.ab"};
  Build("1.16.1");
  ASSERT_EQ(Mgr()->VersionCode(), 16);
  auto bundle = std::dynamic_pointer_cast<AssetBundleRes>(Mgr()->GetRes("ui/main.ab", nullptr, true));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->BundleUrl(), server.Url("/sa/ui/main.ab"));  // the URL itself, no file:// prefix
  ResLoader loader;
  loader.AddToLoad("ui/hello.txt");
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_EQ(Hits("ui/main.ab"), 2);
  EXPECT_EQ(Hits("shared/common.ab"), 1);
  EXPECT_EQ(bundle->State(), ResState::Ready);
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(Mgr()->Find("ui/hello.txt")->Asset());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello text");
}

TEST_F(WebBundleTest, BundlesWithDigestsComeFromTheDecodedCacheTheSecondTime) {
  withDigests = true;
  Build("1.16.1");
  for (int round = 0; round < 2; ++round) {
    ResLoader loader;
    ASSERT_TRUE(loader.LoadTextAsset("ui/hello.txt")) << round;  // synchronous, polling the request
    ResLoader async;
    async.AddToLoad("a");
    bool done = false;
    async.LoadAsync([&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; })) << round;
    loader.ReleaseAllRes();
    async.ReleaseAllRes();
    Step();
    EXPECT_FALSE(Mgr()->Find("ui/main.ab")) << round;  // unloaded in between
  }
  // Each bundle crossed the wire once; the second round used the decoded copies.
  EXPECT_EQ(Hits("ui/main.ab"), 1);
  EXPECT_EQ(Hits("shared/common.ab"), 1);
  EXPECT_EQ(engine::AssetBundleCache::entryCount(), 2u);
}

TEST_F(WebBundleTest, SyncLoadFallsBackToTheFileAfterAnHttpError) {
  failFirst = {"shared/common.ab"};
  Build("1.16.1");
  LogCapture log;
  ResLoader loader;
  // The shared bundle's web request fails and so does the file read (an http
  // "path" here); the asset itself is in ui/main.ab, which loads.
  EXPECT_TRUE(loader.LoadTextAsset("ui/hello.txt"));
  EXPECT_TRUE(log.Has("Failed Load AssetBundle:shared/common.ab"));
  EXPECT_EQ(Hits("shared/common.ab"), 1);
  // ui/main.ab came through the web request at once.
  EXPECT_EQ(Mgr()->Find("ui/main.ab")->State(), ResState::Ready);
}

TEST_F(KindsTest, ACandyPackageIsTheLoadRootOnceActive) {
  WriteBuiltinPackage(SampleBundles());
  StartPlayer();
  // The same bundle names with other contents in the candy directory.
  auto bundles = SampleBundles();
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
  ResManager::Init();
  EXPECT_EQ(Mgr()->Versions(), 7);
  EXPECT_EQ(Mgr()->CandyVersion(), 7);
  ResLoader loader;
  auto text = loader.LoadTextAsset("hello");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello from candy");
  loader.ReleaseAllRes();
  Step();

  // Back on the built-in package after a restart of the registry.
  ResKitUtil::InitCandyName(false);
  Mgr()->ClearAllIEnumeratorTask();
  Mgr()->ClearAll();
  ResManager::Init();
  EXPECT_EQ(Mgr()->Versions(), 1);
  EXPECT_EQ(loader.LoadTextAsset("hello")->text(), "hello text");
}

TEST_F(KindsTest, DamagedPackagesGiveLoggedFailuresAndNoCrash) {
  WriteBuiltinPackage(SampleBundles());
  // A second package whose table is malformed, and a bundle that is truncated.
  WriteText(dir / "Resources" / "resources_config.json",
            R"({"resVersion":"1.1.1","packages":["default_package","broken","../../escape"]})");
  WriteText(dir / "Resources" / "broken.bytes", "\x0a\xff\xff\xff\x0f");
  {
    std::ifstream f(dir / "StreamingAssets" / "ui" / "main.ab", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    f.close();
    WriteText(dir / "StreamingAssets" / "ui" / "main.ab", bytes.substr(0, bytes.size() - 3));
  }
  fs::remove(dir / "StreamingAssets" / "shared" / "common.ab");
  StartPlayer();
  LogCapture log;
  ResManager::Init();
  EXPECT_TRUE(log.HasPrefix("[AssetDatas] Failed Load AssetDataTable"));
  EXPECT_TRUE(log.Has("[ResManager] Refused package name outside the load root: ../../escape"));
  EXPECT_TRUE(Mgr()->IsAsset("hello"));  // the good package still loaded

  ResLoader loader;
  EXPECT_FALSE(loader.LoadTextAsset("ui/hello.txt"));
  EXPECT_TRUE(log.Has("Failed Load AssetBundle:shared/common.ab"));  // missing file
  EXPECT_TRUE(log.Has("Failed Load AssetBundle:ui/main.ab"));        // truncated file
  EXPECT_TRUE(log.Has("Failed to Load Asset, Not Find AssetBundleImage:ui/main.ab"));
  EXPECT_EQ(Mgr()->Find("ui/main.ab")->State(), ResState::Waiting);
  // Async: the bundles fail through their listeners; the asset never starts
  // without its bundle, so its owner lets go of it to end the load.
  ResLoader async;
  async.AddToLoad("ui/hello.txt");
  bool done = false;
  async.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return log.Has("AssetBundleCreateRequest Not Done! Path:ui/main.ab"); }));
  EXPECT_TRUE(log.Has("AssetBundleCreateRequest Not Done! Path:shared/common.ab"));
  Step(3);
  EXPECT_FALSE(done);
  EXPECT_EQ(async.WaitingCount(), 1u);
  async.ReleaseRes("ui/hello.txt");
  EXPECT_FALSE(async.HasListener());
}

TEST_F(KindsTest, TableNamesOutsideTheLoadRootAreNeverRead) {
  WriteBuiltinPackage(SampleBundles());
  // A real bundle outside the load root that an escaping name would reach.
  engine::BundleWriter w("../outside.ab");
  w.AddAsset("x", engine::AssetKind::Text, std::string_view("x"));
  ASSERT_TRUE(w.WriteFile((dir / "outside.ab").string()));
  StartPlayer();
  ResManager::Init();
  PackageData evil;
  evil.mPackageName = "evil";
  evil.AddAssetUnit("../outside.ab", "", ObjectAssetTypeCode::AssetBundle, std::nullopt, "");
  evil.AddAssetUnit((dir / "outside.ab").string(), "", ObjectAssetTypeCode::AssetBundle, std::nullopt, "");
  Mgr()->ResDatas().AddPackage(evil.GetSerializeData());
  LogCapture log;
  for (const std::string& name : {std::string("../outside.ab"), (dir / "outside.ab").string()}) {
    ResLoader loader;
    EXPECT_FALSE(loader.LoadSync(name, nullptr)) << name;
    EXPECT_TRUE(log.HasPrefix("Failed Load AssetBundle:" + name + " Exception:")) << name;
    ResLoader async;
    async.AddToLoad(name);
    bool done = false;
    async.LoadAsync([&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(Mgr()->Find(name)->State(), ResState::Waiting);
  }
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(KindsTest, AsyncAssetMissingFromItsBundleIsReadyWithoutAnAsset) {
  WriteBuiltinPackage(SampleBundles());
  StartPlayer();
  ResManager::Init();
  PackageData extra;
  extra.mPackageName = "extra";
  extra.AddAssetUnit("ghost", "ghost", ObjectAssetTypeCode::TextAsset, std::vector<std::string>{"ui/main.ab"}, "");
  Mgr()->ResDatas().AddPackage(extra.GetSerializeData());
  ResLoader loader;
  loader.AddToLoad("ghost");
  bool done = false;
  loader.LoadAsync([&] { done = true; });
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_EQ(Mgr()->Find("ghost")->State(), ResState::Ready);
  EXPECT_FALSE(Mgr()->Find("ghost")->Asset());
  loader.ReleaseAllRes();
  Step();
  LogCapture log;
  ResLoader sync;
  EXPECT_FALSE(sync.LoadTextAsset("ghost"));
  EXPECT_TRUE(log.Has("Failed Load Asset:ghost"));
}

}  // namespace
