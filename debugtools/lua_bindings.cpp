/*
 * Gives Lua scripts the debug components and view items under "VDX." names. The opener is handed
 * to lua::State once, and RegisterDebugToolsLua then fills the state it is called with.
 */
#include "debugtools/lua_bindings.h"

#include "debugtools/test_components.h"
#include "lua/engine/component_fields.h"
#include "lua/lua.h"

namespace VDX {

void RegisterDebugToolsLua(lua::State& state) {
  lua_State* L = state.L();
  lua::Enum<TestLuaViewLayer>(L, "VDX.TestLuaViewLayer");
  // The layer crosses to scripts as its number, so Pop reads as 6.
  lua::Class<TestLuaViewItem>(L, "VDX.TestLuaViewItem")
      .Constructor<>()
      .Field("prefabName", &TestLuaViewItem::prefabName)
      .Property(
          "viewLayer", [](const TestLuaViewItem& i) { return static_cast<int>(i.viewLayer); },
          [](TestLuaViewItem& i, int v) { i.viewLayer = static_cast<TestLuaViewLayer>(v); });
  RegisterDebugComponents();  // the serialized fields, declared once for scenes and scripts
  lua::BindSerializedFields(lua::Class<TestDelayCall, engine::Component>(L, "VDX.TestDelayCall"))
      .Method("RefreshLua", &TestDelayCall::RefreshLua);
  lua::Class<TestLuaBehaviour, LuaBehaviour>(L, "VDX.TestLuaBehaviour");
}

void AddDebugToolsLuaOpener() {
  // The static initialiser runs on the first call only, so repeated calls add no second opener.
  static const bool added = [] {
    lua::State::AddOpener("debugtools", &RegisterDebugToolsLua);
    return true;
  }();
  (void)added;
}

}  // namespace VDX
