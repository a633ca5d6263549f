// Web-layer throughput: 200 files of 256 KiB from a local server, two transfers at
// a time, fetched by the engine's web requests (driven by the frame loop) and by
// the curl command-line tool (one process, --parallel-max 2) side by side. Prints
// the ratio; exits 1 when the engine is slower than the tool.
//
//   engine_web_bench [--benchmark_repetitions=N ...]
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/web/web_request.h"

namespace {

constexpr int kFiles = 200;
constexpr std::size_t kFileSize = 256u << 10;
constexpr int kParallel = 2;

struct Server {
  httplib::Server svr;
  std::thread thread;
  int port = 0;
  std::vector<std::string> files;
  Server() {
    for (int i = 0; i < kFiles; ++i) files.emplace_back(kFileSize, static_cast<char>('A' + i % 26));
    svr.Get(R"(/files/(\d+)\.bin)", [this](const httplib::Request& req, httplib::Response& res) {
      int i = std::stoi(req.matches[1]);
      if (i < 0 || i >= kFiles) {
        res.status = 404;
        return;
      }
      res.set_content(files[static_cast<std::size_t>(i)], "application/octet-stream");
    });
    port = svr.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    svr.stop();
    thread.join();
  }
  std::string Url(int i) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/files/" + std::to_string(i) + ".bin";
  }
};

Server* g_server = nullptr;
std::filesystem::path g_curlConfig;

// Fetches every file through engine web requests, at most two in flight, the
// frame loop stepping without sleeping.
void BM_EngineWebRequests(benchmark::State& state) {
  engine::PlayerOptions options;
  options.gameDir = std::filesystem::temp_directory_path();
  engine::Player player(options);
  std::size_t bytes = 0;
  for (auto _ : state) {
    int next = 0, finished = 0;
    std::deque<engine::WebRequestPtr> running;
    while (finished < kFiles) {
      while (static_cast<int>(running.size()) < kParallel && next < kFiles) {
        auto r = engine::WebRequest::Get(g_server->Url(next++));
        r->SendWebRequest();
        running.push_back(r);
      }
      player.Step(1.0f / 60);
      for (auto it = running.begin(); it != running.end();) {
        if ((*it)->isDone()) {
          if ((*it)->result() != engine::WebRequestResult::Success ||
              (*it)->downloadHandler->data().size() != kFileSize) {
            state.SkipWithError("a transfer failed");
            return;
          }
          bytes += kFileSize;
          ++finished;
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The same files through one curl process, two transfers at a time.
void BM_CurlCommandLine(benchmark::State& state) {
  std::string cmd = "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max " + std::to_string(kParallel) +
                    " --config '" + g_curlConfig.string() + "'";
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
    bytes += kFiles * kFileSize;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(BM_EngineWebRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;
};

double Best(const std::vector<double>& v) {
  double b = v.empty() ? 0 : v.front();
  for (double x : v) b = std::min(b, x);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (std::system("curl --version >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "the curl command-line tool is needed for the comparison\n");
    return 2;
  }
  engine::Debug::SetStderrEnabled(false);
  Server server;
  g_server = &server;
  g_curlConfig = std::filesystem::temp_directory_path() / ("engine_web_bench_" + std::to_string(server.port) + ".curl");
  {
    std::ofstream cfg(g_curlConfig);
    for (int i = 0; i < kFiles; ++i) cfg << "url = \"" << server.Url(i) << "\"\noutput = \"/dev/null\"\n";
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove(g_curlConfig);

  double engineMs = Best(reporter.times["BM_EngineWebRequests"]);
  double curlMs = Best(reporter.times["BM_CurlCommandLine"]);
  if (engineMs <= 0 || curlMs <= 0) {
    std::fprintf(stderr, "a benchmark did not run\n");
    return 2;
  }
  double ratio = curlMs / engineMs;
  std::printf("\n%d files x %zu KiB, %d at a time: engine %.1f ms, curl CLI %.1f ms; engine/curl speed ratio %.2f (%s)\n",
              kFiles, kFileSize >> 10, kParallel, engineMs, curlMs, ratio,
              ratio >= 1.0 ? "engine at least as fast" : "engine SLOWER");
  return ratio >= 1.0 ? 0 : 1;
}
