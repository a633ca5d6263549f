/*
 * Runs a loopback HTTP server whose answers a test can bend while requests are in flight. Each
 * request enters PreRoute on a library thread, is counted, waits out any silence, and then goes to
 * Serve, for a GET or HEAD with a stored file or a fault, or falls through to the routes. One
 * mutex guards the files, switches and request counters; bodies are streamed without it, from
 * shared strings, so a slow transfer does not hold up the test thread. The two port classes at the
 * end are bare sockets for connections that hang or are refused.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vdxtest {

namespace {

int LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return -1;
  return ntohs(a.sin_port);
}

int PeerPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return -1;
  return ntohs(a.sin_port);
}

// The server's end of the connection from `peerPort`: the accepted socket whose
// local port is ours and whose peer is that port (unique on loopback).
int FindConnection(int serverPort, int peerPort) {
  // /proc/self/fd has an entry per open descriptor of this process. A test's client may live in
  // the same process, but its socket has the two ports the other way round, and the listening
  // socket has no peer, so neither matches.
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    if (LocalPort(static_cast<int>(fd)) == serverPort && PeerPort(static_cast<int>(fd)) == peerPort) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Drops the connection with a reset: no linger, and the socket closed under the
// server's feet. /dev/null takes over its descriptor number, so the server's
// own close later closes that and nothing else.
void ResetConnection(int serverPort, int peerPort) {
  int fd = FindConnection(serverPort, peerPort);
  if (fd < 0) return;
  // Linger on with a zero timeout: closing then sends RST and discards unsent data, where a plain
  // close would end with FIN.
  linger off{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  // dup2 closes the socket and refills its number in one step, so no other thread can be given
  // that number in between.
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, fd);
  ::close(null);
}

// "bytes=a-b", "bytes=a-", "bytes=-n" against a body of `size` bytes: the first
// and last byte, or nullopt for what this server does not split (several
// ranges, garbage). `unsatisfiable` is set when the range starts past the end.
std::optional<std::pair<std::size_t, std::size_t>> ParseRange(const std::string& header, std::size_t size,
                                                               bool& unsatisfiable) {
  unsatisfiable = false;
  const std::string prefix = "bytes=";
  if (header.rfind(prefix, 0) != 0) return std::nullopt;
  std::string ranges = header.substr(prefix.size());
  if (ranges.find(',') != std::string::npos) return std::nullopt;
  auto dash = ranges.find('-');
  if (dash == std::string::npos) return std::nullopt;
  std::string a = ranges.substr(0, dash), b = ranges.substr(dash + 1);
  // Digits only, since stoull by itself would also accept a sign or leading blanks; this also
  // rejects the "2-3" left over from "1-2-3".
  auto number = [](const std::string& s, std::size_t& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = static_cast<std::size_t>(std::stoull(s));
    return true;
  };
  std::size_t first = 0, last = 0;
  if (a.empty()) {  // the last n bytes
    std::size_t n = 0;
    if (!number(b, n) || n == 0) return std::nullopt;
    if (size == 0) {
      unsatisfiable = true;
      return std::nullopt;
    }
    // With 200000 bytes, "-5" gives 199995 to 199999; asking for more than there is gives the
    // whole body.
    first = n >= size ? 0 : size - n;
    last = size - 1;
  } else {
    if (!number(a, first)) return std::nullopt;
    // An open end runs to the last byte; the zero case keeps size - 1 from wrapping round and is
    // then refused below, as first >= 0 holds. A reversed range such as "9-3" counts as garbage,
    // not as unsatisfiable.
    if (b.empty()) {
      last = size == 0 ? 0 : size - 1;
    } else if (!number(b, last) || last < first) {
      return std::nullopt;
    }
    if (first >= size) {
      unsatisfiable = true;
      return std::nullopt;
    }
    last = std::min(last, size - 1);
  }
  return std::pair{first, last};
}

}  // namespace

HttpServer::HttpServer() : HttpServer(std::make_unique<httplib::Server>()) {}

HttpServer::HttpServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}

// stopping_ is set and announced before the stop: a handler still waiting in a silence would
// otherwise keep the join from finishing. Setting it under the mutex means a waiter cannot check
// the old value and then miss the wake-up.
HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (started_) {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
}

void HttpServer::Start() {
  if (started_) return;
  // Every request is counted as it arrives; the served files and the switches
  // come before the routes, so that routes may be added while running.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return PreRoute(req, res) ? httplib::Server::HandlerResponse::Handled
                              : httplib::Server::HandlerResponse::Unhandled;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: no free port on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  started_ = true;
  // A loaded machine can take well over a second to get the accept loop going.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Replaces any earlier file at the path. Responses already under way hold the old string through
// their shared pointer and finish with it.
void HttpServer::Put(const std::string& path, std::string body, std::string contentType) {
  std::lock_guard<std::mutex> lock(m_);
  files_[path] = File{std::make_shared<const std::string>(std::move(body)), std::move(contentType)};
}

void HttpServer::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  files_.erase(path);
}

void HttpServer::SetStatus(const std::string& path, int status) {
  std::lock_guard<std::mutex> lock(m_);
  faults_[path].status = status;
}

void HttpServer::ResetAfter(const std::string& path, std::size_t bodyBytes) {
  std::lock_guard<std::mutex> lock(m_);
  faults_[path].resetAfter = bodyBytes;
}

void HttpServer::CutShortAfter(const std::string& path, std::size_t bodyBytes) {
  std::lock_guard<std::mutex> lock(m_);
  faults_[path].cutAfter = bodyBytes;
}

void HttpServer::Silence(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  silent_.insert(path);
}

void HttpServer::Resume(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(m_);
    silent_.erase(path);
  }
  // All waiters are woken because they share one condition variable whatever their path; each
  // rechecks its own and goes back to sleep if still silenced.
  cv_.notify_all();
}

void HttpServer::Clear(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(m_);
    faults_.erase(path);
    silent_.erase(path);
  }
  cv_.notify_all();
}

void HttpServer::StopAnswering() {
  std::lock_guard<std::mutex> lock(m_);
  silentAll_ = true;
}

void HttpServer::ResumeAnswering() {
  {
    std::lock_guard<std::mutex> lock(m_);
    silentAll_ = false;
  }
  cv_.notify_all();
}

void HttpServer::SetRanges(Ranges mode) {
  std::lock_guard<std::mutex> lock(m_);
  ranges_ = mode;
}

int HttpServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(m_);
  return static_cast<int>(order_.size());
}

int HttpServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::vector<std::string> HttpServer::Order() const {
  std::lock_guard<std::mutex> lock(m_);
  return order_;
}

std::string HttpServer::LastRange(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = lastRange_.find(path);
  return it == lastRange_.end() ? std::string() : it->second;
}

void HttpServer::ClearCounters() {
  std::lock_guard<std::mutex> lock(m_);
  order_.clear();
  hits_.clear();
  lastRange_.clear();
  bytesSent_ = 0;
}

// Called with the lock held; the wait releases it, so switches can be flipped meanwhile, and takes
// it again before returning. Stopping overrides every silence.
bool HttpServer::WaitUntilAnswering(std::unique_lock<std::mutex>& lock, const std::string& path) {
  cv_.wait(lock, [&] { return stopping_ || (!silentAll_ && !silent_.count(path)); });
  return !stopping_;
}

bool HttpServer::PreRoute(const httplib::Request& req, httplib::Response& res) {
  std::unique_lock<std::mutex> lock(m_);
  order_.push_back(req.path);
  hits_[req.path]++;
  lastRange_[req.path] = req.get_header_value("Range");
  // Counted before this wait, so a test can poll Hits() to learn that a request is being held.
  // Files and faults are looked up after it, so changes made during the silence take effect.
  if (!WaitUntilAnswering(lock, req.path)) {
    res.status = 503;
    return true;
  }
  const bool get = req.method == "GET" || req.method == "HEAD";
  if (!get || (!files_.count(req.path) && !faults_.count(req.path))) return false;  // the routes' turn
  Serve(req, res, lock);
  return true;
}

// Enters with the lock held. The early answers return still holding it and PreRoute's unique_lock
// lets go; the path with a body copies what it needs and unlocks first.
void HttpServer::Serve(const httplib::Request& req, httplib::Response& res, std::unique_lock<std::mutex>& lock) {
  Fault fault;
  if (auto it = faults_.find(req.path); it != faults_.end()) fault = it->second;
  // Checked first, so a status wins over the reset and cut switches and needs no stored file.
  if (fault.status) {
    res.status = *fault.status;
    res.set_content("status " + std::to_string(*fault.status), "text/plain");
    return;
  }
  auto it = files_.find(req.path);
  if (it == files_.end()) {
    res.status = 404;  // empty, as for a path no route knows
    return;
  }
  std::shared_ptr<const std::string> body = it->second.body;
  const std::string contentType = it->second.contentType;
  const Ranges ranges = ranges_;
  lock.unlock();

  // Ranges are this server's to honour or ignore, not the library's.
  const_cast<httplib::Request&>(req).ranges.clear();
  std::size_t first = 0, count = body->size();
  if (ranges == Ranges::Honoured) {
    res.set_header("Accept-Ranges", "bytes");
    const std::string header = req.get_header_value("Range");
    bool unsatisfiable = false;
    if (!header.empty()) {
      if (auto range = ParseRange(header, body->size(), unsatisfiable)) {
        first = range->first;
        count = range->second - range->first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                            std::to_string(range->second) + "/" + std::to_string(body->size()));
      } else if (unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
        return;
      }
    }
  }

  // Where the body stops early, and how.
  std::optional<std::size_t> stopAt = fault.resetAfter ? fault.resetAfter : fault.cutAfter;
  // With both switches set, the reset's byte count is used and the connection is reset.
  const bool reset = fault.resetAfter.has_value();
  const int peerPort = req.remote_port;
  res.set_content_provider(
      count, contentType,
      [this, body, first, stopAt, reset, peerPort](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t n = std::min<std::size_t>(length, 64u << 10);
        bool stopping = false;
        // For a stop at 100000: the first call sends 65536, the second would reach 131072 and is
        // trimmed to 34464.
        if (stopAt && offset + n >= *stopAt) {
          n = *stopAt > offset ? *stopAt - offset : 0;
          stopping = true;
        }
        if (n > 0) {
          // Added before the write, so a client that has the bytes never sees a count that lacks
          // them; the counter is atomic because m_ is not held here.
          bytesSent_ += n;
          if (!sink.write(body->data() + first + offset, n)) return false;
        }
        if (stopping) {
          if (reset) ResetConnection(port_, peerPort);
          return false;  // the library closes the connection short of the length
        }
        return true;
      });
}

// sin_port stays 0, so the kernel picks a free port, read back with LocalPort. The kernel
// completes handshakes for the backlog by itself: a client connects and then waits for an answer.
SilentPort::SilentPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("silent port: cannot listen on 127.0.0.1");
  port_ = LocalPort(fd_);
}

SilentPort::~SilentPort() {
  if (fd_ >= 0) ::close(fd_);
}

// Holding the bind keeps the port from being handed out elsewhere; without a listen() on it, a
// connect fails at once.
RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("refusing port: cannot bind 127.0.0.1");
  port_ = LocalPort(fd_);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vdxtest
