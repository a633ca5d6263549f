// A private X server (Xvfb) for window tests: started on a display number of
// its own, waited for until its socket exists, and stopped with the test.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace rendertest {

class Xvfb {
 public:
  // False when Xvfb could not start within a few seconds.
  bool Start(int width = 320, int height = 240) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      display_ = 100 + (static_cast<int>(::getpid()) * 7 + attempt) % 800;
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(display_);
      if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(display_) + "-lock"))
        continue;
      pid_ = ::fork();
      if (pid_ == 0) {
        std::string d = ":" + std::to_string(display_);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        ::execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        ::_exit(127);
      }
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;  // died (display taken): try the next number
        }
        if (std::filesystem::exists(socket)) {
          ::setenv("DISPLAY", (":" + std::to_string(display_)).c_str(), 1);
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  ~Xvfb() { Stop(); }
  std::string display() const { return ":" + std::to_string(display_); }

 private:
  pid_t pid_ = -1;
  int display_ = 0;
};

}  // namespace rendertest
