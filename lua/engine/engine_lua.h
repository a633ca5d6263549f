// Script bindings of the engine layer, all under the global `Engine`
// (Engine.GameObject, Engine.Time, Engine.Vector3, ...). The program adds the
// opener once at start-up:
//   lua::State::AddOpener("engine", &lua::RegisterEngineLua);
#pragma once
#include "lua/state.h"

namespace lua {

void RegisterEngineLua(State& state);

// The parts, for programs and tests that want fewer.
void RegisterEngineMath(State& state);
void RegisterEngineCore(State& state);      // objects, components, transforms, scenes
void RegisterEngineRuntime(State& state);   // time, input, screen, application, debug log
void RegisterEngineCoroutines(State& state);  // script coroutines as frame-stepped tasks
void RegisterEngineServices(State& state);  // preferences, resources, web requests, tweens
void RegisterEngineRender(State& state);    // cameras, renderers, meshes, shaders, materials, render textures
void RegisterEngineUI(State& state);        // rectangles, canvases, graphics, text, masks, mesh effects
void RegisterEngineUIInteraction(State& state);  // event system, event data, controls, layout
void RegisterEngineAnim(State& state);      // curves, clips, Animation, Animator, animation helpers
void RegisterEngineSkeleton(State& state);  // skeletons, their animation state and track entries
void RegisterEngineParticles(State& state); // particle systems and their renderer
void RegisterEnginePhysics(State& state);   // rays, 3D and 2D colliders, point queries

}  // namespace lua
