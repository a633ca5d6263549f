/*
 * Turns a request object into a libcurl transfer, feeds what arrives back into the object, and
 * settles its result. WebRequestSystem calls SetUp and adds the easy handle to its multi handle;
 * as that is driven, the callbacks fill in headers, body and progress, and Finish maps the end to
 * one result. The transfer points back to the request with a raw pointer that the request's
 * destructor clears, so each callback checks it first. Larger download buffers pass between
 * handlers through a small mutex-guarded pool.
 */
#include "engine/web/web_request.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/web/cookie_jar.h"
#include "engine/web/transfer.h"
#include "engine/web/web_request_system.h"

namespace engine {
namespace {

std::atomic<int> g_live{0};

// Caps the buffer reserved from a server's Content-Length: the body still
// arrives whole, but a lying header cannot make us allocate gigabytes up front.
constexpr std::uint64_t kMaxReserve = 64ull << 20;

// Sizes are compared first because std::equal reads as many characters of `b` as `a` has;
// std::tolower needs the unsigned values.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string Trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

bool StartsWithIgnoreCase(const std::string& s, const char* prefix) {
  std::string p(prefix);
  return s.size() >= p.size() && EqualsIgnoreCase(s.substr(0, p.size()), p);
}

// ---- libcurl callbacks ----

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<WebRequest::Transfer*>(user);
  // libcurl treats a return other than `n` as a write error and ends the transfer.
  size_t n = size * count;
  if (!t->request) return 0;  // owner gone: stop the transfer
  WebRequest& r = *t->request;
  r.downloadedBytes_ += n;
  if (r.downloadHandler) r.downloadHandler->ReceiveData(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<WebRequest::Transfer*>(user);
  size_t n = size * count;
  if (!t->request) return 0;
  WebRequest& r = *t->request;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (StartsWithIgnoreCase(line, "HTTP/")) {
    // A new response (after a redirect or an interim 100): its headers replace the last.
    r.statusLine_ = line;
    r.responseHeaders_.clear();
    return n;
  }
  // Only the first colon separates: "Host: a:80" gives "Host" and "a:80". The blank line ending
  // the headers has none and is accepted without an entry.
  auto colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return n;
  std::string name = Trim(line.substr(0, colon));
  std::string value = Trim(line.substr(colon + 1));
  if (EqualsIgnoreCase(name, "Content-Length") && r.downloadHandler) {
    // std::stoull throws on text that is not a number or is out of range. Swallowing that still
    // records the header and keeps the exception out of libcurl's C code.
    try {
      std::uint64_t len = std::stoull(value);
      r.downloadTotal_ = len;
      // The total keeps the announced size for progress and only the reservation is capped: 200
      // MiB announced reserves 64 MiB.
      r.downloadHandler->ReceiveContentLength(std::min(len, kMaxReserve));
    } catch (...) {
    }
  }
  r.responseHeaders_.emplace_back(std::move(name), std::move(value));
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<WebRequest::Transfer*>(user);
  if (!t->request) return 1;
  WebRequest& r = *t->request;
  // libcurl passes 0 while a size is unknown; skipping it preserves a total already taken from
  // Content-Length or, for uploads, from SetUp.
  if (dltotal > 0) r.downloadTotal_ = static_cast<std::uint64_t>(dltotal);
  (void)dlnow;
  if (ultotal > 0) r.uploadTotal_ = static_cast<std::uint64_t>(ultotal);
  r.uploadedBytes_ = static_cast<std::uint64_t>(ulnow);
  return 0;
}

bool ValidHeaderText(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// libcurl takes URLs as written on the wire: spaces, control and non-ASCII bytes
// (common in local paths) are percent-encoded. In a file URL '?' and '#' are
// parts of the file name, not a query or fragment.
std::string EncodeUrl(const std::string& url) {
  const bool file = StartsWithIgnoreCase(url, "file:");
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    // '%' passes unchanged, so an already encoded URL is not encoded twice. A space becomes "%20"
    // and the byte 0xE9 becomes "%E9".
    bool encode = c <= 0x20 || c >= 0x7f || (file && (c == '?' || c == '#'));
    if (encode) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

namespace web_detail {

// The static's initializer runs once, even with concurrent first calls, and does libcurl's global
// set-up before creating the share. Handles attached to it have cookies, DNS results and TLS
// sessions in common.
CURLSH* SharedState() {
  static CURLSH* share = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* s = curl_share_init();
    curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return s;
  }();
  return share;
}

// On false, `*error` holds the reason and Start queues the failure; a handle already created is
// freed by the Transfer destructor. libcurl gets raw pointers into `t` (callback data, error
// buffer, body), so `t` must stay at its address and outlive the easy handle.
bool SetUp(WebRequest& r, WebRequest::Transfer& t, std::string* error) {
  if (r.url.empty()) {
    *error = "No URL given";
    return false;
  }
  t.easy = curl_easy_init();
  if (!t.easy) {
    *error = "Cannot create the transfer";
    return false;
  }
  CURL* e = t.easy;
  t.url = EncodeUrl(r.url);
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Only web and local-file URLs; a redirect may never switch to a local file.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // What was asked for over https is not handed to a plain-text server behind it.
  t.httpsOnly = StartsWithIgnoreCase(t.url, "https:") && !r.allowInsecureRedirect;
  // Applies to each hop. A refused one ends the transfer with CURLE_UNSUPPORTED_PROTOCOL, which
  // Finish turns into a clearer message.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t.httpsOnly ? "https" : "http,https");
  // With a limit of 0 or less a redirect is not followed: the 3xx response itself becomes the
  // answer and, being below 400, is not a ProtocolError.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.redirectLimit > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, r.redirectLimit)));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!WebRequestSystem::caInfo().empty()) curl_easy_setopt(e, CURLOPT_CAINFO, WebRequestSystem::caInfo().c_str());
  curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(std::max(0, r.timeout)));
  // The curl tool's size: the buffer (one more byte than this) stays below the
  // allocator's mapping threshold, so it comes from the heap and is reused
  // instead of being mapped and unmapped, with a page fault per 4 KiB, for
  // every transfer.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 100L * 1024L);
  curl_easy_setopt(e, CURLOPT_SHARE, SharedState());
  curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  std::string method = r.method.empty() ? WebRequest::kHttpVerbGET : r.method;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (!ValidHeaderText(method) || method.find(' ') != std::string::npos) {
    *error = "Invalid method";
    return false;
  }
  bool hasBody = r.uploadHandler != nullptr;
  if (hasBody) t.body = r.uploadHandler->data();
  if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (hasBody || method == "POST") {
    // POST mode is what makes libcurl send the buffer; the verb is then replaced where needed, so
    // a PUT with a body runs as a POST named "PUT".
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    // libcurl does not copy this data, so `t.body` must stay unchanged while the transfer runs. A
    // null pointer would make libcurl ask a read callback for the body, hence the "" for an empty
    // one.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.empty() ? "" : reinterpret_cast<const char*>(t.body.data()));
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  bool hasContentType = false;
  for (const auto& [name, value] : r.requestHeaders_) {
    if (EqualsIgnoreCase(name, "Content-Type")) hasContentType = true;
    if (EqualsIgnoreCase(name, "Expect")) continue;  // governed by useHttpContinue
    t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
  }
  if (hasBody || method == "POST") {
    // Without this header libcurl would label the body as form data. One set on the request takes
    // precedence over the handler's type.
    if (!hasContentType) {
      std::string type = r.uploadHandler && !r.uploadHandler->contentType.empty() ? r.uploadHandler->contentType
                                                                                  : "application/octet-stream";
      if (ValidHeaderText(type)) t.headers = curl_slist_append(t.headers, ("Content-Type: " + type).c_str());
    }
    // A name with nothing after the colon removes the Expect header that libcurl may otherwise add
    // by itself for larger bodies.
    t.headers = curl_slist_append(t.headers, r.useHttpContinue && !t.body.empty() ? "Expect: 100-continue" : "Expect:");
  }
  if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  r.uploadTotal_ = t.body.size();
  return true;
}

// Poll calls this after the handle has left the multi handle, and keeps the request alive
// meanwhile. Failures are judged in order: transport, HTTP status, then the handler's view of the
// body. The handler is marked done before FinishInternal, so code woken by completion finds it so.
void Finish(WebRequest& r, WebRequest::Transfer& t, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) r.finalUrl_ = effective;
  if (code != CURLE_OK) {
    std::string text;
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT: text = "Request timeout"; break;
      case CURLE_COULDNT_CONNECT: text = "Cannot connect to destination host"; break;
      case CURLE_COULDNT_RESOLVE_HOST: text = "Cannot resolve destination host"; break;
      case CURLE_COULDNT_RESOLVE_PROXY: text = "Cannot resolve proxy"; break;
      case CURLE_PEER_FAILED_VERIFICATION: text = "SSL peer certificate or SSH remote key was not OK"; break;
      case CURLE_SSL_CONNECT_ERROR: text = "Unable to complete SSL connection"; break;
      case CURLE_FILE_COULDNT_READ_FILE: text = "Cannot read file"; break;
      case CURLE_TOO_MANY_REDIRECTS: text = "Redirect limit exceeded"; break;
      // libcurl gives this code for a disallowed scheme and for a refused redirect alike. It is
      // the latter when an https-only transfer was heading to http, seen as the pending redirect
      // target or else as the effective URL.
      case CURLE_UNSUPPORTED_PROTOCOL: {
        char* next = nullptr;
        bool refusedRedirect = t.httpsOnly && curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &next) == CURLE_OK &&
                               next && StartsWithIgnoreCase(next, "http:");
        if (!refusedRedirect && t.httpsOnly && StartsWithIgnoreCase(r.finalUrl_, "http:")) refusedRedirect = true;
        text = refusedRedirect ? "Redirect from https to http refused" : "Unsupported protocol";
        break;
      }
      case CURLE_GOT_NOTHING: text = "Received no data in response"; break;
      default: text = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code); break;
    }
    if (r.downloadHandler) r.downloadHandler->MarkDone();
    r.FinishInternal(WebRequestResult::ConnectionError, status, std::move(text));
    return;
  }
  bool http = StartsWithIgnoreCase(r.finalUrl_.empty() ? r.url : r.finalUrl_, "http");
  // CompleteContent is skipped here, so a texture handler does not try to decode an error page;
  // the bytes received stay readable through data().
  if (http && status >= 400) {
    std::string line = Trim(r.statusLine_);
    if (line.empty()) line = "HTTP/1.1 " + std::to_string(status);
    if (r.downloadHandler) r.downloadHandler->MarkDone();
    r.FinishInternal(WebRequestResult::ProtocolError, status, std::move(line));
    return;
  }
  if (r.downloadHandler) {
    std::string err;
    if (!r.downloadHandler->CompleteContent(&err)) {
      r.downloadHandler->MarkDone();
      r.FinishInternal(WebRequestResult::DataProcessingError, status, err.empty() ? "Cannot process data" : err);
      return;
    }
  }
  r.FinishInternal(WebRequestResult::Success, status, {});
}

}  // namespace web_detail

