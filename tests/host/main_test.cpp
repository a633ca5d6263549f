// The entry component: start-up order, per-frame forwarding, both restarts and
// the screen rules.
#include <functional>
#include <ostream>
#include <string>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/display/window_ratio_lock.h"
#include "host/scriptor_manager.h"
#include "host/subsystems.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

using VDX::ScriptorManager;

class MainTest : public HostTest {};

TEST_F(MainTest, StartUpRunsTheStepsInOrder) {
  std::vector<std::string> order;
  VDX::Subsystems& subsystems = VDX::Subsystems::Get();
  // Every slot gets a start step that records itself, then runs the real one
  // where there is one (the scripts need the registry).
  for (std::size_t i = 0; i < VDX::Subsystems::kCount; ++i) {
    auto slot = static_cast<VDX::SubsystemSlot>(i);
    VDX::Subsystem& subsystem = subsystems.At(slot);
    subsystem.start = [&order, slot, step = subsystem.start] {
      // Every subsystem step comes before the script host exists.
      order.push_back(std::string(VDX::SubsystemName(slot)) + (ScriptorManager::HasInstance() ? "+env" : ""));
      if (step) step();
    };
  }
  StartPlayer();
  VDX::Main* main = FindMain();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->application, nullptr);  // nothing before it starts
  Step();
  order.push_back(Recorder::events.empty() ? "?" : Recorder::events.front());
  EXPECT_EQ(order, (std::vector<std::string>{"native services", "hot update", "resource registry", "log capture",
                                             "web requests", "1:require"}));
  EXPECT_NE(main->application, nullptr);
  EXPECT_EQ(main->widthInPixels, 720);
  EXPECT_EQ(main->heightInPixels, 1280);
  // The first frame already forwards update and lateUpdate, and reports no resize.
  EXPECT_EQ(Recorder::Joined(), "1:require,1:update,1:lateUpdate");
}

TEST_F(MainTest, BootSceneEntersTheMainScene) {
  StartPlayer({}, "Boot");
  Step(3);
  ASSERT_NE(FindMain(), nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "VendrixScene");
  EXPECT_NE(FindMain()->application, nullptr);
}

TEST_F(MainTest, ForwardsFrameResizeBackKeyAndPause) {
  StartPlayer();
  Step();
  size_t mark = Recorder::events.size();
  engine::Time::set_timeScale(0.5f);
  Step(1, 0.1f);
  ASSERT_FALSE(Recorder::dts.empty());
  EXPECT_FLOAT_EQ(Recorder::dts.back(), 0.05f);  // the scaled frame time
  engine::Time::set_timeScale(1.0f);

  // A height-only change: one call, both values stored.
  engine::Screen::SimulateSize(720, 1400);
  Step(2);
  VDX::Main* main = FindMain();
  EXPECT_EQ(main->widthInPixels, 720);
  EXPECT_EQ(main->heightInPixels, 1400);

  engine::Input::SimulateKeyDown(engine::KeyCode::Escape);
  Step();
  engine::Input::SimulateKeyUp(engine::KeyCode::Escape);
  Step();

  engine::Application::SimulatePause(true);
  engine::Application::SimulatePause(false);
  std::string seen = Recorder::Joined(mark);
  EXPECT_EQ(seen,
            "1:update,1:lateUpdate,"
            "1:update,1:onSizeChange,1:lateUpdate,1:update,1:lateUpdate,"
            "1:update,1:onKeyBack,1:lateUpdate,"
            "1:update,1:lateUpdate,"
            "1:onEnterBackground,1:onEnterForeground");
}

TEST_F(MainTest, MissingApplicationFunctionIsAnErrorAtTheCall) {
  WriteResource("Application.lua.txt", "Application = {} function Application:update(dt) end");
  StartPlayer();
  Step();
  VDX::Main* main = FindMain();
  ASSERT_NE(main->application, nullptr);
  try {
    main->application->lateUpdate(0.1f);
    FAIL() << "no error";
  } catch (const lua::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no such function lateUpdate"), std::string::npos) << e.what();
  }
  // The engine logs the error of each frame's call; the game goes on.
  Step();
  EXPECT_TRUE(LoggedContaining("no such function lateUpdate"));
}

TEST_F(MainTest, ScriptErrorCarriesTheLuaTraceback) {
  WriteResource("Application.lua.txt", R"(Application = {}
local function deep() error('boom in deep') end
function Application:update(dt) deep() end
function Application:lateUpdate(dt) end)");
  StartPlayer();
  Step();
  VDX::Main* main = FindMain();
  try {
    main->application->update(0.0f);
    FAIL() << "no error";
  } catch (const lua::LuaError& e) {
    EXPECT_NE(e.message().find("boom in deep"), std::string::npos);
    EXPECT_NE(e.traceback().find("deep"), std::string::npos) << e.traceback();
  }
}

