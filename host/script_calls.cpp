/*
 * Builds Lua source text and runs it in the script manager's environment, which is looked up again
 * for each chunk, so calls made after a restart reach the new one. Fixed chunks go straight to
 * RunChunk; those with a variable argument pass through RunFormatted, which escapes it first.
 * BindApplication only reads a global, so RequireApplication has to run before it.
 */
#include "host/script_calls.h"

#include <stdexcept>

#include "host/scriptor_manager.h"

namespace VDX::ScriptCalls {

namespace {
// Throws rather than returning null, so callers can use the reference without a test.
lua::State& Env() {
  lua::State* env = ScriptorManager::Instance() ? ScriptorManager::Instance()->LuaEnv() : nullptr;
  if (!env) throw lua::Error("no script environment");
  return *env;
}

// Only `arg` is escaped; `before` and `after` run as code and must supply the quotes around it.
void RunFormatted(std::string_view before, std::string_view arg, std::string_view after) {
  std::string code(before);
  code += QuoteArg(arg);
  code += after;
  RunChunk(code);
}
}  // namespace

// For example, the name it's becomes it\'s, so PlayEffect runs AudioManager:playEffect('it\'s').
// Other bytes pass through unchanged.
std::string QuoteArg(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Three digits: a shorter decimal escape would take a digit that follows.
      case '\0': out += "\\000"; break;
      default: out += c;
    }
  }
  return out;
}

void RunChunk(std::string_view code) { Env().DoString(code, "chunk"); }

void RequireApplication() { RunChunk("require 'Application'"); }

std::shared_ptr<IApplication> BindApplication() {
  lua::State& env = Env();
  // The type is tested through a plain Ref first, so a global of another type also gives null, and
  // Main then skips its calls.
  if (env.GetGlobal<lua::Ref>("Application").type() != LUA_TTABLE) return nullptr;
  return std::make_shared<LuaApplication>(env.GetGlobal<lua::Table>("Application"));
}

void GameManagerRestart() { RunChunk("GameManager:restart()"); }

void DispatchButtonClick(std::string_view objectName) {
  RunFormatted("EventManager:dispatchEvent(EventType.EVENT_CLICK_BUTTON, '", objectName, "')");
}
void DispatchAnimationFrame(std::string_view eventText) {
  RunFormatted("EventManager:dispatchEvent(EventType.EVENT_ANIMATION_FRAME, '", eventText, "')");
}
void DispatchPrivacyPolicyPress(std::string_view link) {
  RunFormatted("EventManager:dispatchEvent(UserEventType.EVENT_PRIVACYPOLICY_PRESS, '", link, "')");
}
void PlayEffect(std::string_view soundName) { RunFormatted("AudioManager:playEffect('", soundName, "')"); }

void HotPatchAnalyBegin() { RunChunk("HotPatchManager:analyBegin()"); }
void HotPatchAnalyEnd() { RunChunk("HotPatchManager:analyEnd(false)"); }
void HotPatchMarkSizeAndTime() { RunChunk("HotPatchManager:markSizeAndTime()"); }
void HotPatchSetTimeAndSize() { RunChunk("HotPatchManager:setTimeAndSize()"); }

void RunAndroidMessage(std::string_view chunk) { RunChunk(chunk); }

void CallBehaviourFunction(const lua::Function& fn) {
  if (fn.valid()) fn.Call();
}

void RequireTestApplicationDebug() { RunChunk("require 'TestApplicationDebug'"); }
void LogRefreshLua() { RunChunk("Log.i('RefreshLua')"); }

}  // namespace VDX::ScriptCalls
