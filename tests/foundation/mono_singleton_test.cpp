/*
 * Runs scene-based singletons inside a real Player: how they are created on first use, where their
 * objects live, and how they end. Instance() either adopts an existing component or builds an
 * object for one, then calls OnSingletonInit once. Normally that object sits in the
 * DontDestroyOnLoad scene and outlives scene loads; in unit test mode it belongs to the current
 * scene and goes with it. Init counters and the mode flag are static, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "foundation/mono_singleton.h"
#include "foundation/support/temp_dir.h"

namespace {

using engine::GameObject;
using VDX::MonoSingletonCreator;

// Counts its initialisations in a static, so the number survives the destruction of the component
// and reveals a second creation.
class AudioManager : public VDX::MonoSingleton<AudioManager> {
 public:
  void OnSingletonInit() override { ++inits; }
  static inline int inits = 0;
};

class PathManager : public VDX::MonoSingleton<PathManager> {
 public:
  // Places the component on "Paths" beneath "Managers", where it would otherwise get a root object
  // named after its class.
  static constexpr VDX::MonoSingletonPath kMonoSingletonPath{"Managers/Paths"};
};

// Does not derive from MonoSingleton, so it has no Instance() of its own and is reached through
// MonoSingletonProperty.
class PropertyComponent : public engine::Component, public VDX::ISingleton {
 public:
  void OnSingletonInit() override { ++inits; }
  static inline int inits = 0;
};

class MonoSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MonoSingletonCreator::IsUnitTestMode = false;
    AudioManager::inits = 0;
    PropertyComponent::inits = 0;
    // The scene files are written before the player starts, because the player's game directory is
    // this temporary one and LoadScene("Second") needs a scene to find.
    std::filesystem::create_directories(dir_.path() / "Scenes");
    for (const char* name : {"First", "Second"})
      std::ofstream(dir_.path() / "Scenes" / (std::string(name) + ".scene.json"))
          << "{\"name\":\"" << name << "\",\"objects\":[]}";
    engine::PlayerOptions o;
    o.gameDir = dir_.path();
    player_ = std::make_unique<engine::Player>(o);
    player_->Start();
  }
  void TearDown() override {
    // Ends the player while the temporary directory and the log capture still exist, and leaves no
    // current player behind for tests that need none.
    player_.reset();
    MonoSingletonCreator::IsUnitTestMode = false;
  }
  void Frame() { player_->Step(1.0f / 60); }
  void LoadScene(const std::string& name) {
    engine::SceneManager::LoadScene(name);
    // Two frames pass before the caller looks at the result, so the scene change is complete by
    // then.
    Frame();
    Frame();
  }
  // Counts parentless objects only. A result above 1 exposes a duplicate singleton, and 0 shows
  // that none was built.
  static int RootsNamed(const std::string& name) {
    int n = 0;
    for (GameObject* go : GameObject::AllObjects(true))
      n += go->transform()->parent() == nullptr && go->name() == name;
    return n;
  }

  vdxtest::LogCapture capture_;
  vdxtest::TempDir dir_;
  std::unique_ptr<engine::Player> player_;
};

TEST(MonoSingletonNoPlayer, NullOutsidePlayMode) {
  // Uses no fixture, because the point is the absence of a player. This assertion confirms that
  // precondition, and Instance() must then give null and not create anything.
  ASSERT_EQ(engine::Player::Current(), nullptr);
  EXPECT_EQ(AudioManager::Instance(), nullptr);
  EXPECT_EQ(VDX::MonoSingletonProperty<PropertyComponent>::Instance(), nullptr);
}

TEST_F(MonoSingletonTest, CreatedOnceOnItsOwnObjectAndKeptAcrossSceneLoads) {
  AudioManager* a = AudioManager::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AudioManager::Instance(), a);
  EXPECT_EQ(AudioManager::inits, 1);
  EXPECT_EQ(a->gameObject()->name(), "AudioManager");
  // Living in this scene is what carries the object through the scene load below.
  EXPECT_EQ(a->gameObject()->scene()->name(), "DontDestroyOnLoad");
  LoadScene("Second");
  EXPECT_EQ(AudioManager::Instance(), a);
  EXPECT_EQ(AudioManager::inits, 1);
}

TEST_F(MonoSingletonTest, RecreatedWithAFreshInitAfterDestruction) {
  AudioManager* a = AudioManager::Instance();
  engine::Object::Destroy(a->gameObject());
  // The frame lets the destruction finish before HasInstance is asked.
  Frame();
  EXPECT_FALSE(AudioManager::HasInstance());
  AudioManager* b = AudioManager::Instance();
  ASSERT_NE(b, nullptr);
  // The replacement is initialised again, so state set up in OnSingletonInit is rebuilt. The
  // single root shows that the old object is gone.
  EXPECT_EQ(AudioManager::inits, 2);
  EXPECT_EQ(RootsNamed("AudioManager"), 1);
}

TEST_F(MonoSingletonTest, UnitTestModeSingletonsGoWithTheSceneAndComeBack) {
  MonoSingletonCreator::IsUnitTestMode = true;
  AudioManager* a = AudioManager::Instance();
  ASSERT_NE(a, nullptr);
  // Staying out of DontDestroyOnLoad is what ties the object to its scene, so the load below
  // removes it and the next Instance() starts afresh.
  EXPECT_NE(a->gameObject()->scene()->name(), "DontDestroyOnLoad");
  LoadScene("Second");
  EXPECT_FALSE(AudioManager::HasInstance());
  ASSERT_NE(AudioManager::Instance(), nullptr);
  EXPECT_EQ(AudioManager::inits, 2);
}

TEST_F(MonoSingletonTest, AnExistingComponentIsAdopted) {
  GameObject* go = GameObject::Create("Placed");
  AudioManager* placed = go->AddComponent<AudioManager>();
  EXPECT_EQ(AudioManager::Instance(), placed);
  // A component added by hand is still initialised by Instance(), and no second object is made for
  // it.
  EXPECT_EQ(AudioManager::inits, 1);
  EXPECT_EQ(RootsNamed("AudioManager"), 0);
}

TEST_F(MonoSingletonTest, DeclaredTwoPartPathIsBuiltOnce) {
  PathManager* p = PathManager::Instance();
  ASSERT_NE(p, nullptr);
  GameObject* child = p->gameObject();
  EXPECT_EQ(child->name(), "Paths");
  GameObject* root = child->transform()->parent()->gameObject();
  EXPECT_EQ(root->name(), "Managers");
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_EQ(root->scene()->name(), "DontDestroyOnLoad");
  // With both flags false this is a pure lookup. The next call may build, yet it must return the
  // same object and not a second "Managers" tree.
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("Managers/Paths", false, false), child);
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("Managers/Paths", true, true), child);
  EXPECT_EQ(RootsNamed("Managers"), 1);
  EXPECT_EQ(PathManager::kMonoSingletonPath.PathInHierarchy(), "Managers/Paths");
}

TEST_F(MonoSingletonTest, FindGameObjectRules) {
  EXPECT_EQ(MonoSingletonCreator::FindGameObject(std::nullopt, true, true), nullptr);
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("", true, true), nullptr);
  // The second argument decides whether missing parts are built. When it is false, an absent path
  // gives null.
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("A/B", false, false), nullptr);
  GameObject* b = MonoSingletonCreator::FindGameObject("A/B", true, false);
  ASSERT_NE(b, nullptr);
  GameObject* a = b->transform()->parent()->gameObject();
  EXPECT_NE(a->scene()->name(), "DontDestroyOnLoad");  // not asked to keep it
  // Existing parts are reused: A and B are found and only C is added, so its parent is the earlier
  // b.
  GameObject* c = MonoSingletonCreator::FindGameObject("A/B/C", true, true);
  EXPECT_EQ(c->transform()->parent()->gameObject(), b);
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("A", false, false), a);
  EXPECT_EQ(MonoSingletonCreator::FindGameObject("B", false, false), nullptr);  // only roots come first
}

TEST_F(MonoSingletonTest, ComponentOnGameObjectFallsBackToANamedObject) {
  // An empty path names no object, so a fallback is created and named "Singleton of " plus the
  // class name.
  AudioManager* a = MonoSingletonCreator::CreateComponentOnGameObject<AudioManager>("", true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "Singleton of AudioManager");
  EXPECT_EQ(a->gameObject()->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(MonoSingletonTest, DisposeAtTheEndOfTheFrameOrAtOnceInUnitTestMode) {
  AudioManager* a = AudioManager::Instance();
  // Ref turns false once its object is destroyed, so it can be tested where a raw pointer would
  // dangle.
  engine::Ref<GameObject> go(a->gameObject());
  a->Dispose();
  EXPECT_TRUE(go);  // still there during this frame
  Frame();
  EXPECT_FALSE(go);
  EXPECT_FALSE(AudioManager::HasInstance());

  MonoSingletonCreator::IsUnitTestMode = true;
  PathManager* p = PathManager::Instance();
  engine::Ref<GameObject> child(p->gameObject());
  engine::Ref<GameObject> root(p->gameObject()->transform()->parent()->gameObject());
  // In unit test mode there is no frame to wait for, so the object must be gone as soon as the
  // call returns.
  p->Dispose();
  EXPECT_FALSE(child);
  EXPECT_FALSE(root);  // ancestors go too
  EXPECT_FALSE(PathManager::HasInstance());
}

TEST_F(MonoSingletonTest, PropertyFormForComponentsThatDoNotDerive) {
  using Prop = VDX::MonoSingletonProperty<PropertyComponent>;
  PropertyComponent* c = Prop::Instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Prop::Instance(), c);
  EXPECT_EQ(PropertyComponent::inits, 1);
  EXPECT_EQ(c->gameObject()->name(), "PropertyComponent");
  engine::Ref<GameObject> go(c->gameObject());
  Prop::Dispose();
  // The property forgets its instance at once, although the object itself is only checked as gone
  // after the next frame.
  EXPECT_FALSE(Prop::HasInstance());
  Frame();
  EXPECT_FALSE(go);
  ASSERT_NE(Prop::Instance(), nullptr);
  EXPECT_EQ(PropertyComponent::inits, 2);
}

}  // namespace
