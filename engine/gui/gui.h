// The immediate-mode GUI: panels that code builds anew every frame from its
// OnGUI calls (debug panels, the on-screen log, the player's debug overlay),
// drawn by the renderer over the finished frame. Built on Dear ImGui, with the
// names and the layout model of the usual engine GUI: areas, horizontal and
// vertical groups, scroll views, windows dragged by DragWindow, boxes, buttons,
// labels, text fields, toggles, toolbars and selection grids, sized by layout
// options (Width, Height, Min/Max, Expand).
//
// Coordinates are GUI pixels: (0, 0) at the top left of the screen, y down.
// A frame's GUI starts with the first call of that frame and is drawn at the
// end of the frame; a frame without calls draws nothing. Input comes from the
// engine's Input (mouse, the first touch, keys) and from AddInputText.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine::gui {

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
constexpr auto EnumNames(TextAnchor) {
  using enum TextAnchor;
  return engine::MakeEnumNames<TextAnchor>({{"UpperLeft", UpperLeft}, {"UpperCenter", UpperCenter},
      {"UpperRight", UpperRight}, {"MiddleLeft", MiddleLeft}, {"MiddleCenter", MiddleCenter},
      {"MiddleRight", MiddleRight}, {"LowerLeft", LowerLeft}, {"LowerCenter", LowerCenter},
      {"LowerRight", LowerRight}});
}

struct GUIStyle {
  int fontSize = 0;  // pixels; 0: the skin's default size
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color textColor{0.9f, 0.9f, 0.9f, 1};
  Color background{0, 0, 0, 0};  // transparent: no background
  float padding = 4;             // pixels around the text
};

struct GUISkin {
  GUIStyle box{0, TextAnchor::UpperCenter, {0.9f, 0.9f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 0.6f}, 4};
  GUIStyle label{0, TextAnchor::UpperLeft, {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 0}, 2};
  int defaultFontSize = 14;
};

struct GUILayoutOption {
  enum Type { Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, ExpandWidth, ExpandHeight };
  Type type;
  float value;
};
using GUIOptions = std::vector<GUILayoutOption>;

class GUI {
 public:
  static GUISkin& skin();
  // Makes the current window (or the given part of it, in window coordinates)
  // the handle that drags it; call it inside the window's function.
  static void DragWindow();
  static void DragWindow(Rect position);
};

class GUILayout {
 public:
  static void BeginArea(Rect screenRect, const std::string& text = {});
  static void EndArea();
  static void BeginHorizontal(const GUIOptions& options = {});
  static void EndHorizontal();
  static void BeginVertical(const GUIOptions& options = {});
  static void EndVertical();
  // Returns the scroll position after this frame's input.
  static Vector2 BeginScrollView(Vector2 scrollPosition, const GUIOptions& options = {});
  static void EndScrollView();

  static void Box(const std::string& text, const GUIOptions& options = {});
  static void Box(const std::string& text, const GUIStyle& style, const GUIOptions& options = {});
  static void Label(const std::string& text, const GUIOptions& options = {});
  static void Label(const std::string& text, const GUIStyle& style, const GUIOptions& options = {});
  // True on the frame the button is clicked (pressed and released over it).
  static bool Button(const std::string& text, const GUIOptions& options = {});
  // True on every frame the button is held down.
  static bool RepeatButton(const std::string& text, const GUIOptions& options = {});
  static std::string TextField(const std::string& text, const GUIOptions& options = {});
  static std::string TextField(const std::string& text, int maxLength, const GUIOptions& options = {});
  static std::string TextArea(const std::string& text, const GUIOptions& options = {});
  static std::string PasswordField(const std::string& password, char maskChar, const GUIOptions& options = {});
  static bool Toggle(bool value, const std::string& text, const GUIOptions& options = {});
  static int Toolbar(int selected, const std::vector<std::string>& texts, const GUIOptions& options = {});
  static int SelectionGrid(int selected, const std::vector<std::string>& texts, int xCount,
                           const GUIOptions& options = {});
  // A movable window: `fn(id)` lays out its contents; returns its rectangle
  // after this frame's dragging (feed it back next frame).
  static Rect Window(int id, Rect screenRect, const std::function<void(int)>& fn, const std::string& text,
                     const GUIOptions& options = {});
  static void Space(float pixels);
  static void FlexibleSpace();

  static GUILayoutOption Width(float w) { return {GUILayoutOption::Width, w}; }
  static GUILayoutOption Height(float h) { return {GUILayoutOption::Height, h}; }
  static GUILayoutOption MinWidth(float w) { return {GUILayoutOption::MinWidth, w}; }
  static GUILayoutOption MaxWidth(float w) { return {GUILayoutOption::MaxWidth, w}; }
  static GUILayoutOption MinHeight(float h) { return {GUILayoutOption::MinHeight, h}; }
  static GUILayoutOption MaxHeight(float h) { return {GUILayoutOption::MaxHeight, h}; }
  static GUILayoutOption ExpandWidth(bool e) { return {GUILayoutOption::ExpandWidth, e ? 1.0f : 0.0f}; }
  static GUILayoutOption ExpandHeight(bool e) { return {GUILayoutOption::ExpandHeight, e ? 1.0f : 0.0f}; }
};

// Beyond the usual layout set, for the debug tools.
class GUIExtras {
 public:
  // A line graph of `values` (oldest first) from 0 to `maxValue`.
  static void Graph(const std::vector<float>& values, float maxValue, const GUIOptions& options = {});
};

// The pass itself: frames, input and drawing.
class GuiPass {
 public:
  // Typed text for the focused text field (a window's text input, tests).
  static void AddInputText(const std::string& utf8);
  // Whether the last GUI frame had the pointer over one of its panels.
  static bool WantsPointer();
  // Drawing statistics of the last drawn GUI frame.
  static int lastDrawCalls();
  // Frame steps (called by the GUI calls and the renderer; public for tests).
  static void EnsureFrame();
  static void Render();
  // Drops the GL objects (device going away) and the GUI state.
  static void Reset();
};

}  // namespace engine::gui
