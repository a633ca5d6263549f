// player: runs a game directory (built-in resources, streaming assets, persistent
// data, scenes) headless, for a number of frames or until the game quits.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "app/player/layers.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"

namespace {

const std::map<std::string, engine::RuntimePlatform> kPlatforms = {
    {"linux", engine::RuntimePlatform::LinuxPlayer},   {"windows", engine::RuntimePlatform::WindowsPlayer},
    {"osx", engine::RuntimePlatform::OSXPlayer},       {"android", engine::RuntimePlatform::Android},
    {"iphone", engine::RuntimePlatform::IPhonePlayer},
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Runs a game directory headless: loads its boot scene and steps frames."};
  std::string gameDir;
  int frames = 300;
  std::string platform = "linux";
  std::string scene = "Boot";
  bool realtime = false;
  int width = 720, height = 1280, refresh = 60, fps = 60;
  std::string persistent;
  cli.add_option("gameDir", gameDir, "Game directory (Resources/, Scenes/, StreamingAssets/)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cli.add_option("--frames", frames, "Frames to run; 0 runs until the game quits")->capture_default_str();
  cli.add_option("--platform", platform, "Platform whose code paths run")
      ->check(CLI::IsMember({"linux", "windows", "osx", "android", "iphone"}))
      ->capture_default_str();
  cli.add_option("--scene", scene, "First scene to load")->capture_default_str();
  cli.add_flag("--realtime", realtime, "Pace frames to the target frame rate instead of stepping at once");
  cli.add_option("--width", width, "Screen width in pixels")->capture_default_str();
  cli.add_option("--height", height, "Screen height in pixels")->capture_default_str();
  cli.add_option("--refresh-rate", refresh, "Refresh rate of the simulated screen, Hz")->capture_default_str();
  cli.add_option("--fps", fps, "Target frame rate")->capture_default_str();
  cli.add_option("--persistent", persistent, "Persistent data directory (default <gameDir>/Persistent)");
  CLI11_PARSE(cli, argc, argv);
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
    std::printf("player: game %s, platform %s, screen %dx%d@%dHz, scene \"%s\", %s\n",
                options.gameDir.string().c_str(), platform.c_str(), width, height, refresh, scene.c_str(),
                frames > 0 ? (std::to_string(frames) + " frames").c_str() : "until quit");
    std::fflush(stdout);

    int code = 0;
    {
      engine::Player player(options);
      code = player.Run(frames, realtime);
      std::printf("player: stopped after %d frames, exit code %d\n", player.frameCount(), code);
    }
    vdx_player::CloseLayers();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "player: %s\n", e.what());
    return 1;
  }
}
