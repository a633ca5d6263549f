// Asset bundles against real files in a temporary directory and a real HTTP
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/bundle/asset_bundle.h"
#include "engine/assets/bundle_assets.h"
#include "engine/bundle/bundle_web_request.h"
#include "engine/core/coroutine.h"
#include "engine/core/player.h"
#include "engine/assets/assets.h"
#include "engine/assets/asset_kind.h"
#include "tests/support/log_capture.h"
#include "tests/support/http_server.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A shader asset holds text in the shader format; loading one parses it.
constexpr const char* kShaderText =
    "@shader Test/BundleKinds\n@pass Main\n@vertex\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n"
    "@fragment\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Makes image bytes in memory, so the tests need no picture files. The callers look at the size
// only, not at the pixels.
std::string Png(int w, int h) {
  Texture2D t(w, h);
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerOptions o;
    o.gameDir = dir;
    player = std::make_unique<Player>(o);
    player->Start();
  }
  // Loaded bundles and the download cache are static and would carry over into the next test,
  // where a bundle still loaded is refused and the entry count would not start at 0. Both are
  // emptied while the player still exists.
  void TearDown() override {
    AssetBundle::UnloadAllAssetBundles(true);
    AssetBundleCache::ClearCache();
    player.reset();
  }

  // A bundle of every kind.
  BundleWriter SampleWriter(const std::string& name = "ui/main.ab") {
    BundleWriter w(name);
    // No bundle of this name is written by the tests, so the assets here must load without it.
    w.SetDependencies({"shared/common.ab"});
    EXPECT_TRUE(w.AddAsset("hello", AssetKind::Text, std::string_view("hello world")));
    // The name "icon" is used twice with different kinds, which the writer accepts. The texture
    // goes first because an untyped load takes the first entry.
    EXPECT_TRUE(w.AddAsset("icon", AssetKind::Texture, Png(4, 2)));
    EXPECT_TRUE(w.AddAsset("icon", AssetKind::Sprite, std::string_view(R"({"texture":"icon","rect":[0,0,2,2]})")));
    // A sprite entry may hold a picture instead of JSON; the sprite then covers the whole 3x3
    // image.
    EXPECT_TRUE(w.AddAsset("whole", AssetKind::Sprite, Png(3, 3)));
    // An atlas rectangle may be a bare array, as for "a", or an object with a "rect" member, as
    // for "b".
    EXPECT_TRUE(w.AddAsset("atlas", AssetKind::SpriteAtlas,
                           std::string_view(R"({"texture":"icon","sprites":{"a":[0,0,1,1],"b":{"rect":[1,0,1,1]}}})")));
    EXPECT_TRUE(w.AddAsset("panel", AssetKind::Template,
                           std::string_view(R"({"objects":[{"name":"Panel","components":[]}]})")));
    EXPECT_TRUE(w.AddAsset("mat", AssetKind::Material,
                           std::string_view(R"({"shader":"Sprites/Default","properties":{"_Color":[1,0,0,1]}})")));
    EXPECT_TRUE(w.AddAsset("sh", AssetKind::Shader, std::string_view(kShaderText)));
    EXPECT_TRUE(w.AddAsset("quad", AssetKind::Mesh,
                           std::string_view(R"({"vertices":[0,0,0,1,0,0,1,1,0],"triangles":[0,1,2],"uv":[0,0,1,0,1,1]})")));
    EXPECT_TRUE(w.AddAsset("Level1", AssetKind::Scene, std::string_view(R"({"name":"Level1","objects":[]})")));
    // 1 s of 8 kHz mono 16-bit silence.
    std::string wav = "RIFF";
    // WAV numbers are stored low byte first: 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto le32 = [](std::string& s, std::uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i))); };
    auto le16 = [](std::string& s, std::uint16_t v) { s.push_back(char(v)); s.push_back(char(v >> 8)); };
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data header make 36, plus 16000 bytes of samples.
    le32(wav, 36 + 16000);
    wav += "WAVEfmt ";
    // In order: chunk size 16, format 1 for PCM, one channel, 8000 samples a second, 8000 * 2 =
    // 16000 bytes a second, 2 bytes per sample frame, 16 bits per sample.
    le32(wav, 16); le16(wav, 1); le16(wav, 1); le32(wav, 8000); le32(wav, 16000); le16(wav, 2); le16(wav, 16);
    wav += "data";
    le32(wav, 16000);
    wav.append(16000, '\0');
    // Keep this asset last and large: the damaged-payload test changes a byte near the end of the
    // file and expects to hit this clip.
    EXPECT_TRUE(w.AddAsset("beep", AssetKind::AudioClip, wav));
    return w;
  }

  // The file name and the name stored inside the bundle are independent, so a test that loads two
  // samples together gives each its own stored name.
  std::string WriteSample(const std::string& rel, const std::string& name = "ui/main.ab") {
    std::string path = (dir / rel).string();
    std::string err;
    EXPECT_TRUE(SampleWriter(name).WriteFile(path, &err)) << err;
    return path;
  }

  // Returns false when the frames run out before the condition holds. The pause gives the server's
  // threads real time to answer between frames.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 500) {
    return vdxtest::StepUntil(*player, done, {.frames = maxFrames, .pause = std::chrono::milliseconds(2)});
  }

  // Members are initialised in the order they are declared, so this must come before dir, which
  // takes its path. It also outlives the player, which is destroyed first.
  vdxtest::TempDir tempDir{"bundle"};
  const fs::path dir = tempDir.path();
  std::unique_ptr<Player> player;
};

