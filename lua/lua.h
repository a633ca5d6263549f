// The script runtime: include this to write bindings or to run scripts.
//
// A layer's bindings live in <layer>/lua_bindings.cpp (target <layer>_lua) and
// expose one opener, e.g.
//   namespace VDX { void RegisterFoundationLua(lua::State& state); }
// which the program adds once at start-up, before the first State is created:
//   lua::State::AddOpener("foundation", &VDX::RegisterFoundationLua);
// Every State created afterwards runs the openers in the order they were added.
#pragma once
#include "lua/class.h"
#include "lua/error.h"
#include "lua/stack.h"
#include "lua/state.h"
#include "lua/types.h"
