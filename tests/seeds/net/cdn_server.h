// A seed CDN on 127.0.0.1 for the tests: files by path, with requests that can
// be held until released or never answered, and a log of what was asked. The
// shared loopback server does the serving.
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/http_server.h"

namespace seedtest {

class CdnServer {
 public:
  CdnServer() { server_.Start(); }

  std::string Base() const { return server_.Base(); }

  void Put(const std::string& path, std::string body) { server_.Put(path, std::move(body)); }
  void Remove(const std::string& path) { server_.Remove(path); }
  // Requests of a held path wait until Release(path).
  void Hold(const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(m_);
      held_.insert(path);
    }
    server_.Silence(path);
  }
  void Release(const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(m_);
      held_.erase(path);
    }
    server_.Resume(path);
  }
  void ReleaseAll() {
    std::set<std::string> held;
    {
      std::lock_guard<std::mutex> lock(m_);
      held.swap(held_);
    }
    for (const std::string& path : held) server_.Resume(path);
  }
  // Requests of a silent path get no answer (until the server stops).
  void Silence(const std::string& path) { server_.Silence(path); }

  std::vector<std::string> Order() { return server_.Order(); }
  int Hits(const std::string& path) { return server_.Hits(path); }
  void ClearLog() { server_.ClearCounters(); }

 private:
  vdxtest::HttpServer server_;
  std::mutex m_;
  std::set<std::string> held_;
};

}  // namespace seedtest
