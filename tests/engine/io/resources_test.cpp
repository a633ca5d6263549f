// Built-in resources read from a real Resources/ directory in a temporary game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/resources.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Builds a small game directory on disk and checks what the static Resources calls make of it. The
// fixture writes files of several kinds, starts a Player on that directory and gathers the error
// messages logged from then on in errors_. Synchronous tests load and inspect at once, while
// asynchronous ones must step the player's frames before a request finishes. Both kinds of load
// share one cache, so several tests compare object identity and not just contents.
void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The marker is written after the fill, so it wins at (0, 0): a 4x2 blue image is blue except for
// one red pixel, and a 1x1 image is entirely red whatever colour is passed. Reading that pixel
// back shows whether the rows came out flipped.
std::string Png(int w, int h, Color c) {
  Texture2D t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.SetPixel(x, y, c);
  t.SetPixel(0, 0, Color{1, 0, 0, 1});  // bottom-left marker
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetStderrEnabled(false);  // expected errors stay out of the output
    res_ = dir_ / "Resources";
    WriteFile(res_ / "build_config.json", "\xEF\xBB\xBF{\"debug\":true}");
    // The length is given because the data begins with a zero byte; built from the bare literal,
    // the string would stop there and be empty.
    WriteFile(res_ / "data" / "blob.bytes", std::string("\x00\x01\x02\xff", 4));
    WriteFile(res_ / "ui" / "icon.png", Png(4, 2, Color{0, 0, 1, 1}));
    WriteFile(res_ / "ui" / "icon.png.meta", "ignored");
    WriteFile(res_ / "dup.txt", "text of dup");
    WriteFile(res_ / "dup.png", Png(1, 1, Color{0, 1, 0, 1}));
    WriteFile(res_ / "version.1.txt", "dotted name");
    WriteFile(res_ / "bad.png", "definitely not a png");
    WriteFile(res_ / "Card.prefab.json",
              R"({"objects":[{"name":"Card","components":[],"children":[]}]})");
    // A real file just above Resources, so the refusal of ../secret cannot pass merely because
    // nothing is there.
    WriteFile(dir_ / "secret.txt", "outside the resources directory");
    PlayerOptions o;
    o.gameDir = dir_;
    player_ = std::make_unique<Player>(o);
    // Added after the Player is built, so messages from its construction are not counted. The
    // lambda captures this, so TearDown has to remove it by its token before the fixture goes
    // away.
    token_ = Debug::AddLogHandler([this](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Error) errors_.push_back(m);
    });
  }
  void TearDown() override {
    // The stderr switch is static, so it is put back for whichever test runs next in the process.
    engine::Debug::SetStderrEnabled(true);
    Debug::RemoveLogHandler(token_);
    Resources::UnloadUnusedAssets();
    player_.reset();
  }
  // Steps frames until the request is done (bounded); the frames it took.
  int StepUntilDone(const ResourceRequestPtr& r, int maxFrames = 100) {
    int frames = 0;
    vdxtest::StepUntil(*player_, [&] { return r->isDone(); }, {.frames = maxFrames, .pause = {}}, &frames);
    return frames;
  }

  vdxtest::TempDir tempDir_{"resources"};
  const fs::path dir_ = tempDir_.path();
  fs::path res_;
  std::unique_ptr<Player> player_;
  std::vector<std::string> errors_;
  int token_ = 0;
};

TEST_F(ResourcesTest, LoadsEachKindByPathWithoutExtension) {
  auto cfg = Resources::Load<TextAsset>("build_config");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->text(), "{\"debug\":true}");  // byte-order mark dropped from the text
  // 3 mark bytes plus 14 characters of JSON make 17.
  EXPECT_EQ(cfg->bytes().size(), 17u);         // but kept in the bytes

  auto blob = Resources::Load<TextAsset>("data/blob");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->bytes(), (std::vector<std::uint8_t>{0, 1, 2, 255}));

  auto tex = Resources::Load<Texture2D>("ui/icon");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_EQ(tex->GetPixel(0, 0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(tex->GetPixel(3, 1), (Color{0, 0, 1, 1}));

  auto sprite = Resources::Load<Sprite>("ui/icon");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), tex);  // the sprite shares the cached texture
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 4, 2}));

  // Card.prefab.json answers to plain "Card", so its two-part suffix is dropped whole, while
  // version.1.txt below keeps its ".1".
  auto tmpl = Resources::Load<GameObjectTemplate>("Card");
  ASSERT_TRUE(tmpl);
  ASSERT_TRUE(tmpl->tree());

  // Only the last extension is the extension.
  auto dotted = Resources::Load<TextAsset>("version.1");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->text(), "dotted name");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ResourcesTest, TypeSelectsAmongFilesOfOneNameAndLoadsAreCached) {
  // With no type given, dup.png wins over dup.txt; asking for a TextAsset reaches the other file.
  EXPECT_EQ(AssetTypeOf(Resources::Load("dup").get()), AssetType::Texture2D);
  auto text = Resources::Load<TextAsset>("dup");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "text of dup");
  EXPECT_EQ(Resources::Load<TextAsset>("dup"), text);
  EXPECT_EQ(Resources::Load("dup", AssetType::Texture2D), Resources::Load("dup"));
  // The name exists, but only as text, so asking for a texture gives null and logs nothing.
  EXPECT_FALSE(Resources::Load<Texture2D>("build_config"));
  EXPECT_FALSE(Resources::Load("nothing/here"));
  EXPECT_FALSE(Resources::Exists("nothing/here"));
  EXPECT_TRUE(Resources::Exists("ui/icon", AssetType::Sprite));
  EXPECT_TRUE(errors_.empty());  // a missing resource is not an error of the loader
}

