// seedtool: the command line itself and the checks behind it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/seedtool/seedtool_commands.h"
#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/seed_system.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/xxtea.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace SolitaireSeed;

namespace {

// Runs the seedtool program as a child process and compares its exit code, output and error text
// with what the library functions give when called directly. The fixture writes input files into a
// temporary directory, and the expected deals, sums and decrypted text are computed in the test
// itself, so the tool is not measured against its own output alone. The exit codes keep to one
// scheme: 0 for success, 1 for a table with errors, 2 for a run that could not be done.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs seedtool with the arguments as given (no shell: paths may hold spaces).
ToolRun Tool(std::vector<std::string> args, testsupport::ProgramOptions options = {}) {
  // The program goes first, before its own arguments. args is a copy, so the callers' case lists
  // stay as they are.
  args.insert(args.begin(), SEEDTOOL_BIN);
  auto r = testsupport::RunProgram(args, options);
  return {r.exitCode, r.out, r.err};
}

// Takes the letters straight from the generator, so expected values do not pass through the
// program.
std::string Deal(int n) { return AsciiPile::Encode(RandomPile::Decode(n)); }

// Date and rank stay 0 for items that are no daily challenge; only types 3 and 4 are looked up by
// them.
nlohmann::ordered_json Item(const std::string& id, int type, int tep, const std::string& deal, int date = 0, int rank = 0) {
  return {{"seed_id", id}, {"draw_sort", deal}, {"draw_type", type}, {"seed_tep", tep}, {"date_id", date}, {"rank_id", rank}};
}

class SeedtoolTest : public ::testing::Test {
 protected:
  // A space and quotes in the path: the tool is run without a shell.
  vdxtest::TempDir temp{"seedtool \"test\""};
  // Must stay below temp: members are initialised in the order they are declared, and this one
  // reads temp's path.
  const std::filesystem::path dir = temp.path();
  // Binary mode keeps every byte as given, which the MD5 and decryption checks need. The unnamed
  // stream closes at the end of its statement, so the file is complete before the tool opens it.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
};

TEST_F(SeedtoolTest, DealPrintsWhatRandomSeedReturns) {
  // 9007199254740993 is 2^53 + 1, which would change if the argument were read as a double. The
  // last value is one above the smallest 64-bit number, so its absolute value still fits.
  for (long long n : {1LL, 2LL, -5LL, 9007199254740993LL, -9223372036854775807LL}) {
    // The '--' ends the options; without it -5 could be taken for one.
    const ToolRun r = Tool({"deal", "--", std::to_string(n)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, SeedSystem::RandomSeed(n) + "\n") << n;
  }
  const ToolRun letters = Tool({"deal", "--letters", "1"});
  EXPECT_EQ(letters.out, "QAvPGFOryVewXcuoDgYbkdCiMhqLItaTZJNKmnEzfHBWxsjpUSRl\n");
  // 52 letters and the line end. The cards depend on the clock, so only the size can be checked.
  EXPECT_EQ(Tool({"deal", "--letters", "0"}).out.size(), 53u);  // today's deal
  EXPECT_NE(Tool({"deal"}).code, 0);
  EXPECT_NE(Tool({"deal", "abc"}).code, 0);
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* sub : {"deal", "check", "encrypt", "decrypt", "versions"})
    EXPECT_NE(help.out.find(sub), std::string::npos) << sub;
}

TEST_F(SeedtoolTest, CheckCountsAndFindsBadDeals) {
  std::string repeated = Deal(3);
  // Still 52 valid letters, but one card is there twice and another is gone, so neither the length
  // nor the letter check can catch it.
  repeated[5] = repeated[6];
  nlohmann::ordered_json table = nlohmann::ordered_json::array({
      Item("A1", 1, 2, Deal(1)),
      Item("A2", 1, 2, Deal(2)),
      Item("A3", 1, 1000, Deal(4)),
      Item("A1", 1, 3, Deal(5)),                    // duplicate key A1-1
      Item("A1", 2, 3, Deal(6)),                    // same id, other type: fine
      Item("B1", 1, 1, Deal(7).substr(0, 51)),      // 51 letters
      Item("B2", 1, 1, repeated),                   // a card twice
      Item("B3", 1, 1, "!" + Deal(8).substr(1)),    // not a card letter
      Item("C1", 3, 2, Deal(9), 405, 1),
      Item("C2", 3, 2, Deal(10), 405, 1),           // same day and rank: warning only
  });
  const auto report = seedtool::CheckTable(table.dump());
  EXPECT_EQ(report.itemCount, 10u);
  EXPECT_EQ(report.counts.at(1).at(2), 2);
  EXPECT_EQ(report.counts.at(1).at(1000), 1);
  // B1, B2 and B3 make up this 3: items with a bad deal are counted all the same.
  EXPECT_EQ(report.counts.at(1).at(1), 3);
  EXPECT_EQ(report.counts.at(2).at(3), 1);
  EXPECT_EQ(report.counts.at(3).at(2), 2);
  // Stops here on a wrong number, as the lines below index the list. The errors come in table
  // order: the second A1, then B1, B2 and B3.
  ASSERT_EQ(report.errors.size(), 4u) << report.Format();
  EXPECT_NE(report.errors[0].find("duplicate key A1-1"), std::string::npos);
  EXPECT_NE(report.errors[1].find("51 letters"), std::string::npos);
  EXPECT_NE(report.errors[2].find("repeats"), std::string::npos);
  EXPECT_NE(report.errors[3].find("not a card letter"), std::string::npos);
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("405-1"), std::string::npos);

