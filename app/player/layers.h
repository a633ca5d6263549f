// What the player is made of: one list, lowest layer first, of what each linked
// layer contributes: the components its scene files may name, the opener of the
// script bindings every new script environment runs, and a step for when the
// player has stopped.
#pragma once
#include <span>

namespace lua {
class State;
}

namespace vdx_player {

struct LayerPart {
  enum class Kind { Components, LuaOpener, AtExit };
  Kind kind;
  const char* layer;  // for a script opener: its name in the opener list
  void (*registerComponents)() = nullptr;
  void (*openLua)(lua::State&) = nullptr;
  void (*atExit)() = nullptr;
};

// The parts of this build, in order.
std::span<const LayerPart> LayerParts();

// Registers the components and adds the script openers, in list order.
void OpenLayers();
// Runs the steps for the end, last first.
void CloseLayers();

}  // namespace vdx_player
