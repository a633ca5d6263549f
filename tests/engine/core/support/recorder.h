// A component that writes every lifecycle call it gets into a shared journal.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace enginetest {

// Being inline, the function gives all files that include it the same list. It outlives a single
// test, so tests clear it themselves.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public engine::Component {
 public:
  std::string tagName = "R";
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onAwake;
  std::function<void(Recorder&)> onDestroy;
  void Awake() override {
    // Noted before the hook runs, so entries the hook causes come after this one. The other
    // methods with hooks keep the same order.
    Note("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Blur"); }
  // With the default tag an entry reads "R.Awake".
  void Note(const std::string& what) { Journal().push_back(tagName + "." + what); }
};

// The returned pointer doesn't own the component; it is good for as long as the object holds it.
inline Recorder* AddRecorder(engine::GameObject* go, const std::string& tag) {
  auto r = std::make_shared<Recorder>();
  r->tagName = tag;  // before AddComponent, which delivers Awake at once
  go->AddComponent(r);
  return r.get();
}

}  // namespace enginetest
