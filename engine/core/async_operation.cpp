/*
 * Runs each completion handler once: those added early wait for Complete, in the order they were
 * added, and later ones run inside AddCompletedHandler.
 */
#include "engine/core/async_operation.h"

#include "engine/core/log.h"

namespace engine {

void AsyncOperation::AddCompletedHandler(std::function<void(AsyncOperation&)> handler) {
  if (!handler) return;
  if (done_) {
    handler(*this);
    return;
  }
  completed_.push_back(std::move(handler));
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1.0f;
  auto keep = weak_from_this().lock();  // a handler may drop the last owner
  // Taken out first because a handler may add another; done_ is already set, so that one runs at
  // once and the list being walked never grows.
  auto handlers = std::move(completed_);
  completed_.clear();
  for (auto& h : handlers) {
    try {
      h(*this);
    } catch (const std::exception& e) {
      Debug::LogException(e.what());
    }
  }
}

}  // namespace engine
