// Frame time, input, screen, application settings and the engine log.
#include <string>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace lua {

namespace {
using engine::Input;
using engine::KeyCode;
using engine::Time;

// Debug.Log(value): any value, as tostring shows it.
std::string Text(lua_State* L) {
  // Uses the global tostring instead of converting in C++, so tables with a __tostring metamethod,
  // booleans and nil come out as a script's own tostring call would show them.
  lua_getglobal(L, "tostring");
  // Pushes a copy of the argument, because lua_call removes the function and its arguments from
  // the stack.
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  // Gives null when the value is neither a string nor a number, which can happen if a script has
  // replaced the global tostring.
  const char* s = lua_tostring(L, -1);
  // Copies the text while the value is still on the stack; after the pop Lua may collect the
  // string and leave the pointer dangling. The null test matters because building a std::string
  // from null is undefined.
  std::string out = s ? s : "";
  // Removes the result, so the stack is as high as it was on entry.
  lua_pop(L, 1);
  return out;
}
// The writer is a template argument, so each log level becomes a separate plain C function that
// Lua can call without stored state.
template <void (*Write)(std::string_view)>
int DebugLog(lua_State* L) {
  // The temporary string lives until the end of this statement, so the string_view is valid during
  // the call. A writer that wants the text later has to copy it.
  Write(Text(L));
  // Tells Lua that no results were pushed.
  return 0;
}
}  // namespace

// Gives scripts the engine's global state, nearly all of it through static members, so no object
// has to be created first. Time, input, application, screen and quality settings are thin links to
// static engine functions. Logging takes another path: its functions receive the Lua state itself,
// turn the first argument into text with Text, and pass that to the writer for their level.
void RegisterEngineRuntime(State& s) {
  // A property with one function is read-only to scripts. timeScale, fixedDeltaTime and
  // maximumDeltaTime also have a setter.
  Class<Time>(s, "Engine.Time")
      .StaticProperty("deltaTime", &Time::deltaTime)
      .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .StaticProperty("time", &Time::time)
      .StaticProperty("unscaledTime", &Time::unscaledTime)
      .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup)
      .StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale)
      .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::set_fixedDeltaTime)
      .StaticProperty("fixedTime", &Time::fixedTime)
      .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::set_maximumDeltaTime)
      .StaticProperty("frameCount", &Time::frameCount);

  Enum<engine::KeyCode>(s, "Engine.KeyCode");
  Enum<engine::TouchPhase>(s, "Engine.TouchPhase");
  // The default constructor lets a script build a touch and fill in its fields, besides reading
  // the ones the engine reports.
  Class<engine::Touch>(s, "Engine.Touch")
      .Constructor<>()
      .Field("fingerId", &engine::Touch::fingerId)
      .Field("position", &engine::Touch::position)
      .Field("deltaPosition", &engine::Touch::deltaPosition)
      .Field("phase", &engine::Touch::phase)
      .Field("tapCount", &engine::Touch::tapCount);
  // The Simulate functions sit in the same table as the queries, so a script can feed in input as
  // well as read it.
  Class<Input>(s, "Engine.Input")
      .StaticFunction("GetKey", &Input::GetKey)
      .StaticFunction("GetKeyDown", &Input::GetKeyDown)
      .StaticFunction("GetKeyUp", &Input::GetKeyUp)
      .StaticProperty("anyKey", &Input::anyKey)
      .StaticProperty("anyKeyDown", &Input::anyKeyDown)
      .StaticProperty("mousePosition", &Input::mousePosition)
      .StaticFunction("GetMouseButton", &Input::GetMouseButton)
      .StaticFunction("GetMouseButtonDown", &Input::GetMouseButtonDown)
      .StaticFunction("GetMouseButtonUp", &Input::GetMouseButtonUp)
      .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
      .StaticProperty("touchCount", &Input::touchCount)
      .StaticFunction("GetTouch", &Input::GetTouch)
      .StaticProperty("multiTouchEnabled", &Input::multiTouchEnabled, &Input::set_multiTouchEnabled)
      .StaticFunction("SimulateKeyDown", &Input::SimulateKeyDown)
      .StaticFunction("SimulateKeyUp", &Input::SimulateKeyUp)
      .StaticFunction("SimulateMousePosition", &Input::SimulateMousePosition)
      .StaticFunction("SimulateMouseButton", &Input::SimulateMouseButton)
      .StaticFunction("SimulateTouches", &Input::SimulateTouches);

  using engine::Application;
  using engine::Screen;
  Enum<engine::RuntimePlatform>(s, "Engine.RuntimePlatform");
  // Quit() without an argument passes exit code 0, the usual sign of success. Paths, platform and
  // version are read-only.
  Class<Application>(s, "Engine.Application")
      .StaticProperty("platform", &Application::platform)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("isPlaying", &Application::isPlaying)
      .StaticProperty("persistentDataPath", &Application::persistentDataPath)
      .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticProperty("dataPath", &Application::dataPath)
      .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
      .StaticProperty("identifier", &Application::identifier)
      .StaticProperty("version", &Application::version)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::set_targetFrameRate)
      .StaticProperty("runInBackground", &Application::runInBackground, &Application::set_runInBackground)
      .StaticFunction("Quit", [](std::optional<int> code) { Application::Quit(code.value_or(0)); });

  // Has no constructor here; scripts get one by reading Screen.currentResolution.
  Class<engine::Resolution>(s, "Engine.Resolution")
      .Field("width", &engine::Resolution::width)
      .Field("height", &engine::Resolution::height)
      .Field("refreshRate", &engine::Resolution::refreshRate);
  // The properties have no setters, so a script changes the size with SetResolution and not by
  // assigning width or height.
  Class<Screen>(s, "Engine.Screen")
      .StaticProperty("width", &Screen::width)
      .StaticProperty("height", &Screen::height)
      .StaticProperty("dpi", &Screen::dpi)
      .StaticProperty("currentResolution", &Screen::currentResolution)
      .StaticProperty("fullScreen", &Screen::fullScreen)
      .StaticProperty("safeArea", &Screen::safeArea)
      .StaticFunction("SetResolution", &Screen::SetResolution);
  Class<engine::QualitySettings>(s, "Engine.QualitySettings")
      .StaticProperty("vSyncCount", &engine::QualitySettings::vSyncCount, &engine::QualitySettings::set_vSyncCount);

  Enum<engine::LogType>(s, "Engine.LogType");
  // Raw functions take the Lua state and not typed arguments, which is what lets them accept a
  // value of any Lua type. The five names differ only in the writer given to DebugLog.
  Class<engine::Debug>(s, "Engine.Debug")
      .RawStaticFunction<&DebugLog<&engine::Debug::Log>>("Log")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogWarning>>("LogWarning")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogError>>("LogError")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogException>>("LogException")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogAssertion>>("LogAssertion");
}

}  // namespace lua
