// The hot update against the tools a person would use for the same work, side
// by side in one run, against nginx on loopback:
//   download   DownLoadManager (two transfers at a time, every file verified)
//              vs curl --parallel --parallel-max 2 fetching the same files;
//   check      CheckDownList over installed files (each verified, the copy
//              already in the download directory compared) vs md5sum of them;
//   activate   the start-up's copy and check of a downloaded package vs
//              cp -r followed by md5sum -c;
//   resume     bytes the server sends to finish a transfer cut at half, against
//              half the file (counted in nginx's access log);
//   memory     the rise in peak resident memory while one large file streams
//              to disk, measured in a child process of its own.
// Ratio lines come last, from the medians of interleaved pairs.
//
//   hotupdate_bench [--rounds N] [--only download|check|activate] [--smoke]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/verdict.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/io/player_prefs.h"
#include "engine/web/web_request_system.h"
#include "foundation/md5.h"
#include "host/build_config.h"
#include "hotupdate/down_load_manager.h"
#include "hotupdate/hot_candy_manager.h"
#include "hotupdate/package_signature.h"
#include "resources/project_manifest.h"
#include "resources/res_kit_util.h"
#include "tests/hotupdate/nginx_server.h"
#include "tests/support/child_process.h"
#include "tests/support/player_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using vdxbench::Clock;

namespace {

struct Sizes {
  int smallFiles;
  std::size_t smallSize;
  int bigFiles;
  std::size_t bigSize;
  int checkFiles;
  std::size_t checkSize;
  std::size_t activateBytes;
  std::size_t resumeSize;
  std::size_t rssSize;
};
const Sizes kFull{500, 64u << 10, 8, 8u << 20, 5000, 16u << 10, 200u << 20, 64u << 20, 64u << 20};
const Sizes kSmoke{20, 64u << 10, 1, 1u << 20, 200, 16u << 10, 8u << 20, 4u << 20, 4u << 20};

// Incompressible bytes, eight at a time (splitmix64): making 500 MiB of test
// data a byte at a time took longer than the measures.
std::string Bytes(std::size_t n, unsigned seed) {
  std::uint64_t x = 0x9e3779b97f4a7c15ull * (seed + 1);
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    std::memcpy(s.data() + i, &z, std::min<std::size_t>(8, n - i));
  }
  return s;
}

