// The layout operations over ImGui. Every container (area, window, group,
// scroll view) is tracked on a stack of our own, so that unbalanced calls from
// scripts are reported and repaired instead of reaching ImGui's assertions.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_state.h"

namespace engine::gui {
namespace {

// Lays out widgets in immediate mode: a container call opens an ImGui window, child or group and
// pushes an entry on one shared stack, and the matching end call pops it. Items run between
// BeforeItem and AfterItem, which open the frame if needed, place the item in its container and
// give it an ID from its position in the frame. Sizes come from Resolve, which merges content
// size, options and available room. Values pass through by return: the caller hands in the current
// text, scroll or rectangle and stores what comes back for the next frame.
enum class Kind { Implicit, Area, Window, Horizontal, Vertical, Scroll };

struct Container {
  Kind kind;
  // Counted by BeforeItem; a row needs it because its first item must start the line and not
  // continue the one before.
  int items = 0;
  // Key under which a group's trailing size is kept in ImGui's storage from one frame to the next.
  // Areas and windows leave it at 0.
  ImGuiID id = 0;
  bool hasFlex = false;
  float flexEnd = 0;  // right (or bottom) edge of the flexible space
  ImVec2 origin{};    // areas and windows: their top left on the screen
  int windowId = 0;
};

// Shared by all the layout calls of one frame and reset by BeginFrameState. The two counters
// restart with it, so a script that makes the same calls in the same order gets the same ImGui IDs
// as in the frame before.
struct FrameState {
  std::vector<Container> stack;
  int areaCount = 0;
  int itemCount = 0;
  Rect* windowRect = nullptr;  // the rectangle Window() will return
};

FrameState& F() {
  static FrameState f;
  return f;
}

ImVec4 ToIm(Color c) { return ImVec4(c.r, c.g, c.b, c.a); }
ImU32 ToU32(Color c) { return ImGui::ColorConvertFloat4ToU32(ToIm(c)); }

// Looks at the innermost container alone: a vertical group inside a row answers false. Code that
// sizes an item must therefore ask before it pushes a container for that item.
bool Horizontal() { return !F().stack.empty() && F().stack.back().kind == Kind::Horizontal; }

// Opens the implicit full-screen area when code draws outside any container.
void EnsureContainer() {
  // Must come before the stack is tested, since starting a new frame clears the stack.
  GuiPass::EnsureFrame();
  FrameState& f = F();
  if (!f.stack.empty()) return;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
  // ImGui reads the padding inside Begin, so it is pushed just before and popped right after;
  // windows opened later keep the normal padding.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##screen", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar();
  // No public End call matches this kind, so the entry stays at the bottom of the stack until
  // CloseAll pops it.
  f.stack.push_back({Kind::Implicit});
}

// Before each item: horizontal groups put it on the same line as the last.
void BeforeItem() {
  EnsureContainer();
  Container& c = F().stack.back();
  if (c.kind == Kind::Horizontal && c.items > 0) ImGui::SameLine();
  ++c.items;
  // The frame-wide number keeps two buttons with the same text, or two fields that both use
  // "##text", from sharing an ID. AfterItem must pop it; for groups and scroll views that happens
  // in PopContainer, so their contents are hashed under the container's number.
  ImGui::PushID(++F().itemCount);
}
void AfterItem() { ImGui::PopID(); }

struct Sizing {
  float w, h;
};

// The item's size from its content size and the options. Items that stretch
// (boxes, buttons, fields) take the whole width of a vertical group.
Sizing Resolve(const GUIOptions& options, ImVec2 content, bool stretchWidth) {
  // In a row an item keeps its content width unless ExpandWidth asks for more, as one stretched
  // item would leave no room for those after it.
  bool expandW = stretchWidth && !Horizontal(), expandH = false;
  float w = content.x, h = content.y;
  float minW = 0, maxW = FLT_MAX, minH = 0, maxH = FLT_MAX;
  bool fixedW = false, fixedH = false;
  // Options apply in order, so a later one of the same type replaces an earlier one. A fixed Width
  // or Height beats expansion wherever it stands in the list.
  for (const GUILayoutOption& o : options) {
    switch (o.type) {
      case GUILayoutOption::Width: w = o.value; fixedW = true; break;
      case GUILayoutOption::Height: h = o.value; fixedH = true; break;
      case GUILayoutOption::MinWidth: minW = o.value; break;
      case GUILayoutOption::MaxWidth: maxW = o.value; break;
      case GUILayoutOption::MinHeight: minH = o.value; break;
      case GUILayoutOption::MaxHeight: maxH = o.value; break;
      case GUILayoutOption::ExpandWidth: expandW = o.value != 0; break;
      case GUILayoutOption::ExpandHeight: expandH = o.value != 0; break;
    }
  }
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  if (expandW && !fixedW) w = std::max(w, avail.x);
  if (expandH && !fixedH) h = std::max(h, avail.y);
  // std::clamp needs its low bound not above its high one, so the minimum wins a conflict:
  // MinWidth 50 with MaxWidth 20 gives 50. Limits apply after expansion, so content 80 with 300
  // available, ExpandWidth and MaxWidth 200 gives 200.
  w = std::clamp(w, minW, std::max(minW, maxW));
  h = std::clamp(h, minH, std::max(minH, maxH));
  // At least one pixel, because ImGui reads a size of 0 as a request for its own default size.
  return {std::max(w, 1.0f), std::max(h, 1.0f)};
}

// Text in a rectangle of its style: background, padding, alignment, font size.
void StyledText(const std::string& text, const GUIStyle& style, const GUIOptions& options, bool stretch) {
  // Has to run before the font lookup: it opens the frame and, on the first use, creates the
  // context and loads the fonts that FontForSize returns.
  BeforeItem();
  ImFont* font = detail::FontForSize(style.fontSize);
  // Pushed before measuring, so that the text is measured in the font it is drawn with.
  ImGui::PushFont(font);
  const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
  const Sizing s = Resolve(options, ImVec2(textSize.x + 2 * style.padding, textSize.y + 2 * style.padding), stretch);
  // Read before Dummy, which reserves the rectangle and moves the cursor past it. The background
  // and text are then painted into that space through the draw list.
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(s.w, s.h));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 p1(p0.x + s.w, p0.y + s.h);
  if (style.background.a > 0) dl->AddRectFilled(p0, p1, ToU32(style.background), 2.0f);
  // The alignment is read as a 3 by 3 grid, row by row. Value 5 gives 5 % 3 = 2 and 5 / 3 = 1, so
  // fx is 1 and fy is 0.5: right edge, half way down.
  const int a = static_cast<int>(style.alignment);
  const float innerW = s.w - 2 * style.padding, innerH = s.h - 2 * style.padding;
  const float fx = (a % 3) / 2.0f, fy = (a / 3) / 2.0f;
  // Spare room is shared out by fx and fy. A 100 wide box with padding 4 and 40 wide text has 92 -
  // 40 = 52 spare, so fx 0.5 starts the text at 4 + 26 = 30. Text that is too large has no spare
  // room: it starts at the padding and is clipped on the far side.
  const ImVec2 at(p0.x + style.padding + std::max(0.0f, innerW - textSize.x) * fx,
                  p0.y + style.padding + std::max(0.0f, innerH - textSize.y) * fy);
  dl->PushClipRect(p0, p1, true);
  dl->AddText(font, font->FontSize, at, ToU32(style.textColor), text.c_str());
  dl->PopClipRect();
  ImGui::PopFont();
  AfterItem();
}

void PushContainer(Kind kind) {
  Container c{kind};
  // Hashed on top of the ID that BeforeItem pushed, which makes it differ between the groups of a
  // window.
  c.id = ImGui::GetID("##group");
  F().stack.push_back(c);
}

// Pops the innermost container if it is of `kind`; otherwise reports the
// mismatch and leaves the stack alone.
bool PopContainer(Kind kind, const char* what) {
  FrameState& f = F();
  if (f.stack.empty() || f.stack.back().kind != kind) {
    Debug::LogError(std::string("GUILayout: ") + what + " without its Begin");
    return false;
  }
  // Copied before the pop, since the flex values are still needed after the entry is gone.
  Container c = f.stack.back();
  f.stack.pop_back();
  if (kind == Kind::Horizontal || kind == Kind::Vertical) {
    // EndGroup turns the whole group into ImGui's last item, which is why GetItemRectMax below
    // gives the group's far edge.
    ImGui::EndGroup();
    if (c.hasFlex) {
      // What followed the flexible space, for next frame's share.
      const ImVec2 end = ImGui::GetItemRectMax();
      // With the flexible space ending at x = 300 and the group at 380, 80 is stored, and
      // FlexibleSpace holds back that much in the next frame. Groups open no window of their own,
      // so both calls reach the same storage.
      const float trailing = (kind == Kind::Horizontal ? end.x : end.y) - c.flexEnd;
      ImGui::GetStateStorage()->SetFloat(c.id, std::max(0.0f, trailing));
    }
    AfterItem();
  } else if (kind == Kind::Scroll) {
    // The child must end first: the ID that AfterItem pops was pushed in the parent window.
    ImGui::EndChild();
    AfterItem();
  } else if (kind == Kind::Area || kind == Kind::Window || kind == Kind::Implicit) {
    // These kinds are opened without BeforeItem, so there is no ID to pop.
    ImGui::End();
  }
  return true;
}

void BeginGroup(Kind kind, const GUIOptions& options) {
  // Runs while the parent is still on top, so the group counts as one item of its parent and is
  // placed like any other.
  BeforeItem();
  ImGui::BeginGroup();
  PushContainer(kind);
  (void)options;  // groups take the size of their items
}

constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

}  // namespace

