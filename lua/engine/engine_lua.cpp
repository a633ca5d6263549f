#include "lua/engine/engine_lua.h"

namespace lua {

// Bases are bound before the classes that extend them: the coroutines add to
// Engine.Component, which the core part binds.
void RegisterEngineLua(State& s) {
  RegisterEngineMath(s);
  RegisterEngineCore(s);
  RegisterEngineRuntime(s);
  RegisterEngineServices(s);
  RegisterEngineRender(s);
  RegisterEngineUI(s);
  RegisterEngineUIInteraction(s);
  RegisterEngineAnim(s);
  RegisterEngineSkeleton(s);
  RegisterEngineParticles(s);
  RegisterEnginePhysics(s);
  RegisterEngineCoroutines(s);
}

}  // namespace lua
