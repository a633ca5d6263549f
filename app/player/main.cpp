// player: runs a game directory (built-in resources, streaming assets, persistent
// data, scenes) for a number of frames or until the game quits: headless by
// default (frames rendered off screen), or in a desktop window in real time.
//
// Start-up steps log a failure and go on, as the game expects; the exit code
// reports at the end whether anything went wrong (the table in kExitCodes).
#include <CLI/CLI.hpp>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "app/player/frame_output.h"
#include "app/player/layers.h"
#include "app/player/platform_options.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/gui/gui.h"
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS
#include "debugtools/debug_overlay.h"
#endif

namespace {

const std::map<std::string, engine::RuntimePlatform> kPlatforms = {
    {"linux", engine::RuntimePlatform::LinuxPlayer},   {"windows", engine::RuntimePlatform::WindowsPlayer},
    {"osx", engine::RuntimePlatform::OSXPlayer},       {"android", engine::RuntimePlatform::Android},
    {"iphone", engine::RuntimePlatform::IPhonePlayer},
};

// Exit codes, also printed by --help.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;        // the player itself failed (an exception escaped)
constexpr int kExitUsage = 2;         // bad command line
constexpr int kExitStartupError = 3;  // an error was logged while the first scene loaded
constexpr int kExitRunError = 4;      // an error or script exception was logged later in the run
constexpr const char* kExitCodes =
    "Exit status: 0 the run ended without an error; 1 the player failed; 2 bad options; "
    "3 the game did not start: an error was logged while its first scene loaded (a missing or broken scene, "
    "build configuration); 4 an error or script exception was logged during the run (a missing or damaged "
    "scripts bundle, asset table or preferences file, a Lua error); 130 or 143 stopped by SIGINT or SIGTERM "
    "(after the usual shutdown); any other: the code the game passed to Application.Quit.";

// "must be at least N" instead of the library's range text with a huge bound.
CLI::Validator AtLeast(int least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        long long v = 0;
        try {
          std::size_t used = 0;
          v = std::stoll(text, &used);
          if (used != text.size()) return "not an integer: " + text;
        } catch (const std::exception&) {
          return "not an integer: " + text;
        }
        if (v < least || v > INT32_MAX) return "must be at least " + std::to_string(least) + ", got " + text;
        return {};
      },
      ">= " + std::to_string(least));
}

engine::Player* gRunning = nullptr;  // what a signal stops

extern "C" void OnStopSignal(int sig) {
  if (engine::Player* p = gRunning) p->RequestStop(128 + sig);
}