TEST_F(BundleTest, WriterOutputReadsBackWithEveryKind) {
  AssetBundle* ab = AssetBundle::LoadFromFile(WriteSample("main.ab"));
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->bundleName(), "ui/main.ab");
  EXPECT_EQ(ab->GetAllDependencies(), std::vector<std::string>{"shared/common.ab"});
  EXPECT_EQ(ab->GetAllScenePaths(), std::vector<std::string>{"Level1"});
  EXPECT_TRUE(ab->Contains("hello"));
  // Asset names are matched with regard to case.
  EXPECT_FALSE(ab->Contains("Hello"));

  auto text = ab->LoadAsset<TextAsset>("hello");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello world");
  EXPECT_EQ(text->name(), "hello");
  // The same object comes back while the bundle is loaded.
  EXPECT_EQ(ab->LoadAsset<TextAsset>("hello"), text);

  // Same name, two kinds: the type picks; no type gives the first entry.
  auto tex = ab->LoadAsset<Texture2D>("icon");
  auto sprite = ab->LoadAsset<Sprite>("icon");
  ASSERT_TRUE(tex && sprite);
  EXPECT_EQ(tex->width(), 4);
  // The sprite names its texture as "icon" and must share the object already loaded under that
  // name, not decode a second copy.
  EXPECT_EQ(sprite->texture(), tex);
  EXPECT_EQ(sprite->rect().width, 2);
  EXPECT_EQ(ab->LoadAsset("icon"), tex);

  auto whole = ab->LoadAsset<Sprite>("whole");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rect().width, 3);

  auto atlas = ab->LoadAsset<SpriteAtlas>("atlas");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->spriteCount(), 2);
  ASSERT_TRUE(atlas->GetSprite("b"));
  EXPECT_EQ(atlas->GetSprite("b")->rect().x, 1);
  EXPECT_FALSE(atlas->GetSprite("c"));

  auto tmpl = ab->LoadAsset<GameObjectTemplate>("panel");
  ASSERT_TRUE(tmpl);
  ASSERT_TRUE(tmpl->tree());
  auto mat = ab->LoadAsset<Material>("mat");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shaderName(), "Sprites/Default");
  EXPECT_TRUE(mat->HasProperty("_Color"));
  auto shader = ab->LoadAsset<Shader>("sh");
  ASSERT_TRUE(shader);
  EXPECT_EQ(shader->source(), kShaderText);
  auto mesh = ab->LoadAsset<Mesh>("quad");
  ASSERT_TRUE(mesh);
  // The nine vertex numbers are read in threes and the six uv numbers in pairs, so both give 3.
  EXPECT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->uv.size(), 3u);
  auto clip = ab->LoadAsset<AudioClip>("beep");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->frequency(), 8000);
  EXPECT_FLOAT_EQ(clip->length(), 1.0f);

  // A type the entry is not, a missing name, and scenes are not assets.
  EXPECT_FALSE(ab->LoadAsset<Texture2D>("hello"));
  EXPECT_FALSE(ab->LoadAsset("nope"));
  EXPECT_FALSE(ab->LoadAsset("Level1"));
  // Counts the entries "icon" and "whole"; the sprites inside the atlas are not entries of the
  // bundle.
  EXPECT_EQ(ab->LoadAllAssets(TypeOf<Sprite>()).size(), 2u);
}

