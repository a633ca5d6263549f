// Application, screen and quality settings of the running player.
#pragma once
#include <string>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

enum class RuntimePlatform : int {
  OSXEditor = 0, OSXPlayer = 1, WindowsPlayer = 2, WindowsEditor = 7, IPhonePlayer = 8,
  Android = 11, LinuxPlayer = 13, LinuxEditor = 16,
};
constexpr auto EnumNames(RuntimePlatform) {
  using enum RuntimePlatform;
  return engine::MakeEnumNames<RuntimePlatform>({{"OSXEditor", OSXEditor}, {"OSXPlayer", OSXPlayer},
      {"WindowsPlayer", WindowsPlayer}, {"WindowsEditor", WindowsEditor}, {"IPhonePlayer", IPhonePlayer},
      {"Android", Android}, {"LinuxPlayer", LinuxPlayer}, {"LinuxEditor", LinuxEditor}});
}

class Application {
 public:
  // The running platform: a run-time setting (PlayerOptions::platform) so that tests
  // can take every platform's code path. Desktop builds default to LinuxPlayer.
  static RuntimePlatform platform();
  static void set_platform(RuntimePlatform p);
  static bool isMobilePlatform();
  static bool isEditor() { return false; }
  static bool isPlaying();

  static std::string persistentDataPath();
  static std::string streamingAssetsPath();
  static std::string dataPath();  // the game directory
  static std::string temporaryCachePath();
  static std::string identifier();  // package name of the app
  static void set_identifier(std::string id);
  static std::string version();
  static void set_version(std::string v);

  static int targetFrameRate();
  static void set_targetFrameRate(int fps);
  static bool runInBackground();
  static void set_runInBackground(bool v);

  // Ends the run loop after the current frame.
  static void Quit(int exitCode = 0);

  // Simulated platform events (headless runs and tests).
  static void SimulatePause(bool paused);
  static void SimulateFocus(bool focused);
};

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 60;  // Hz, as reported by the current resolution
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static Resolution currentResolution();
  static bool fullScreen();
  static void SetResolution(int width, int height, bool fullscreen);
  static Rect safeArea();
  // Headless and test control of the simulated display.
  static void SimulateSize(int width, int height);
  static void SimulateRefreshRate(int hz);
  static void SimulateSafeArea(Rect r);
  static void SimulateDpi(float dpi);
};

class QualitySettings {
 public:
  static int vSyncCount();
  static void set_vSyncCount(int count);
};

}  // namespace engine