void detail::BeginFrameState() {
  FrameState& f = F();
  f.stack.clear();
  f.areaCount = 0;
  f.itemCount = 0;
  f.windowRect = nullptr;
}

// Must run before ImGui's frame is rendered or ended, as ImGui wants its Begin and End calls
// paired by then. Passing the top entry's own kind means the pop cannot be refused, so the loop
// ends.
void detail::CloseAll() {
  FrameState& f = F();
  int left = 0;
  while (!f.stack.empty()) {
    // The implicit area is opened by this code and not by the caller, so finding it here is no
    // mistake to report.
    if (f.stack.back().kind != Kind::Implicit) ++left;
    PopContainer(f.stack.back().kind, "close");
  }
  if (left > 0) Debug::LogError("GUILayout: " + std::to_string(left) + " group(s) left open at the end of the frame");
}

GUISkin& GUI::skin() {
  static GUISkin s;
  return s;
}

void GUI::DragWindow() { DragWindow(Rect{0, 0, 10000, 10000}); }

void GUI::DragWindow(Rect position) {
  FrameState& f = F();
  // Searches from the innermost container outwards, so the call also works from inside groups
  // within the window.
  auto it = std::find_if(f.stack.rbegin(), f.stack.rend(), [](const Container& c) { return c.kind == Kind::Window; });
  if (it == f.stack.rend() || !f.windowRect) {
    Debug::LogError("GUI.DragWindow: only inside a window's function");
    return;
  }
  // The handle is the given part of the window (the title bar included): a
  // press there that no item takes starts a drag, which follows the pointer
  // until the button is released.
  static int dragging = -1;
  // The window is known by its caller's id because the drag lasts over several frames, while the
  // stack entry is rebuilt in each of them.
  const int id = it->windowId;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 winPos = ImGui::GetWindowPos();
  const ImVec2 m = io.MousePos;
  const bool inside = m.x >= winPos.x + position.x && m.x < winPos.x + position.x + position.width &&
                      m.y >= winPos.y + position.y && m.y < winPos.y + position.y + position.height;
  // Once started, the drag no longer tests the handle, so a fast pointer may leave it without
  // losing the window.
  if (dragging == id) {
    if (io.MouseDown[0]) {
      // Changes the rectangle that Window returns. The window moves when the caller passes that
      // rectangle back in the next frame.
      f.windowRect->x += io.MouseDelta.x;
      f.windowRect->y += io.MouseDelta.y;
    } else {
      dragging = -1;
    }
  } else if (io.MouseClicked[0] && inside && ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered()) {
    dragging = id;
  }
}