// Damage to the file's length, header or index must be refused at load time. Damage to a payload
// shows only when that asset is asked for, and the other assets stay usable.
TEST_F(BundleTest, DamagedFilesAreRefusedWithoutCrash) {
  std::string path = WriteSample("main.ab");
  std::string bytes;
  {
    std::ifstream f(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
  }
  auto writeAs = [&](const std::string& name, const std::string& content) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << content;
    return p;
  };
  struct Case { const char* name; std::string content; };
  std::string badMagic = bytes;
  badMagic[0] = 'X';
  std::string badIndex = bytes;
  // An exclusive or with a non-zero value changes the byte whatever it held, so this copy is sure
  // to differ from the good one.
  badIndex[bundle_format::kHeaderSize + 2] ^= 0x55;
  const Case cases[] = {
      {"empty", ""},
      {"header only", bytes.substr(0, bundle_format::kHeaderSize)},
      {"truncated by one byte", bytes.substr(0, bytes.size() - 1)},
      {"truncated in half", bytes.substr(0, bytes.size() / 2)},
      {"one byte too many", bytes + "x"},
      {"bad magic", badMagic},
      {"damaged index", badIndex},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AssetBundle::LoadFromFile(writeAs("bad.ab", c.content)), nullptr) << c.name;
  }
  EXPECT_EQ(AssetBundle::LoadFromFile((dir / "missing.ab").string()), nullptr);
  // None of the refused loads may leave a half-made bundle in the list.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  // A damaged payload is found when that asset is taken, not before.
  std::string badPayload = bytes;
  // The length stays the same, so the size checks still pass and the fault is left for the asset's
  // own load to find.
  badPayload[bytes.size() - 20] ^= 0x01;  // inside the last asset (the sound clip)
  AssetBundle* ab = AssetBundle::LoadFromFile(writeAs("payload.ab", badPayload));
  ASSERT_NE(ab, nullptr);
  EXPECT_FALSE(ab->LoadAsset("beep"));
  EXPECT_TRUE(ab->LoadAsset("hello"));
}

// Counts the decoder's calls, which tells a remembered failure from a repeated one. It is set to 0
// at the start of each round.
int gBrokenDecodes = 0;
std::shared_ptr<Object> DecodeBroken(std::string_view, const std::string&, AssetDecodeContext&, std::string& error) {
  ++gBrokenDecodes;
  error = "always broken";
  return nullptr;
}
// Lives at namespace scope so that its address stays valid while it is registered. The byte 203
// differs from the 201 that the kind table's tests use.
const AssetKindInfo kBroken{.kind = static_cast<AssetKind>(203), .name = "Broken", .type = &TypeOf<TextAsset>,
                            .decode = &DecodeBroken};

