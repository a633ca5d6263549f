// The seed facade against real tables, constants and the engine's preferences.
#include <gtest/gtest.h>

#include "seeds/cards/pile_codec.h"
#include "seeds/config/seed_config_model.h"
#include "seeds/system/seed_model.h"
#include "seeds/system/support/seed_fixture.h"

using namespace SolitaireSeed;
using seedtest::Item;
using seedtest::SeedIdOf;

namespace {

// Drives the facade the way the game does: fill the tables and constants, call Init, ask for a
// seed, play it, end the game. A request sets the current seed type, and PlaySeed, which takes
// only an id, looks the id up under that type, so the order of these two calls matters. Played ids
// go into a history that later requests avoid and that the preferences keep across runs. Where the
// difficulty is drawn at random, the tests check what holds for every draw or give all the weight
// to one difficulty.
const char* kConstants = "1=30_5-0,20,40,30,10,0,0;10-0,10,30,30,20,10,0|2=1_10-0,30,30,20,20,0,0|3=1|4=1";

// Tests that need tables fill the inherited files and constants maps before Init, because Init
// reads them once and later changes to the maps have no effect on the groups.
class SeedSystemTest : public seedtest::SeedFixture {
 protected:
  // Newbie items N1..Nn, normal items for difficulties 1-4 in both draw tables,
  // two draw-one challenges and one draw-three challenge on day 405.
  void StandardTables(int newbies) {
    nlohmann::ordered_json nor1 = nlohmann::ordered_json::array();
    // Difficulty 1000 marks an item of the newbie sequence. With newbies at 0 the loop adds
    // nothing and draw one has normal items only.
    for (int i = 1; i <= newbies; ++i) nor1.push_back(Item("N" + std::to_string(i), 1, 1000, i));
    // Three items per difficulty, D1_0 to D4_2, numbered 110 to 142, above the newbie numbers as
    // long as newbies stays below 110.
    for (int tep = 1; tep <= 4; ++tep)
      for (int k = 0; k < 3; ++k) nor1.push_back(Item("D" + std::to_string(tep) + "_" + std::to_string(k), 1, tep, 100 + tep * 10 + k));
    nlohmann::ordered_json nor3 = nlohmann::ordered_json::array();
    for (int tep = 1; tep <= 4; ++tep) nor3.push_back(Item("T" + std::to_string(tep), 2, tep, 200 + tep));
    nlohmann::ordered_json cha1 = nlohmann::ordered_json::array({Item("C1-405-1", 3, 2, 301, 405, 1), Item("C1-405-2", 3, 3, 302, 405, 2)});
    // Day 405, rank 3; the last argument, 9, comes back as g_ws_tep in the game events.
    nlohmann::ordered_json cha3 = nlohmann::ordered_json::array({Item("C3-405", 4, 4, 401, 405, 3, 9)});
    files["solitaire_seed_config"] = nor1.dump();
    files["solitaire_normal3_config"] = nor3.dump();
    files["solitaire_challenge1_config"] = cha1.dump();
    files["solitaire_challenge3_config"] = cha3.dump();
    // Entries are split by '|' and start with the seed type. After the '_' come steps by today's
    // count, each with weights whose index is the difficulty: '5-0,20,40,30,10,0,0' holds up to
    // count 5 and gives difficulty 2 a weight of 40.
    constants["seed_computer_config"] = kConstants;
  }
  // Fills the draw-one table alone, so a pick has no other candidates than the items passed in.
  void SingleTable(const nlohmann::ordered_json& nor1, const std::string& constant) {
    files["solitaire_seed_config"] = nor1.dump();
    constants["seed_computer_config"] = constant;
  }
  std::vector<std::string> History() const { return SeedSystem::SeedModel->GetHistorySeedIds(); }
};

TEST_F(SeedSystemTest, NewPlayerGateAndNewbieSequence) {
  StandardTables(12);
  SeedSystem::Init();
  ASSERT_TRUE(SeedSystem::init);
  // The 30 is the number before the '_' in entry 1: up to that game a player counts as new.
  EXPECT_EQ(SeedSystem::ConfigModel->LimitOpenIndex, 30);
  // The gate: game 12 of a new player without the newbie sequence gets no seed.
  EXPECT_EQ(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 12, 1, false), "");
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 12, 1, true)), "N12");
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 1, 1, true)), "N1");
  // Draw three has no gate and no newbie sequence.
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor3Seed(0, 0, 0, 12, 1)).substr(0, 1), "T");
  // Each request moves the current type, which a later PlaySeed relies on.
  EXPECT_EQ(SeedSystem::curSeedType, ESeedType::Normal_Draw3);
  // The deal is the item's letters as card codes.
  auto item = SeedSystem::ConfigModel->GetSeedItem("N3", ESeedType::Normal_Draw1);
  ASSERT_TRUE(item);
  EXPECT_EQ(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 3, 1, true),
            NormalPile::Encode(AsciiPile::Decode(*item->draw_sort), std::string("N3")));
}

