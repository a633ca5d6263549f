// A list of listeners that a control raises (a button's click, a slider's value
// change). Listeners are called in the order they were added; one that adds or
// removes listeners while the event runs changes the next run, not this one.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine::ui {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id that RemoveListener takes.
  int AddListener(Listener fn) {
    listeners_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  bool RemoveListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return true;
      }
    return false;
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int GetListenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    if (listeners_.empty()) return;
    auto copy = listeners_;  // a listener may change the list
    for (auto& [id, fn] : copy) {
      if (!fn) continue;
      // One failing listener (a script error) does not keep the others from
      // running, nor end the event delivery that raised it.
      try {
        fn(args...);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("UI event listener failed: ") + e.what());
      }
    }
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 0;
};

}  // namespace engine::ui
