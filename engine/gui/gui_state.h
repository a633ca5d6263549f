// Internal to the GUI pass: the frame's stack of open containers and the fonts.
#pragma once

struct ImFont;

namespace engine::gui::detail {

ImFont* FontForSize(int size);
// A new GUI frame: an empty container stack.
void BeginFrameState();
// Closes what the frame's code left open (logged as an error), so that ImGui
// always sees balanced calls.
void CloseAll();

}  // namespace engine::gui::detail