// The easy handle refers to the header list, so it goes first. The system's running map holds the
// transfer until Remove has detached the handle from the multi handle.
WebRequest::Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  if (headers) curl_slist_free_all(headers);
}

const char* WebRequestResultName(WebRequestResult r) { return NameOf(r, "Unknown"); }

namespace {
// A few buffers of finished downloads, kept for the next ones. Bounded: at most
// kSpareBuffers, each of kSpareSmallest to kSpareBytes capacity (others are freed).
constexpr std::size_t kSpareBuffers = 4;
constexpr std::size_t kSpareBytes = 1u << 20;
constexpr std::size_t kSpareSmallest = 64u << 10;
struct SpareBuffers {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> buffers;
};
SpareBuffers& Spares() {
  static auto* spares = new SpareBuffers();  // handlers may go during static destruction
  return *spares;
}
}  // namespace

// A capacity of 100 KiB is kept if the pool has room; one of 2 MiB is freed as usual. clear()
// drops the contents but keeps the capacity.
DownloadHandler::~DownloadHandler() {
  if (data_.capacity() < kSpareSmallest || data_.capacity() > kSpareBytes) return;
  SpareBuffers& s = Spares();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.buffers.size() >= kSpareBuffers) return;
  data_.clear();
  s.buffers.push_back(std::move(data_));
}

