#include "engine/web/web_request_system.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/web/transfer.h"

namespace engine {
namespace {
std::string& CaInfoPath() {
  static std::string path;
  return path;
}

// What a wake token reaches: the multi handle while the system lives.
struct WakeTarget {
  std::mutex mutex;
  CURLM* multi = nullptr;  // null once the system is gone
  std::atomic<int> expected{0};
};

class WakeTokenImpl final : public WebRequestSystem::WakeToken {
 public:
  explicit WakeTokenImpl(std::shared_ptr<WakeTarget> target) : target_(std::move(target)) { ++target_->expected; }
  ~WakeTokenImpl() override { Settle(false); }
  void Wake() override { Settle(true); }

 private:
  void Settle(bool wake) {
    if (done_.exchange(true)) return;
    --target_->expected;
    if (!wake) return;
    std::lock_guard<std::mutex> lock(target_->mutex);
    if (target_->multi) curl_multi_wakeup(target_->multi);
  }
  std::shared_ptr<WakeTarget> target_;
  std::atomic<bool> done_{false};
};

}  // namespace

struct WebRequestSystem::Impl {
  CURLM* multi = nullptr;
  std::shared_ptr<WakeTarget> wake = std::make_shared<WakeTarget>();
  std::unordered_map<CURL*, std::shared_ptr<WebRequest::Transfer>> running;
  // Requests that could not start; they finish at the next poll, so that a send
  // never completes inside the call that made it.
  std::vector<std::pair<std::weak_ptr<WebRequest>, std::string>> failedToStart;

  // Whether a transfer has work now: a timer of libcurl's has expired (a new
  // transfer, a timeout) or a socket is ready.
  bool Due() const {
    long ms = -1;
    if (curl_multi_timeout(multi, &ms) != CURLM_OK || ms == 0) return true;
    int ready = 0;
    if (curl_multi_wait(multi, nullptr, 0, 0, &ready) != CURLM_OK) return true;
    return ready > 0;
  }
};

WebRequestSystem::WebRequestSystem() : impl_(std::make_unique<Impl>()) {
  web_detail::SharedState();  // global libcurl set-up happens once, first
  impl_->multi = curl_multi_init();
  impl_->wake->multi = impl_->multi;
}

WebRequestSystem::~WebRequestSystem() {
  Shutdown();
  {
    std::lock_guard<std::mutex> lock(impl_->wake->mutex);
    impl_->wake->multi = nullptr;
  }
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<WebRequestSystem::WakeToken> WebRequestSystem::ExpectWake() {
  return std::make_shared<WakeTokenImpl>(impl_->wake);
}

WebRequestSystem& WebRequestSystem::Current() { return Player::Require().GetSystem<WebRequestSystem>(); }

void WebRequestSystem::SetCaInfo(std::string pemPath) { CaInfoPath() = std::move(pemPath); }
const std::string& WebRequestSystem::caInfo() { return CaInfoPath(); }

int WebRequestSystem::activeCount() const { return static_cast<int>(impl_->running.size()); }

void WebRequestSystem::Start(const std::shared_ptr<WebRequest>& request) {
  auto t = std::make_shared<WebRequest::Transfer>();
  t->request = request.get();
  request->transfer_ = t;
  std::string error;
  if (!web_detail::SetUp(*request, *t, &error)) {
    t->finished = true;
    impl_->failedToStart.emplace_back(request, std::move(error));
    return;
  }
  if (curl_multi_add_handle(impl_->multi, t->easy) != CURLM_OK) {
    t->finished = true;
    impl_->failedToStart.emplace_back(request, "Cannot start the transfer");
    return;
  }
  t->system = this;
  impl_->running.emplace(t->easy, t);
}

void WebRequestSystem::Remove(const std::shared_ptr<WebRequest::Transfer>& t) {
  if (!t || t->system != this) return;
  curl_multi_remove_handle(impl_->multi, t->easy);
  t->system = nullptr;
  t->finished = true;
  impl_->running.erase(t->easy);
}

void WebRequestSystem::EarlyUpdate() { Poll(0); }

void WebRequestSystem::WaitForActivity(int timeoutMs) {
  if (timeoutMs <= 0) return;
  if (impl_->running.empty() && impl_->wake->expected.load() == 0) return;
  int fds = 0;
  curl_multi_poll(impl_->multi, nullptr, 0, timeoutMs, &fds);
}

void WebRequestSystem::Poll(int timeoutMs) {
  if (!impl_->failedToStart.empty()) {
    auto failed = std::move(impl_->failedToStart);
    impl_->failedToStart.clear();
    for (auto& [weak, error] : failed)
      if (auto r = weak.lock()) r->FinishInternal(WebRequestResult::ConnectionError, 0, error);
  }
  if (impl_->running.empty()) return;
  // A frame with nothing ready and no timer of libcurl's due leaves the transfers
  // alone: one poll of every socket instead of each transfer's own checks and
  // reads, which a frame loop that does not wait would repeat thousands of times.
  if (timeoutMs <= 0 && !impl_->Due()) return;
  int stillRunning = 0;
  curl_multi_perform(impl_->multi, &stillRunning);
  if (timeoutMs > 0 && stillRunning == static_cast<int>(impl_->running.size())) {
    int fds = 0;
    curl_multi_poll(impl_->multi, nullptr, 0, timeoutMs, &fds);
    curl_multi_perform(impl_->multi, &stillRunning);
  }
  // Collect first: finishing a request runs completion handlers, which may start
  // or drop other requests.
  std::vector<std::pair<std::shared_ptr<WebRequest::Transfer>, CURLcode>> done;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = impl_->running.find(msg->easy_handle);
    if (it == impl_->running.end()) continue;
    done.emplace_back(it->second, msg->data.result);
  }
  for (auto& [t, code] : done) Remove(t);
  for (auto& [t, code] : done) {
    if (!t->request) continue;
    std::shared_ptr<WebRequest> keep = t->request->shared_from_this();
    web_detail::Finish(*keep, *t, code);
  }
}

void WebRequestSystem::Shutdown() {
  // The player is going: stop every transfer; their requests end as aborted.
  std::vector<std::shared_ptr<WebRequest::Transfer>> all;
  for (auto& [easy, t] : impl_->running) all.push_back(t);
  for (auto& t : all) Remove(t);
  impl_->failedToStart.clear();
  for (auto& t : all) {
    if (!t->request) continue;
    std::shared_ptr<WebRequest> keep = t->request->shared_from_this();
    if (keep->downloadHandler) keep->downloadHandler->MarkDone();
    keep->FinishInternal(WebRequestResult::ConnectionError, 0, "Request aborted");
  }
}

}  // namespace engine
