// Every call the host makes into the scripts, in one place: the `Application`
// table, and the Lua text chunks the host formats and runs (chunk name "chunk",
// global environment, on the main thread). A script error propagates to the
// caller as lua::LuaError.
//
// Texts put into a quoted chunk argument ('{0}') are written as Lua string
// contents: a quote or backslash in an object or sound name cannot end the
// string early and turn the rest of the name into code.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "host/i_application.h"
#include "lua/state.h"

namespace VDX {

namespace ScriptCalls {

// Runs `code` as the chunk "chunk" in the global environment of the current
// script manager.
void RunChunk(std::string_view code);

// Start-up and soft restart: "require 'Application'".
void RequireApplication();
// The global `Application` bound as IApplication (null when the global is nil).
std::shared_ptr<IApplication> BindApplication();
// First step of the hard restart.
void GameManagerRestart();

// UI and animation events for the scripts' event manager.
void DispatchButtonClick(std::string_view objectName);
void DispatchAnimationFrame(std::string_view eventText);
void DispatchPrivacyPolicyPress(std::string_view link);  // "terms" or "privacy"
void PlayEffect(std::string_view soundName);

// Phases of a package download, for the scripts' hot-patch manager.
void HotPatchAnalyBegin();
void HotPatchAnalyEnd();
void HotPatchMarkSizeAndTime();
void HotPatchSetTimeAndSize();

// A message of the Android layer: a complete Lua chunk.
void RunAndroidMessage(std::string_view chunk);

// A life-cycle function of a script-driven component ("awake", "start", "update",
// "onDestroy", "onGUI"): no arguments; an absent function is skipped.
void CallBehaviourFunction(const lua::Function& fn);

// Debug scenes.
void RequireTestApplicationDebug();
void LogRefreshLua();

// '{0}' contents: escapes backslash, quote, line breaks and NUL.
std::string QuoteArg(std::string_view text);

}  // namespace ScriptCalls

// The host's IApplication over a script table: each operation is a method call
// of the table's function of that name.
class LuaApplication : public IApplication {
 public:
  explicit LuaApplication(lua::Table table) : table_(std::move(table)) {}
  void run() override { table_.CallMethod("run"); }
  void onKeyBack() override { table_.CallMethod("onKeyBack"); }
  void onSizeChange() override { table_.CallMethod("onSizeChange"); }
  void update(float dt) override { table_.CallMethod("update", dt); }
  void lateUpdate(float dt) override { table_.CallMethod("lateUpdate", dt); }
  void onEnterBackground() override { table_.CallMethod("onEnterBackground"); }
  void onEnterForeground() override { table_.CallMethod("onEnterForeground"); }
  const lua::Table& table() const { return table_; }

 private:
  lua::Table table_;
};

}  // namespace VDX