void DownloadHandler::TakeSpareBuffer(std::size_t size) {
  // Small bodies come cheaply from the heap as they are.
  if (size < kSpareSmallest || size > kSpareBytes) return;
  SpareBuffers& s = Spares();
  std::lock_guard<std::mutex> lock(s.mutex);
  // With spares of 128 and 512 KiB, a request for 100 KiB takes the 128 and leaves the larger for
  // a body that needs it.
  auto best = s.buffers.end();  // the smallest that holds `size`
  for (auto it = s.buffers.begin(); it != s.buffers.end(); ++it) {
    // Requiring more capacity than `data_` has also means its contents fit below without a
    // reallocation.
    if (it->capacity() < size || it->capacity() <= data_.capacity()) continue;
    if (best == s.buffers.end() || it->capacity() < best->capacity()) best = it;
  }
  if (best == s.buffers.end()) return;
  std::vector<std::uint8_t> spare = std::move(*best);
  s.buffers.erase(best);
  spare.assign(data_.begin(), data_.end());  // what arrived so far (nothing, normally)
  data_.swap(spare);
  spare.clear();
  // The handler's old buffer can take the place just vacated under the same lock, so the pool does
  // not grow past its limit.
  if (spare.capacity() >= kSpareSmallest && spare.capacity() <= kSpareBytes) s.buffers.push_back(std::move(spare));
}

