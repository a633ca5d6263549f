// Web-layer throughput: 200 files of 256 KiB from a local server, two transfers at
// a time, fetched by the engine's web requests (driven by the frame loop) and by
// the curl command-line tool (one process, --parallel-max 2), side by side.
//
// The runs alternate in interleaved pairs so that a change in machine load
// affects both sides alike; the ratio comes from the medians. The waiting loop's
// runs are judged on CPU time too: the engine's thread (the server runs on
// threads of its own) against the tool's process, user and system time; the
// spinning loop's CPU time is reported only, as a loop that never waits is on
// the CPU all along. Exits 1 when the engine is slower than the tool or, waiting,
// uses more CPU.
//
//   engine_web_bench [--rounds N] [--smoke]     (default 15 rounds)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/web/web_request.h"
#include "engine/web/web_request_system.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 256u << 10;
constexpr int kParallel = 2;
using Clock = std::chrono::steady_clock;

// The files on the shared loopback test server.
struct Server {
  vdxtest::HttpServer http;
  Server() {
    for (int i = 0; i < kFiles; ++i)
      http.Put("/files/" + std::to_string(i) + ".bin", std::string(kFileSize, static_cast<char>('A' + i % 26)));
    http.Start();
  }
  std::string Url(int i) const { return http.Url("/files/" + std::to_string(i) + ".bin"); }
};

// Every file through engine web requests, at most two in flight. The frame loop
// steps as fast as it can; with waitBetweenFrames it sleeps (at most 1 ms)
// between frames until a socket is ready, as the tool's loop waits in poll.
// Returns milliseconds, or a negative value on a failed transfer.
double RunEngine(engine::Player& player, const Server& server, bool waitBetweenFrames) {
  auto start = Clock::now();
  int next = 0, finished = 0;
  std::deque<engine::WebRequestPtr> running;
  auto topUp = [&] {
    while (static_cast<int>(running.size()) < kParallel && next < kFiles) {
      auto r = engine::WebRequest::Get(server.Url(next++));
      r->SendWebRequest();
      running.push_back(r);
    }
  };
  topUp();
  while (finished < kFiles) {
    player.Step(1.0f / 60);
    for (auto it = running.begin(); it != running.end();) {
      if (!(*it)->isDone()) {
        ++it;
        continue;
      }
      if ((*it)->result() != engine::WebRequestResult::Success || (*it)->downloadHandler->data().size() != kFileSize)
        return -1;
      ++finished;
      it = running.erase(it);
    }
    // The next file is asked for in the frame that saw the last one finish, as a
    // completion handler would; the wait then covers it too.
    topUp();
    if (waitBetweenFrames) engine::WebRequestSystem::Current().WaitForActivity(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU seconds of this thread: the engine's transfers run on it, the server's on
// threads of their own.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Run {
  double ms = -1;      // wall time; negative when the run failed
  double cpuSeconds = 0;
};

Run TimeEngine(engine::Player& player, const Server& server, bool waitBetweenFrames) {
  const double cpu = ThreadCpuSeconds();
  Run r;
  r.ms = RunEngine(player, server, waitBetweenFrames);
  r.cpuSeconds = ThreadCpuSeconds() - cpu;
  return r;
}

// The tool as a whole process, started without a shell; its CPU time (user and
// system) from the kernel's account of the child.
Run RunCurl(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run r;
  auto start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::printf("usage: %s [--rounds N] [--smoke]\n  200 files of 256 KiB, two at a time: engine web requests vs the curl tool\n",
                  argv[0]);
      return 0;
    }
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
  }
  if (RunCurl({"curl", "--version"}).ms < 0) {
    std::fprintf(stderr, "the curl command-line tool is needed for the comparison\n");
    return 2;
  }
  engine::Debug::SetStderrEnabled(false);
  Server server;
  vdxtest::TempDir temp("engine-web-bench");
  auto config = temp.path() / "files.curl";
  {
    std::ofstream cfg(config);
    for (int i = 0; i < kFiles; ++i) cfg << "url = \"" << server.Url(i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::vector<std::string> curl = {"curl",         "--silent", "--show-error",
                                         "--no-progress-meter", "--fail", "--parallel",
                                         "--parallel-max", std::to_string(kParallel), "--config",
                                         config.string()};

  engine::PlayerOptions options;
  options.gameDir = temp.path();
  engine::Player player(options);

  RunEngine(player, server, true);  // warm-up: connections, caches
  RunCurl(curl);
  // The wall-time comparisons keep each run's CPU time; the CPU line then judges
  // those same runs, so nothing runs twice. Only the waiting loop's CPU time is
  // judged: a loop that never waits is on the CPU for its whole run by design,
  // so its figure is reported beside the verdicts, not judged.
  auto pop = [](const std::shared_ptr<std::deque<double>>& q) {
    if (q->empty()) return -1.0;
    double v = q->front();
    q->pop_front();
    return v;
  };
  auto median = [](const std::shared_ptr<std::deque<double>>& q) {
    return vdxbench::Median(std::vector<double>(q->begin(), q->end()));
  };
  std::vector<vdxbench::Comparison> all;
  std::shared_ptr<std::deque<double>> spinCpu, spinCurlCpu;
  for (bool wait : {false, true}) {
    auto ourCpu = std::make_shared<std::deque<double>>();
    auto curlCpu = std::make_shared<std::deque<double>>();
    vdxbench::Comparison time;
    time.what = wait ? "engine web (frame loop waiting for sockets)" : "engine web (frame loop spinning)";
    time.peer = "curl --parallel --parallel-max 2";
    time.ours = [&player, &server, wait, ourCpu] {
      Run r = TimeEngine(player, server, wait);
      ourCpu->push_back(r.cpuSeconds);
      return r.ms < 0 ? -1.0 : r.ms / 1000.0;
    };
    time.theirs = [&curl, curlCpu] {
      Run r = RunCurl(curl);
      curlCpu->push_back(r.cpuSeconds);
      return r.ms < 0 ? -1.0 : r.ms / 1000.0;
    };
    time.kind = vdxbench::Comparison::Target::FasterAtLeast;
    time.target = 1.0;
    time.rounds = rounds;
    all.push_back(time);
    if (!wait) {
      spinCpu = ourCpu;
      spinCurlCpu = curlCpu;
      continue;
    }
    vdxbench::Comparison cpu = time;
    cpu.what = time.what + ", CPU time";
    cpu.peer = "curl's CPU time";
    bool reported = false;
    cpu.ours = [=, &spinCpu, &spinCurlCpu]() mutable {
      if (!reported) {
        reported = true;
        std::printf("  engine web (frame loop spinning), CPU time: ours median %.4g ms, curl's median %.4g ms (reported, "
                    "not judged)\n",
                    median(spinCpu) * 1e3, median(spinCurlCpu) * 1e3);
      }
      return pop(ourCpu);
    };
    cpu.theirs = [curlCpu, pop] { return pop(curlCpu); };
    cpu.kind = vdxbench::Comparison::Target::OursAtMost;
    cpu.target = 1.0;
    all.push_back(cpu);
  }
  std::printf("%d files x %zu KiB, %d at a time\n", kFiles, kFileSize >> 10, kParallel);
  int code = vdxbench::CompareAll(all, smoke);
  std::filesystem::remove(config);
  return code;
}
