// The sample game as a hot-update game in a temporary directory: the packed
// game with its package type set to HotPackage, and newer candy packages made
// by vdx-pack from the game's own source with changed scripts, signed with the
// build's development key. The player runs as a program on it.
#pragma once
#if defined(PLAYER_EXE) && defined(VDX_PACK_EXE) && defined(VDX_GAME_DIR) && defined(VDX_GAME_SOURCE_DIR)
#define VDX_HOTUPDATE_GAME_TESTS 1
#include <gtest/gtest.h>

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

  // A package of the game's source at `resVersion` into `out` (hot-update
  // layout), with `firstLine` put before the first line of Application.lua;
  // signed unless `sign` is false. Empty on success, else the tool's error.
  std::string MakePackage(const gamefs::path& out, const std::string& resVersion, const std::string& firstLine,
                          bool sign = true) const {
    const gamefs::path source = dir_.path() / ("source " + resVersion);
    gamefs::remove_all(source);
    gamefs::copy(VDX_GAME_SOURCE_DIR, source, gamefs::copy_options::recursive);
    gamefs::remove(source / "CMakeLists.txt");
    std::string app = Read(source / "scripts/Application.lua");
    Write(source / "scripts/Application.lua", firstLine + "\n" + app);
    std::string pack = Read(source / "pack.json");
    pack = std::regex_replace(pack, std::regex(R"("resVersion":\s*"[^"]*")"), "\"resVersion\": \"" + resVersion + "\"");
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

  testsupport::ProgramResult Play(int frames = 30, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {PLAYER_EXE, game().string(), "--frames", std::to_string(frames), "--no-render",
                                     "--persistent", persistent().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(args);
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