void WriteFile(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

struct File {
  std::string name;
  std::string md5;
  std::size_t size;
};

// Writes files under `root` and returns them.
std::vector<File> MakeFiles(const fs::path& root, const std::string& prefix, int count, std::size_t size,
                            unsigned seed) {
  std::vector<File> out;
  for (int i = 0; i < count; ++i) {
    File f{prefix + std::to_string(i) + ".bytes", "", size};
    std::string bytes = Bytes(size, seed + static_cast<unsigned>(i));
    f.md5 = VDX::MD5::Hex(bytes);
    WriteFile(root / f.name, bytes);
    out.push_back(std::move(f));
  }
  return out;
}

std::string ManifestText(const std::vector<File>& files) {
  VDX::ProjectManifest m;
  for (const auto& f : files) m.AddData("Default", VDX::FileData{f.name, f.md5, static_cast<float>(f.size)});
  m.DataList.clear();
  return m.ToJson();
}

// A game directory with a player, as the host runs the hot update.
class Host {
 public:
  Host() : dir_(vdxtest::ProcessPrefix("hotupdate-bench")) {
    fs::create_directories(dir_.path() / "Resources");
    fs::create_directories(dir_.path() / "StreamingAssets");
    fs::create_directories(dir_.path() / "Persistent");
    WriteFile(dir_.path() / "Resources/build_config.json", R"({"debug": false, "pkgType": 2})");
    WriteFile(dir_.path() / "Resources/resources_config.json",
              R"({"resVersion":"1.1.1","packages":["default_package"]})");
    WriteFile(dir_.path() / "Resources/project.json", R"({"DataList":[],"GroupList":[]})");
    VDX::PackageSignature::SetPublicKey("");
    VDX::InstallHotUpdate();
    engine::PlayerOptions o;
    o.gameDir = dir_.path();
    player_ = std::make_unique<engine::Player>(o);
    player_->Start();
    engine::Debug::SetStderrEnabled(false);
    VDX::BuildConfig::Instance()->BuildFrom(R"({"debug": false, "pkgType": 2})");
    VDX::HotCandyManager::candyStatus->willDownGroupNames = {"Default"};
    VDX::DownLoadManager::RunScript = [](std::string_view) {};
  }
  ~Host() {
    player_.reset();
    VDX::DownLoadManager::RunScript = nullptr;
  }
  // The player goes (its transfers die with it); the directory stays.
  void StopPlayer() { player_.reset(); }
  fs::path root() const { return dir_.path(); }
  fs::path candy() const { return dir_.path() / "Persistent/candy"; }
  fs::path down() const { return dir_.path() / "Persistent/candy_down"; }

  // One DownLoadJson to its end; seconds, negative when it failed.
  double Download(const std::string& url, const std::string& manifest, double limitSeconds = 600) {
    auto start = Clock::now();
    std::optional<bool> result;
    VDX::DownLoadManager::Instance()->DownLoadJson(url, down().string(), "", manifest, [&](bool ok) { result = ok; });
    // The frame loop runs as fast as the work allows: between frames it sleeps
    // until a socket or a file writer has news instead of spinning.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
    auto& web = engine::WebRequestSystem::Current();
    while (!result && Clock::now() < end) {
      player_->Step(1.0f / 60);
      if (!result) web.WaitForActivity(5);
    }
    if (!result || !*result) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  engine::Player& player() { return *player_; }

 private:
  vdxtest::TempDir dir_;
  std::unique_ptr<engine::Player> player_;
};

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

double Shell(const std::string& cmd) {
  auto start = Clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::int64_t PeakRssKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A verdict line of our own, for measures that are not times.
int Verdict(const std::string& what, double ratio, double target, const std::string& detail, bool smoke) {
  const bool met = ratio <= target;
  std::printf("ratio %s: %.2f (%s), target at most %.2f: %s\n", what.c_str(), ratio, detail.c_str(), target,
              smoke ? "smoke run, no verdict" : (met ? "met" : "MISSED"));
  return smoke || met ? 0 : 1;
}

// The child process of the memory measure: one large file through the
// download manager; prints the rise of the peak resident memory in KiB.
int RssProbe(const std::string& url, const std::string& name, const std::string& md5, std::size_t size) {
  Host host;
  std::vector<File> files{{name, md5, size}};
  const std::string manifest = ManifestText(files);
  const auto before = PeakRssKiB();
  if (host.Download(url, manifest) < 0) return 2;
  std::printf("%lld\n", static_cast<long long>(PeakRssKiB() - before));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = vdxbench::TakeSmokeFlag(argc, argv);
  int rounds = 9;
  std::string only;  // one comparison alone (profiling); empty: all
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::printf(
          "usage: %s [--rounds N] [--only download|check|activate] [--smoke]\n"
          "  hot-update download, check, activation, resume and memory against curl, md5sum and cp,\n"
          "  served by nginx on 127.0.0.1 (needs nginx and curl); --only runs one comparison\n"
          "  without the resume and memory measures\n",
          argv[0]);
      return 0;
    }
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    if (!std::strcmp(argv[i], "--rss-probe") && i + 4 < argc) {
      engine::Debug::SetStderrEnabled(false);
      return RssProbe(argv[i + 1], argv[i + 2], argv[i + 3], static_cast<std::size_t>(std::atoll(argv[i + 4])));
    }
  }
  if (!vdxtest::NginxServer::Available() || std::system("curl --version >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "hotupdate_bench: nginx and the curl tool are needed (scripts/setup.sh)\n");
    return 2;
  }
  const Sizes& z = smoke ? kSmoke : kFull;
  engine::Debug::SetStderrEnabled(false);
  vdxtest::NginxServer nginx;
  // Directories a run stopped by a signal left behind go first.
  vdxtest::RemoveStaleTempDirs("hotupdate-bench");
  vdxtest::TempDir work(vdxtest::ProcessPrefix("hotupdate-bench"));
  int code = 0;

  // The package on the server.
  const fs::path served = nginx.root() / "pkg";
  auto files = MakeFiles(served, "small/", z.smallFiles, z.smallSize, 1);
  for (auto& f : MakeFiles(served, "big/", z.bigFiles, z.bigSize, 1000)) files.push_back(std::move(f));
  const std::string manifest = ManifestText(files);
  std::size_t total = 0;
  for (const auto& f : files) total += f.size;
  const fs::path curlConfig = work.path() / "files.curl";
  const fs::path curlOut = work.path() / "curl";
  {
    std::ofstream cfg(curlConfig);
    for (const auto& f : files)
      cfg << "url = \"" << nginx.Url("/pkg/" + f.name) << "\"\noutput = \"" << (curlOut / f.name).string() << "\"\n";
  }
  const std::string curl = "curl --silent --show-error --no-progress-meter --fail --create-dirs --parallel --parallel-max 2 --config " +
                           Quote(curlConfig);

  Host host;
  vdxbench::Comparison download;
  download.what = "download " + std::to_string(files.size()) + " files";
  download.peer = "curl --parallel --parallel-max 2";
  download.ours = [&] {
    fs::remove_all(host.down());
    return host.Download(nginx.Url("/pkg"), manifest);
  };
  download.theirs = [&] {
    fs::remove_all(curlOut);
    return Shell(curl);
  };
  download.rounds = rounds;

  // Installed files, unchanged in the newest manifest, already carried over.
  auto installed = MakeFiles(host.candy(), "default_package/f", z.checkFiles, z.checkSize, 5000);
  WriteFile(host.candy() / "project.manifest", ManifestText(installed));
  fs::remove_all(host.down());
  fs::create_directories(host.down());
  fs::copy(host.candy() / "default_package", host.down() / "default_package", fs::copy_options::recursive);
  auto newest = VDX::ProjectManifest::Parse(ManifestText(installed));
  newest->ReSetDataList();
  const fs::path md5List = work.path() / "installed.md5";
  {
    std::ofstream list(work.path() / "installed.files");
    for (const auto& f : installed) list << (host.candy() / f.name).string() << "\n";
  }
  vdxbench::Comparison check;
  check.what = "CheckDownList over " + std::to_string(installed.size()) + " installed files";
  check.peer = "md5sum";
  check.kind = vdxbench::Comparison::Target::FasterAtLeast;
  check.target = 0.9;
  check.rounds = rounds;
  check.ours = [&] {
    auto start = Clock::now();
    auto rest = VDX::DownLoadManager::Instance()->CheckDownList(newest);
    if (!rest->DataList.empty()) return -1.0;
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  check.theirs = [&] {
    return Shell("xargs -d '\\n' md5sum < " + Quote(work.path() / "installed.files") + " > /dev/null");
  };

  // A downloaded package to activate, kept as a master copy.
  const fs::path master = work.path() / "master";
  const int activateFiles = 100;
  auto package = MakeFiles(master, "default_package/p", activateFiles, z.activateBytes / activateFiles, 9000);
  {
    auto all = package;
    const std::string config = R"({"resVersion":"1.1.2","packages":["default_package"]})";
    WriteFile(master / "resources_config.json", config);
    all.push_back({"resources_config.json", VDX::MD5::Hex(config), config.size()});
    const std::string table = "asset table";  // its presence marks a package
    WriteFile(master / "default_package/default_package.bytes", table);
    all.push_back({"default_package/default_package.bytes", VDX::MD5::Hex(table), table.size()});
    WriteFile(master / "project.manifest", ManifestText(all));
    std::ofstream sums(md5List);
    for (const auto& f : all) sums << f.md5 << "  " << (work.path() / "cp" / f.name).string() << "\n";
  }
  vdxbench::Comparison activate;
  activate.what = "activation of " + std::to_string(z.activateBytes >> 20) + " MiB";
  activate.peer = "cp -r, then md5sum -c";
  activate.rounds = std::max(3, rounds / 2);
  activate.ours = [&] {
    fs::remove_all(host.candy());
    fs::remove_all(host.down());
    fs::copy(master, host.down(), fs::copy_options::recursive);
    ::sync();
    VDX::HotCandyManager::Reset();
    auto start = Clock::now();
    VDX::HotCandyManager::CheckStartGame();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return VDX::ResKitUtil::IsCandy() && !fs::exists(host.down()) ? s : -1.0;
  };
  activate.theirs = [&] {
    fs::remove_all(work.path() / "cp");
    ::sync();
    return Shell("cp -r " + Quote(master) + " " + Quote(work.path() / "cp") + " && md5sum --quiet -c " +
                 Quote(md5List));
  };

  // Resume: a transfer cut at half (the player goes, as a killed app would),
  // then finished by the next one; the server counts what it sent.
  double resumeRatio = -1;
  std::string resumeDetail;
  if (only.empty()) {
    const std::string big = Bytes(z.resumeSize, 77);
    WriteFile(nginx.root() / "slow16/resume.bytes", big);
    const std::string m = ManifestText({{"resume.bytes", VDX::MD5::Hex(big), z.resumeSize}});
    Host cut;
    const fs::path part = cut.down() / "resume.bytes.part";
    VDX::DownLoadManager::Instance()->DownLoadJson(nginx.Url("/slow16"), cut.down().string(), "", m, [](bool) {});
    std::error_code ec;
    vdxtest::StepUntil(cut.player(), [&] { return fs::exists(part, ec) && fs::file_size(part, ec) >= z.resumeSize / 2; },
                       {.frames = 100000000, .seconds = 600, .pause = std::chrono::microseconds(200)});
    const fs::path keep = work.path() / "resume.part";
    cut.StopPlayer();
    fs::copy_file(part, keep);
    const auto onDisk = fs::file_size(keep);
    ::usleep(200000);  // nginx logs the cut request once it notices
    const auto firstSent = nginx.BytesSent("/slow16/resume.bytes");
    Host again;
    fs::create_directories(again.down());
    fs::copy_file(keep, again.down() / "resume.bytes.part");
    fs::copy_file(cut.down() / "resume.bytes.part.info", again.down() / "resume.bytes.part.info");
    const bool ok = again.Download(nginx.Url("/slow16"), m) >= 0;
    ::usleep(100000);
    const auto resumeSent = nginx.BytesSent("/slow16/resume.bytes") - firstSent;
    if (ok) resumeRatio = static_cast<double>(resumeSent) / static_cast<double>(z.resumeSize / 2);
    resumeDetail = std::to_string(resumeSent >> 10) + " KiB sent to finish a " + std::to_string(z.resumeSize >> 20) +
                   " MiB file cut at " + std::to_string(onDisk >> 10) + " KiB, against half the file";
  }

  // Memory: one large file streamed to disk in a process of its own.
  double rssRatio = -1;
  std::string rssDetail;
  if (only.empty()) {
    const std::string big = Bytes(z.rssSize, 99);
    WriteFile(served / "rss.bytes", big);
    auto r = testsupport::RunProgram({vdxbench::SelfPath(), "--rss-probe", nginx.Url("/pkg"), "rss.bytes",
                                      VDX::MD5::Hex(big), std::to_string(z.rssSize)});
    if (r.exitCode == 0) {
      const double riseKiB = std::atof(r.out.c_str());
      rssRatio = riseKiB / (16.0 * 1024);
      rssDetail = "peak resident memory rose " + std::to_string(static_cast<long long>(riseKiB / 1024)) +
                  " MiB while a " + std::to_string(z.rssSize >> 20) + " MiB file downloaded, against 16 MiB";
    }
  }

  std::printf("package: %zu files, %.1f MiB; check: %d x %zu KiB; activation: %zu MiB\n", files.size(),
              static_cast<double>(total) / (1 << 20), z.checkFiles, z.checkSize >> 10, z.activateBytes >> 20);
  std::fflush(stdout);
  if (!only.empty()) {
    if (only == "download") return vdxbench::CompareAll({download}, smoke);
    if (only == "check") return vdxbench::CompareAll({check}, smoke);
    if (only == "activate") return vdxbench::CompareAll({activate}, smoke);
    std::fprintf(stderr, "hotupdate_bench: --only takes download, check or activate\n");
    return 2;
  }
  if (resumeRatio < 0) {
    std::printf("ratio resume bytes: a run failed\n");
    code = 2;
  } else {
    code = std::max(code, Verdict("resume bytes / half the file", resumeRatio, 1.10, resumeDetail, smoke));
  }
  if (rssRatio < 0) {
    std::printf("ratio peak memory: a run failed\n");
    code = 2;
  } else {
    code = std::max(code, Verdict("peak memory rise / 16 MiB", rssRatio, 1.0, rssDetail, smoke));
  }
  code = std::max(code, vdxbench::CompareAll({download, check, activate}, smoke));
  return code;
}