TEST_F(SeedSystemTest, ShortNewbieSequenceFallsBackToANormalPick) {
  StandardTables(10);
  SeedSystem::Init();
  // Ten newbie items do not reach game 12, so the pick goes on to the normal items. The difficulty
  // is random, hence only the first letter is checked.
  const std::string id = SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 12, 1, true));
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(id[0], 'D');
  // Past the new-player games the gate is open without the flag.
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 31, 1, false))[0], 'D');
}

TEST_F(SeedSystemTest, DailyChallenges) {
  StandardTables(0);
  SeedSystem::Init();
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireCha3Seed(405)), "C3-405");  // key '405-3'
  EXPECT_EQ(SeedSystem::curSeedType, ESeedType::DayChallenge_Draw3);
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireCha1Seed(405, 2)), "C1-405-2");
  // Day 405 has a rank 3 only in the draw-three table; an answer here would mean the two draws
  // share their keys.
  EXPECT_EQ(SeedSystem::GetSolitaireCha1Seed(405, 3), "");
  EXPECT_EQ(SeedSystem::GetSolitaireCha1Seed(406, 1), "");
  // A challenge group asked through the general selection has no candidates.
  EXPECT_EQ(SeedSystem::GetSeed(EGameType::DayChallenge, EDraw::Draw1, 0, 0, 0, 50, 1, false), "");
}

TEST_F(SeedSystemTest, ClosedTypeServesNothing) {
  StandardTables(12);
  // Type 2 has 0 before the '_', which closes it; types 3 and 4 have no entry at all, which must
  // serve nothing either.
  constants["seed_computer_config"] = "1=30_5-0,100|2=0_5-0,100";
  SeedSystem::Init();
  EXPECT_EQ(SeedSystem::GetSolitaireNor3Seed(0, 0, 0, 50, 1), "");
  EXPECT_FALSE(SeedSystem::IsOpen());
  EXPECT_EQ(SeedSystem::GetSolitaireCha3Seed(405), "");  // no constant for type 4
}