// An asset that does not decode is tried, and logged, once per loaded bundle:
// later loads (by name, by type, all at once) give null at once, with the
// reason kept. The bundle loaded again tries once more.
TEST_F(BundleTest, AFailedAssetIsDecodedAndLoggedOncePerLoadedBundle) {
  ASSERT_TRUE(RegisterAssetKind(kBroken));
  // A failed ASSERT returns from the test at once, so the kind is removed by a destructor and not
  // by a last statement that could be skipped.
  struct Unregister {
    ~Unregister() { UnregisterAssetKind(kBroken.kind); }
  } unregister;
  BundleWriter w = SampleWriter();
  ASSERT_TRUE(w.AddAsset("broken", kBroken.kind, std::string_view("x")));
  ASSERT_TRUE(w.AddAsset("badmesh", AssetKind::Mesh, std::string_view("{\"vertices\": [0, 0")));  // cut short
  const std::string path = (dir / "broken.ab").string();
  std::string err;
  ASSERT_TRUE(w.WriteFile(path, &err)) << err;

  vdxtest::LogCapture log;
  // The second round shows that the memory of a failure belongs to the loaded bundle: after
  // unloading and loading again, the decoder runs once more and both errors are logged again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log.Clear();
    gBrokenDecodes = 0;
    AssetBundle* ab = AssetBundle::LoadFromFile(path);
    ASSERT_NE(ab, nullptr);
    // Empty before the first request, since loading the bundle does not decode its assets.
    EXPECT_EQ(ab->LoadError("broken"), "");
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_FALSE(ab->LoadAsset("broken"));
      EXPECT_FALSE(ab->LoadAsset<Mesh>("badmesh"));
      // This also passes over "badmesh", so it checks that loading by type neither logs the
      // failure again nor returns a null entry.
      EXPECT_EQ(ab->LoadAllAssets(TypeOf<Mesh>()).size(), 1u);  // the good mesh
    }
    EXPECT_EQ(gBrokenDecodes, 1);
    const auto errors = log.Texts(LogType::Error);
    // Nine loads in three attempts give just two errors, in the order in which the assets first
    // failed.
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "AssetBundle 'ui/main.ab': cannot decode Broken 'broken': always broken");
    EXPECT_EQ(ab->LoadError("broken"), errors[0]);
    // Only the start is compared, because the rest is the reason given by the mesh decoder.
    EXPECT_EQ(errors[1].rfind("AssetBundle 'ui/main.ab': cannot decode Mesh 'badmesh'", 0), 0u) << errors[1];
    EXPECT_EQ(ab->LoadError("badmesh"), errors[1]);
    EXPECT_EQ(ab->LoadError("quad"), "");
    EXPECT_TRUE(ab->LoadAsset<TextAsset>("hello"));
    // Needed before the next round, as a bundle that is still loaded cannot be loaded a second
    // time.
    ab->Unload(true);
  }
}

TEST_F(BundleTest, LoadedListAndUnloadWithAndWithoutDestroy) {
  std::string a = WriteSample("a.ab", "a.ab");
  std::string b = WriteSample("b.ab", "b.ab");
  AssetBundle* ba = AssetBundle::LoadFromFile(a);
  AssetBundle* bb = AssetBundle::LoadFromFile(b);
  ASSERT_TRUE(ba && bb);
  // The same bundle twice at once is refused.
  EXPECT_EQ(AssetBundle::LoadFromFile(a), nullptr);
  // The list keeps the order of loading, so the first bundle loaded comes first.
  auto loaded = AssetBundle::GetAllLoadedAssetBundles();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], ba);

  auto keptText = ba->LoadAsset<TextAsset>("hello");
  Ref<AssetBundle> refA(ba);
  // With false the bundle goes but the assets taken from it live on. The raw pointer is dead from
  // here, which is why the check below uses a Ref.
  ba->Unload(false);
  EXPECT_FALSE(refA);  // the bundle object itself is gone
  EXPECT_FALSE(keptText->IsDestroyed());
  EXPECT_EQ(keptText->text(), "hello world");

  auto goneText = bb->LoadAsset<TextAsset>("hello");
  Ref<TextAsset> goneRef(goneText);
  // With true the assets are destroyed too. The shared pointer still holds the memory, so the
  // object can be asked whether it is destroyed, while the Ref already reads as null.
  bb->Unload(true);
  EXPECT_TRUE(goneText->IsDestroyed());
  EXPECT_FALSE(goneRef);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // Once unloaded it can be loaded again.
  EXPECT_NE(AssetBundle::LoadFromFile(a), nullptr);
}

