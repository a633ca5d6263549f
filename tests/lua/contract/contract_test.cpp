// Every script-visible name in names.txt, checked inside the script environment
// of the real player on the sample game's start-up, three times: after the
// start, after a soft restart and after a hard restart. The game's scripts are
// repacked with the contract's Application module in place of the game's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void Copy(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    auto at = line.find(prefix);
    if (at != std::string::npos) lines.push_back(line.substr(at));
  }
  return lines;
}

TEST(ScriptContract, EveryNameIsBoundAfterStartSoftAndHardRestart) {
  vdxtest::TempDir dir{"contract"};
  const fs::path source = dir.path() / "game source";
  const fs::path game = dir.path() / "game";
  fs::copy(VDX_GAME_SOURCE_DIR, source, fs::copy_options::recursive);
  fs::copy(VDX_GAME_DIR, game, fs::copy_options::recursive);
  fs::remove_all(game / "Persistent");
  fs::remove(source / "CMakeLists.txt");
  Copy(CONTRACT_DIR "/contract_application.lua", source / "scripts/Application.lua");
  Copy(CONTRACT_DIR "/contract_check.lua", source / "scripts/ContractCheck.lua");
  Copy(CONTRACT_NAMES_LUA, source / "scripts/ContractNames.lua");
  auto packed = testsupport::RunProgram({VDX_PACK_EXE, "build", (source / "pack.json").string(), "-s",
                                         source.string(), "-o", game.string(), "--layout", "builtin", "-q"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  auto run = testsupport::RunProgram({PLAYER_EXE, game.string(), "--frames", "30", "--persistent",
                                      (dir.path() / "persistent").string()});
  const std::string all = run.out + "\n" + run.err;
  std::string wrong;
  for (const std::string& line : LinesStarting(all, "contract wrong: ")) wrong += line + "\n";
  EXPECT_EQ(wrong, "") << "names that scripts cannot use as names.txt lists them";
  const std::vector<std::string> checks = LinesStarting(all, "contract after ");
  ASSERT_EQ(checks.size(), 3u) << all.substr(0, 4000);
  const char* phases[] = {"start", "soft restart", "hard restart"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(checks[i].rfind(std::string("contract after ") + phases[i] + ":", 0), 0u) << checks[i];
    EXPECT_NE(checks[i].find(", 0 wrong,"), std::string::npos) << checks[i];
  }
  EXPECT_EQ(LinesStarting(all, "contract done").size(), 1u) << all.substr(0, 4000);

  // wrong_names.txt: one fault of each sort, each named with its class; the
  // right lines in it (ResLoader, a class kept out that is not there) say nothing.
  std::string fixture;
  for (const std::string& line : LinesStarting(all, "contract fixture: ")) fixture += line + "\n";
  EXPECT_EQ(fixture,
            "contract fixture: VDX.ResState: Ready=3 (value): is 2, not 3 (names.txt:3)\n"
            "contract fixture: VDX.ResState: NoSuchState=9 (value): missing (names.txt:4)\n"
            "contract fixture: VDX.ScriptorManager: RestartGame (method): is static, not method (names.txt:5)\n"
            "contract fixture: VDX.ScriptorManager: isRestarted (sget): is sgetset, not sget (names.txt:6)\n"
            "contract fixture: VDX.ScriptorManager: NoSuchFunction (static): missing (names.txt:7)\n"
            "contract fixture: VDX.NoSuchClass: - (class): missing (names.txt:8)\n"
            "contract fixture: VDX.ResManager: ClearAllIEnumeratorTask (method): bound now, drop the gap mark "
            "(names.txt:9)\n"
            "contract fixture: VDX.XXTEA: VDXResDecrypt (out): kept from scripts, yet bound as static (names.txt:10)\n"
            "contract fixture: VDX.GZip: - (out): kept from scripts, yet bound as a class (names.txt:11)\n");
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
}

}  // namespace
