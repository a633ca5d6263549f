/*
 * Drives the world one frame at a time and owns its lifetime. The constructor fills in the paths,
 * makes this player current and then builds the world; Run calls Step repeatedly, and Step moves
 * the clock and takes the world and the engine systems through the phases of a frame. Work from
 * other threads waits in a mutex-guarded queue that Step empties early in the frame. Destruction
 * shuts the systems down, then tears down the world, then frees the systems.
 */
#include "engine/core/player.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

namespace {
Player* gCurrent = nullptr;

// Turns whatever the callback throws into a log entry, so one failing system or message does not
// keep the next ones from running.
template <class F>
void Guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(std::string(e.what()) + " (in " + what + ")");
  } catch (...) {
    Debug::LogException(std::string("unknown exception in ") + what);
  }
}
}  // namespace

Player::Player(PlayerOptions options) : options_(std::move(options)) {
  auto resolve = [this](std::filesystem::path& p, const char* sub) {
    if (p.empty()) p = options_.gameDir / sub;
  };
  resolve(options_.persistentDataPath, "Persistent");
  resolve(options_.streamingAssetsPath, "StreamingAssets");
  resolve(options_.resourcesPath, "Resources");
  resolve(options_.scenesPath, "Scenes");
  std::error_code ec;
  // The error_code overload reports failure without throwing, so a directory that cannot be made
  // does not stop construction.
  std::filesystem::create_directories(options_.persistentDataPath, ec);

  previous_ = gCurrent;
  gCurrent = this;
  Debug::SetMainThread();
  world_ = std::make_unique<World>(this);
  DisplayState& d = world_->display;
  d.platform = options_.platform;
  d.width = options_.screenWidth;
  d.height = options_.screenHeight;
  d.refreshRate = options_.refreshRate;
  d.targetFrameRate = options_.targetFrameRate;
  d.identifier = options_.identifier;
  d.version = options_.version;
}

Player::~Player() {
  for (EngineSystem* s : systemOrder_) Guarded("EngineSystem::Shutdown", [s] { s->Shutdown(); });
  // The system instances outlive the world, so a destroy callback can still reach one through
  // FindSystem.
  world_->DestroyEverything();
  world_.reset();
  // Newest first: a system whose constructor asks for another is listed after it, and so is freed
  // before it.
  for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) {
    for (auto& [type, sys] : systems_)
      if (sys.get() == *it) {
        sys.reset();
        break;
      }
  }
  systems_.clear();
  systemOrder_.clear();
  if (gCurrent == this) gCurrent = previous_;
}

Player* Player::Current() { return gCurrent; }

Player& Player::Require() {
  if (!gCurrent) throw std::logic_error("no engine::Player is running");
  return *gCurrent;
}

int Player::frameCount() const { return world_->time.frameCount; }

void Player::Start() {
  if (started_) return;
  // Set before the load, so a Start reached from a callback of the first scene returns at once.
  started_ = true;
  if (!options_.firstScene.empty()) LoadSceneNow(*world_, options_.firstScene);
}

