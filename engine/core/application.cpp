/*
 * Backs the static application, screen and quality settings with one DisplayState that is looked
 * up again on every call: the current world's, or a shared idle one while there is no world.
 * Values set in the idle state are not carried into a world by this code. Three of the paths come
 * from the running player's options instead, and simulated pause and focus events go to the
 * world's live components through World::Invoke.
 */
#include "engine/core/application.h"

#include <filesystem>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// Without a running player the settings live here, so tools and tests can read
// and set them before a player exists.
DisplayState& D() {
  // The result depends on whether a world exists at the moment of the call, so callers use the
  // reference within one call and do not keep it.
  static DisplayState idle;
  World* w = CurrentWorld();
  return w ? w->display : idle;
}

// The member pointer selects which path option is read, so one helper serves three getters; the
// fallback is returned as given while no player runs.
std::string PathOf(std::filesystem::path PlayerOptions::*member, const char* fallback) {
  Player* p = Player::Current();
  if (!p) return fallback;
  return (p->options().*member).string();
}
}  // namespace

RuntimePlatform Application::platform() { return D().platform; }
void Application::set_platform(RuntimePlatform p) { D().platform = p; }
bool Application::isMobilePlatform() {
  RuntimePlatform p = D().platform;
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
bool Application::isPlaying() { return Player::Current() != nullptr; }

std::string Application::persistentDataPath() { return PathOf(&PlayerOptions::persistentDataPath, "Persistent"); }
std::string Application::streamingAssetsPath() { return PathOf(&PlayerOptions::streamingAssetsPath, "StreamingAssets"); }
std::string Application::dataPath() { return PathOf(&PlayerOptions::gameDir, "."); }
std::string Application::temporaryCachePath() {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing, which lets the getter fall back
  // to a fixed directory.
  auto tmp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::filesystem::path("/tmp") : tmp).string();
}
std::string Application::identifier() {
  DisplayState& d = D();
  // An empty identifier counts as unset, so setting it to an empty string brings the default back;
  // version() works the same way.
  return d.identifier.empty() ? std::string("com.orbis.glint") : d.identifier;
}
void Application::set_identifier(std::string id) { D().identifier = std::move(id); }
std::string Application::version() {
  DisplayState& d = D();
  return d.version.empty() ? std::string("1.0.1") : d.version;
}
void Application::set_version(std::string v) { D().version = std::move(v); }

int Application::targetFrameRate() { return D().targetFrameRate; }
void Application::set_targetFrameRate(int fps) { D().targetFrameRate = fps; }
bool Application::runInBackground() { return D().runInBackground; }
void Application::set_runInBackground(bool v) { D().runInBackground = v; }

void Application::Quit(int exitCode) {
  if (Player* p = Player::Current()) p->Quit(exitCode);
}

void Application::SimulatePause(bool paused) {
  World* w = CurrentWorld();
  if (!w) return;
  w->ForEachLiveComponent([paused](Component& c) {
    World::Invoke(&c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); });
  });
}

void Application::SimulateFocus(bool focused) {
  World* w = CurrentWorld();
  if (!w) return;
  w->ForEachLiveComponent([focused](Component& c) {
    World::Invoke(&c, "OnApplicationFocus", [&] { c.OnApplicationFocus(focused); });
  });
}

int Screen::width() { return D().width; }
int Screen::height() { return D().height; }
float Screen::dpi() { return D().dpi; }
Resolution Screen::currentResolution() {
  const DisplayState& d = D();
  return Resolution{d.width, d.height, d.refreshRate};
}
bool Screen::fullScreen() { return D().fullScreen; }

void Screen::SetResolution(int width, int height, bool fullscreen) {
  DisplayState& d = D();
  // A size that is not positive is ignored as a whole, so a change queued earlier stays pending.
  if (width <= 0 || height <= 0) return;
  // Like a real window, the new size shows from the next frame on.
  d.resolutionQueued = true;
  // There is one slot, not a list: a second call before the change is applied replaces the first.
  d.queuedWidth = width;
  d.queuedHeight = height;
  d.queuedFullScreen = fullscreen;
  // Without a world the change takes effect at once, and the flag is cleared so that nothing stays
  // pending in the idle state.
  if (!CurrentWorld()) {
    d.width = width;
    d.height = height;
    d.fullScreen = fullscreen;
    d.resolutionQueued = false;
  }
}

Rect Screen::safeArea() {
  const DisplayState& d = D();
  // Until a safe area is set, the whole screen is reported and follows size changes: at 1920 by
  // 1080 it is (0, 0, 1920, 1080). Once set, the stored rectangle is returned whatever the size
  // becomes.
  if (d.safeAreaSet) return d.safeArea;
  return Rect{0, 0, static_cast<float>(d.width), static_cast<float>(d.height)};
}

void Screen::SimulateSize(int width, int height) {
  DisplayState& d = D();
  d.width = width;
  d.height = height;
  // Drops a pending SetResolution, so that it does not replace the size just simulated.
  d.resolutionQueued = false;
}
void Screen::SimulateRefreshRate(int hz) { D().refreshRate = hz; }
void Screen::SimulateSafeArea(Rect r) {
  D().safeArea = r;
  D().safeAreaSet = true;
}
void Screen::SimulateDpi(float dpi) { D().dpi = dpi; }

int QualitySettings::vSyncCount() { return D().vSyncCount; }
// Clamped to 0 to 4: -1 is stored as 0 and 7 as 4.
void QualitySettings::set_vSyncCount(int count) { D().vSyncCount = count < 0 ? 0 : (count > 4 ? 4 : count); }

}  // namespace engine