// `texture_` is set only after a successful decode, so it stays null on failure, while `done_` is
// set either way.
bool DownloadHandlerTexture::CompleteContent(std::string* error) {
  auto tex = std::make_shared<Texture2D>();
  if (!tex->LoadImage(data_, error)) {
    done_ = true;
    return false;
  }
  texture_ = std::move(tex);
  done_ = true;
  return true;
}

float WebRequestAsyncOperation::progress() const {
  if (isDone()) return 1.0f;
  return request_ ? request_->downloadProgress() : 0.0f;
}

WebRequest::WebRequest() { ++g_live; }

// The back pointer is cleared first: Poll's list of finished transfers may still hold this one and
// skips it once `request` is null. Remove then detaches a transfer still running.
WebRequest::~WebRequest() {
  if (transfer_) {
    transfer_->request = nullptr;
    if (!transfer_->finished && transfer_->system) transfer_->system->Remove(transfer_);
  }
  --g_live;
}

int WebRequest::LiveCount() { return g_live.load(); }

std::shared_ptr<WebRequest> WebRequest::Create() { return std::shared_ptr<WebRequest>(new WebRequest()); }

std::shared_ptr<WebRequest> WebRequest::Create(std::string u, std::string m) {
  auto r = Create();
  r->url = std::move(u);
  r->method = std::move(m);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string u) {
  auto r = Create(std::move(u), kHttpVerbGET);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string u) {
  auto r = Create(std::move(u), kHttpVerbGET);
  r->downloadHandler = std::make_shared<DownloadHandlerTexture>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string u, const std::string& body, std::string contentType) {
  auto r = Create(std::move(u), kHttpVerbPOST);
  auto up = std::make_shared<UploadHandlerRaw>(body);
  up->contentType = std::move(contentType);
  r->uploadHandler = up;
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string u, const std::string& body) {
  auto r = Create(std::move(u), kHttpVerbPUT);
  r->uploadHandler = std::make_shared<UploadHandlerRaw>(body);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string u) { return Create(std::move(u), kHttpVerbHEAD); }