void GUILayout::BeginArea(Rect r, const std::string& text) {
  GuiPass::EnsureFrame();
  FrameState& f = F();
  // Inside another area or window the rectangle is relative to it.
  ImVec2 origin(0, 0);
  for (auto it = f.stack.rbegin(); it != f.stack.rend(); ++it)
    if (it->kind == Kind::Area || it->kind == Kind::Window) {
      origin = it->origin;
      break;
    }
  // An area at (10, 5) inside a window whose origin is (100, 50) lands at (110, 55). This sum is
  // stored as the new origin, so deeper areas add up.
  const ImVec2 pos(origin.x + r.x, origin.y + r.y);
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(ImVec2(std::max(r.width, 1.0f), std::max(r.height, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // Areas are told apart by their order in the frame, so opening one more before this one changes
  // the name it gets.
  ImGui::Begin(("##area" + std::to_string(++f.areaCount)).c_str(), nullptr, kAreaFlags);
  ImGui::PopStyleVar();
  // BeforeItem is not called for an area: it is placed by its rectangle and takes no room in the
  // container around it.
  Container c{Kind::Area};
  c.origin = pos;
  f.stack.push_back(c);
  if (!text.empty()) ImGui::TextUnformatted(text.c_str());
}

void GUILayout::EndArea() { PopContainer(Kind::Area, "EndArea"); }
void GUILayout::BeginHorizontal(const GUIOptions& o) { BeginGroup(Kind::Horizontal, o); }
void GUILayout::EndHorizontal() { PopContainer(Kind::Horizontal, "EndHorizontal"); }
void GUILayout::BeginVertical(const GUIOptions& o) { BeginGroup(Kind::Vertical, o); }
void GUILayout::EndVertical() { PopContainer(Kind::Vertical, "EndVertical"); }

Vector2 GUILayout::BeginScrollView(Vector2 scroll, const GUIOptions& options) {
  BeforeItem();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  GUIOptions o = options;
  // Put in front so that the caller's options, applied later, can override them. The explicit
  // ExpandWidth makes the view stretch inside a row too, where stretching is otherwise off.
  o.insert(o.begin(), {GUILayoutOption{GUILayoutOption::ExpandWidth, 1}, {GUILayoutOption::ExpandHeight, 1}});
  const Sizing s = Resolve(o, avail, true);
  const ImGuiID id = ImGui::GetID("##scroll");
  ImGui::BeginChild(id, ImVec2(s.w, s.h), false, ImGuiWindowFlags_HorizontalScrollbar);
  // The caller's position wins when it differs from what we handed out.
  static std::unordered_map<ImGuiID, Vector2> handedOut;
  auto it = handedOut.find(id);
  const bool fresh = it == handedOut.end();
  // If 40 was handed out and the user scrolls to 60, the caller still passes 40: nothing is set
  // and 60 is returned. If the caller passes 0 instead, that differs from 40 and moves the view.
  if (fresh || scroll.x != it->second.x) ImGui::SetScrollX(scroll.x);
  if (fresh || scroll.y != it->second.y) ImGui::SetScrollY(scroll.y);
  Vector2 now{ImGui::GetScrollX(), ImGui::GetScrollY()};
  // ImGui applies a requested scroll at a later Begin, so the getter still reports the old
  // position; the requested one is returned in its place.
  if (fresh || scroll.x != it->second.x) now.x = scroll.x;
  if (fresh || scroll.y != it->second.y) now.y = scroll.y;
  // Comes after the last use of `it`, since inserting a new key may rehash the map and invalidate
  // the iterator.
  handedOut[id] = now;
  PushContainer(Kind::Scroll);
  return now;
}

void GUILayout::EndScrollView() { PopContainer(Kind::Scroll, "EndScrollView"); }

void GUILayout::Box(const std::string& text, const GUIOptions& o) { Box(text, GUI::skin().box, o); }
void GUILayout::Box(const std::string& text, const GUIStyle& style, const GUIOptions& o) {
  StyledText(text, style, o, true);
}
void GUILayout::Label(const std::string& text, const GUIOptions& o) { Label(text, GUI::skin().label, o); }
void GUILayout::Label(const std::string& text, const GUIStyle& style, const GUIOptions& o) {
  StyledText(text, style, o, false);
}

namespace {
bool ButtonItem(const std::string& text, const GUIOptions& options, bool repeat) {
  BeforeItem();
  // The last argument leaves out what follows "##", so "OK##1" is measured as "OK", the part that
  // is drawn.
  const ImVec2 ts = ImGui::CalcTextSize(text.c_str(), nullptr, true);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const Sizing s = Resolve(options, ImVec2(ts.x + 2 * pad.x, ts.y + 2 * pad.y), true);
  // An empty label would give ImGui nothing to hash, so a hidden one stands in for it.
  bool clicked = ImGui::Button(text.empty() ? "##button" : text.c_str(), ImVec2(s.w, s.h));
  // Asks about the last item, so it must follow the button directly. It is true in each frame
  // while the button is held, where a click reports once.
  if (repeat) clicked = ImGui::IsItemActive();
  AfterItem();
  return clicked;
}

std::string Field(const std::string& text, const GUIOptions& options, ImGuiInputTextFlags flags, bool multi,
                  size_t maxLength = 0) {
  BeforeItem();
  std::string value = text;
  const float lineH = ImGui::GetFrameHeight();
  // A text area is four lines high by default: a frame height of 20 gives 80. The width of 120
  // counts where the field does not stretch, as in a row.
  const Sizing s = Resolve(options, ImVec2(120, multi ? lineH * 4 : lineH), true);
  if (multi) {
    ImGui::InputTextMultiline("##text", &value, ImVec2(s.w, s.h), flags);
  } else {
    ImGui::SetNextItemWidth(s.w);
    ImGui::InputText("##text", &value, flags);
  }
  // The limit is in bytes of the string, and 0 means no limit.
  if (maxLength > 0 && value.size() > maxLength) value.resize(maxLength);
  AfterItem();
  return value;
}

// A row (or grid) of buttons of which one is selected; the clicked one becomes it.
int Choice(int selected, const std::vector<std::string>& texts, int xCount, const GUIOptions& options) {
  BeforeItem();
  // Zero or negative counts become one column, which also keeps the division and remainder below
  // from dividing by zero.
  const int columns = std::max(1, xCount);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const Sizing s = Resolve(options, ImVec2(avail.x, ImGui::GetFrameHeight()), true);
  // The gaps come off before the width is divided: 320 wide with 3 columns and spacing 8 gives
  // (320 - 16) / 3, about 101.3 per cell.
  const float cellW = std::max(1.0f, (s.w - spacing * static_cast<float>(columns - 1)) / static_cast<float>(columns));
  int result = selected;
  // The group makes the whole grid a single item, so a following item in a row stands beside the
  // grid and not beside its last button.
  ImGui::BeginGroup();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i % static_cast<size_t>(columns) != 0) ImGui::SameLine();
    // Compared with the value passed in, not with `result`, so the colour push and pop stay paired
    // when this button is clicked. An index outside the list, such as -1, highlights nothing.
    const bool on = static_cast<int>(i) == selected;
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Button(texts[i].c_str(), ImVec2(cellW, 0))) result = static_cast<int>(i);
    ImGui::PopID();
    if (on) ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  AfterItem();
  return result;
}
}  // namespace

bool GUILayout::Button(const std::string& text, const GUIOptions& o) { return ButtonItem(text, o, false); }
bool GUILayout::RepeatButton(const std::string& text, const GUIOptions& o) { return ButtonItem(text, o, true); }
std::string GUILayout::TextField(const std::string& text, const GUIOptions& o) { return Field(text, o, 0, false); }
std::string GUILayout::TextField(const std::string& text, int maxLength, const GUIOptions& o) {
  return Field(text, o, 0, false, maxLength > 0 ? static_cast<size_t>(maxLength) : 0);
}
std::string GUILayout::TextArea(const std::string& text, const GUIOptions& o) { return Field(text, o, 0, true); }
std::string GUILayout::PasswordField(const std::string& password, char /*maskChar*/, const GUIOptions& o) {
  // ImGui masks with '*' whatever the character asked for.
  return Field(password, o, ImGuiInputTextFlags_Password, false);
}

bool GUILayout::Toggle(bool value, const std::string& text, const GUIOptions& options) {
  BeforeItem();
  (void)options;
  bool v = value;
  ImGui::Checkbox(text.empty() ? "##toggle" : text.c_str(), &v);
  AfterItem();
  return v;
}

int GUILayout::Toolbar(int selected, const std::vector<std::string>& texts, const GUIOptions& o) {
  // As many columns as texts keeps them all in one row.
  return Choice(selected, texts, static_cast<int>(std::max<size_t>(texts.size(), 1)), o);
}

int GUILayout::SelectionGrid(int selected, const std::vector<std::string>& texts, int xCount, const GUIOptions& o) {
  return Choice(selected, texts, xCount, o);
}

Rect GUILayout::Window(int id, Rect r, const std::function<void(int)>& fn, const std::string& text,
                       const GUIOptions& options) {
  GuiPass::EnsureFrame();
  (void)options;
  FrameState& f = F();
  Rect result = r;
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
  ImGui::SetNextWindowSize(ImVec2(std::max(r.width, 1.0f), std::max(r.height, 1.0f)));
  // ImGui hashes the ID from "###" on, so the title may change between frames without making it a
  // different window.
  const std::string title = text + "###window" + std::to_string(id);
  ImGui::Begin(title.c_str(), nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoScrollWithMouse);
  Container c{Kind::Window};
  // Areas opened by the window's function are placed relative to this point.
  c.origin = ImGui::GetWindowPos();
  c.windowId = id;
  f.stack.push_back(c);
  // Taken with the window's own entry included, so anything above this depth was left open by its
  // function.
  const size_t depth = f.stack.size();
  // Saved because windows may nest: DragWindow in the outer function must find its own rectangle
  // again after an inner window returns.
  Rect* outer = f.windowRect;
  f.windowRect = &result;
  try {
    if (fn) fn(id);
  } catch (...) {
    // `result` dies with this call, so the shared pointer must be put back before the exception
    // leaves.
    f.windowRect = outer;
    while (f.stack.size() > depth) PopContainer(f.stack.back().kind, "close");
    PopContainer(Kind::Window, "Window");
    throw;
  }
  f.windowRect = outer;
  if (f.stack.size() > depth) Debug::LogError("GUILayout.Window: its function left groups open");
  while (f.stack.size() > depth) PopContainer(f.stack.back().kind, "close");
  PopContainer(Kind::Window, "Window");
  return result;
}

void GUILayout::Space(float pixels) {
  BeforeItem();
  // The size across the direction of layout is 1, so a space does not widen a column or heighten a
  // row.
  ImGui::Dummy(Horizontal() ? ImVec2(pixels, 1) : ImVec2(1, pixels));
  AfterItem();
}

void GUILayout::FlexibleSpace() {
  BeforeItem();
  FrameState& f = F();
  Container& c = f.stack.back();
  const bool horizontal = c.kind == Kind::Horizontal;
  // What is left after the items that follow, as measured last frame.
  const float trailing = ImGui::GetStateStorage()->GetFloat(c.id, 0);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float spacing = horizontal ? ImGui::GetStyle().ItemSpacing.x : ImGui::GetStyle().ItemSpacing.y;
  // With 400 available, 80 measured after the space and spacing 8, the room is 312.
  float room = (horizontal ? avail.x : avail.y) - trailing - spacing;
  if (c.kind != Kind::Horizontal && c.kind != Kind::Vertical) room = 0;  // areas do not stretch here
  room = std::max(room, 0.0f);
  ImGui::Dummy(horizontal ? ImVec2(room, 1) : ImVec2(1, room));
  // Tells PopContainer to measure what follows; flexEnd is where that measurement starts, so it is
  // read straight after the Dummy.
  c.hasFlex = true;
  c.flexEnd = horizontal ? ImGui::GetItemRectMax().x : ImGui::GetItemRectMax().y;
  AfterItem();
}

void GUIExtras::Graph(const std::vector<float>& values, float maxValue, const GUIOptions& options) {
  BeforeItem();
  const Sizing s = Resolve(options, ImVec2(200, 40), true);
  // The vertical scale is fixed from 0 to maxValue, so the curve is not rescaled to the data. An
  // empty vector passes a null pointer with a count of 0.
  ImGui::PlotLines("##graph", values.empty() ? nullptr : values.data(), static_cast<int>(values.size()), 0, nullptr,
                   0.0f, maxValue, ImVec2(s.w, s.h));
  AfterItem();
}

}  // namespace engine::gui