TEST_F(MainTest, SoftRestartFromUpdateIsSeenInTheSameFrame) {
  std::vector<std::string> cleared;
  VDX::Subsystems& subsystems = VDX::Subsystems::Get();
  using VDX::SubsystemSlot;
  subsystems.At(SubsystemSlot::LogCapture).restartRequested = [&] {
    cleared.push_back("clear@" + std::to_string(engine::Time::frameCount()));
  };
  int resInits = 0, resRebuilds = 0, sdkInits = 0, hotChecks = 0, crashInits = 0;
  VDX::Subsystem& registry = subsystems.At(SubsystemSlot::ResourceRegistry);
  registry.start = [&, step = registry.start] {
    ++resInits;
    step();
  };
  registry.restartRebuild = [&, step = registry.restartRebuild] {
    ++resRebuilds;
    step();
  };
  subsystems.At(SubsystemSlot::NativeServices).start = [&] { ++sdkInits; };
  subsystems.At(SubsystemSlot::HotUpdate).start = [&] { ++hotChecks; };
  subsystems.At(SubsystemSlot::LogCapture).start = [&] { ++crashInits; };
  StartPlayer();
  Step();  // frame 1
  size_t mark = Recorder::events.size();
  Recorder::action = "restart";
  int requestFrame = engine::Time::frameCount() + 1;
  Step();  // the request: noticed at once, the old table keeps this frame's lateUpdate
  EXPECT_FALSE(ScriptorManager::willRestart);
  EXPECT_TRUE(ScriptorManager::isRestarted);
  EXPECT_EQ(cleared, (std::vector<std::string>{"clear@" + std::to_string(requestFrame)}));
  EXPECT_NE(FindMain()->application, nullptr);
  Step();  // the old table's update, then the rebuild, then the new lateUpdate
  Step();
  EXPECT_EQ(Recorder::Joined(mark),
            "1:update,1:lateUpdate,"
            "1:update,2:require,2:lateUpdate,"
            "2:update,2:lateUpdate");
  EXPECT_TRUE(LoggedContaining("RestartGame"));
  EXPECT_EQ(resInits, 1);  // start-up
  EXPECT_EQ(resRebuilds, 1);  // and the rebuild
  // Native services, the hot-update check and log capture keep their state.
  EXPECT_EQ(sdkInits + hotChecks + crashInits, 3);
  EXPECT_TRUE(ScriptorManager::isRestarted);
}

TEST_F(MainTest, TwoRequestsGiveOneRestart) {
  StartPlayer();
  Step();
  Recorder::action = "restart twice";
  Step(4);
  EXPECT_EQ(Recorder::generation, 2);
  // A request made from C++ before the next frame joins them as well.
  ScriptorManager::RestartGame();
  ScriptorManager::RestartGame();
  Step(3);
  EXPECT_EQ(Recorder::generation, 3);
  EXPECT_TRUE(ScriptorManager::isRestarted);
}

TEST_F(MainTest, HardRestartRecreatesTheEntryComponent) {
  int sdkInits = 0;
  VDX::Subsystems::Get().At(VDX::SubsystemSlot::NativeServices).start = [&] { ++sdkInits; };
  StartPlayer();
  Step();
  VDX::Main* oldMain = FindMain();
  engine::Ref<VDX::Main> oldRef(oldMain);
  engine::Ref<ScriptorManager> oldManager(ScriptorManager::Instance());
  size_t mark = Recorder::events.size();
  Recorder::action = "hard";
  Step();  // requested from a script: the rest of that call still runs
  Step(2);
  // The rest of the script call runs first; the restart comes at the start of
  // the next frame, and the new entry component starts up in that frame.
  EXPECT_EQ(Recorder::Joined(mark),
            "1:update,1:after App.Restart,1:lateUpdate,"
            "1:GameManager:restart,2:require,2:update,2:lateUpdate,2:update,2:lateUpdate");
  EXPECT_FALSE(oldRef);  // destroyed at once, replaced by a new one
  VDX::Main* main = FindMain();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(engine::GameObject::Find("MainLogic")->GetComponents<VDX::Main>().size(), 1u);
  EXPECT_NE(main->application, nullptr);
  EXPECT_EQ(sdkInits, 2);  // the whole start-up ran again
  EXPECT_FALSE(oldManager);
  EXPECT_EQ(Recorder::generation, 2);
}

