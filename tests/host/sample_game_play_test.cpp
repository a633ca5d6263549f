// The sample game played through pointer input, as a person would with the
// mouse: a known deal, each move made by pressing, moving and releasing at the
// pixels where the table draws the cards, and the game's state checked after
// each move. The table's layout (docs/rendering.md): 100 pixels a world unit on
// the 720x1280 screen, piles 1 unit apart from x = -3.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#ifdef VDX_GAME_DIR
#include "host/support/sample_game.h"
#endif

namespace host_test {
namespace {

#ifdef VDX_GAME_DIR
class SampleGamePlay : public SampleGameTest {
 protected:
  // World units to screen pixels of the 720x1280 screen.
  static engine::Vector2 Screen(float x, float y) { return {360 + x * 100, 640 + y * 100}; }

  void Frame() { player_->Step(1.0f / 60); }
  void Press(engine::Vector2 at) {
    engine::Input::SimulateMousePosition(at);
    engine::Input::SimulateMouseButton(0, true);
    Frame();
  }
  void Release(engine::Vector2 at) {
    engine::Input::SimulateMousePosition(at);
    engine::Input::SimulateMouseButton(0, false);
    Frame();
  }
  void Click(engine::Vector2 at) {
    Press(at);
    Release(at);
  }
  void Drag(engine::Vector2 from, engine::Vector2 to) {
    Press(from);
    for (int i = 1; i <= 4; ++i) {  // the pointer travels over a few frames
      engine::Input::SimulateMousePosition(from + (to - from) * (i / 4.0f));
      Frame();
    }
    Release(to);
  }
  std::string Eval(const std::string& expr) { return Env().Eval<std::string>(expr); }
  int EvalInt(const std::string& expr) { return Env().Eval<int>(expr); }
  // Where the table drew a card of the model: "x,y" in world units.
  engine::Vector2 CardAt(const std::string& cardExpr) {
    float x = Env().Eval<float>("Application.table.cards[" + cardExpr + ".suit * 100 + " + cardExpr + ".rank].x");
    float y = Env().Eval<float>("Application.table.cards[" + cardExpr + ".suit * 100 + " + cardExpr + ".rank].y");
    return Screen(x, y);
  }
  std::string LastYou() {
    auto infos = Logged(engine::LogType::Log);
    for (auto it = infos.rbegin(); it != infos.rend(); ++it)
      if (it->find("[game] you: ") != std::string::npos) return *it;
    return "";
  }
};

// A new player's first deal, G1001 of the seed table the game ships.
TEST_F(SampleGamePlay, AKnownDealPlayedWithTheMouse) {
  StartSampleGame();
  for (int i = 0; i < 20 && !LoggedContaining("[game] dealt Klondike #G1001"); ++i) Frame();
  ASSERT_TRUE(LoggedContaining("[game] dealt Klondike #G1001 (draw one): tableau 6C AS 8S 7H 7C 7D KH"));
  // A press on the felt: from now on the moves are the player's, not the game's own.
  Click(Screen(0, -5));
  ASSERT_EQ(EvalInt("Application.game.moves"), 0);

  // 1. Double-click the ace of spades on pile 2: it goes to its foundation and
  //    the card under it turns.
  const std::string ace = "Application.game.tableau[2][2]";
  ASSERT_EQ(Eval("Application.game.cardName(" + ace + ")"), "AS");
  engine::Vector2 at = CardAt(ace);
  Click(at);
  Frame();
  Click(at);
  EXPECT_EQ(EvalInt("Application.game.foundation[4]"), 1);
  EXPECT_EQ(EvalInt("#Application.game.tableau[2]"), 1);
  EXPECT_EQ(Eval("tostring(Application.game.tableau[2][1].up)"), "true");
  EXPECT_NE(LastYou().find("AS pile 2 -> foundation"), std::string::npos) << LastYou();

  // 2. Click the stock: one card to the waste.
  Click(Screen(-3, 5.2f));
  EXPECT_EQ(EvalInt("#Application.game.stock"), 23);
  EXPECT_EQ(EvalInt("#Application.game.waste"), 1);
  EXPECT_NE(LastYou().find("draw "), std::string::npos) << LastYou();

  // 3. Drag: the first legal move of a face-up card onto another pile, found
  //    with the game's own rule; the run lands on top of the target pile.
  const char* findMove = R"((function()
    local g = Application.game
    for from = 1, 7 do
      local p = g.tableau[from]
      for k = 1, #p do
        if p[k].up then
          for to = 1, 7 do
            local q = g.tableau[to]
            if to ~= from and #q > 0 and g.canStack(p[k], q[#q]) then return from .. ',' .. k .. ',' .. to end
          end
          break
        end
      end
    end
    local w = g.waste[#g.waste]
    for to = 1, 7 do
      local q = g.tableau[to]
      if w and #q > 0 and g.canStack(w, q[#q]) then return 'w,0,' .. to end
    end
    return ''
  end)())";
  std::string move = Eval(findMove);
  for (int draws = 0; move.empty() && draws < 20; ++draws) {  // draw until a move exists
    Click(Screen(-3, 5.2f));
    move = Eval(findMove);
  }
  ASSERT_FALSE(move.empty()) << "no tableau move within 20 draws";
  std::string fromPile = move.substr(0, move.find(','));
  int index = std::stoi(move.substr(move.find(',') + 1));
  int to = std::stoi(move.substr(move.rfind(',') + 1));
  std::string card = fromPile == "w" ? "Application.game.waste[#Application.game.waste]"
                                     : "Application.game.tableau[" + fromPile + "][" + std::to_string(index) + "]";
  std::string name = Eval("Application.game.cardName(" + card + ")");
  int targetBefore = EvalInt("#Application.game.tableau[" + std::to_string(to) + "]");
  std::string targetTop = "Application.game.tableau[" + std::to_string(to) + "][" + std::to_string(targetBefore) + "]";
  engine::Vector2 from = CardAt(card);
  engine::Vector2 onto = CardAt(targetTop) + engine::Vector2{0, -38};  // just below the target's top card
  int moved = fromPile == "w" ? 1 : EvalInt("#Application.game.tableau[" + fromPile + "]") - index + 1;
  Drag(from, onto);
  EXPECT_EQ(EvalInt("#Application.game.tableau[" + std::to_string(to) + "]"), targetBefore + moved);
  EXPECT_EQ(Eval("Application.game.cardName(Application.game.tableau[" + std::to_string(to) + "][" +
                 std::to_string(targetBefore + 1) + "])"),
            name);
  EXPECT_NE(LastYou().find(name + " ("), std::string::npos) << LastYou();

  // 4. A drop where the rules do not allow it changes nothing and the cards go
  //    back: the top card of the first pile that has one, onto the hearts
  //    foundation.
  const std::string pile = Eval(
      "(function() for i = 1, 7 do if #Application.game.tableau[i] > 0 then return tostring(i) end end end)()");
  const std::string top = "Application.game.tableau[" + pile + "][#Application.game.tableau[" + pile + "]]";
  ASSERT_NE(Eval("Application.game.cardName(" + top + ")"), "AH");
  int movesBefore = EvalInt("Application.game.moves");
  std::string before = Eval("Application.game:describe()");
  engine::Vector2 topAt = CardAt(top);
  Drag(topAt, Screen(2, 5.2f));
  EXPECT_EQ(EvalInt("Application.game.moves"), movesBefore);
  EXPECT_EQ(Eval("Application.game:describe()"), before);
  EXPECT_EQ(CardAt(top).y, topAt.y);
  EXPECT_TRUE(Logged(engine::LogType::Error).empty());
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
}
#else
TEST(SampleGamePlay, NeedsThePackedGame) { GTEST_SKIP() << "the packed sample game is built with the packaging tool"; }
#endif

}  // namespace
}  // namespace host_test
