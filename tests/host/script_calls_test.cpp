// The chunks the host runs in the scripts: names, arguments, and texts that
// carry quotes or backslashes arriving unchanged.
#include <gtest/gtest.h>

#include "host/script_calls.h"
#include "host/support/host_fixture.h"

namespace host_test {
namespace {

class ScriptCallsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The assert fails if dispatchEvent is called without its own table as self, and joining with
    // .. raises an error on a nil argument. The HotPatchManager stubs use tostring instead, so a
    // missing argument is recorded as nil.
    WriteResource("Application.lua.txt", R"(
      EventType = { EVENT_CLICK_BUTTON = 'click', EVENT_ANIMATION_FRAME = 'frame' }
      UserEventType = { EVENT_PRIVACYPOLICY_PRESS = 'privacy' }
      EventManager = {}
      function EventManager:dispatchEvent(kind, arg) assert(self == EventManager) record(kind .. '=' .. arg) end
      AudioManager = {}
      function AudioManager:playEffect(name) record('sound=' .. name) end
      HotPatchManager = {}
      for _, m in ipairs({'analyBegin', 'analyEnd', 'markSizeAndTime', 'setTimeAndSize'}) do
        HotPatchManager[m] = function(self, a) record(m .. '(' .. tostring(a) .. ')') end
      end
      Log = { i = function(m) record('Log.i=' .. m) end }
      GameManager = {}
      function GameManager:restart() record('restart') end)");
    StartPlayer();
    Step();
  }
};

TEST_F(ScriptCallsTest, EachChunkReachesItsScriptFunction) {
  using namespace VDX::ScriptCalls;
  DispatchButtonClick("BtnPlay");
  DispatchAnimationFrame("shake_end");
  DispatchPrivacyPolicyPress("terms");
  PlayEffect("click_01");
  HotPatchAnalyBegin();
  HotPatchAnalyEnd();
  HotPatchMarkSizeAndTime();
  HotPatchSetTimeAndSize();
  LogRefreshLua();
  GameManagerRestart();
  RunAndroidMessage("record('android')");
  // analyEnd is the one hot-patch call that passes a value: an explicit false, distinct from nil.
  EXPECT_EQ(Recorder::Joined(),
            "click=BtnPlay,frame=shake_end,privacy=terms,sound=click_01,"
            "analyBegin(nil),analyEnd(false),markSizeAndTime(nil),setTimeAndSize(nil),"
            "Log.i=RefreshLua,restart,android");
}

TEST_F(ScriptCallsTest, QuotedArgumentsArriveUnchanged) {
  // Pasted raw into a single-quoted literal, the fifth name would end it and run record itself,
  // adding an event that breaks the exact comparison below.
  const std::vector<std::string> names = {
      "it's", "back\\slash", "two\nlines", "end'", "'); record('injected') --", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x83\x8F",
  };
  for (const std::string& name : names) {
    Recorder::events.clear();
    VDX::ScriptCalls::DispatchButtonClick(name);
    VDX::ScriptCalls::PlayEffect(name);
    EXPECT_EQ(Recorder::events, (std::vector<std::string>{"click=" + name, "sound=" + name}));
  }
}

TEST_F(ScriptCallsTest, NulAndTheDigitAfterItArriveAsTwoCharacters) {
  // The recorder reads C strings, so the script reports the bytes it got.
  Env().DoString("function AudioManager:playEffect(name) record(table.concat({name:byte(1, -1)}, ' ')) end");
  // The explicit length 4 keeps both NULs, and the split literal stops C++ reading \07 as one
  // octal escape. Lua must likewise report 0 then 55, not a single byte 7.
  VDX::ScriptCalls::PlayEffect(std::string("a\0" "7\0", 4));
  EXPECT_EQ(Recorder::Joined(), "97 0 55 0");
}

TEST_F(ScriptCallsTest, ScriptErrorsReachTheCaller) {
  // Covers a runtime error, indexing nil, and then a chunk that does not compile.
  Env().DoString("AudioManager = nil");
  EXPECT_THROW(VDX::ScriptCalls::PlayEffect("x"), lua::LuaError);
  EXPECT_THROW(VDX::ScriptCalls::RunAndroidMessage("this is not lua"), lua::LuaError);
}

}  // namespace
}  // namespace host_test
