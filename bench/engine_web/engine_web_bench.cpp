// Web-layer throughput: 200 files of 256 KiB from a local server, two transfers at
// a time, fetched by the engine's web requests (driven by the frame loop) and by
// the curl command-line tool (one process, --parallel-max 2), side by side.
//
// The runs alternate in interleaved pairs so that a change in machine load
// affects both sides alike; the ratio comes from the medians. Exits 1 when the
// engine is slower than the tool.
//
//   engine_web_bench [--rounds N] [--smoke]     (default 15 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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
  while (finished < kFiles) {
    while (static_cast<int>(running.size()) < kParallel && next < kFiles) {
      auto r = engine::WebRequest::Get(server.Url(next++));
      r->SendWebRequest();
      running.push_back(r);
    }
    player.Step(1.0f / 60);
    if (waitBetweenFrames) engine::WebRequestSystem::Current().WaitForActivity(1);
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
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double RunCurl(const std::string& cmd) {
  auto start = Clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
  if (std::system("curl --version >/dev/null 2>&1") != 0) {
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
  const std::string curl = "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max " +
                           std::to_string(kParallel) + " --config '" + config.string() + "'";

  engine::PlayerOptions options;
  options.gameDir = temp.path();
  engine::Player player(options);

  RunEngine(player, server, true);  // warm-up: connections, caches
  RunCurl(curl);
  auto seconds = [](double ms) { return ms < 0 ? ms : ms / 1000.0; };
  vdxbench::Comparison waiting;
  waiting.what = "engine web (frame loop waiting for sockets)";
  waiting.peer = "curl --parallel --parallel-max 2";
  waiting.ours = [&] { return seconds(RunEngine(player, server, true)); };
  waiting.theirs = [&] { return seconds(RunCurl(curl)); };
  waiting.kind = vdxbench::Comparison::Target::FasterAtLeast;
  waiting.target = 1.0;
  waiting.rounds = rounds;
  vdxbench::Comparison spinning = waiting;
  spinning.what = "engine web (frame loop spinning)";
  spinning.ours = [&] { return seconds(RunEngine(player, server, false)); };
  std::printf("%d files x %zu KiB, %d at a time\n", kFiles, kFileSize >> 10, kParallel);
  int code = vdxbench::CompareAll({spinning, waiting}, smoke);
  std::filesystem::remove(config);
  return code;
}
