// seedtool solve and winnable, run as a program: answers and exit status.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/seedtool/solve_commands.h"
#include "seeds/cards/pile_codec.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/move_checker.h"
#include "seeds/util/xxtea.h"
#include "support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace SolitaireSeed;

namespace {

// The two streams are kept apart because some checks depend on which one carries a text.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The argument list is taken by value, so putting the program in front changes only this copy.
ToolRun Tool(std::vector<std::string> args) {
  args.insert(args.begin(), SEEDTOOL_BIN);
  auto r = testsupport::RunProgram(args);
  return {r.exitCode, r.out, r.err};
}

// The letter form of a numbered deal, so a test can give the same deal either way and expect the
// same answer.
std::string Letters(int n) { return AsciiPile::Encode(DealOfNumber(n)); }

// One table entry. The letters go into draw_sort; draw_type 1 is reported as draw 1 and 2 as draw
// 3.
nlohmann::ordered_json Item(const std::string& id, int type, int tep, const std::string& deal) {
  return {{"seed_id", id}, {"draw_sort", deal}, {"draw_type", type}, {"seed_tep", tep}, {"date_id", 0}, {"rank_id", 0}};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SeedtoolSolveTest : public ::testing::Test {
 protected:
  // A space in the path: the tool is started without a shell.
  vdxtest::TempDir temp{"seedtool solve"};
  // Refers into temp, so temp must stay declared before it.
  const std::filesystem::path& dir = temp.path();
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before the tool opens it. Binary mode keeps the bytes of an encrypted table unchanged.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
};

// Deal 4 is won at once, deal 3 is proved lost in draw three (and takes more
// than ten positions to do so).
TEST_F(SeedtoolSolveTest, AnswersAndExitStatusPerDeal) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;  // in standard output, or standard error for bad input
  };
  // Exit status 0 means the deals were won, 1 that one was proved lost, 3 that the budget ran out
  // first, and 2 that the input was refused. One lost deal among won ones is enough for 1.
  const Case cases[] = {
      {{"solve", "4"}, 0, "4: winnable in "},
      {{"solve", Letters(4)}, 0, ": winnable in "},
      {{"solve", "--draw", "1", "4"}, 0, "draw 1"},
      {{"solve", "3"}, 1, "3: not winnable (draw 3"},
      {{"solve", "254"}, 1, "254: not winnable (draw 3, 0 states"},  // trapped cards, no search
      {{"solve", "4", "3"}, 1, "4: winnable"},
      {{"solve", "4", "3"}, 1, "2 deals: 50.0 % winnable, 50.0 % not winnable, 0.0 % unknown"},
      {{"solve", "--max-states", "10", "3"}, 3, "3: unknown"},
      {{"solve", "4", "ABC"}, 2, "deal 'ABC': a deal has 52 cards, this one has 3"},
      {{"solve", Letters(4).substr(1) + "A"}, 2, "occurs twice"},
      {{"solve", "--", "-"}, 2, "not a card letter"},
      {{"solve"}, 2, "no deal given"},
      {{"solve", "--draw", "2", "4"}, 2, ""},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.out << r.err;
    // Both streams are searched together, so a row need not say which one it means. An empty text
    // matches anything, which leaves such a row checking the status alone.
    EXPECT_TRUE(Has(r.out + r.err, c.out)) << c.args.back() << "\n" << r.out << r.err;
  }
}

