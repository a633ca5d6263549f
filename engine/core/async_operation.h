// An operation that completes on a later frame. Its progress can be read while it
// runs; a frame-stepped task can wait for it (see coroutine.h).
#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  // 0 to 1; 1 once done.
  virtual float progress() const { return done_ ? 1.0f : progress_; }
  int priority = 0;
  bool allowSceneActivation = true;

  // Called once, on the main thread, when the operation completes. A callback
  // added after completion runs at once.
  void AddCompletedHandler(std::function<void(AsyncOperation&)> handler);

  // For implementers: report progress and completion.
  void SetProgress(float p) { progress_ = p; }
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0.0f;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