TEST_F(SeedSystemTest, HistoryKeepsTheLast30AndSurvivesARestart) {
  nlohmann::ordered_json nor1 = nlohmann::ordered_json::array();
  for (int i = 0; i <= 31; ++i) nor1.push_back(Item("S" + std::to_string(i), 1, 2, i));
  SingleTable(nor1, "1=1_99-0,0,100");
  SeedSystem::Init();
  // 31 plays go into a list of 30, so S0 drops out and S1 becomes the oldest. The ids are draw-one
  // items and no request came first: the type at the start is draw one.
  for (int i = 0; i <= 30; ++i) SeedSystem::PlaySeed("S" + std::to_string(i));
  std::vector<std::string> expected;
  for (int i = 1; i <= 30; ++i) expected.push_back("S" + std::to_string(i));
  EXPECT_EQ(History(), expected);
  EXPECT_FALSE(SeedSystem::SeedModel->ContainsSeed("S0"));  // may be served again
  EXPECT_TRUE(SeedSystem::SeedModel->ContainsSeed("S1"));
  // Ids must match in case too.
  EXPECT_FALSE(SeedSystem::SeedModel->ContainsSeed("s1"));
  // The test never asks for a save: each play has to store the history itself.
  EXPECT_EQ(engine::PlayerPrefs::GetString("SEED_MODLE_KEY"), SeedModel::ToJson(SeedSystem::SeedModel->vo));
  // These 25 characters fix the key name and the oldest-first order. With another key name, a
  // history saved earlier would no longer be found.
  EXPECT_EQ(engine::PlayerPrefs::GetString("SEED_MODLE_KEY").substr(0, 25), "{\"HistorySeedIds\":[\"S1\",\"");

  // A new run of the app reads the same history back from disk.
  SeedSystem::Reset();
  // Stopping and starting the player makes the preferences come from disk, and the script
  // functions must be back before Init asks for the tables.
  StopPlayer();
  StartPlayer();
  InstallFunctions();
  SeedSystem::Init();
  EXPECT_EQ(History(), expected);
}

TEST_F(SeedSystemTest, PicksAvoidRecentSeedsButServeThe10thPickAnyway) {
  // The limit of 1 lifts the new-player gate for game 5, and the only weight sits at index 2, the
  // difficulty of both items. Chance is left only between P1 and P2.
  SingleTable(nlohmann::ordered_json::array({Item("P1", 1, 2, 1), Item("P2", 1, 2, 2)}), "1=1_99-0,0,100");
  SeedSystem::Init();
  SeedSystem::PlaySeed("P1");
  int fresh = 0;
  for (int i = 0; i < 50; ++i)
    if (SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 5, 1, false)) == "P2") ++fresh;
  // With even picks, ten hits on P1 in a row have a chance of 1 in 1024, about 0.05 expected in 50
  // calls, so 45 leaves wide room.
  EXPECT_GE(fresh, 45);  // a played seed comes back only after ten unlucky picks
  SeedSystem::PlaySeed("P2");
  // Now both items are recent and every pick is unlucky; a seed must still come out, not empty
  // text.
  const std::string id = SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 5, 1, false));
  EXPECT_TRUE(id == "P1" || id == "P2") << id;
}

TEST_F(SeedSystemTest, MissingDifficultyUsesTheWholeGroup) {
  SingleTable(nlohmann::ordered_json::array({Item("E1", 1, 1, 1)}), "1=1_99-0,0,0,100");  // draws difficulty 3
  SeedSystem::Init();
  // The drawn difficulty 3 has no item, so E1 can only come from the fallback to the group.
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 5, 1, false)), "E1");
}

TEST_F(SeedSystemTest, DynamicDifficultyReplacesTheDrawnOne) {
  // The weights draw difficulty 1 every time, so H4 can appear only through a curve.
  SingleTable(nlohmann::ordered_json::array({Item("E1", 1, 1, 1), Item("H4", 1, 4, 2)}), "1=1_99-0,100");
  // Curve 1 starts with 1 and is open, curve 2 starts with 0 and is closed. Both list difficulty 4
  // for their positions, which count from 1.
  constants["seed_computer_figure"] = "1=1-4;4;4|2=0-4;4;4";
  constants["seed_computer_level_index"] = "1=1-5,1,3";
  SeedSystem::Init();
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(1, 0.5f, 1, 5, 1, false)), "H4");
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(1, 0.5f, 2, 5, 1, false)), "E1");  // curve closed
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(1, 0.5f, 3, 5, 1, false)), "E1");  // no such curve
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSolitaireNor1Seed(1, 0.5f, 1, 5, 0, false)), "E1");  // position 0
  // The simple selection never uses curves.
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSeed(EGameType::Normal, EDraw::Draw1, 50)), "E1");
}

