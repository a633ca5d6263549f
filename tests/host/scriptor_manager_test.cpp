// The script host: module loading, housekeeping and the tear-down and rebuild.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "foundation/xxtea.h"
#include "host/lua_tools.h"
#include "host/scriptor_manager.h"
#include "resources/res_manager.h"
#include "host/subsystems.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

using VDX::ScriptorManager;

class ScriptorManagerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteResource("Application.lua.txt", "Application = nil");
  }
  ScriptorManager& Manager() { return *ScriptorManager::Instance(); }
  // The registry's release (still running the real one) and the web requests'
  // stop record themselves in `order`.
  static void RecordTearDown(std::vector<std::string>& order) {
    VDX::Subsystems& subsystems = VDX::Subsystems::Get();
    VDX::Subsystem& registry = subsystems.At(VDX::SubsystemSlot::ResourceRegistry);
    registry.restartRelease = [&order, step = registry.restartRelease] {
      order.push_back("registry");
      step();
    };
    subsystems.At(VDX::SubsystemSlot::WebRequests).restartStopScriptWork = [&order] { order.push_back("http"); };
  }
};

TEST_F(ScriptorManagerTest, DottedModuleNamesAreOneAssetName) {
  WriteResource("cfg.values.lua.txt", "return { x = 42 }");
  // A directory form of the same name must not be what is found.
  WriteResource("cfg/values.lua.txt", "return { x = -1 }");
  StartPlayer();
  Step();
  EXPECT_EQ(Env().Eval<int>("require('cfg.values').x"), 42);

  std::string name = "cfg.values";
  auto code = Manager().LoadLua(name);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, "return { x = 42 }");
  EXPECT_EQ(name, "cfg.values");  // the loader leaves the name alone
}

TEST_F(ScriptorManagerTest, EncryptedAndPlainFilesGiveTheSameModule) {
  const std::string code = "local t = { name = 'K\xC3\xB6nig \xE2\x99\xA0', n = 0 }\nfor i = 1, 10 do t.n = t.n + i end\nreturn t";
  WriteResource("plain.lua.txt", code);
  WriteResource("secret.lua.bytes", VDX::XXTEA::VDXResEncrypt(code));
  StartPlayer();
  Step();
  EXPECT_EQ(Env().Eval<std::string>("require('plain').name .. ':' .. require('plain').n"),
            Env().Eval<std::string>("require('secret').name .. ':' .. require('secret').n"));
  EXPECT_EQ(Env().Eval<int>("require('secret').n"), 55);
  std::string name = "secret";
  EXPECT_EQ(Manager().LoadLua(name).value(), code);
}

TEST_F(ScriptorManagerTest, DamagedEnvelopeIsALuaErrorInTheRequiringScript) {
  WriteResource("broken.lua.bytes", "JIAMI%%%not-base64%%%");
  StartPlayer();
  Step();
  // The host's failure reaches the script as a Lua error it can catch.
  Env().DoString("ok, err = pcall(require, 'broken')");
  EXPECT_FALSE(Env().GetGlobal<bool>("ok"));
  EXPECT_FALSE(Env().GetGlobal<std::string>("err").empty());
  // And uncaught, it comes back to the host as an exception.
  EXPECT_THROW(Env().DoString("require 'broken'"), lua::LuaError);
}

TEST_F(ScriptorManagerTest, MissingModuleFailsInRequireAndLoaderGivesNothing) {
  StartPlayer();
  Step();
  std::string name = "nothing.here";
  EXPECT_FALSE(Manager().LoadLua(name).has_value());
  try {
    Env().DoString("require 'nothing.here'");
    FAIL() << "require succeeded";
  } catch (const lua::LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("nothing.here"), std::string::npos) << e.what();
  }
}

TEST_F(ScriptorManagerTest, HousekeepingFollowsGameTime) {
  struct Case {
    float timeScale;
    int minTicks, maxTicks;
  };
  // Three seconds of real time at 60 frames a second.
  for (Case c : {Case{0.0f, 0, 0}, Case{1.0f, 2, 2}, Case{2.0f, 5, 6}}) {
    SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
    StartPlayer();
    engine::Time::set_timeScale(c.timeScale);
    Step();
    int ticks = 0;
    float last = Manager().lastGCTime;
    for (int i = 0; i < 180; ++i) {
      Step();
      if (Manager().lastGCTime != last) ++ticks;
      last = Manager().lastGCTime;
    }
    EXPECT_GE(ticks, c.minTicks);
    EXPECT_LE(ticks, c.maxTicks);
    player_.reset();
  }
}

TEST_F(ScriptorManagerTest, HousekeepingReleasesWhatLuaDropped) {
  StartPlayer();
  Step();
  Env().DoString("local d = VDX.BuildConfigData() d = nil collectgarbage() collectgarbage()");
  ASSERT_GE(Env().PendingReleases(), 1u);
  Step(30);  // half a second: no tick yet
  EXPECT_GE(Env().PendingReleases(), 1u);
  Step(40);
  EXPECT_EQ(Env().PendingReleases(), 0u);
}

TEST_F(ScriptorManagerTest, ReallyRestartGameTearsDownInOrder) {
  std::vector<std::string> order;
  RecordTearDown(order);
  WriteResource("mod.lua.txt", "return {}");
  StartPlayer();
  Step();
  size_t held = Manager().mResLoader->HeldCount();  // the Application file
  Env().DoString("require 'mod' function cb(s) record('cb:' .. tostring(s)) end");
  EXPECT_EQ(Manager().mResLoader->HeldCount(), held + 2);  // the module and its bundle
  auto oldLoader = Manager().mResLoader;

  // A host callback bound to a script function of the old environment.
  auto callback = VDX::LuaTools::OrbisActionLuaCallString(Env().GetGlobal<lua::Function>("cb"));
  ASSERT_TRUE(callback);
  callback("before");
  // A running tween is killed without completing.
  float value = 0;
  bool completed = false;
  auto tween = engine::Twirl::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f);
  tween->OnComplete([&] { completed = true; });
  Step(2);

  ScriptorManager::ReallyRestartGame();
  EXPECT_EQ(order, (std::vector<std::string>{"registry", "http"}));
  EXPECT_EQ(oldLoader->HeldCount(), 0u);
  EXPECT_NE(Manager().mResLoader, oldLoader);
  EXPECT_FALSE(tween->IsActive());
  EXPECT_FALSE(completed);
  callback("after");  // harmless: its state is gone
  EXPECT_EQ(Recorder::Joined(), "cb:before");
  // The new environment has the loader and a fresh global table.
  EXPECT_EQ(Env().GetGlobal<lua::Ref>("cb").type(), LUA_TNIL);
  VDX::ResManager::Init();  // as the entry component's restart does next
  Env().DoString("require 'mod'");
  EXPECT_EQ(Manager().mResLoader->HeldCount(), 2u);  // the module and its bundle
}

TEST_F(ScriptorManagerTest, ReallyRestartGameWithoutEnvironmentStillReleases) {
  std::vector<std::string> order;
  RecordTearDown(order);
  WriteResource("mod.lua.txt", "return {}");
  StartPlayer();
  Step();
  Env().DoString("require 'mod'");
  auto oldLoader = Manager().mResLoader;
  Manager().DisposeLuaEnv();
  ScriptorManager::ReallyRestartGame();
  EXPECT_EQ(order, (std::vector<std::string>{"registry"}));
  EXPECT_EQ(oldLoader->HeldCount(), 0u);
  EXPECT_EQ(Manager().LuaEnv(), nullptr);
}

}  // namespace
}  // namespace host_test
