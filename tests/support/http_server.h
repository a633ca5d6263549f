// An HTTP server on a free 127.0.0.1 port, serving on its own threads, for tests
// and benchmarks. Routes of one's own go on `routes()` (before or after Start());
// files put with Put() are served by the server itself, ahead of the routes, with
// switches for the faults a download must survive:
//   - a status code per path,
//   - a connection reset (RST) after some bytes of the body,
//   - a body cut short of its Content-Length (clean close after some bytes),
//   - a path, or the whole server, that stops answering until resumed,
//   - range requests honoured (206, Content-Range; 416 past the end) or ignored
//     (always the whole file with 200),
// and counters of requests (per path and in all) and of body bytes sent.
// Everything is safe to call from the test thread while requests run.
#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vdxtest {

class HttpServer {
 public:
  HttpServer();
  // Over a server of one's own making (an httplib::SSLServer for https).
  explicit HttpServer(std::unique_ptr<httplib::Server> server);
  ~HttpServer();  // releases whatever is held, stops, joins
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Own handlers, for the paths that are not served files. The server keeps the
  // pre-routing handler for itself.
  httplib::Server& routes() { return *server_; }
  // Binds and waits until the accept loop runs (a stop() before that would be
  // lost and the join would hang). The constructor does not start.
  void Start();

  int port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Served files (GET and HEAD); any other path is 404.
  void Put(const std::string& path, std::string body, std::string contentType = "application/octet-stream");
  void Remove(const std::string& path);

  // Fault switches, per path (a status code applies to a route's path too);
  // they add up, and Clear(path) takes all of them off.
  // A reset or a short body comes after `bodyBytes` of the body as sent (of the
  // range, for a range request), fewer than its length.
  void SetStatus(const std::string& path, int status);  // answered with this status and a short body
  void ResetAfter(const std::string& path, std::size_t bodyBytes);
  void CutShortAfter(const std::string& path, std::size_t bodyBytes);
  void Silence(const std::string& path);  // no answer until Resume(path) or the server stops
  void Resume(const std::string& path);
  void Clear(const std::string& path);
  // No request of any path is answered until ResumeAnswering().
  void StopAnswering();
  void ResumeAnswering();

  enum class Ranges { Honoured, Ignored };
  void SetRanges(Ranges mode);

  // Requests seen (counted when they arrive, before any answer).
  int RequestCount() const;
  int Hits(const std::string& path) const;
  std::vector<std::string> Order() const;  // paths in arrival order
  // Range header of the last request of `path` (empty: none).
  std::string LastRange(const std::string& path) const;
  // Body bytes of served files handed to the connections.
  std::size_t BytesSent() const { return bytesSent_.load(); }
  void ClearCounters();

 private:
  struct File {
    std::shared_ptr<const std::string> body;  // shared with the responses in flight
    std::string contentType;
  };
  struct Fault {
    std::optional<int> status;
    std::optional<std::size_t> resetAfter;
    std::optional<std::size_t> cutAfter;
  };
  // Counts, waits while silenced, and serves what is ours; false leaves the
  // request to the routes.
  bool PreRoute(const httplib::Request& req, httplib::Response& res);
  void Serve(const httplib::Request& req, httplib::Response& res, std::unique_lock<std::mutex>& lock);
  // Waits while `path` (or everything) is silenced; false once the server stops.
  bool WaitUntilAnswering(std::unique_lock<std::mutex>& lock, const std::string& path);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool started_ = false;

  mutable std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool silentAll_ = false;
  Ranges ranges_ = Ranges::Honoured;
  std::map<std::string, File> files_;
  std::map<std::string, Fault> faults_;
  std::set<std::string> silent_;
  std::vector<std::string> order_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> lastRange_;
  std::atomic<std::size_t> bytesSent_{0};
};

// A listening socket on 127.0.0.1 that accepts connections into its backlog and
// never reads or answers.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }
  std::string Url(const std::string& path = "/never") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port of 127.0.0.1 that is bound but not listening: connections are refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vdxtest
