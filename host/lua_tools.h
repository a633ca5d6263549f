// Adapters that turn script functions into host callbacks, and the null test for
// engine objects that scripts use.
#pragma once
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "lua/ref.h"

namespace VDX {

using OrbisAction = std::function<void()>;
using OrbisActionString = std::function<void(const std::string&)>;

class LuaTools {
 public:
  // A callback without arguments that calls `func`; empty when `func` is nil.
  static OrbisAction OrbisActionLuaCall(const lua::Function& func);
  // The same, for a plain host action.
  static std::function<void()> ActionLuaCall(const lua::Function& func);
  // A callback with one text argument that calls `func` with it; empty for nil.
  static OrbisActionString OrbisActionLuaCallString(const lua::Function& func);
  // True for a null or destroyed object; then also logs "obj is null" as an error.
  static bool IsNull(const engine::Object* obj);
};

}  // namespace VDX
