/*
 * Checks the player itself: where engine systems and OnGUI run within a frame, how work posted
 * from other threads reaches the main thread, when Run returns, and how PlayerOptions set the
 * first scene and the paths. Frame order is read from the shared Journal. Tests that look at
 * shutdown or need other options first reset the player that the fixture started.
 */
#include "engine/core/player.h"

#include <gmock/gmock.h>

#include <thread>

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "support/engine_fixture.h"
#include "support/recorder.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Journal;
using ::testing::ElementsAre;

namespace {

class PlayerTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
};

struct JournalSystem : EngineSystem {
  void EarlyUpdate() override { Journal().push_back("sys.Early"); }
  void PreLateUpdate() override { Journal().push_back("sys.PreLate"); }
  void EndOfFrame() override { Journal().push_back("sys.End"); }
  void Shutdown() override { Journal().push_back("sys.Shutdown"); }
};

class Gui : public Component {
 public:
  // Set in the constructor, so it already holds when the component is added to an object.
  Gui() { wantsGUI = true; }
  void OnGUI() override { Journal().push_back("gui"); }
};

TEST_F(PlayerTest, EngineSystemsAndGuiAtTheirPointsOfTheFrame) {
  JournalSystem& sys = player->GetSystem<JournalSystem>();
  EXPECT_EQ(&player->GetSystem<JournalSystem>(), &sys) << "one per player";
  EXPECT_EQ(player->FindSystem<JournalSystem>(), &sys);
  GameObject* go = GameObject::Create("A");
  AddRecorder(go, "A");
  go->AddComponent<Gui>();
  Journal().clear();
  player->Step(0.001f);
  EXPECT_THAT(Journal(), ElementsAre("sys.Early", "A.Start", "A.Update", "sys.PreLate", "A.LateUpdate", "gui",
                                     "sys.End"));
  Journal().clear();
  player.reset();
  // Systems shut down before the objects are destroyed, so OnDisable and OnDestroy run after every
  // Shutdown here.
  EXPECT_THAT(Journal(), ElementsAre("sys.Shutdown", "A.OnDisable", "A.OnDestroy"));
  StartPlayer();
}

class Receiver : public Component {
 public:
  std::vector<std::string> got;
  std::thread::id on;
  Receiver() {
    // Messages find the handler by this string. It also notes the thread it runs on, which the
    // test compares with its own.
    RegisterMessage("OnMessage", [this](const std::string& arg) {
      got.push_back(arg);
      on = std::this_thread::get_id();
    });
  }
};

TEST_F(PlayerTest, MessagesFromOtherThreadsArriveAtTheNextFrame) {
  auto* r = GameObject::Create("SDKMessenger")->AddComponent<Receiver>();
  int ran = 0;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) player->PostMessage("SDKMessenger", "OnMessage", "m" + std::to_string(i));
    // The closure runs on the main thread during Step, after the join, so a plain int is enough
    // for the count.
    player->PostToMainThread([&] { ++ran; });
    // A message with an unknown object or method is logged when delivered; it neither throws nor
    // holds up the rest.
    player->PostMessage("Nobody", "OnMessage", "lost");
    player->PostMessage("SDKMessenger", "Unknown", "x");
  });
  worker.join();
  EXPECT_TRUE(r->got.empty());
  player->Step(0.01f);
  ASSERT_EQ(r->got.size(), 100u);
  EXPECT_EQ(r->got.front(), "m0") << "in posting order";
  EXPECT_EQ(r->got.back(), "m99");
  EXPECT_EQ(r->on, std::this_thread::get_id());
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(Logged("no active object named 'Nobody'"));
  EXPECT_TRUE(Logged("SendMessage Unknown has no receiver!"));
  // Direct sends are synchronous.
  EXPECT_TRUE(r->gameObject()->SendMessage("OnMessage", "now"));
  EXPECT_EQ(r->got.back(), "now");
}

class Quitter : public Component {
 public:
  void Update() override {
    // The first Run ends at frame 5, so frames 6 and 7 pass and frame 8 asks to quit. The 7 is the
    // exit code that Run returns.
    if (Time::frameCount() >= 8) Application::Quit(7);
  }
};

TEST_F(PlayerTest, RunStepsUntilQuitOrTheFrameCount) {
  // Reaching the frame count without a quit request returns 0.
  EXPECT_EQ(player->Run(5, false), 0);
  EXPECT_EQ(player->frameCount(), 5);
  EXPECT_NEAR(Time::time(), 5.0f / 60, 1e-5) << "fixed 1/targetFrameRate steps";
  GameObject::Create("Q")->AddComponent<Quitter>();
  Application::set_targetFrameRate(500);  // keep the real-time run short
  // A frame count of 0 sets no limit, so only Quit ends this run.
  EXPECT_EQ(player->Run(0, true), 7);
  EXPECT_EQ(player->frameCount(), 8) << "the frame that asked to quit still completes";
  EXPECT_TRUE(player->quitRequested());
}

TEST_F(PlayerTest, FirstSceneAndPaths) {
  player.reset();
  // The scene file must exist before Start, which loads the first scene.
  WriteScene("Boot", R"({"name":"Boot","objects":[{"name":"Entry"}]})");
  PlayerOptions o;
  o.gameDir = dir_;
  o.firstScene = "Boot";
  o.platform = RuntimePlatform::Android;
  player = std::make_unique<Player>(o);
  player->Start();
  EXPECT_NE(GameObject::Find("Entry"), nullptr);
  EXPECT_EQ(Application::persistentDataPath(), (dir_ / "Persistent").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Persistent"));
  EXPECT_EQ(Application::streamingAssetsPath(), (dir_ / "StreamingAssets").string());
  EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
  EXPECT_TRUE(Application::isMobilePlatform());
  // The answer follows the platform set at run time, with no restart of the player.
  Application::set_platform(RuntimePlatform::IPhonePlayer);
  EXPECT_TRUE(Application::isMobilePlatform());
  Application::set_platform(RuntimePlatform::WindowsPlayer);
  EXPECT_FALSE(Application::isMobilePlatform());
}

}  // namespace