// Counts the errors the log shows; a warning is not an error.
struct ErrorCount {
  int count = 0;
  int token = 0;
  ErrorCount() {
    token = engine::Debug::AddLogHandler([this](const std::string&, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error || t == engine::LogType::Assert || t == engine::LogType::Exception) ++count;
    });
  }
  ~ErrorCount() { engine::Debug::RemoveLogHandler(token); }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Runs a game directory: loads its boot scene and steps frames, headless unless --window."};
  cli.footer(kExitCodes);
  std::string gameDir;
  int frames = 300;
  std::string platform = "linux";
  std::string scene = "Boot";
  bool realtime = false;
  int width = 720, height = 1280, refresh = 60, fps = 60;
  std::string persistent;
  vdx_player::FrameOutputOptions output;
  cli.add_option("gameDir", gameDir, "Game directory (Resources/, Scenes/, StreamingAssets/)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cli.add_option("--frames", frames, "Frames to run; 0 runs until the game quits")
      ->check(AtLeast(0))
      ->capture_default_str();
  cli.add_option("--platform", platform, "Platform whose code paths run")
      ->check(CLI::IsMember({"linux", "windows", "osx", "android", "iphone"}))
      ->capture_default_str();
  cli.add_option("--scene", scene, "First scene to load")->capture_default_str();
  cli.add_flag("--realtime", realtime, "Pace frames to the target frame rate instead of stepping at once");
  cli.add_option("--width", width, "Screen width in pixels")->check(AtLeast(1))->capture_default_str();
  cli.add_option("--height", height, "Screen height in pixels")->check(AtLeast(1))->capture_default_str();
  cli.add_option("--refresh-rate", refresh, "Refresh rate of the simulated screen, Hz")
      ->check(AtLeast(1))
      ->capture_default_str();
  cli.add_option("--fps", fps, "Target frame rate")->check(AtLeast(1))->capture_default_str();
  vdx_player::PlatformOptions platformOptions;
  platformOptions.Add(cli);
  cli.add_option("--persistent", persistent, "Persistent data directory (default <gameDir>/Persistent)");
  cli.add_flag("--window", output.window, "Open a desktop window and run in real time (mouse, wheel, keys)");
  cli.add_option("--screenshot", output.screenshot, "Write the last frame as a PNG file");
  cli.add_option("--screenshot-every", output.every, "Write every Nth frame as a PNG into DIR")
      ->expected(2)
      ->type_name("N DIR");
  cli.add_flag("--no-render", output.noRender, "Run the frames without drawing them");
  bool debugOverlay = false;
  cli.add_flag("--debug-overlay", debugOverlay,
               "Show frame times, draw calls, the resource registry and the last log lines over the game "
               "(F1 in a window shows and hides it)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "player: %s\nRun with --help for more information.\n", e.what());
    return kExitUsage;
  }
  // The scripts' print and the engine log share the terminal: keep lines whole.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  try {
    engine::PlayerOptions options;
    options.gameDir = std::filesystem::absolute(gameDir);
    if (!persistent.empty()) options.persistentDataPath = std::filesystem::absolute(persistent);
    options.platform = kPlatforms.at(platform);
    options.screenWidth = width;
    options.screenHeight = height;
    options.refreshRate = refresh;
    options.targetFrameRate = fps;
    options.firstScene = scene;

    vdx_player::OpenLayers();
    platformOptions.Apply(platform == "android");
    std::printf("player: game %s, platform %s, screen %dx%d@%dHz, scene \"%s\", %s\n",
                options.gameDir.string().c_str(), platform.c_str(), width, height, refresh, scene.c_str(),
                frames > 0 ? (std::to_string(frames) + " frames").c_str() : "until quit");
    std::fflush(stdout);

    ErrorCount errors;
    int code = kExitOk;
    int frameCount = 0;
    int startupCount = 0;
    {
      engine::Player player(options);
      gRunning = &player;
      platformOptions.ApplyScreen();
      std::signal(SIGINT, OnStopSignal);
      std::signal(SIGTERM, OnStopSignal);
      // Throws when the window or the renderer cannot start (the player failed).
      vdx_player::FrameOutput out(player, output);
#ifdef VDX_PLAYER_WITH_DEBUGTOOLS
      // In a window the overlay is always there, hidden until F1 unless asked for.
      if (debugOverlay || output.window) VDX::DebugOverlay::Install(debugOverlay);
#else
      if (debugOverlay) std::fprintf(stderr, "player: built without the debug tools: no debug overlay\n");
#endif
      // Loading the first scene is the start-up: an error there means the game
      // did not start as it should.
      player.Start();
      const int startupErrors = errors.count;
      int gameCode = out.Run(frames, realtime);
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      gRunning = nullptr;
      out.Finish();  // the last frame's screenshot and the frame times
      engine::gui::GuiPass::Reset();  // the GUI's context and GL objects, while the device lives
      if (player.stopRequested() || gameCode != 0)
        code = gameCode;
      else if (!out.ok())
        code = kExitFailed;  // a screenshot could not be written
      else if (startupErrors > 0)
        code = kExitStartupError;
      else if (errors.count > 0)
        code = kExitRunError;
      frameCount = player.frameCount();
      startupCount = startupErrors;
    }  // the usual shutdown: pending preferences are saved here
    vdx_player::CloseLayers();
    if (errors.count > startupCount && code == kExitOk) code = kExitRunError;  // an error while shutting down
    if (errors.count > 0)
      std::fprintf(stderr, "player: %d error(s) logged, %d of them while the first scene loaded\n", errors.count,
                   startupCount);
    std::printf("player: stopped after %d frames, exit code %d\n", frameCount, code);
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "player: %s\n", e.what());
    return kExitFailed;
  }
}
