// VDX.GUI.DragWindow and VDX.GUILayout for scripts' debug panels (called from
// a script component's onGUI). Layout options are the trailing arguments of a
// call, as VDX.GUILayout.Width(120) and the like make them; a Window's
// function is a script function called with the window's id.
#include <string>
#include <vector>

#include "foundation/gui_forwarders.h"
#include "lua/lua.h"

namespace VDX {

// The tools bindings file repeats this declaration and calls the function, so a changed parameter
// list must be changed there too or linking fails.
void RegisterFoundationGuiLua(lua::State& state);

namespace {

using engine::gui::GUILayoutOption;
using engine::gui::GUIOptions;

// Reads each argument from `first` to the top of the stack as an option, and gives an empty list
// when `first` lies past the top. Label("hi", Width(120)) has a top of 2 and yields one option,
// Label("hi") yields none. Callers pass the index just after their fixed arguments, so a script
// that leaves out a text but gives options must hold its place with nil.
GUIOptions OptionsFrom(lua_State* L, int first) {
  GUIOptions out;
  for (int i = first; i <= lua_gettop(L); ++i) out.push_back(lua::Stack<GUILayoutOption>::Get(L, i));
  return out;
}

// A missing argument and nil both read as the empty text, which is what lets nil stand in for a
// text in front of options.
std::string TextAt(lua_State* L, int i) { return lua_isnoneornil(L, i) ? std::string() : lua::Stack<std::string>::Get(L, i); }

// Pushes the single result and returns 1, the count Lua uses to take results off the stack.
// Functions here that return 0 give the script nothing.
template <class T>
int Return(lua_State* L, T&& v) {
  lua::Push(L, std::forward<T>(v));
  return 1;
}

int BeginArea(lua_State* L) {
  // The rectangle is required and the text optional. No options are read, so arguments after the
  // second have no effect.
  const engine::Rect r = lua::Stack<engine::Rect>::Get(L, 1);
  GUILayout::BeginArea(r, TextAt(L, 2));
  return 0;
}
int EndArea(lua_State*) { GUILayout::EndArea(); return 0; }
// There is no text argument, so options start at index 1 and a leading string would be read as an
// option.
int BeginHorizontal(lua_State* L) { GUILayout::BeginHorizontal(OptionsFrom(L, 1)); return 0; }
int EndHorizontal(lua_State*) { GUILayout::EndHorizontal(); return 0; }
int BeginVertical(lua_State* L) { GUILayout::BeginVertical(OptionsFrom(L, 1)); return 0; }
int EndVertical(lua_State*) { GUILayout::EndVertical(); return 0; }
int BeginScrollView(lua_State* L) {
  // No scroll position is kept here: the one passed in goes to the layout call, and the one that
  // comes back is handed to the script, which has to hold it itself.
  const engine::Vector2 pos = lua::Stack<engine::Vector2>::Get(L, 1);
  return Return(L, GUILayout::BeginScrollView(pos, OptionsFrom(L, 2)));
}
int EndScrollView(lua_State*) { GUILayout::EndScrollView(); return 0; }
int Box(lua_State* L) { GUILayout::Box(TextAt(L, 1), OptionsFrom(L, 2)); return 0; }
int Label(lua_State* L) { GUILayout::Label(TextAt(L, 1), OptionsFrom(L, 2)); return 0; }
int Button(lua_State* L) { return Return(L, GUILayout::Button(TextAt(L, 1), OptionsFrom(L, 2))); }
int RepeatButton(lua_State* L) { return Return(L, GUILayout::RepeatButton(TextAt(L, 1), OptionsFrom(L, 2))); }
// The type of the second argument picks the form: TextField("ab", 8, Width(120)) has a length of 8
// and options from index 3, while TextField("ab", Width(120)) has options from index 2. Since
// lua_type does not convert, the string "8" counts as an option and not as a length.
int TextField(lua_State* L) {
  // TextField(text [, maxLength], options...)
  if (lua_type(L, 2) == LUA_TNUMBER)
    return Return(L, GUILayout::TextField(TextAt(L, 1), static_cast<int>(lua_tointeger(L, 2)), OptionsFrom(L, 3)));
  return Return(L, GUILayout::TextField(TextAt(L, 1), OptionsFrom(L, 2)));
}
int TextArea(lua_State* L) { return Return(L, GUILayout::TextArea(TextAt(L, 1), OptionsFrom(L, 2))); }
int PasswordField(lua_State* L) {
  // Just the first byte of the mask is used: "#x" masks with '#', and nil or an empty text with
  // '*'. Options start at index 3, so nil must hold the mask's place when only options are given.
  const std::string mask = TextAt(L, 2);
  return Return(L, GUILayout::PasswordField(TextAt(L, 1), mask.empty() ? '*' : mask[0], OptionsFrom(L, 3)));
}
// Follows Lua's truth rule: nil and false are off, and any other value is on, the number 0
// included.
int Toggle(lua_State* L) {
  return Return(L, GUILayout::Toggle(lua_toboolean(L, 1) != 0, TextAt(L, 2), OptionsFrom(L, 3)));
}
int Toolbar(lua_State* L) {
  // The index is passed on and returned as it is; no shift is made here between Lua's counting
  // from 1 and C++'s counting from 0.
  const int selected = lua::Stack<int>::Get(L, 1);
  const auto texts = lua::Stack<std::vector<std::string>>::Get(L, 2);
  return Return(L, GUILayout::Toolbar(selected, texts, OptionsFrom(L, 3)));
}
int SelectionGrid(lua_State* L) {
  const int selected = lua::Stack<int>::Get(L, 1);
  const auto texts = lua::Stack<std::vector<std::string>>::Get(L, 2);
  // The column count is a fixed argument, unlike in Toolbar, so it can't be left out and options
  // start one place later, at index 4.
  const int xCount = lua::Stack<int>::Get(L, 3);
  return Return(L, GUILayout::SelectionGrid(selected, texts, xCount, OptionsFrom(L, 4)));
}
int Window(lua_State* L) {
  // Window(id, rect, fn, text, options...): fn(id) lays the window out.
  const int id = lua::Stack<int>::Get(L, 1);
  const engine::Rect r = lua::Stack<engine::Rect>::Get(L, 2);
  // The lambda below refers to this local, so it is valid only until this function returns. The
  // script function gets the window's id as its one argument.
  lua::Function fn = lua::Stack<lua::Function>::Get(L, 3);
  const std::string text = TextAt(L, 4);
  const GUIOptions options = OptionsFrom(L, 5);
  engine::Rect out = GUILayout::Window(id, r, [&fn](int windowId) { fn.Call<void>(windowId); }, text, options);
  // The script's own rectangle is not written to; the resulting one is a return value that the
  // script has to store.
  return Return(L, out);
}
int Space(lua_State* L) { GUILayout::Space(lua::Stack<float>::Get(L, 1)); return 0; }
int FlexibleSpace(lua_State*) { GUILayout::FlexibleSpace(); return 0; }

}  // namespace

void RegisterFoundationGuiLua(lua::State& state) {
  lua_State* L = state.L();
  // Registered without members: a script can't look inside an option, only take it from Width or a
  // similar call and pass it on to be read by OptionsFrom.
  lua::Class<GUILayoutOption>(L, "VDX.GUILayoutOption");
  // One Lua name covers two C++ calls: with a rectangle it goes to the forwarder, without one
  // straight to the engine's overload that takes no arguments.
  lua::Class<GUI>(L, "VDX.GUI").StaticFunction("DragWindow", [](std::optional<engine::Rect> r) {
    if (r) GUI::DragWindow(*r);
    else engine::gui::GUI::DragWindow();
  });
  // Raw functions read the Lua stack themselves, which the trailing options and optional texts
  // need. The option makers have fixed arguments and are bound directly as typed functions. A new
  // call that takes options belongs with the raw ones.
  lua::Class<GUILayout>(L, "VDX.GUILayout")
      .RawStaticFunction<&BeginArea>("BeginArea")
      .RawStaticFunction<&BeginHorizontal>("BeginHorizontal")
      .RawStaticFunction<&BeginScrollView>("BeginScrollView")
      .RawStaticFunction<&BeginVertical>("BeginVertical")
      .RawStaticFunction<&Box>("Box")
      .RawStaticFunction<&Button>("Button")
      .RawStaticFunction<&EndArea>("EndArea")
      .RawStaticFunction<&EndHorizontal>("EndHorizontal")
      .RawStaticFunction<&EndScrollView>("EndScrollView")
      .RawStaticFunction<&EndVertical>("EndVertical")
      .StaticFunction("ExpandHeight", &GUILayout::ExpandHeight)
      .StaticFunction("ExpandWidth", &GUILayout::ExpandWidth)
      .RawStaticFunction<&FlexibleSpace>("FlexibleSpace")
      .StaticFunction("Height", &GUILayout::Height)
      .RawStaticFunction<&Label>("Label")
      .StaticFunction("MaxHeight", &GUILayout::MaxHeight)
      .StaticFunction("MaxWidth", &GUILayout::MaxWidth)
      .StaticFunction("MinHeight", &GUILayout::MinHeight)
      .StaticFunction("MinWidth", &GUILayout::MinWidth)
      .RawStaticFunction<&PasswordField>("PasswordField")
      .RawStaticFunction<&RepeatButton>("RepeatButton")
      .RawStaticFunction<&SelectionGrid>("SelectionGrid")
      .RawStaticFunction<&Space>("Space")
      .RawStaticFunction<&TextArea>("TextArea")
      .RawStaticFunction<&TextField>("TextField")
      .RawStaticFunction<&Toggle>("Toggle")
      .RawStaticFunction<&Toolbar>("Toolbar")
      .StaticFunction("Width", &GUILayout::Width)
      .RawStaticFunction<&Window>("Window");
}

}  // namespace VDX
