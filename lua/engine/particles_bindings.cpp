// Particle systems for scripts, under Engine: play states, emission, the main
// settings scripts change most, the whole settings in the file form, and the
// renderer's trail material.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/particles/particle_renderer.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

// Gives scripts the particle types: the two enums first, then the asset, the system component and
// its renderer. Playback methods go straight to the ParticleSystem, while the setting properties
// read and write p.settings in place, so a script changes one value without going through JSON.
// GetSettings and SetSettings carry the whole of that same struct as text, so a property written
// earlier is overwritten by a later SetSettings. Some setters clamp or ignore values outside their
// range before they reach the struct.
void RegisterEngineParticles(State& s) {
  using engine::particles::ParticleSystem;
  using engine::particles::ParticleSystemRenderer;
  Enum<engine::particles::SimulationSpace>(s, "Engine.ParticleSystemSimulationSpace");
  Enum<engine::particles::ShapeType>(s, "Engine.ParticleSystemShapeType");

  // The asset offers scripts its JSON text and no setter, so a script reads it here and changes
  // settings on a system instead.
  Class<engine::ParticleSystemAsset, engine::Object>(s, "Engine.ParticleSystemAsset")
      .Property("json", [](const engine::ParticleSystemAsset& a) { return a.json(); });

  // Optional arguments get their defaults in the lambdas: Stop() passes false for clear, and
  // Simulate(t) passes true for restart. Properties with one accessor, such as time and
  // particleCount, are read-only to scripts.
  Class<ParticleSystem, engine::Component>(s, "Engine.ParticleSystem")
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", [](ParticleSystem& p, std::optional<bool> clear) { p.Stop(clear.value_or(false)); })
      .Method("Pause", &ParticleSystem::Pause)
      .Method("Clear", &ParticleSystem::Clear)
      .Method("IsAlive", &ParticleSystem::IsAlive)
      .Method("Emit", &ParticleSystem::Emit)
      .Method("Simulate", [](ParticleSystem& p, float t, std::optional<bool> restart) {
        // An omitted restart counts as true, so a script that advances a system in steps has to
        // pass false on each call.
        p.Simulate(t, restart.value_or(true));
      })
      .Method("Load", &ParticleSystem::Load)
      // The settings in the particle-system file form (JSON text).
      .Method("GetSettings", [](const ParticleSystem& p) { return nlohmann::json(p.settings).dump(); })
      .Method("SetSettings", [](ParticleSystem& p, const std::string& text) {
        // Parsing and conversion build a complete new ParticleSettings before the assignment, so
        // malformed text or a value of the wrong type throws while the old settings are still in
        // place.
        try {
          p.settings = nlohmann::json::parse(text).get<engine::particles::ParticleSettings>();
        } catch (const std::exception& e) {
          // Turns the JSON library's exception into the binding layer's Error, with a prefix that
          // tells the script author which call refused the text.
          throw Error(std::string("particle settings: ") + e.what());
        }
      })
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("isPaused", &ParticleSystem::isPaused)
      .Property("isStopped", &ParticleSystem::isStopped)
      .Property("isEmitting", &ParticleSystem::isEmitting)
      .Property("time", &ParticleSystem::time)
      .Property("particleCount", &ParticleSystem::particleCount)
      .Property("duration", [](const ParticleSystem& p) { return p.settings.main.duration; },
                [](ParticleSystem& p, float v) { p.settings.main.duration = v > 0 ? v : p.settings.main.duration; })
      .Property("loop", [](const ParticleSystem& p) { return p.settings.main.loop; },
                [](ParticleSystem& p, bool v) { p.settings.main.loop = v; })
      .Property("startDelay", [](const ParticleSystem& p) { return p.settings.main.startDelay; },
                [](ParticleSystem& p, float v) { p.settings.main.startDelay = v; })
      .Property("maxParticles", [](const ParticleSystem& p) { return p.settings.main.maxParticles; },
                [](ParticleSystem& p, int v) { p.settings.main.maxParticles = v < 0 ? 0 : v; })
      .Property("simulationSpeed", [](const ParticleSystem& p) { return p.settings.main.simulationSpeed; },
                [](ParticleSystem& p, float v) { p.settings.main.simulationSpeed = v; })
      .Property("simulationSpace", [](const ParticleSystem& p) { return p.settings.main.simulationSpace; },
                [](ParticleSystem& p, engine::particles::SimulationSpace v) { p.settings.main.simulationSpace = v; })
      .Property("useAutoRandomSeed", [](const ParticleSystem& p) { return p.settings.main.useAutoRandomSeed; },
                [](ParticleSystem& p, bool v) { p.settings.main.useAutoRandomSeed = v; })
      .Property("randomSeed", [](const ParticleSystem& p) { return static_cast<double>(p.settings.main.randomSeed); },
                [](ParticleSystem& p, double v) {
                  // Lua numbers arrive as doubles, and converting one outside the 32-bit range to
                  // an unsigned integer is undefined in C++, so both ends are clamped first: -3
                  // becomes 0, 5000000000 becomes 4294967295, and 12.7 is cut to 12. The getter
                  // returns a double because it holds each 32-bit value exactly.
                  p.settings.main.randomSeed = v < 0 ? 0u : v > 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
                })
      .Property("emissionRate", [](const ParticleSystem& p) { return p.settings.emission.rateOverTime.Evaluate(0); },
                [](ParticleSystem& p, float v) { p.settings.emission.rateOverTime = v; })
      .Property("trailsEnabled", [](const ParticleSystem& p) { return p.settings.trails.enabled; },
                [](ParticleSystem& p, bool v) { p.settings.trails.enabled = v; });

  // Names Renderer as its base, which render_bindings.cpp registers with the sorting and material
  // properties, so the trail material is all that is added here.
  Class<ParticleSystemRenderer, engine::render::Renderer>(s, "Engine.ParticleSystemRenderer")
      .Property("trailMaterial", [](const ParticleSystemRenderer& r) { return r.trailMaterial; },
                [](ParticleSystemRenderer& r, std::shared_ptr<engine::render::Material> m) {
                  // The renderer takes its own share of the material, which therefore stays alive
                  // after the script drops its reference.
                  r.trailMaterial = std::move(m);
                });
}

}  // namespace lua
