// The world of one player: loaded scenes, the frame loop's component lists, time,
// input and display state, deferred destruction and the task scheduler. Internal
// to the engine core; everything else reaches it through the static APIs.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/async_operation.h"
#include "engine/core/coroutine.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

namespace engine {

class Component;
class GameObject;
class Object;
class Player;
class Scene;

struct CoroutineState {
  Task::Handle handle{};
  Component* owner = nullptr;
  std::weak_ptr<CoroutineState> parent;
  int suspendFrame = 0;
  bool running = false;
  bool stopping = false;
  bool stopRequested = false;
  bool finished = false;
  ~CoroutineState();
};

struct TimeState {
  double time = 0, unscaledTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0;
  float timeScale = 1, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
  int frameCount = 0;
  bool inFixedTimeStep = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

struct InputState {
  std::set<int> held, down, up;
  std::vector<std::pair<int, bool>> queuedKeys;  // key, pressed
  bool mouseHeld[3]{}, mouseDown[3]{}, mouseUp[3]{};
  std::vector<std::pair<int, bool>> queuedButtons;
  Vector2 mousePosition{}, queuedMousePosition{};
  bool mouseMoved = false;
  Vector2 scroll{}, queuedScroll{};
  std::vector<Touch> touches, queuedTouches;
  bool touchesQueued = false;
  bool multiTouch = true;
};

struct DisplayState {
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  int width = 720, height = 1280, refreshRate = 60;
  float dpi = 160;
  bool fullScreen = true;
  bool safeAreaSet = false;
  Rect safeArea{};
  bool resolutionQueued = false;
  int queuedWidth = 0, queuedHeight = 0;
  bool queuedFullScreen = true;
  int vSyncCount = 0;
  int targetFrameRate = 60;
  bool runInBackground = false;
  std::string identifier, version;
};

class World {
 public:
  explicit World(Player* player);
  ~World();

  Player* player;
  TimeState time;
  InputState input;
  DisplayState display;

  // ---- scenes ----
  Scene* activeScene() const { return active_.get(); }
  Scene* dontDestroyScene() const { return dontDestroy_.get(); }
  // Active scene, then the objects kept across loads.
  std::vector<Scene*> LoadedScenes() const;
  void AddObject(const std::shared_ptr<GameObject>& go, Scene* scene);
  void RemoveObject(GameObject* go);
  void CompactScenes();
  // Moves an object and its descendants to another scene (ownership follows).
  void MoveTree(GameObject* go, Scene* scene);
  // Destroys every object of the active scene and makes `next` active.
  void ReplaceActiveScene(std::unique_ptr<Scene> next);

  // ---- frame loop lists ----
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueStart(Component* c);
  void RunStarts();
  void RunUpdate();
  void RunFixedUpdate();
  void RunLateUpdate();
  void RunGUI();
  void Compact();
  void ForEachLiveComponent(const std::function<void(Component&)>& fn);

  // ---- destruction ----
  void ScheduleDestroy(Object* obj, float delay);
  // Keeps a destroyed object's memory until the end of the frame, so that code
  // still running in it (an Update that destroyed its own object) stays valid.
  void Bury(std::shared_ptr<Object> obj) { graveyard_.push_back(std::move(obj)); }
  void ReleaseGraveyard() { graveyard_.clear(); }
  void RunDeferredDestroy();
  void DestroyEverything();

  // ---- tasks ----
  enum class Phase { Update, FixedUpdate, EndOfFrame };
  std::shared_ptr<CoroutineState> StartTask(Component* owner, Task::Handle handle,
                                            std::weak_ptr<CoroutineState> parent = {});
  void ResumeTask(const std::shared_ptr<CoroutineState>& s);
  void StopTask(const std::shared_ptr<CoroutineState>& s);
  void StopTasksOf(Component* owner);
  void RunTasks(Phase phase);

  // ---- scene loads ----
  struct SceneRequest {
    std::string name;
    std::vector<AsyncOperationPtr> ops;
    int requestFrame = 0;
    bool async = false;
    bool betweenFrames = false;  // made outside a frame's updates
  };
  std::unique_ptr<SceneRequest> sceneRequest;
  bool inFrame = false;
  bool inSceneLoadStep = false;
  bool shuttingDown = false;

  // Guards a lifecycle call: an exception from a component is logged, not thrown
  // through the frame loop.
  static void Invoke(Component* c, const char* hook, const std::function<void()>& fn);

 private:
  struct Entry {
    Component* c;
    unsigned hooks;
    bool gui;
  };
  bool Ready(const CoroutineState& s, Phase phase) const;
  void FinishTask(const std::shared_ptr<CoroutineState>& s, bool notifyParent);

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> dontDestroy_;
  std::vector<Entry> loop_;
  bool loopDirty_ = false;
  bool scenesDirty_ = false;
  std::vector<std::weak_ptr<Object>> pendingStart_;
  struct Doomed {
    std::shared_ptr<Object> obj;
    double due;
  };
  std::vector<Doomed> doomed_;
  std::vector<std::shared_ptr<Object>> graveyard_;
  std::vector<std::shared_ptr<CoroutineState>> tasks_;
};

// The current player's world, or null when no player runs.
World* CurrentWorld();
// The current world; throws std::logic_error when no player runs.
World& RequireWorld();

}  // namespace engine

namespace engine {
// Scene loading (scene.cpp): loads a scene file now, replacing the active scene;
// false (and a log line) when it cannot be read.
bool LoadSceneNow(World& w, const std::string& name);
// Runs the pending scene request if it is due: at the start of a frame for a
// request made between frames, at the scene-load step for one made in a frame.
void ProcessSceneRequest(World& w, bool frameStart);
}  // namespace engine