TEST_F(MainTest, ReallyRestartFromAScriptWaitsForTheCallToReturn) {
  StartPlayer();
  Step();
  Recorder::action = "reallyRestart";
  Step();  // must not close the state under the running update
  EXPECT_NE(Recorder::Joined().find("1:still running"), std::string::npos);
  Step(2);
  // The environment was replaced; the old Application table is gone with it, so
  // the entry component's calls now fail until a restart binds a new one.
  EXPECT_EQ(Env().GetGlobal<lua::Ref>("Application").type(), LUA_TNIL);
}

// Games often restart from a frame-stepped script task ("restart after the
// banner"): the task runs on a Lua thread of its own, not under a host call, and
// the environment must still not be closed under it.
TEST_F(MainTest, RestartsFromAScriptCoroutineWaitForItToYield) {
  struct Case {
    const char* call;
    const char* expectedAfter;
  };
  for (Case c : {Case{"VDX.App.Restart()", "2:require"}, Case{"VDX.ScriptorManager.ReallyRestartGame()", ""}}) {
    SCOPED_TRACE(c.call);
    Recorder::Reset();
    WriteResource("Application.lua.txt", std::string(kRecordingApplication) + R"(
      local runner = Engine.GameObject('runner'):AddComponent('Coroutine_Runner')
      runner:StartCoroutine(function()
        coroutine.yield()
        )" + c.call + R"(
        record(gen .. ':task still running')
        coroutine.yield()
        record(gen .. ':task resumed')
      end))");
    StartPlayer();
    Step(4);
    std::string seen = Recorder::Joined();
    EXPECT_NE(seen.find("1:task still running"), std::string::npos) << seen;
    if (*c.expectedAfter) {
      EXPECT_NE(seen.find(c.expectedAfter), std::string::npos) << seen;
    }
    // The old environment is gone: its task never resumes.
    EXPECT_EQ(seen.find("1:task resumed"), std::string::npos) << seen;
    player_.reset();
  }
}

struct VSyncCase {
  int hz;
  int expected;
};
void PrintTo(const VSyncCase& c, std::ostream* os) { *os << c.hz << " Hz, vSyncCount " << c.expected; }
class VSyncRule : public HostTest, public ::testing::WithParamInterface<VSyncCase> {};

TEST_P(VSyncRule, RendersEverySecondRefreshAbove110Hz) {
  engine::PlayerOptions options;
  options.refreshRate = GetParam().hz;
  StartPlayer(options);
  engine::QualitySettings::set_vSyncCount(1);
  Step();
  EXPECT_EQ(engine::QualitySettings::vSyncCount(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Screens, VSyncRule,
                         ::testing::Values(VSyncCase{60, 1}, VSyncCase{110, 1}, VSyncCase{120, 2}, VSyncCase{144, 2}),
                         [](const auto& info) { return std::to_string(info.param.hz) + "Hz"; });

struct PlatformCase {
  engine::RuntimePlatform platform;
  bool windowed;
};
void PrintTo(const PlatformCase& c, std::ostream* os) {
  *os << engine::NameOf(c.platform, "Unknown") << (c.windowed ? ", windowed" : ", full screen");
}
class DesktopWindow : public HostTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(DesktopWindow, OnlyWindowsAndMacGetTheWindowAndRatioLock) {
  engine::PlayerOptions options;
  options.platform = GetParam().platform;
  StartPlayer(options);
  Step(2);
  bool locked = engine::GameObject::Find("MainLogic")->GetComponent<engine::WindowRatioLock>() != nullptr;
  EXPECT_EQ(locked, GetParam().windowed);
  if (GetParam().windowed) {
    EXPECT_EQ(engine::Screen::width(), 640);
    EXPECT_EQ(engine::Screen::height(), 1136);
  } else {
    EXPECT_EQ(engine::Screen::width(), 720);
    EXPECT_EQ(engine::Screen::height(), 1280);
  }
}
INSTANTIATE_TEST_SUITE_P(Platforms, DesktopWindow,
                         ::testing::Values(PlatformCase{engine::RuntimePlatform::WindowsPlayer, true},
                                           PlatformCase{engine::RuntimePlatform::OSXPlayer, true},
                                           PlatformCase{engine::RuntimePlatform::Android, false},
                                           PlatformCase{engine::RuntimePlatform::IPhonePlayer, false},
                                           PlatformCase{engine::RuntimePlatform::LinuxPlayer, false}),
                         [](const auto& info) { return std::string(engine::NameOf(info.param.platform, "Unknown")); });

}  // namespace
}  // namespace host_test
