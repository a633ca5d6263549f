// The sample game as a hot-update game in a temporary directory: the packed
// game with its package type set to HotPackage, and newer candy packages made
// by vdx-pack from the game's own source with changed scripts, signed with the
// build's development key. The player runs as a program on it.
#pragma once
#if defined(PLAYER_EXE) && defined(VDX_PACK_EXE) && defined(VDX_GAME_DIR) && defined(VDX_GAME_SOURCE_DIR)
#define VDX_HOTUPDATE_GAME_TESTS 1
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "build_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vdxtest {

namespace gamefs = std::filesystem;

class HotUpdateGame {
 public:
  explicit HotUpdateGame(const std::string& tag) : dir_(tag) {
    gamefs::copy(VDX_GAME_DIR, game(), gamefs::copy_options::recursive);
    gamefs::remove_all(game() / "Persistent");
    Write(game() / "Resources/build_config.json",
          R"({"debug": true, "pkgType": 2, "versionName": "1.0.1", "versionCode": 2, )"
          R"("packageName": "com.orbis.glint", "optional": ""})");
  }

  gamefs::path root() const { return dir_.path(); }
  gamefs::path game() const { return dir_.path() / "game"; }
  gamefs::path persistent() const { return dir_.path() / "persistent"; }
  gamefs::path candy() const { return persistent() / "candy"; }
  gamefs::path down() const { return persistent() / "candy_down"; }

  static gamefs::path DevKey() { return gamefs::path(VDX_BINARY_DIR) / "package-signing" / "dev_private.pem"; }
  static bool HasDevKey() { return gamefs::exists(DevKey()) && std::string(build_settings::kPackagePublicKey) != ""; }

  // A text replaced in one file of the game's source.
  struct Edit {
    std::string file;
    std::string from;
    std::string to;
  };

  // A package of the game's source at `resVersion` into `out` (hot-update
  // layout), with `firstLine` put before the first line of Application.lua
  // and `edits` made; with `bigBytes` > 0 it also carries a bundle
  // "big/blob.ab" of about that size. Signed unless `sign` is false. Empty on
  // success, else the tool's error.
  std::string MakePackage(const gamefs::path& out, const std::string& resVersion, const std::string& firstLine,
                          const std::vector<Edit>& edits = {}, std::size_t bigBytes = 0, bool sign = true) const {
    const gamefs::path source = dir_.path() / ("source " + resVersion);
    gamefs::remove_all(source);
    gamefs::copy(VDX_GAME_SOURCE_DIR, source, gamefs::copy_options::recursive);
    gamefs::remove(source / "CMakeLists.txt");
    std::string app = Read(source / "scripts/Application.lua");
    Write(source / "scripts/Application.lua", firstLine + "\n" + app);
    for (const auto& e : edits) {
      std::string text = Read(source / e.file);
      const auto at = text.find(e.from);
      if (at == std::string::npos) return e.file + " has no \"" + e.from + "\"";
      Write(source / e.file, text.replace(at, e.from.size(), e.to));
    }
    std::string pack = Read(source / "pack.json");
    pack = std::regex_replace(pack, std::regex(R"("resVersion":\s*"[^"]*")"), "\"resVersion\": \"" + resVersion + "\"");
    if (bigBytes > 0) {
      // Text that does not compress: a long transfer on a slow link.
      std::string blob(bigBytes, 'a');
      std::uint32_t x = 2463534242u;
      for (auto& c : blob) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>('a' + x % 26);
      }
      Write(source / "big/blob.txt", blob);
      const std::string bundles = "\"bundles\": [";
      pack.replace(pack.find(bundles), bundles.size(),
                   bundles + R"({"name": "big/blob.ab", "assets": [{"path": "big/blob.txt"}]},)");
    }
    Write(source / "pack.json", pack);
    auto built = testsupport::RunProgram(
        {VDX_PACK_EXE, "build", (source / "pack.json").string(), "-s", source.string(), "-o", out.string(), "-q"});
    gamefs::remove_all(source);
    if (built.exitCode != 0) return "vdx-pack build: " + built.err;
    if (!sign) return {};
    auto signedRun = testsupport::RunProgram({VDX_PACK_EXE, "sign", out.string(), "--key", DevKey().string()});
    if (signedRun.exitCode != 0) return "vdx-pack sign: " + signedRun.err;
    return {};
  }

  testsupport::ProgramResult Play(int frames = 30, std::vector<std::string> extra = {},
                                  const testsupport::ProgramOptions& options = {}) const {
    std::vector<std::string> args = {PLAYER_EXE, game().string(), "--frames", std::to_string(frames), "--persistent",
                                     persistent().string()};
    // Drawn only when a screenshot is asked for.
    bool shot = false;
    for (const auto& e : extra) shot = shot || e == "--screenshot";
    if (!shot) args.push_back("--no-render");
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(args, options);
  }

  // A run in real time that lasts until `text` is logged (then SIGTERM, the
  // usual shutdown), at most `maxFrames` frames: however loaded the machine,
  // the run sees the step it waits for.
  testsupport::ProgramResult PlayUntil(const std::string& text, std::vector<std::string> extra = {},
                                       int maxFrames = 6000) const {
    extra.push_back("--realtime");
    return Play(maxFrames, std::move(extra), {.stopWhen = text, .timeoutSeconds = maxFrames / 60.0 + 60});
  }
  // Ended by PlayUntil's signal through the usual shutdown, with no error logged.
  static ::testing::AssertionResult StoppedCleanly(const testsupport::ProgramResult& r) {
    if (!r.stopped) return ::testing::AssertionFailure() << "the awaited line never came:\n" << r.err.substr(0, 4000);
    if (r.exitCode != 128 + SIGTERM)
      return ::testing::AssertionFailure() << "exit code " << r.exitCode << "\n" << r.err.substr(0, 4000);
    if (Has(r.err, "error(s) logged")) return ::testing::AssertionFailure() << r.err.substr(0, 4000);
    return ::testing::AssertionSuccess();
  }

  static std::string Read(const gamefs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const gamefs::path& p, const std::string& s) {
    gamefs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
  }
  static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

 private:
  TempDir dir_;
};

}  // namespace vdxtest
#endif
