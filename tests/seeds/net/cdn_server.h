// A seed CDN on 127.0.0.1 for the tests: files by path, with requests that can
// be held until released or never answered, and a log of what was asked.
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace seedtest {

class CdnServer {
 public:
  CdnServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so a test that ends before
    // the thread got that far would leave the destructor joining forever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~CdnServer() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Put(const std::string& path, std::string body) {
    std::lock_guard<std::mutex> lock(m_);
    bodies_[path] = std::move(body);
  }
  void Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    bodies_.erase(path);
  }
  // Requests of a held path wait until Release(path).
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    held_.insert(path);
  }
  void Release(const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(m_);
      held_.erase(path);
    }
    cv_.notify_all();
  }
  void ReleaseAll() {
    {
      std::lock_guard<std::mutex> lock(m_);
      held_.clear();
    }
    cv_.notify_all();
  }
  // Requests of a silent path get no answer (until the server stops).
  void Silence(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    silent_.insert(path);
  }

  std::vector<std::string> Order() {
    std::lock_guard<std::mutex> lock(m_);
    return order_;
  }
  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> lock(m_);
    order_.clear();
    hits_.clear();
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> lock(m_);
    order_.push_back(req.path);
    hits_[req.path]++;
    if (silent_.count(req.path)) {
      cv_.wait_for(lock, std::chrono::seconds(20), [&] { return stopping_; });
      res.status = 503;
      return;
    }
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return stopping_ || !held_.count(req.path); });
    auto it = bodies_.find(req.path);
    if (it == bodies_.end()) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(it->second, "application/octet-stream");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::map<std::string, std::string> bodies_;
  std::set<std::string> held_, silent_;
  std::vector<std::string> order_;
  std::map<std::string, int> hits_;
};

}  // namespace seedtest
