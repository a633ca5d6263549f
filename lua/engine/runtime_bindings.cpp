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
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  const char* s = lua_tostring(L, -1);
  std::string out = s ? s : "";
  lua_pop(L, 1);
  return out;
}
template <void (*Write)(std::string_view)>
int DebugLog(lua_State* L) {
  Write(Text(L));
  return 0;
}
}  // namespace

void RegisterEngineRuntime(State& s) {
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

  Enum(s, "Engine.KeyCode",
       {{"None", 0},        {"Backspace", 8},   {"Tab", 9},           {"Return", 13},      {"Escape", 27},
        {"Space", 32},      {"Alpha0", 48},     {"Alpha1", 49},       {"Alpha2", 50},      {"Alpha3", 51},
        {"Alpha4", 52},     {"Alpha5", 53},     {"Alpha6", 54},       {"Alpha7", 55},      {"Alpha8", 56},
        {"Alpha9", 57},     {"A", 97},          {"B", 98},            {"C", 99},           {"D", 100},
        {"E", 101},         {"F", 102},         {"G", 103},           {"H", 104},          {"I", 105},
        {"J", 106},         {"K", 107},         {"L", 108},           {"M", 109},          {"N", 110},
        {"O", 111},         {"P", 112},         {"Q", 113},           {"R", 114},          {"S", 115},
        {"T", 116},         {"U", 117},         {"V", 118},           {"W", 119},          {"X", 120},
        {"Y", 121},         {"Z", 122},         {"Delete", 127},      {"UpArrow", 273},    {"DownArrow", 274},
        {"RightArrow", 275}, {"LeftArrow", 276}, {"F1", 282},         {"Menu", 319},       {"Mouse0", 323},
        {"Mouse1", 324},    {"Mouse2", 325}});
  Enum(s, "Engine.TouchPhase", {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
  Class<engine::Touch>(s, "Engine.Touch")
      .Constructor<>()
      .Field("fingerId", &engine::Touch::fingerId)
      .Field("position", &engine::Touch::position)
      .Field("deltaPosition", &engine::Touch::deltaPosition)
      .Field("phase", &engine::Touch::phase)
      .Field("tapCount", &engine::Touch::tapCount);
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
  Enum(s, "Engine.RuntimePlatform",
       {{"OSXEditor", 0}, {"OSXPlayer", 1}, {"WindowsPlayer", 2}, {"WindowsEditor", 7}, {"IPhonePlayer", 8},
        {"Android", 11}, {"LinuxPlayer", 13}, {"LinuxEditor", 16}});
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

  Class<engine::Resolution>(s, "Engine.Resolution")
      .Field("width", &engine::Resolution::width)
      .Field("height", &engine::Resolution::height)
      .Field("refreshRate", &engine::Resolution::refreshRate);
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

  Enum(s, "Engine.LogType", {{"Error", 0}, {"Assert", 1}, {"Warning", 2}, {"Log", 3}, {"Exception", 4}});
  Class<engine::Debug>(s, "Engine.Debug")
      .RawStaticFunction<&DebugLog<&engine::Debug::Log>>("Log")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogWarning>>("LogWarning")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogError>>("LogError")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogException>>("LogException")
      .RawStaticFunction<&DebugLog<&engine::Debug::LogAssertion>>("LogAssertion");
}

}  // namespace lua