  // The same table in the envelope, through the program.
  const ToolRun r = Tool({"check", Write("table", XXTEA::VDXResEncrypt(table.dump()))});
  // The tool did its work and found errors, which gives 1; a file it cannot read gives 2.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("items: 10"), std::string::npos);
  EXPECT_NE(r.out.find("FAILED"), std::string::npos);
  const ToolRun good = Tool({"check", Write("good", nlohmann::json::array({Item("A1", 1, 2, Deal(1))}).dump())});
  EXPECT_EQ(good.code, 0);
  EXPECT_NE(good.out.find("OK"), std::string::npos);
  // Text that is not JSON counts as a finding about the table, so it is 1 as well.
  EXPECT_EQ(Tool({"check", Write("broken", "[{\"seed_id\":")}).code, 1);
  EXPECT_FALSE(seedtool::CheckTable("[{\"seed_id\":").ok());
}

TEST_F(SeedtoolTest, EncryptAndDecryptRoundTrip) {
  // The text after the array makes this invalid JSON, and the é takes more than one byte in UTF-8:
  // encryption has to treat its input as plain bytes.
  const std::string text = "[{\"seed_id\":\"A1\",\"draw_sort\":\"" + Deal(1) + "\"}] é";
  const std::string plain = Write("plain.json", text);
  const std::string sealed = (dir / "sealed").string(), back = (dir / "back.json").string();
  ASSERT_EQ(Tool({"encrypt", plain, "-o", sealed}).code, 0);
  std::ifstream in(sealed, std::ios::binary);
  const std::string enc((std::istreambuf_iterator<char>(in)), {});
  // The text must start with this mark. Decrypt goes by it: input without it passes through
  // unchanged, while input that has it but cannot be decoded is an error.
  EXPECT_EQ(enc.rfind("JIAMI", 0), 0u);
  // Opened by the library as well, since a mistake shared by both commands would cancel out in the
  // round trip.
  EXPECT_EQ(XXTEA::VDXResDecrypt(enc), text);
  ASSERT_EQ(Tool({"decrypt", sealed, "-o", back}).code, 0);
  std::ifstream in2(back, std::ios::binary);
  // The file from -o equals the input to the byte; printing to standard output, as below, adds a
  // line end.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in2)), {}), text);
  EXPECT_EQ(Tool({"decrypt", plain}).out, text + "\n");  // plain text passes through
  EXPECT_NE(Tool({"decrypt", Write("junk", "JIAMI!!!not base64")}).code, 0);
}

TEST_F(SeedtoolTest, VersionsListsEveryTableWithItsMd5) {
  Write("solitaire_seed_config", "[1]");
  Write("solitaire_challenge3_config", "[3]");
  // Must be left out of the list, which is why two entries are expected from three files.
  Write("notes.txt", "not a table");
  const ToolRun r = Tool({"versions", dir.string(), "--set-version", "1.0.4"});
  ASSERT_EQ(r.code, 0);
  std::ifstream in(dir / "solitaire_seed_version.json");
  const auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j["version"], "1.0.4");
  ASSERT_EQ(j["fileList"].size(), 2u);
  // The list does not go by name, where 'challenge3' would come before 'seed': it keeps an order
  // of its own.
  EXPECT_EQ(j["fileList"][0]["name"], "solitaire_seed_config");
  EXPECT_EQ(j["fileList"][0]["md5"], MD5Tool::GetStringMd5("[1]"));
  EXPECT_EQ(j["fileList"][1]["name"], "solitaire_challenge3_config");
  EXPECT_EQ(j["fileList"][1]["md5"], MD5Tool::GetStringMd5("[3]"));
  EXPECT_EQ(j["md5"].get<std::string>().size(), 32u);
  EXPECT_NE(Tool({"versions", dir.string(), "--set-version", "1.x"}).code, 0);
}


