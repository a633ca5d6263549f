// The player: owns the world (scenes, objects, time, input, engine systems) and
// runs frames. One player is current per process; the static engine APIs (Time,
// Input, Screen, SceneManager, PlayerPrefs, ...) act on it.
//
// Frame order of Step(dt):
//   input and time; messages posted from other threads; engine systems' EarlyUpdate
//   (web requests, asynchronous loads); Start of new components; FixedUpdate steps;
//   Update; tasks waiting for the next frame, seconds, conditions or operations;
//   engine systems' PreLateUpdate (tweens); LateUpdate; OnGUI; tasks waiting for the
//   end of the frame; scene load requested this frame; deferred destruction;
//   engine systems' EndOfFrame.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/application.h"

namespace engine {

class World;

struct PlayerOptions {
  std::filesystem::path gameDir = ".";
  // Empty: <gameDir>/Persistent, <gameDir>/StreamingAssets, <gameDir>/Resources,
  // <gameDir>/Scenes.
  std::filesystem::path persistentDataPath;
  std::filesystem::path streamingAssetsPath;
  std::filesystem::path resourcesPath;
  std::filesystem::path scenesPath;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  int screenWidth = 720;
  int screenHeight = 1280;
  int refreshRate = 60;
  int targetFrameRate = 60;
  std::string identifier = "com.orbis.glint";
  std::string version = "1.0.1";
  // The scene loaded by Start(); empty loads nothing.
  std::string firstScene;
};

// A subsystem of the engine that the frame loop drives (web requests, asset
// loads, tweens, ...). Each kind exists once per player, created on first use.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void EarlyUpdate() {}
  virtual void PreLateUpdate() {}
  virtual void EndOfFrame() {}
  // Called when the player shuts down, before the world is destroyed.
  virtual void Shutdown() {}
};

class Player {
 public:
  explicit Player(PlayerOptions options = {});
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  static Player* Current();
  static Player& Require();  // throws std::logic_error when no player runs

  const PlayerOptions& options() const { return options_; }

  // Loads the first scene (if any). Called by Run; tests may call it themselves.
  void Start();
  // One deterministic frame of `dt` seconds of real time.
  void Step(float dt);
  // Steps frames; a frame count of 0 or less means until Quit(). With realtime,
  // frames are paced to the target frame rate; otherwise each frame advances
  // 1 / targetFrameRate seconds without waiting. Returns the exit code.
  int Run(int frames, bool realtime);
  void Quit(int exitCode = 0) { quit_ = true; exitCode_ = exitCode; }
  // Ends Run after the current frame with this exit code. Only touches a
  // lock-free atomic, so a signal handler may call it.
  void RequestStop(int exitCode) noexcept {
    stopCode_.store(exitCode, std::memory_order_relaxed);
    stopRequested_.store(true, std::memory_order_release);
  }
  bool stopRequested() const noexcept { return stopRequested_.load(std::memory_order_acquire); }
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }
  int frameCount() const;

  // Posts an engine message for delivery on the main thread at the next frame;
  // callable from any thread.
  void PostMessage(std::string objectName, std::string method, std::string arg);
  // Runs `fn` on the main thread at the next frame; callable from any thread.
  void PostToMainThread(std::function<void()> fn);

  template <class T> T& GetSystem() {
    auto it = systems_.find(typeid(T));
    if (it != systems_.end()) return static_cast<T&>(*it->second);
    auto sys = std::make_unique<T>();
    T& ref = *sys;
    systemOrder_.push_back(sys.get());
    systems_.emplace(typeid(T), std::move(sys));
    return ref;
  }
  template <class T> T* FindSystem() {
    auto it = systems_.find(typeid(T));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  World& world() { return *world_; }
  // Null while the world is being torn down at shutdown.
  World* worldIfAny() { return world_.get(); }

 private:
  void DeliverPosted();
  PlayerOptions options_;
  std::unique_ptr<World> world_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  bool started_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
  std::atomic<bool> stopRequested_{false};
  std::atomic<int> stopCode_{0};
  Player* previous_ = nullptr;
};

}  // namespace engine
