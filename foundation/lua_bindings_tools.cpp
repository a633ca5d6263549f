// Script bindings of the collider tools (VDX.PhysicsTools, VDX.PolygonTouchManager),
// and the GUI forwarders and the assembly manager from their own files.
#include "foundation/physics_tools.h"
#include "lua/lua.h"

namespace VDX {

void RegisterFoundationGuiLua(lua::State& state);       // lua_bindings_gui.cpp
void RegisterFoundationAssemblyLua(lua::State& state);  // lua_bindings_assembly.cpp

void RegisterFoundationToolsLua(lua::State& state) {
  lua_State* L = state.L();
  lua::Class<PhysicsTools>(L, "VDX.PhysicsTools")
      .StaticFunction("ColliderRay",
                      [](const engine::physics::Collider* c, const engine::render::Ray& ray) {
                        return PhysicsTools::ColliderRay(c, ray);
                      })
      .StaticFunction("Collider2DRay", [](const engine::physics::Collider2D* c, engine::Vector3 pos) {
        return PhysicsTools::Collider2DRay(c, pos);
      });
  RegisterPhysicsToolsComponents();
  lua::Class<PolygonTouchManager, engine::Component>(L, "VDX.PolygonTouchManager")
      .Method("GetTouchGameObject", &PolygonTouchManager::GetTouchGameObject);
  RegisterFoundationGuiLua(state);
  RegisterFoundationAssemblyLua(state);
}

}  // namespace VDX