void Player::Step(float dt) {
  if (!started_) Start();
  World& w = *world_;
  TimeState& t = w.time;

  // Input and time.
  t.frameCount++;
  float unscaled = dt > 0 ? dt : 0.0f;
  t.unscaledDeltaTime = unscaled;
  t.unscaledTime += unscaled;
  // The cap applies before the scale: with a maximum of 0.1 and a timeScale of 2, a step of 0.5
  // gives deltaTime 0.2, while unscaledDeltaTime stays 0.5.
  t.deltaTime = std::min(unscaled, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  Input::BeginFrameInternal();
  DisplayState& d = w.display;
  if (d.resolutionQueued) {
    d.resolutionQueued = false;
    d.width = d.queuedWidth;
    d.height = d.queuedHeight;
    d.fullScreen = d.queuedFullScreen;
  }
  w.inFrame = true;

  // Messages from other threads, and the log lines they wrote.
  Debug::FlushPending();
  DeliverPosted();
  ProcessSceneRequest(w, true);

  // Indexed with the size read again each time, because a callback may create a system, which
  // appends to systemOrder_ and can move its storage.
  for (size_t i = 0; i < systemOrder_.size(); ++i) {
    EngineSystem* s = systemOrder_[i];
    Guarded("EarlyUpdate", [s] { s->EarlyUpdate(); });
  }
  w.RunStarts();

  // The tolerance keeps a step that falls right on t.time from slipping a frame through rounding.
  // With fixed steps of 0.02 and time at 0.05, two steps run and 0.01 carries over.
  const double eps = 1e-7;
  while (t.fixedTime + t.fixedDeltaTime <= t.time + eps) {
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedTimeStep = true;
    w.RunFixedUpdate();
    w.RunTasks(World::Phase::FixedUpdate);
    t.inFixedTimeStep = false;
  }

  w.RunUpdate();
  w.RunTasks(World::Phase::Update);
  for (size_t i = 0; i < systemOrder_.size(); ++i) {
    EngineSystem* s = systemOrder_[i];
    Guarded("PreLateUpdate", [s] { s->PreLateUpdate(); });
  }
  w.RunLateUpdate();
  w.RunGUI();
  w.RunTasks(World::Phase::EndOfFrame);
  ProcessSceneRequest(w, false);
  w.RunDeferredDestroy();
  w.Compact();
  for (size_t i = 0; i < systemOrder_.size(); ++i) {
    EngineSystem* s = systemOrder_[i];
    Guarded("EndOfFrame", [s] { s->EndOfFrame(); });
  }
  w.CompactScenes();
  w.ReleaseGraveyard();
  w.inFrame = false;
}

int Player::Run(int frames, bool realtime) {
  using Clock = std::chrono::steady_clock;
  if (!started_) Start();
  int done = 0;
  Clock::time_point last = Clock::now();
  Clock::time_point next = last;
  while (!quit_ && !stopRequested() && (frames <= 0 || done < frames)) {
    const DisplayState& d = world_->display;
    // A vSyncCount above 0 overrides the target rate: 60 Hz with a count of 2 gives 30.
    int fps = d.vSyncCount > 0 ? std::max(1, d.refreshRate / d.vSyncCount) : d.targetFrameRate;
    float step = 1.0f / static_cast<float>(fps > 0 ? fps : 60);
    float dt = step;
    if (realtime) {
      Clock::time_point now = Clock::now();
      if (done > 0) dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    Step(dt);
    ++done;
    if (stopRequested()) break;
    if (realtime && fps > 0) {
      // Advances from the previous deadline, not from now, so small oversleeps do not add up.
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      Clock::time_point now = Clock::now();
      if (next > now)
        std::this_thread::sleep_until(next);
      else if (now - next > std::chrono::milliseconds(250))
        next = now;  // far behind (a stall): do not race to catch up
    }
  }
  // A stop request wins over Quit. The acquire load in stopRequested makes the code stored before
  // the flag visible here.
  return stopRequested() ? stopCode_.load(std::memory_order_relaxed) : exitCode_;
}

void Player::PostToMainThread(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void Player::PostMessage(std::string objectName, std::string method, std::string arg) {
  PostToMainThread([objectName = std::move(objectName), method = std::move(method), arg = std::move(arg)] {
    GameObject* go = GameObject::Find(objectName);
    if (!go) {
      Debug::LogWarning("SendMessage " + method + ": no active object named '" + objectName + "'");
      return;
    }
    if (!go->SendMessage(method, arg)) Debug::LogWarning("SendMessage " + method + " has no receiver!");
  });
}

void Player::DeliverPosted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    // Swapped out under the lock and run after it is released, so a message may post another
    // without deadlock; that one waits for the next delivery.
    batch.swap(posted_);
  }
  for (auto& fn : batch) Guarded("a posted message", fn);
}

}  // namespace engine