TEST_F(BundleTest, AsyncLoadsCompleteOnLaterFramesWithProgress) {
  // A bundle larger than one read slice, so its load spans frames.
  BundleWriter w("big.ab");
  // One slice plus 1000 bytes cannot be read in a single slice, so after one step the progress
  // lies strictly between 0 and 1.
  std::string big(BundleSystem::kReadSlice + 1000, 'z');
  w.AddAsset("blob", AssetKind::Text, big);
  ASSERT_TRUE(w.WriteFile((dir / "big.ab").string()));

  auto req = AssetBundle::LoadFromFileAsync((dir / "big.ab").string());
  EXPECT_FALSE(req->isDone());
  player->Step(1.0f / 60);
  EXPECT_FALSE(req->isDone());
  EXPECT_GT(req->progress(), 0.0f);
  EXPECT_LT(req->progress(), 1.0f);
  // The small frame limit makes a stalled load fail here instead of hanging the test.
  ASSERT_TRUE(StepUntil([&] { return req->isDone(); }, 10));
  ASSERT_NE(req->assetBundle(), nullptr);

  auto assetReq = req->assetBundle()->LoadAssetAsync("blob", TypeOf<TextAsset>());
  // Even with the bundle in memory, an asynchronous load does not finish within the call that
  // starts it.
  EXPECT_FALSE(assetReq->isDone());
  ASSERT_TRUE(StepUntil([&] { return assetReq->isDone(); }, 3));
  auto text = std::dynamic_pointer_cast<TextAsset>(assetReq->asset());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->dataSize(), big.size());

  // A missing file still completes the request, so code waiting on it goes on and finds a null
  // bundle with an error text.
  auto missing = AssetBundle::LoadFromFileAsync((dir / "none.ab").string());
  ASSERT_TRUE(StepUntil([&] { return missing->isDone(); }, 3));
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_FALSE(missing->error().empty());
}

TEST(Hash128Test, ParsesDigestsAndRejectsOthers) {
  auto h = Hash128::Parse("0123456789abcdef0123456789ABCDEF");
  EXPECT_TRUE(h.isValid());
  // Upper-case digits are accepted, but the text form is always lower case here.
  EXPECT_EQ(h.ToString(), "0123456789abcdef0123456789abcdef");
  // Short input fills the low end, as in a plain number: "ff" gives 255 in lo.
  EXPECT_EQ(Hash128::Parse("ff").lo, 0xffu);
  EXPECT_FALSE(Hash128::Parse("").isValid());
  EXPECT_FALSE(Hash128::Parse("xyz").isValid());
  // 128 bits are 32 hex digits, so 33 are too many and the result is invalid, not cut short.
  EXPECT_FALSE(Hash128::Parse(std::string(33, 'a')).isValid());
}

class BundleWebTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // The lambda is called on the spot. The bytes are complete before the server starts, and the
    // handler then only reads them.
    bundleBytes = [this] {
      auto b = SampleWriter("web/main.ab").Build();
      return std::string(b.begin(), b.end());
    }();
    server.routes().Get("/main.ab", [this](const httplib::Request&, httplib::Response& res) {
      // The exchange reads and clears the flag in one step, so setting it makes exactly one
      // request fail with 503 and the next succeed.
      if (failNext.exchange(false)) {
        res.status = 503;
        return;
      }
      res.set_content(bundleBytes, "application/octet-stream");
    });
    server.routes().Get("/junk.ab", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("not a bundle", "application/octet-stream");
    });
    server.routes().set_keep_alive_max_count(1);  // no idle connection holds up the stop
    server.Start();
  }
  std::string Url(const std::string& p) { return server.Url(p); }
  int Hits() const { return server.Hits("/main.ab"); }

  // Sends the request and steps the player until it is done. If the frames run out the test is
  // marked as failed but the request is still returned, so callers check its bundle before using
  // it.
  AssetBundleWebRequestPtr Fetch(const std::string& url, Hash128 version) {
    auto req = AssetBundleWebRequest::GetAssetBundle(url, version);
    req->timeout = 10;
    auto op = req->SendWebRequest();
    EXPECT_TRUE(StepUntil([&] { return op->isDone(); }));
    return req;
  }

  vdxtest::HttpServer server;
  std::string bundleBytes;
  std::atomic<bool> failNext{false};
};

