// Script HTTP requests over the engine's web requests, without blocking a frame.
// Each sent request is a frame-stepped task of the manager's object that calls
// the callback once the request has finished, successfully or not; the callback
// reads the outcome from the request. A soft restart stops every task (their
// callbacks never run, even when a transfer completes later).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/web_request.h"
#include "foundation/mono_singleton.h"
#include "foundation/types.h"

namespace VDX {

class HttpManager : public MonoSingleton<HttpManager> {
 public:
  using RequestPtr = std::shared_ptr<engine::WebRequest>;
  using Callback = std::function<void(RequestPtr)>;

  VDX_OBJECT_TYPE(HttpManager, engine::Component)
  unsigned FrameHooks() const override { return 0; }

  void SendWebRequest(RequestPtr request, Callback callback);
  void KillAll();
  void ClearAllWebRequest() { KillAll(); }
  // KillAll on the instance if there is one (a restart must not create it).
  static void KillAllIfRunning();
  // Tasks still waiting for their request (tests, diagnostics).
  int RunningCount() const;

  static RequestPtr CreateWebRequest() { return engine::WebRequest::Create(); }
  static RequestPtr CreateWebRequestByUseHttpContinue(bool isContinue);
  static RequestPtr CreateWebRequestByUrl(const std::string& url) { return engine::WebRequest::Create(url); }
  static RequestPtr CreateWebRequestByUrlMethod(const std::string& url, const std::string& method) {
    return engine::WebRequest::Create(url, method);
  }
  static std::shared_ptr<engine::UploadHandlerRaw> CreateUploadHandlerRaw(const std::string& data) {
    return std::make_shared<engine::UploadHandlerRaw>(data);
  }
  static void ClearCookieCache() { engine::WebRequest::ClearCookieCache(); }
  static void ClearCookieCacheByUrl(const std::string& url) { engine::WebRequest::ClearCookieCache(url); }
  static std::string GetResponseHeader(const RequestPtr& request, const std::string& name) {
    return request ? request->GetResponseHeader(name) : std::string();
  }
  static Bytes XXTEAEncryptToBytes(const std::string& data, const std::string& key);
  static std::string XXTEADecryptToString(const std::optional<Bytes>& data, const std::string& key);

 private:
  std::vector<std::weak_ptr<engine::CoroutineState>> tasks_;
};

}  // namespace VDX