TEST_F(ResourcesTest, PathsLeavingTheResourcesDirectoryAreRefused) {
  for (const std::string path : {"../secret", "/etc/passwd", "ui/../../secret", "..", ""}) {
    SCOPED_TRACE(path);
    errors_.clear();
    EXPECT_FALSE(Resources::Load(path));
    // A refusal logs exactly one error, unlike a name that is merely missing. Clearing errors_ for
    // each path keeps the counts apart.
    EXPECT_EQ(errors_.size(), 1u);
  }
  // A refused async load still hands back a request, which finishes with a null asset, so a caller
  // can wait on it as usual.
  auto req = Resources::LoadAsync("../secret");
  StepUntilDone(req);
  EXPECT_TRUE(req->isDone());
  EXPECT_FALSE(req->asset());
}

TEST_F(ResourcesTest, UndecodableImageFailsWithAnError) {
  EXPECT_FALSE(Resources::Load<Texture2D>("bad"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("bad.png"), std::string::npos);
  // A failure is not cached: the next load tries (and reports) again.
  EXPECT_FALSE(Resources::Load("bad"));
  EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(ResourcesTest, AsyncLoadCompletesOnALaterFrameWithProgress) {
  auto req = Resources::LoadAsync("ui/icon", AssetType::Sprite);
  EXPECT_FALSE(req->isDone());
  EXPECT_FLOAT_EQ(req->progress(), 0.0f);
  EXPECT_EQ(StepUntilDone(req), 1);
  auto sprite = std::dynamic_pointer_cast<Sprite>(req->asset());
  ASSERT_TRUE(sprite);
  EXPECT_EQ(Resources::Load<Sprite>("ui/icon"), sprite);
  EXPECT_FLOAT_EQ(req->progress(), 1.0f);

  auto missing = Resources::LoadAsync("nope");
  EXPECT_EQ(StepUntilDone(missing), 1);
  EXPECT_FALSE(missing->asset());

  // A large file spreads over frames and reports progress between 0 and 1.
  WriteFile(res_ / "big.bytes", std::string(10u << 20, 'x'));
  auto big = Resources::LoadAsync("big");
  std::vector<float> seen;
  // The size check caps the loop at 100 frames, so a stalled load fails the assertion below
  // instead of hanging.
  while (!big->isDone() && seen.size() < 100) {
    player_->Step(1.0f / 60);
    seen.push_back(big->progress());
  }
  ASSERT_TRUE(big->isDone());
  EXPECT_GT(seen.size(), 1u);
  EXPECT_GT(seen.front(), 0.0f);
  EXPECT_LT(seen.front(), 1.0f);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  auto bigAsset = std::dynamic_pointer_cast<TextAsset>(big->asset());
  ASSERT_TRUE(bigAsset);
  EXPECT_EQ(bigAsset->bytes().size(), 10u << 20);

  // Completion handlers run on the main thread when the frame completes it.
  bool called = false;
  auto again = Resources::LoadAsync("build_config");
  again->AddCompletedHandler([&](AsyncOperation& op) { called = op.isDone(); });
  EXPECT_FALSE(called);
  StepUntilDone(again);
  EXPECT_TRUE(called);
}

TEST_F(ResourcesTest, UnloadOneAndUnloadUnused) {
  auto text = Resources::Load<TextAsset>("build_config");
  // text keeps the object's memory alive through the unload, so IsDestroyed can still be called
  // and the reloaded asset is certain to have a different address.
  Ref<TextAsset> ref(text);
  Resources::UnloadAsset(text.get());
  EXPECT_TRUE(text->IsDestroyed());
  EXPECT_FALSE(ref);  // a destroyed asset reads as null
  auto reloaded = Resources::Load<TextAsset>("build_config");
  ASSERT_TRUE(reloaded);
  EXPECT_NE(reloaded, text);
  EXPECT_EQ(reloaded->text(), "{\"debug\":true}");

  Resources::UnloadUnusedAssets();
  // Taken after a sweep and while reloaded is still held, so the later counts are relative to a
  // settled cache. The next loads add dup, the icon's sprite, its texture and the blob, hence base
  // + 4.
  int base = Resources::CachedCount();
  auto held = Resources::Load<TextAsset>("dup");
  {
    auto sprite = Resources::Load<Sprite>("ui/icon");  // caches the sprite and its texture
    Resources::Load<TextAsset>("data/blob");           // nobody keeps it
    EXPECT_EQ(Resources::CachedCount(), base + 4);
  }
  // The unheld blob, then the sprite, then the texture only the sprite held.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 3);
  EXPECT_EQ(Resources::CachedCount(), base + 1);
  EXPECT_FALSE(held->IsDestroyed());
  EXPECT_EQ(Resources::Load<TextAsset>("dup"), held);
}

}  // namespace