TEST_F(SeedSystemTest, SimpleSelectionDrawsWithTodaysCount) {
  nlohmann::ordered_json nor1 = nlohmann::ordered_json::array({Item("E1", 1, 1, 1), Item("H3", 1, 3, 2)});
  // N2 carries the number 12 here, yet game 12 must get N12: the place in the sequence counts, not
  // the number itself.
  for (int i = 1; i <= 12; ++i) nor1.push_back(Item("N" + std::to_string(i), 1, 1000, 10 + i));
  // A count of 3 falls under step 5, with all weight on difficulty 1; a count of 7 falls under
  // step 10, with all weight on difficulty 3.
  SingleTable(nor1, "1=30_5-0,100;10-0,0,0,100");
  SeedSystem::Init();
  todayCount = 3;
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSeed(EGameType::Normal, EDraw::Draw1, 40)), "E1");
  todayCount = 7;
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSeed(EGameType::Normal, EDraw::Draw1, 40)), "H3");
  // No new-player gate here: the newbie item is served.
  EXPECT_EQ(SeedIdOf(SeedSystem::GetSeed(EGameType::Normal, EDraw::Draw1, 12)), "N12");
}

TEST_F(SeedSystemTest, PlaySeedOfAnotherTypeRecordsNothing) {
  StandardTables(0);
  SeedSystem::Init();
  SeedSystem::GetSolitaireNor3Seed(0, 0, 0, 50, 1);
  // Drops what Init and the request may have sent, so that only events from PlaySeed are seen.
  events.clear();
  SeedSystem::PlaySeed("D1_0");  // a draw-one id while draw three is current
  SeedSystem::PlaySeed("");
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(SeedSystem::SeedModel->playData);
  // The counterpart: an id of the current type is recorded, so the empty history above was a
  // refusal.
  SeedSystem::PlaySeed("T2");
  EXPECT_EQ(History(), std::vector<std::string>{"T2"});
}

TEST_F(SeedSystemTest, GameEventsCarryTheItemAndTheResult) {
  StandardTables(0);
  files["solitaire_seed_version"] = R"({"md5":"x","version":"1.0.7","fileList":[]})";
  SeedSystem::Init();
  SeedSystem::GetSolitaireCha3Seed(405);
  events.clear();
  SeedSystem::OnGameEnd("win", 1, 1);  // nothing in progress
  EXPECT_TRUE(events.empty());
  SeedSystem::PlaySeed("C3-405");
  SeedSystem::OnGameEnd("win", 120, 33);
  // The first end closes the game, so this call sends nothing and the total stays at one enter and
  // one end.
  SeedSystem::OnGameEnd("win", 120, 33);  // already ended
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, "g_seed");
  // Compared as text, so the order of the keys is fixed as well as their values.
  EXPECT_EQ(events[0].second,
            R"({"g_seed_id_str":"C3-405","g_user_is_debug":"formal","g_seed_result":"enter","g_draw_way":"daily_challenge",)"
            R"("g_draw_type":3,"g_seed_time":0,"g_seed_step":0,"g_seed_magic":0,"g_seed_tep":4,"g_ws_tep":9,"g_seed_version":"1.0.7"})");
  auto end = nlohmann::json::parse(events[1].second);
  EXPECT_EQ(end["g_seed_result"], "win");
  EXPECT_EQ(end["g_seed_step"], 120);
  EXPECT_EQ(end["g_seed_magic"], 33);
  EXPECT_GE(end["g_seed_time"].get<int>(), 0);
  // The game ends at once; 1 allows for a second that turns between the two calls.
  EXPECT_LE(end["g_seed_time"].get<int>(), 1);
  EXPECT_FALSE(SeedSystem::SeedModel->playData);
}

