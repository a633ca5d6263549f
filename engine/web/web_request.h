// Web requests on libcurl's multi interface. Sending never blocks: the transfer is
// advanced by the frame loop (WebRequestSystem, in the engine systems' EarlyUpdate)
// and completes on a later frame.
//
//   auto req = engine::WebRequest::Get("https://example.org/a.json");
//   req->timeout = 10;
//   auto op = req->SendWebRequest();
//   co_await engine::WaitUntilDone{op};
//   if (req->result() == engine::WebRequestResult::Success) use(req->downloadHandler()->text());
//
// URLs: http, https (certificate and host name verified) and file. Redirects are
// followed (at most redirectLimit) to http and https only, so a server can never
// make a request read a local file. A request made over https stays on https:
// a redirect to plain http is refused unless allowInsecureRedirect is set.
//
// Lifetime: whoever holds the WebRequest owns the transfer. A request dropped by
// every holder while in flight is aborted and all its resources freed at once.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/enum_names.h"

namespace engine {

class Texture2D;
class WebRequest;

enum class WebRequestResult : int {
  InProgress = 0,
  Success = 1,
  ConnectionError = 2,      // no answer: refused, unresolved, timed out, TLS failure, unreadable file
  ProtocolError = 3,        // the server answered with a status of 400 or above
  DataProcessingError = 4,  // the body arrived but its handler could not use it (bad image)
};
constexpr auto EnumNames(WebRequestResult) {
  using enum WebRequestResult;
  return engine::MakeEnumNames<WebRequestResult>({{"InProgress", InProgress}, {"Success", Success},
      {"ConnectionError", ConnectionError}, {"ProtocolError", ProtocolError},
      {"DataProcessingError", DataProcessingError}});
}
const char* WebRequestResultName(WebRequestResult r);

// A request body sent as is.
class UploadHandler {
 public:
  virtual ~UploadHandler() = default;
  const std::vector<std::uint8_t>& data() const { return data_; }
  // Sent as the Content-Type header unless the request sets one itself;
  // empty means "application/octet-stream".
  std::string contentType;

 protected:
  std::vector<std::uint8_t> data_;
};

class UploadHandlerRaw : public UploadHandler {
 public:
  explicit UploadHandlerRaw(std::vector<std::uint8_t> data) { data_ = std::move(data); }
  explicit UploadHandlerRaw(const std::string& utf8) { data_.assign(utf8.begin(), utf8.end()); }
};

// Receives the response body.
class DownloadHandler {
 public:
  // Its buffer goes back to the web layer's few spare ones, for the next body.
  virtual ~DownloadHandler();
  // The body received so far (the whole body once done).
  const std::vector<std::uint8_t>& data() const { return data_; }
  std::string text() const { return std::string(data_.begin(), data_.end()); }
  bool isDone() const { return done_; }

  // ---- called by the transfer ----
  virtual void ReceiveData(const char* bytes, std::size_t size) {
    if (data_.capacity() == 0) TakeSpareBuffer(size);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes);  // same type: a plain block copy
    data_.insert(data_.end(), b, b + size);
  }
  virtual void ReceiveContentLength(std::uint64_t length) {
    if (data_.capacity() < length) TakeSpareBuffer(static_cast<std::size_t>(length));
    data_.reserve(static_cast<std::size_t>(length));
  }
  // Called once the body is complete (only on success). False: the handler could
  // not use the body; `error` says why. The request then reports DataProcessingError.
  virtual bool CompleteContent(std::string* /*error*/) { done_ = true; return true; }
  void MarkDone() { done_ = true; }

 protected:
  std::vector<std::uint8_t> data_;
  bool done_ = false;

 private:
  // An empty buffer of a finished download with room for `size` bytes, when one
  // is spare. Memory the allocator hands out fresh costs a page fault per 4 KiB
  // on first touch; reused, a stream of downloads writes into warm pages.
  void TakeSpareBuffer(std::size_t size);
};

class DownloadHandlerBuffer : public DownloadHandler {};

// Decodes the body as a PNG image into a texture.
class DownloadHandlerTexture : public DownloadHandler {
 public:
  DownloadHandlerTexture() = default;
  bool CompleteContent(std::string* error) override;
  // The decoded texture; null until done or when decoding failed.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture2D> texture_;
};