TEST_F(BundleWebTest, VersionedRequestsDecodeOncePerUrlAndVersion) {
  Hash128 v1 = Hash128::Parse("00112233445566778899aabbccddeeff");
  // The counter is static and runs on across tests, so only its growth from here is compared.
  int decodesBefore = DownloadHandlerAssetBundle::decodeCount();
  auto first = Fetch(Url("/main.ab"), v1);
  ASSERT_NE(first->assetBundle(), nullptr);
  EXPECT_FALSE(first->fromCache());
  EXPECT_EQ(first->assetBundle()->LoadAsset<TextAsset>("hello")->text(), "hello world");
  // Each bundle is unloaded before the next fetch because all of them carry the same stored name
  // and a loaded one would be refused.
  first->assetBundle()->Unload(true);

  // Same URL and version: no transfer, no decode, and the bundle loads again.
  auto second = Fetch(Url("/main.ab"), v1);
  EXPECT_TRUE(second->fromCache());
  ASSERT_NE(second->assetBundle(), nullptr);
  EXPECT_EQ(Hits(), 1);
  EXPECT_EQ(DownloadHandlerAssetBundle::decodeCount(), decodesBefore + 1);
  second->assetBundle()->Unload(true);

  // Another version fetches again; no version always fetches and never caches.
  auto third = Fetch(Url("/main.ab"), Hash128::Parse("1"));
  ASSERT_NE(third->assetBundle(), nullptr);
  third->assetBundle()->Unload(true);
  EXPECT_EQ(Hits(), 2);
  // Taken after both versions were fetched, so any entry added by the requests without a version
  // would show.
  std::size_t entries = AssetBundleCache::entryCount();
  for (int i = 0; i < 2; ++i) {
    auto plain = Fetch(Url("/main.ab"), Hash128{});
    EXPECT_FALSE(plain->fromCache());
    ASSERT_NE(plain->assetBundle(), nullptr);
    plain->assetBundle()->Unload(true);
  }
  // Two versioned transfers plus two without a version make 4; the cached fetch added none.
  EXPECT_EQ(Hits(), 4);
  EXPECT_EQ(AssetBundleCache::entryCount(), entries);
}

TEST_F(BundleWebTest, FailuresReportTheirKind) {
  // Makes the server answer the next request for /main.ab with 503, which must count as an HTTP
  // error and not as a network error.
  failNext = true;
  auto err = Fetch(Url("/main.ab"), Hash128::Parse("ab"));
  EXPECT_TRUE(err->isHttpError());
  EXPECT_EQ(err->assetBundle(), nullptr);
  // A failed request stores nothing in the cache.
  EXPECT_EQ(AssetBundleCache::entryCount(), 0u);

  // The transfer itself succeeds here, so the failure is one of processing the data.
  auto junk = Fetch(Url("/junk.ab"), Hash128::Parse("ab"));
  EXPECT_EQ(junk->result(), WebRequestResult::DataProcessingError);
  EXPECT_EQ(junk->assetBundle(), nullptr);

  // Stays in scope until the request is done, so its port is held for as long as the request may
  // try to connect.
  vdxtest::RefusingPort refusingPort;
  auto refused = AssetBundleWebRequest::GetAssetBundle(refusingPort.Url("/x.ab"));
  auto op = refused->SendWebRequest();
  ASSERT_TRUE(StepUntil([&] { return op->isDone(); }));
  EXPECT_TRUE(refused->isNetworkError());

  // A file URL works like any other.
  std::string path = WriteSample("local.ab", "local.ab");
  auto local = Fetch("file://" + path, Hash128{});
  ASSERT_NE(local->assetBundle(), nullptr);
  EXPECT_EQ(local->assetBundle()->bundleName(), "local.ab");
}

}  // namespace