TEST_F(SeedSystemTest, RandomSeedDeals) {
  struct Case { int64_t seed; const char* letters; };
  const Case cases[] = {
      {1, "QAvPGFOryVewXcuoDgYbkdCiMhqLItaTZJNKmnEzfHBWxsjpUSRl"},
      {2, "ZqwumenVYQLIhDAiCUNsoMFvxHEBOlzpycWaPdjbtRgJXkfGTrKS"},
  };
  for (const auto& c : cases) {
    const std::string json = SeedSystem::RandomSeed(c.seed);
    // Fixed letters tie a deal number to its cards: any change in the generator or the shuffle
    // order shows here.
    EXPECT_EQ(AsciiPile::Encode(NormalPile::Decode(std::string_view(json))), c.letters);
    EXPECT_EQ(SeedIdOf(json), std::to_string(c.seed));
  }
  auto neg = nlohmann::json::parse(SeedSystem::RandomSeed(-5));
  // The id keeps the sign while the number behind the deal loses it, so -5 is reported with seed
  // 5.
  EXPECT_EQ(neg["seedId"], "-5");
  EXPECT_EQ(neg["seed"], 5);
  // Numbers beyond a double's precision give the same deal.
  const int64_t big = (int64_t{1} << 53);
  // 2^53 + 1 has no double of its own and rounds to 2^53. Only the cards are compared.
  EXPECT_EQ(nlohmann::json::parse(SeedSystem::RandomSeed(big))["seedStrArr"],
            nlohmann::json::parse(SeedSystem::RandomSeed(big + 1))["seedStrArr"]);
  // Seed 0 takes the local time in ticks.
  const int64_t before = SeedSystem::LocalNowTicks();
  // The number comes from the clock, so it can only be held between a reading before and one
  // after.
  const int64_t used = std::stoll(SeedIdOf(SeedSystem::RandomSeed(0)));
  const int64_t after = SeedSystem::LocalNowTicks();
  EXPECT_GE(used, before);
  EXPECT_LE(used, after);
  EXPECT_GT(before, 630000000000000000LL);  // after the year 1997 in ticks
}

TEST_F(SeedSystemTest, LocalTicksFollowTheLocalClock) {
  const int64_t ticks = SeedSystem::LocalNowTicks();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The ticks count local time, so the zone's offset at this moment, summer time included, is
  // added to the UTC seconds.
  const int64_t localSeconds = static_cast<int64_t>(now) + local.tm_gmtoff;
  // A tick is 100 ns, so 10,000,000 make a second, and 62135596800 seconds lie between the year 1
  // and 1970. The 2 seconds cover the two clock readings.
  EXPECT_NEAR(static_cast<double>(ticks / 10000000 - 62135596800LL), static_cast<double>(localSeconds), 2.0);
}

TEST_F(SeedSystemTest, BeforeInitOnlyRandomSeedServes) {
  // The tables are there on purpose: the empty answers below then come from the missing Init, not
  // from missing data.
  StandardTables(12);
  EXPECT_FALSE(SeedSystem::IsOpen());
  EXPECT_EQ(SeedSystem::GetSolitaireNor1Seed(0, 0, 0, 50, 1, true), "");
  EXPECT_EQ(SeedSystem::GetSolitaireCha3Seed(405), "");
  EXPECT_EQ(SeedSystem::GetSeed(EGameType::Normal, EDraw::Draw1, 3), "");
  EXPECT_FALSE(SeedSystem::RandomSeed(7).empty());
  SeedSystem::PlaySeed("N1");
  EXPECT_TRUE(events.empty());
}

TEST_F(SeedSystemTest, BrokenHistoryFailsInit) {
  StandardTables(1);
  // A list cut off in the middle, stored under the key the history is read from.
  engine::PlayerPrefs::SetString("SEED_MODLE_KEY", "{\"HistorySeedIds\":[");
  EXPECT_ANY_THROW(SeedSystem::Init());
  // After the throw the facade must not pass for ready.
  EXPECT_FALSE(SeedSystem::init);
}

TEST_F(SeedSystemTest, InitRunsOnce) {
  StandardTables(1);
  SeedSystem::Init();
  auto model = SeedSystem::ConfigModel;
  const auto groups = model->seedGroupDic.size();
  // A second Init that read the tables again would find none, and the number of groups would
  // change.
  files.clear();
  SeedSystem::Init();
  EXPECT_EQ(SeedSystem::ConfigModel->seedGroupDic.size(), groups);
}

}  // namespace
