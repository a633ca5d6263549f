// The script runtime: include this to write bindings or to run scripts.
//
// A layer's bindings live in <layer>/lua_bindings.cpp (target <layer>_lua) and
// expose one opener, e.g.
//   namespace VDX { void RegisterFoundationLua(lua::State& state); }
// which the program adds once at start-up, before the first State is created:
//   lua::State::AddOpener("foundation", &VDX::RegisterFoundationLua);
// Every State created afterwards runs the openers in the order they were added.
//
// The runtime's files, each header with its source file beside it:
//   error.h           the exceptions of the boundary
//   type_info.h       the record of a bound type
//   box.h             boxes of host objects, identity, null checks
//   ref.h             references: host handles to script values
//   protected_call.h  the one protected-call funnel
//   stack.h           conversions between C++ values and the stack
//   guard.h           the error guard every bound call runs behind
//   function.h        functions across the boundary, both ways
//   class.h           class registration
//   enum.h            enum tables
//   global_path.h     globals by dotted path
//   state.h           the state; state_core.h its internal bookkeeping
#pragma once
#include "lua/box.h"
#include "lua/class.h"
#include "lua/enum.h"
#include "lua/error.h"
#include "lua/function.h"
#include "lua/global_path.h"
#include "lua/guard.h"
#include "lua/ref.h"
#include "lua/stack.h"
#include "lua/state.h"
