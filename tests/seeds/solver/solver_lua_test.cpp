// The solver from the scripts' side, and the sample game's "winnable deals
// only" script on the real LuaJIT.
#include <gtest/gtest.h>
#include <lua/lua.h>

#include "seeds/lua_bindings.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"

using namespace SolitaireSeed;

// Gives each test a fresh Lua state with the seeds bindings. The opener is registered before the
// state is made, and taken away after the state is gone so that it does not stay behind for other
// tests.
class SolverLuaTest : public ::testing::Test {
 protected:
  std::unique_ptr<lua::State> L;
  void SetUp() override {
    lua::State::AddOpener("seeds", &RegisterSeedsLua);
    L = std::make_unique<lua::State>();
  }
  void TearDown() override {
    L->Destroy();
    L.reset();
    lua::State::RemoveOpener("seeds");
  }
};

// The script leaves its results in globals because Eval runs as a separate chunk and could not see
// locals. The call with a bad deal goes through pcall, so its error comes back as a value instead
// of ending the script.
TEST_F(SolverLuaTest, ScriptsAskWhetherADealIsWinnable) {
  L->DoString(R"lua(
    local K = SolitaireSeed.KlondikeSolver
    won = K.IsWinnable(SolitaireSeed.RandomPile.Decode(4), 3, 100000)
    lost = K.IsWinnableDeal("3", 3, 1000000)
    tiny = K.IsWinnableDeal("2", 3, 5)
    local o = SolitaireSeed.SolveOptions()
    o.draw = 3
    o.maxStates = 100000
    local r = K.SolveDeal("4", o)
    result = r.result
    name = K.ResultName(r.result)
    states = r.states
    replay = SolitaireSeed.MoveChecker.Replay(SolitaireSeed.RandomPile.Decode(4), 3, r.moves).won
    local ok, err = pcall(K.SolveDeal, "ABC", o)
    badOk, badErr = ok, tostring(err)
  )lua");
  EXPECT_TRUE(L->Eval<bool>("won"));
  EXPECT_FALSE(L->Eval<bool>("lost"));
  EXPECT_FALSE(L->Eval<bool>("tiny"));  // unknown within five positions is not winnable
  // Scripts see the result as a plain integer, so these values are part of what they rely on.
  EXPECT_EQ(L->Eval<int>("result"), 0);
  EXPECT_EQ(L->Eval<int>("SolitaireSeed.SolveResult.NotWinnable"), 1);
  EXPECT_EQ(L->Eval<std::string>("name"), "winnable");
  EXPECT_GT(L->Eval<int>("states"), 0);
  EXPECT_TRUE(L->Eval<bool>("replay"));
  EXPECT_FALSE(L->Eval<bool>("badOk"));
  EXPECT_NE(L->Eval<std::string>("badErr").find("52 cards"), std::string::npos) << L->Eval<std::string>("badErr");
}

TEST_F(SolverLuaTest, SampleGameDealsTheFirstWinnableDeal) {
  // Must run before the next chunk, whose require calls search this path; being in front, the
  // game's scripts are found first.
  L->DoString(std::string("package.path = '") + VDX_SOURCE_DIR + "/game/scripts/?.lua;' .. package.path");
  // The setting is asked for twice: first with no Engine table, where it must be off, then with a
  // stub that answers 1 for winnable_only. The search starts at deal 3, passes over it and returns
  // 4 with its cards.
  L->DoString(R"lua(
    local WinnableDeal = require 'solitaire.WinnableDeal'
    local Klondike = require 'solitaire.Klondike'
    enabledWithoutPrefs = WinnableDeal.enabled()
    Engine = { PlayerPrefs = { GetInt = function(key, default) return key == 'winnable_only' and 1 or default end } }
    enabled = WinnableDeal.enabled()
    local cards, n = WinnableDeal.find(3, 3)   -- 3 is lost in draw three, 4 is won
    number = n
    local game = Klondike.new(n, 3, cards)
    local function name(c) return Klondike.cardName(c) end
    first = name(game.tableau[1][1])
    last = name(game.tableau[7][7])
    lastUp = game.tableau[7][7].up
    belowUp = game.tableau[7][6].up
    stockTop = name(game.stock[#game.stock])
    stockCount = #game.stock
  )lua");
  EXPECT_FALSE(L->Eval<bool>("enabledWithoutPrefs"));
  EXPECT_TRUE(L->Eval<bool>("enabled"));
  EXPECT_EQ(L->Eval<int>("number"), 4);
  // The script lays the deal out as the solver does: card 1 to column 1,
  // card 28 face up on column 7, card 29 on top of the stock.
  const Pile deal = DealOfNumber(4);
  // Spells a card as the script does, with a capital suit letter. Rank counts from one and Suit
  // from zero, so rank 10 of suit 1 gives TD.
  auto script = [](const Card& c) {
    const char* ranks = "A23456789TJQK";
    const char* suits = "CDHS";
    return std::string(1, ranks[static_cast<int>(c.Rank) - 1]) + suits[static_cast<int>(c.Suit)];
  };
  EXPECT_EQ(L->Eval<std::string>("first"), script(deal.Cards[0]));
  // Columns of one to seven cards take 28, so index 27 is the last card dealt to them.
  EXPECT_EQ(L->Eval<std::string>("last"), script(deal.Cards[27]));
  EXPECT_TRUE(L->Eval<bool>("lastUp"));
  EXPECT_FALSE(L->Eval<bool>("belowUp"));
  EXPECT_EQ(L->Eval<std::string>("stockTop"), script(deal.Cards[28]));
  // 52 cards less the 28 in the columns.
  EXPECT_EQ(L->Eval<int>("stockCount"), 24);
}
