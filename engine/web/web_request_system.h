// The engine system that advances every running web request: one libcurl multi
// handle, driven without blocking in the frame loop's EarlyUpdate.
#pragma once
#include <memory>
#include <string>

#include "engine/core/player.h"
#include "engine/web/web_request.h"

namespace engine {

class WebRequestSystem : public EngineSystem {
 public:
  WebRequestSystem();
  ~WebRequestSystem() override;

  // The current player's system (created on first use).
  static WebRequestSystem& Current();

  void EarlyUpdate() override;
  void Shutdown() override;

  // Advances transfers now and delivers completions; waits at most `timeoutMs`
  // for network activity when nothing is ready. For callers that must wait for
  // a request without returning to the frame loop (a synchronous load).
  void Poll(int timeoutMs = 0);

  // Sleeps until a running transfer has network activity, an expected wake-up
  // (below) comes, or `timeoutMs` passes, without advancing anything: a loop
  // with nothing else to do between frames waits here instead of spinning.
  // Returns at once when nothing runs and no wake-up is expected.
  void WaitForActivity(int timeoutMs);

  // Work another thread finishes for the frame (a file being written): until
  // the token's Wake() or its destruction, WaitForActivity waits for it too.
  // Wake() may be called from any thread, also after the system is gone.
  class WakeToken {
   public:
    virtual ~WakeToken() = default;
    virtual void Wake() = 0;
  };
  std::shared_ptr<WakeToken> ExpectWake();

  // Transfers running now.
  int activeCount() const;

  // Trusted certificate authorities for https (a PEM file); empty: the system's.
  static void SetCaInfo(std::string pemPath);
  static const std::string& caInfo();

  // ---- internal ----
  void Start(const std::shared_ptr<WebRequest>& request);
  // Takes a transfer out of the multi handle without finishing its request.
  void Remove(const std::shared_ptr<WebRequest::Transfer>& transfer);
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
