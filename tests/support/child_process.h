// Running code and programs in a child process, for tests of fault paths:
// a file-size limit stands in for a full disk (writes past it fail with
// EFBIG, SIGXFSZ ignored), and programs are started without a shell so that
// paths with spaces or quotes reach them unchanged.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

inline void LimitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Lowers this process's file-size limit for a scope (the soft limit only, so it
// can be restored), for tests whose process runs threads: a forked child of a
// threaded process may deadlock under the sanitizers. Nothing else in the
// process should write files meanwhile.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// Runs body in a forked child whose files cannot grow past `bytes`; returns
// the child's exit status (body's return value), or -1 when it did not exit.
inline int RunWithFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    LimitFileSize(bytes);
    int rc = 99;
    try {
      rc = body();
    } catch (...) {
      rc = 98;
    }
    ::_exit(rc);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProgramResult {
  int exitCode = -1;  // -1: killed by a signal
  int signal = 0;
  bool stopped = false;   // stopWhen showed and stopSignal was sent
  bool timedOut = false;  // killed at the time-out
  std::string out;
  std::string err;
};

struct ProgramOptions {
  // Initialized in place so that designated initializers may leave any out.
  std::string input{};                    // written to the program's standard input
  std::optional<rlim_t> fileSizeLimit{};  // a full disk after this many bytes
  std::string workDir{};                  // empty: the test's own
  // Runs that last until something has happened rather than for a time: once
  // this text shows in either output, stopSignal is sent (once).
  std::string stopWhen{};
  int stopSignal = SIGTERM;
  // SIGKILL after this many seconds (0: none), so that no run hangs a test.
  double timeoutSeconds = 0;
};

// Runs argv[0] (a path) with the arguments as given, collecting both outputs.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {}) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // The program goes with the test if the test dies first (a crash, a ctest
    // time-out): the forking thread waits in this call until the program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    if (options.fileSizeLimit) LimitFileSize(*options.fileSizeLimit);
    if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  if (options.input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  } else {
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  ProgramResult result;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options.timeoutSeconds));
  int open = 2;
  while (open > 0 || in[1] >= 0) {
    if (options.timeoutSeconds > 0 && !result.timedOut && Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (::poll(fds, 3, options.timeoutSeconds > 0 ? 100 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::string& text = i == 0 ? result.out : result.err;
        const std::size_t from = text.size() > options.stopWhen.size() ? text.size() - options.stopWhen.size() : 0;
        text.append(buffer, static_cast<std::size_t>(n));
        if (!options.stopWhen.empty() && !result.stopped && text.find(options.stopWhen, from) != std::string::npos) {
          ::kill(pid, options.stopSignal);
          result.stopped = true;
        }
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
      if (written >= options.input.size()) {
        ::close(in[1]);
        in[1] = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace testsupport