// The completion of a sent request; a frame-stepped task can co_await it.
class WebRequestAsyncOperation : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : request_(std::move(request)) {}
  // The request (the operation keeps it alive while held).
  const std::shared_ptr<WebRequest>& webRequest() const { return request_; }
  float progress() const override;

 private:
  std::shared_ptr<WebRequest> request_;
};
using WebRequestAsyncOperationPtr = std::shared_ptr<WebRequestAsyncOperation>;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static constexpr const char* kHttpVerbGET = "GET";
  static constexpr const char* kHttpVerbPOST = "POST";
  static constexpr const char* kHttpVerbPUT = "PUT";
  static constexpr const char* kHttpVerbHEAD = "HEAD";
  static constexpr const char* kHttpVerbDELETE = "DELETE";

  // An empty request: no URL, method GET, no handlers.
  static std::shared_ptr<WebRequest> Create();
  static std::shared_ptr<WebRequest> Create(std::string url, std::string method = kHttpVerbGET);
  // GET with a buffer download handler.
  static std::shared_ptr<WebRequest> Get(std::string url);
  // GET with a texture download handler.
  static std::shared_ptr<WebRequest> GetTexture(std::string url);
  // POST of a raw body with a buffer download handler.
  static std::shared_ptr<WebRequest> Post(std::string url, const std::string& body,
                                          std::string contentType = "application/octet-stream");
  static std::shared_ptr<WebRequest> Put(std::string url, const std::string& body);
  static std::shared_ptr<WebRequest> Head(std::string url);
  static std::shared_ptr<WebRequest> Delete(std::string url);

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // ---- set before sending ----
  std::string url;
  std::string method = kHttpVerbGET;
  int timeout = 0;             // seconds for the whole transfer; 0: none
  int redirectLimit = 32;
  bool allowInsecureRedirect = false;  // let an https request follow a redirect to http
  bool useHttpContinue = true; // send "Expect: 100-continue" with a body (false: never)
  void SetRequestHeader(const std::string& name, const std::string& value);
  std::string GetRequestHeader(const std::string& name) const;
  std::shared_ptr<UploadHandler> uploadHandler;
  std::shared_ptr<DownloadHandler> downloadHandler;

  // Starts the transfer (once; later calls return the same operation). Needs a
  // running player, whose frame loop advances it.
  WebRequestAsyncOperationPtr SendWebRequest();
  // Stops a running transfer now; it finishes as a ConnectionError "Request aborted".
  void Abort();
  // Aborts a running transfer and drops the handlers.
  void Dispose();

  // ---- results ----
  bool isDone() const { return done_; }
  bool isSent() const { return sent_; }
  WebRequestResult result() const { return result_; }
  bool isNetworkError() const { return result_ == WebRequestResult::ConnectionError; }
  bool isHttpError() const { return result_ == WebRequestResult::ProtocolError; }
  // Status of the last response (0 for file URLs and without an answer).
  long responseCode() const { return responseCode_; }
  // Empty on success; the reason otherwise ("HTTP/1.1 404 Not Found", "Request timeout", ...).
  const std::string& error() const { return error_; }
  // 0 to 1; 0 while the length is unknown, 1 once done.
  float downloadProgress() const;
  float uploadProgress() const;
  std::uint64_t downloadedBytes() const { return downloadedBytes_; }
  std::uint64_t uploadedBytes() const { return uploadedBytes_; }
  // Headers of the final response (names as the server wrote them; lookup ignores case).
  std::string GetResponseHeader(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const { return responseHeaders_; }
  // The final URL after redirects.
  const std::string& finalUrl() const { return finalUrl_; }

  // Cookies: every request shares one cookie store for the process.
  static void ClearCookieCache();
  // Forgets the cookies that would be sent to `url` (its domain and path).
  static void ClearCookieCache(const std::string& url);
  // Cookies the store would send to `url`, as "name=value" pairs (tests, diagnostics).
  static std::vector<std::pair<std::string, std::string>> GetCookies(const std::string& url);

  // Live request objects in the process (leak checks).
  static int LiveCount();

  // ---- internal, used by the transfer engine ----
  struct Transfer;
  WebRequest();
  void FinishInternal(WebRequestResult result, long code, std::string error);
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  std::string statusLine_;
  std::string finalUrl_;
  std::uint64_t downloadedBytes_ = 0, downloadTotal_ = 0;
  std::uint64_t uploadedBytes_ = 0, uploadTotal_ = 0;
  std::shared_ptr<Transfer> transfer_;
  std::weak_ptr<WebRequestAsyncOperation> operation_;

 private:
  bool sent_ = false;
  bool done_ = false;
  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
};
using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