TEST_F(SeedtoolTest, WriteFailuresAreErrors) {
  const std::string plain = Write("plain.json", "[{\"seed_id\":\"A1\"}]");
  const std::string sealed = (dir / "sealed").string();
  for (const char* command : {"encrypt", "decrypt"}) {
    SCOPED_TRACE(command);
    // Every write to /dev/full fails for lack of space, though opening it works, so an unchecked
    // write or flush would end with 0.
    ToolRun r = Tool({command, plain, "-o", "/dev/full"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("seedtool: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
    // The limit of 4 bytes breaks the write off partway.
    r = Tool({command, plain, "-o", sealed}, {.input = {}, .fileSizeLimit = 4, .workDir = {}});
    EXPECT_EQ(r.code, 2);
    // A half-written file must not be left under the final name, where a reader would take it for
    // a whole one.
    EXPECT_FALSE(std::filesystem::exists(sealed));
  }
  // The version file on a full disk: nothing claims it was written.
  Write("solitaire_seed_config", "[1]");
  ToolRun r = Tool({"versions", dir.string()}, {.input = {}, .fileSizeLimit = 8, .workDir = {}});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.find("wrote"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "solitaire_seed_version.json"));
  // The failed writes must clean up their temporary files too.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(SeedtoolTest, DealNumbersPastSixtyFourBitsAreRefused) {
  // The last one is 2^63, one past the largest 64-bit number. A parser that clamps would quietly
  // deal 9223372036854775807 instead.
  for (const char* n : {"99999999999999999999", "-99999999999999999999", "9223372036854775808"}) {
    const ToolRun r = Tool({"deal", "--", n});
    EXPECT_EQ(r.code, 2) << n;
    EXPECT_TRUE(r.out.empty()) << n << ": " << r.out;
    EXPECT_NE(r.err.find("overflow"), std::string::npos) << r.err;
  }
  const ToolRun edge = Tool({"deal", "--", "9223372036854775807"});
  EXPECT_EQ(edge.code, 0);
  EXPECT_EQ(edge.out, SeedSystem::RandomSeed(9223372036854775807LL) + "\n");
  // Reading the leading 12 and ignoring the rest would deal a game nobody asked for.
  EXPECT_EQ(Tool({"deal", "--", "12x"}).code, 2);
}

// A range of deals in one process: N to N+K-1, one line each, in order, the
// same lines as one call per deal; a range past the 64-bit edge is refused
// before anything is printed.
TEST_F(SeedtoolTest, DealCountPrintsTheRangeOneLineEach) {
  const ToolRun json = Tool({"deal", "--count", "4", "--", "-7"});
  EXPECT_EQ(json.code, 0) << json.err;
  std::string expected;
  // The range -7 to -4 ends before 0, whose deal comes from the clock and would differ between the
  // program and this loop.
  for (long long n = -7; n < -3; ++n) expected += SeedSystem::RandomSeed(n) + "\n";
  EXPECT_EQ(json.out, expected);

  const ToolRun letters = Tool({"deal", "--letters", "--count", "3", "1"});
  EXPECT_EQ(letters.code, 0) << letters.err;
  EXPECT_EQ(letters.out, Deal(1) + "\n" + Deal(2) + "\n" + Deal(3) + "\n");

  // Two deals end exactly at the largest 64-bit number, where a loop that steps on after its last
  // deal would overflow.
  const ToolRun edge = Tool({"deal", "--count", "2", "9223372036854775806"});
  EXPECT_EQ(edge.code, 0);
  EXPECT_EQ(edge.out, SeedSystem::RandomSeed(9223372036854775806LL) + "\n" +
                          SeedSystem::RandomSeed(9223372036854775807LL) + "\n");

  // Three deals from that same number would need 2^63. The other rows are counts below 1 or no
  // number at all.
  const std::vector<std::vector<std::string>> refused = {
      {"deal", "--count", "3", "9223372036854775806"},
      {"deal", "--count", "0", "5"},
      {"deal", "--count", "-2", "5"},
      {"deal", "--count", "many", "5"},
  };
  for (const auto& args : refused) {
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.code, 2) << args[2];
    EXPECT_TRUE(r.out.empty()) << args[2] << ": " << r.out;
    EXPECT_EQ(r.err.rfind("seedtool: ", 0), 0u) << r.err;
  }
}

TEST_F(SeedtoolTest, VersionsOfAnEmptyDirectoryWarnsAndEndsItsLine) {
  const ToolRun r = Tool({"versions", dir.string()});
  // A missing table is only a warning, so the run still succeeds.
  EXPECT_EQ(r.code, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_NE(r.err.find("seedtool: warning: "), std::string::npos) << r.err;
  // The warning has to name the table that is missing.
  EXPECT_NE(r.err.find("solitaire_seed_config"), std::string::npos) << r.err;
}

// Whatever goes wrong, the line that says so starts with the tool's name.
TEST_F(SeedtoolTest, EveryErrorLineNamesTheTool) {
  // Mixes mistakes in the command line, such as no command or an unknown one, with failures during
  // the work, such as missing files: both kinds must end with 2 and the same prefix.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"shuffle"},
      {"deal"},
      {"check", (dir / "no such file").string()},
      {"encrypt", (dir / "no such file").string()},
      {"decrypt", Write("junk", "JIAMI!!!not base64")},
      {"versions", (dir / "no such dir").string()},
      {"versions", dir.string(), "--set-version", "x"},
  };
  for (const auto& args : cases) {
    const ToolRun r = Tool(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.code, 2) << line;
    // rfind with position 0 looks only at the start of the text, so the prefix has to open the
    // first line.
    EXPECT_EQ(r.err.rfind("seedtool: ", 0), 0u) << line << ": " << r.err;
  }
}

}  // namespace
