// The sample game directory as the player runs it: boot scene, main scene, the
// Application module dealing from the seed package and playing Klondike, one
// soft restart for the next deal.
#include <gtest/gtest.h>

#ifdef VDX_GAME_DIR
#include "engine/io/player_prefs.h"
#include "host/support/sample_game.h"
#include "tests/support/child_process.h"
#endif

namespace host_test {
namespace {

#ifndef VDX_GAME_DIR
TEST(SampleGame, NeedsThePackedGame) { GTEST_SKIP() << "the packed sample game is built with the packaging tool"; }
#else

using SampleGame = SampleGameTest;

long IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
  return -1L;
}

// A new player's first games come from the newbie sequence of the seed table
// the game ships: G1001, then (after the soft restart) G1002. Each start is
// recorded in the seed package's play history and sent as a "g_seed" event.
TEST_F(SampleGame, PlaysTheFirstTableDealAndRestartsForTheNext) {
  StartSampleGame();
  EXPECT_EQ(player_->Run(300, false), 0);

  std::vector<std::string> infos = Logged(engine::LogType::Log);
  long deal = IndexOf(infos, "[game] dealt Klondike #G1001 (draw one): tableau 6C AS 8S 7H 7C 7D KH");
  long won = IndexOf(infos, "[game] won game #G1001");
  long restart = IndexOf(infos, "RestartGame");
  long next = IndexOf(infos, "[game] dealt Klondike #G1002");
  ASSERT_GE(deal, 0);
  EXPECT_GT(IndexOf(infos, "[game] move 1: "), deal);
  EXPECT_GT(won, deal);
  EXPECT_GT(restart, won);
  EXPECT_GT(next, restart);
  EXPECT_GE(IndexOf(infos, "[SeedModel] 使用的种子ID是:G1001"), 0);
  EXPECT_GE(IndexOf(infos, R"("g_seed_id_str":"G1001","g_user_is_debug":"formal","g_seed_result":"win")"), 0);
  EXPECT_GE(IndexOf(infos, R"("g_seed_version":"1.0.0")"), 0) << "the version file shipped with the tables";
  EXPECT_EQ(engine::PlayerPrefs::GetString("SEED_MODLE_KEY"), R"({"HistorySeedIds":["G1001","G1002"]})");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("games_entered"), 2);
  EXPECT_TRUE(Logged(engine::LogType::Error).empty());
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
}

// The fourth game of a new player is past the newbie sequence: a table deal
// of the drawn difficulty, never a numeric one.
TEST_F(SampleGame, AfterTheNewbieSequenceDealsFromTheDifficultyTable) {
  StartSampleGame();
  engine::PlayerPrefs::SetInt("games_entered", 3);
  for (int i = 0; i < 30 && LoggedDeal().empty(); ++i) player_->Step(1.0f / 60);
  const std::string json = LoggedDeal();
  ASSERT_FALSE(json.empty());
  EXPECT_NE(json.find(R"("seedId":"G1)"), std::string::npos) << json;
  EXPECT_EQ(json.find(R"("seedId":"G100)"), std::string::npos) << json;
}

// A numeric-seed game plays the deal SeedSystem.RandomSeed gives for its
// number: exactly what `seedtool deal N` prints, laid out as the solver lays
// it (card 1 on column 1, card 28 face up on column 7, card 29 on the stock).
TEST_F(SampleGame, AFixedNumberPlaysTheDealSeedtoolShows) {
  for (const char* number : {"20261223", "-5"}) {
    SCOPED_TRACE(number);
    log_.clear();
    StartSampleGame({{"deal_number", number}}, std::string("Persistent") + number);
    for (int i = 0; i < 30 && LoggedDeal().empty(); ++i) player_->Step(1.0f / 60);
    const std::string json = LoggedDeal();
    ASSERT_FALSE(json.empty());
    auto tool = testsupport::RunProgram({SEEDTOOL_EXE, "deal", "--", number});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(json + "\n", tool.out);
    auto letters = testsupport::RunProgram({SEEDTOOL_EXE, "deal", "--letters", "--", number});
    ASSERT_EQ(letters.exitCode, 0) << letters.err;
    const std::string laid = Env().Eval<std::string>(R"((function()
      local g, out = Application.game, {}
      local function letter(c) return SolitaireSeed.AsciiCard.ascii:sub((c.suit - 1) * 13 + c.rank, (c.suit - 1) * 13 + c.rank) end
      -- deal order: column by column, each column from the bottom card up
      for col = 1, 7 do for k = 1, col do out[#out + 1] = letter(g.tableau[col][k]) end end
      for i = #g.stock, 1, -1 do out[#out + 1] = letter(g.stock[i]) end
      return table.concat(out)
    end)())");
    EXPECT_EQ(laid + "\n", letters.out);
    EXPECT_EQ(Env().Eval<std::string>("Application.game.seed"), number);
    player_.reset();
  }
}

// An unusable number is an error that names the preference.
TEST_F(SampleGame, AFixedNumberThatIsNoWholeNumberIsRefused) {
  StartSampleGame({{"deal_number", "12abc"}});
  for (int i = 0; i < 10; ++i) player_->Step(1.0f / 60);
  bool named = false;
  for (const auto& line : Logged(engine::LogType::Exception)) named |= line.find("deal_number") != std::string::npos;
  for (const auto& line : Logged(engine::LogType::Error)) named |= line.find("deal_number") != std::string::npos;
  EXPECT_TRUE(named);
}

#endif

}  // namespace
}  // namespace host_test