TEST_F(SeedtoolSolveTest, PrintedMovesAreAWin) {
  const ToolRun r = Tool({"solve", "--moves", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Skips the first line, which holds the verdict; the moves follow it.
  const auto line = r.out.substr(r.out.find('\n') + 1);
  std::vector<std::string> moves;
  std::string m;
  // A move is stored when the separator after it is read, so the last one counts only if a space
  // or newline follows. Runs of separators add no empty moves.
  for (char ch : line) {
    if (ch == ' ' || ch == '\n') {
      if (!m.empty()) moves.push_back(m);
      m.clear();
    } else {
      m += ch;
    }
  }
  // Each of the 52 cards needs its own move to a foundation, and draws and column moves come on
  // top.
  EXPECT_GT(moves.size(), 52u);
  EXPECT_TRUE(MoveChecker::Replay(DealOfNumber(4), 3, moves).won);
}

TEST_F(SeedtoolSolveTest, TableReportsPerTypeAndDifficulty) {
  // The order matters: the report numbers items from zero, so the short deal is item 4 and the
  // numeric one item 5.
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  table.push_back(Item("w1", 2, 1, Letters(4)));
  table.push_back(Item("w2", 2, 1, Letters(5)));
  table.push_back(Item("lost", 2, 3, Letters(3)));
  table.push_back(Item("easy1", 1, 1, Letters(4)));
  table.push_back(Item("short", 2, 3, Letters(4).substr(0, 51)));
  table.push_back(Item("number", 2, 3, "12"));
  // This table goes in encrypted, while good.json below is plain JSON; the tool takes both.
  const ToolRun r = Tool({"solve", "--table", Write("table.json", XXTEA::VDXResEncrypt(table.dump()))});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "items: 6")) << r.out;
  EXPECT_TRUE(Has(r.out, "type 2 (normal, draw 3), difficulty 1: 2 deals, 100.0 % winnable")) << r.out;
  // Three entries have this type and difficulty, but the two bad ones are left out of the count,
  // so the share is taken over one deal.
  EXPECT_TRUE(Has(r.out, "type 2 (normal, draw 3), difficulty 3: 1 deals, 0.0 % winnable, 100.0 % not winnable"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "type 1 (normal, draw 1), difficulty 1: 1 deals, 100.0 % winnable")) << r.out;
  EXPECT_TRUE(Has(r.out, "states: median ")) << r.out;
  EXPECT_TRUE(Has(r.out, "not winnable: seed_id lost (type 2)")) << r.out;
  EXPECT_TRUE(Has(r.out, "bad deal: item 4 (seed_id short, type 2): a deal has 52 cards, this one has 51")) << r.out;
  EXPECT_TRUE(Has(r.out, "bad deal: item 5 (seed_id number, type 2): draw_sort is not 52 card letters")) << r.out;

  nlohmann::ordered_json good = nlohmann::ordered_json::array();
  good.push_back(Item("w1", 2, 1, Letters(4)));
  EXPECT_EQ(Tool({"solve", "--table", Write("good.json", good.dump())}).code, 0);
  // The text stops in the middle of a value, so it is neither valid JSON nor an empty table.
  const ToolRun broken = Tool({"solve", "--table", Write("broken.json", "[{\"seed_id\": ")});
  EXPECT_EQ(broken.code, 2);
  EXPECT_TRUE(Has(broken.err, "the table does not parse")) << broken.err;
  EXPECT_EQ(Tool({"solve", "--table", (dir / "missing.json").string()}).code, 2);
}

TEST_F(SeedtoolSolveTest, WinnableListsTheProvedNumbers) {
  const ToolRun r = Tool({"winnable", "--draw", "3", "--from", "1", "--count", "12"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string expected;
  // The expected list comes from the same function called in this process with default options, so
  // those must mean draw three, as on the command line.
  for (auto n : seedtool::WinnableNumbers(1, 12, SolveOptions{}, 2)) expected += std::to_string(n) + "\n";
  EXPECT_EQ(r.out, expected);
  // Deal 4 is won, so a listed 3 would stand on the line right before it.
  EXPECT_FALSE(Has(r.out, "3\n4"));  // 3 is proved lost
  // The summary goes to standard error, which leaves standard output with nothing but numbers for
  // another program to read.
  EXPECT_TRUE(Has(r.err, "of 12 deals proved winnable"));
  // The first number is the largest a signed 64-bit integer holds, so a second deal would run past
  // the range.
  EXPECT_EQ(Tool({"winnable", "--from", "9223372036854775807", "--count", "2"}).code, 2);
  EXPECT_EQ(Tool({"winnable", "--from", "1"}).code, 2);
}

}  // namespace