std::shared_ptr<WebRequest> WebRequest::Delete(std::string u) {
  auto r = Create(std::move(u), kHttpVerbDELETE);
  r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  // A line break would let a value smuggle extra headers or a second request.
  if (name.empty() || !ValidHeaderText(name) || !ValidHeaderText(value) || name.find(':') != std::string::npos) {
    Debug::LogError("WebRequest: refused invalid request header \"" + name + "\"");
    return;
  }
  // Setting a name again replaces the value but keeps the first spelling and position: "accept"
  // after "Accept" stays "Accept".
  for (auto& h : requestHeaders_) {
    if (EqualsIgnoreCase(h.first, name)) {
      h.second = value;
      return;
    }
  }
  requestHeaders_.emplace_back(name, value);
}

std::string WebRequest::GetRequestHeader(const std::string& name) const {
  for (const auto& h : requestHeaders_)
    if (EqualsIgnoreCase(h.first, name)) return h.second;
  return {};
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  // The last one wins, as with repeated headers the later value is the current one.
  for (auto it = responseHeaders_.rbegin(); it != responseHeaders_.rend(); ++it)
    if (EqualsIgnoreCase(it->first, name)) return it->second;
  return {};
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  // Also avoids dividing by zero. 50 of 200 bytes gives 0.25; the clamp covers more bytes arriving
  // than announced.
  if (downloadTotal_ == 0) return 0.0f;
  return std::clamp(static_cast<float>(downloadedBytes_) / static_cast<float>(downloadTotal_), 0.0f, 1.0f);
}

float WebRequest::uploadProgress() const {
  if (done_) return 1.0f;
  if (uploadTotal_ == 0) return 0.0f;
  return std::clamp(static_cast<float>(uploadedBytes_) / static_cast<float>(uploadTotal_), 0.0f, 1.0f);
}

WebRequestAsyncOperationPtr WebRequest::SendWebRequest() {
  // The request holds its operation weakly, because the operation holds the request and two strong
  // links would keep both alive. If the first one was dropped, a new one is made, completed here
  // when done since FinishInternal acts only once.
  if (sent_) {
    if (auto op = operation_.lock()) return op;
    auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    operation_ = op;
    if (done_) op->Complete();
    return op;
  }
  sent_ = true;
  auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
  operation_ = op;
  // `operation_` must be set by now so that completion finds it. A failed start is queued for a
  // later poll, so the caller gets the operation first.
  WebRequestSystem::Current().Start(shared_from_this());
  return op;
}

void WebRequest::Abort() {
  if (!transfer_ || transfer_->finished) return;
  // Completion may run code that releases the last outside reference; this one keeps the object
  // alive until the call ends.
  auto keep = shared_from_this();
  if (transfer_->system) transfer_->system->Remove(transfer_);
  transfer_->finished = true;
  if (downloadHandler) downloadHandler->MarkDone();
  FinishInternal(WebRequestResult::ConnectionError, 0, "Request aborted");
}

void WebRequest::Dispose() {
  Abort();
  uploadHandler.reset();
  downloadHandler.reset();
}

void WebRequest::FinishInternal(WebRequestResult result, long code, std::string error) {
  // The first outcome stands, and a later one changes nothing. The results are stored before the
  // operation completes, as that may resume code that reads them.
  if (done_) return;
  done_ = true;
  result_ = result;
  responseCode_ = code;
  error_ = std::move(error);
  if (auto op = operation_.lock()) op->Complete();
}

void WebRequest::ClearCookieCache() { web_detail::CookieJar::Clear(); }

void WebRequest::ClearCookieCache(const std::string& url) { web_detail::CookieJar::Clear(url); }

std::vector<std::pair<std::string, std::string>> WebRequest::GetCookies(const std::string& url) {
  return web_detail::CookieJar::CookiesFor(url);
}

}  // namespace engine
