// nginx from the system, started by a test with its own configuration in a
// temporary directory, serving `root()` on a free 127.0.0.1 port, stopped (and
// waited for) when the object goes. The access log counts the body bytes sent;
// files under /slow/ are sent at 1 MB/s (under /slow16/ at 16 MB/s), so a
// test can cut a transfer part way.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace vdxtest {

class NginxServer {
 public:
  static bool Available() { return std::filesystem::exists("/usr/sbin/nginx"); }

  NginxServer() : dir_("nginx") {
    namespace fs = std::filesystem;
    fs::create_directories(root());
    port_ = FreePort();
    const std::string d = dir_.path().string();
    std::ofstream(dir_.path() / "nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n  log_format bytes '$request_uri $status $body_bytes_sent';\n"
        << "  access_log " << d << "/access.log bytes;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n  sendfile on;\n"
        << "  server { listen 127.0.0.1:" << port_ << "; root " << root().string() << ";\n"
        << "    location /slow/ { limit_rate 1m; }\n"
        << "    location /slow16/ { limit_rate 16m; } }\n}\n";
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test that crashes or is killed by its time-out takes the server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      ::execl("/usr/sbin/nginx", "nginx", "-c", (d + "/nginx.conf").c_str(), "-p", d.c_str(), "-e",
              (d + "/error.log").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts()) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("nginx did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~NginxServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::filesystem::path root() const { return dir_.path() / "www"; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Body bytes sent for requests of `uri` so far (nginx writes its log line
  // when a request ends).
  std::uint64_t BytesSent(const std::string& uri) const {
    std::ifstream f(dir_.path() / "access.log");
    std::string u;
    int status = 0;
    std::uint64_t bytes = 0, sum = 0;
    while (f >> u >> status >> bytes)
      if (u == uri) sum += bytes;
    return sum;
  }
  int Requests(const std::string& uri) const {
    std::ifstream f(dir_.path() / "access.log");
    std::string u;
    int status = 0, n = 0;
    std::uint64_t bytes = 0;
    while (f >> u >> status >> bytes)
      if (u == uri) ++n;
    return n;
  }

 private:
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  bool Accepts() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vdxtest
