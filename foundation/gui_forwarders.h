// VDX.GUI and VDX.GUILayout: the framework's names for the engine's
// immediate-mode GUI (engine/gui/gui.h), forwarding every call unchanged.
#pragma once
#include "engine/core/math.h"
#include "engine/gui/gui.h"

namespace VDX {

class GUI {
 public:
  static void DragWindow(engine::Rect position) { engine::gui::GUI::DragWindow(position); }
};

using GUILayout = engine::gui::GUILayout;

}  // namespace VDX
