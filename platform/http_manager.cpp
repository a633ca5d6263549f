/*
 * Runs each web request as a coroutine that waits for completion and then calls back. The
 * coroutine owns the request and the callback, while tasks_ holds only weak handles for counting.
 */
#include "platform/http_manager.h"

#include <algorithm>

#include "engine/core/coroutine.h"
#include "foundation/xxtea.h"

namespace VDX {

namespace {
// Both parameters are taken by value, so they are kept in the coroutine frame and outlive the
// caller across the wait.
engine::Task RunRequest(HttpManager::RequestPtr request, HttpManager::Callback callback) {
  engine::WebRequestAsyncOperationPtr op = request->SendWebRequest();
  engine::WaitUntil finished{[keep = request] { return keep->isDone(); }};
  co_await finished;
  (void)op;
  if (callback) callback(request);
}
}  // namespace

void HttpManager::SendWebRequest(RequestPtr request, Callback callback) {
  // Checked before anything is changed, so a null request leaves tasks_ as it was.
  if (!request) throw std::invalid_argument("HttpManager.SendWebRequest: the request is null");
  // Finished tasks are dropped at each send, which keeps the list from growing.
  std::erase_if(tasks_, [](const auto& t) { return t.expired(); });
  engine::Coroutine task = StartCoroutine(RunRequest(std::move(request), std::move(callback)));
  tasks_.push_back(task.state());
}

void HttpManager::KillAll() {
  // Stopping comes first: clearing weak handles alone would stop nothing.
  StopAllCoroutines();
  tasks_.clear();
}

void HttpManager::KillAllIfRunning() {
  if (HasInstance()) Instance()->KillAll();
}

int HttpManager::RunningCount() const {
  return static_cast<int>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) {
    return engine::Coroutine(t).IsRunning();
  }));
}

HttpManager::RequestPtr HttpManager::CreateWebRequestByUseHttpContinue(bool isContinue) {
  RequestPtr request = engine::WebRequest::Create();
  request->useHttpContinue = isContinue;
  return request;
}

Bytes HttpManager::XXTEAEncryptToBytes(const std::string& data, const std::string& key) {
  return XXTEA::Encrypt(std::string_view(data), std::string_view(key));
}

std::string HttpManager::XXTEADecryptToString(const std::optional<Bytes>& data, const std::string& key) {
  if (!data) return {};
  return XXTEA::DecryptToString(*data, std::string_view(key));
}

}  // namespace VDX
