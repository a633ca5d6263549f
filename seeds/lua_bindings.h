// Script bindings of the seed package under the global SolitaireSeed. Built into
// target seeds_lua; the program adds the opener once at start-up:
//   lua::State::AddOpener("seeds", &SolitaireSeed::RegisterSeedsLua);
#pragma once

namespace lua {
class State;
}

namespace SolitaireSeed {

void RegisterSeedsLua(lua::State& state);
// The halves of the opener (cards, random, configuration, difficulty and
// utilities; facade, versions and events).
void RegisterSeedsModelLua(lua::State& state);
void RegisterSeedsSystemLua(lua::State& state);
// The Klondike solver and its move checker.
void RegisterSeedsSolverLua(lua::State& state);
// The JSON routines (SerializeTool).
void RegisterSeedsJsonLua(lua::State& state);

}  // namespace SolitaireSeed
