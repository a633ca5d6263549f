/*
 * Checks the two steps that turn today's game number into a difficulty. The scheme and the layer
 * value select a list of bands, which maps the game number to a position; the curve then gives the
 * difficulty at that position. Both tables come from constants that InitModel parses, so the Model
 * helper runs it before any query. Results of 0 cover closed curves, unknown schemes and missing
 * constants, while unreadable numbers and repeated keys throw.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "seeds/difficulty/dynamic_difficulty.h"
#include "seeds/util/errors.h"
#include "seeds/util/seed_log_capture.h"

using namespace SolitaireSeed;

namespace {

// Curves are split at '|', each as flag=open-values. Curve 1 is open with eight values, counted
// from position 1; curve 2 is closed by its leading 0.
constexpr const char* kFigure = "1=1-1;1;2;2;3;2;3;4|2=0-2;3;4";
// Scheme 1 has two layers, 0.3 and 1, split at ';'. Each band reads as last game, first position,
// last position: '10,6,8' covers games 6 to 10 with positions 6 to 8.
constexpr const char* kLevels = "1=0.3-5,1,5-10,6,8-20,3,8;1-5,2,6-30,4,8";

DynamicDifficultyModel Model(std::map<std::string, std::string> constants) {
  DynamicDifficultyModel m;
  // The map is captured by value because the callback is handed back inside the model and outlives
  // this function's parameter.
  m.services.GetConstant = [constants](const std::string& key) {
    auto it = constants.find(key);
    return it == constants.end() ? std::string() : it->second;
  };
  m.InitModel();
  return m;
}

}  // namespace

TEST(DynamicDifficultyTest, CurvePositionsCycleWithinBands) {
  LayerLevelData layer;
  layer.parse("0.3-5,1,5-10,6,8-20,3,8");
  EXPECT_EQ(layer.layer, 0.3f);
  ASSERT_EQ(layer.levelDifficultyList.size(), 3u);
  struct Case {
    int games;
    int position;
  } cases[] = {{1, 1}, {5, 5}, {6, 6}, {8, 8}, {9, 6}, {10, 7}, {11, 3}, {20, 6}, {25, 5}, {0, 0}, {-3, -3}};
  // The position is the band's start plus (games - previous band's end - 1) modulo the span. Game
  // 9 gives 6 + (9 - 5 - 1) % 3 = 6. Game 25 lies past all bands and uses the last: 3 + (25 - 10 -
  // 1) % 6 = 5. Games of 0 or less give positions below 1.
  for (const Case& c : cases) EXPECT_EQ(layer.GetDynamicIndex(c.games), c.position) << c.games;

  LayerLevelData zeroSpan;  // end before start: span 0 leaves the offset unreduced
  zeroSpan.parse("1-10,5,4");
  // The span is 4 - 5 + 1 = 0, so no modulo is taken and the result is 5 + (3 - 1) = 7.
  EXPECT_EQ(zeroSpan.GetDynamicIndex(3), 7);
  LayerLevelData none;
  EXPECT_EQ(none.GetDynamicIndex(3), 0);
}

TEST(DynamicDifficultyTest, WorkedExampleAndLayerChoice) {
  seedtest::LogCapture log;
  DynamicDifficultyModel m = Model({{"seed_computer_figure", kFigure}, {"seed_computer_level_index", kLevels}});
  EXPECT_TRUE(m.CheckLineIsOpen(1));
  EXPECT_FALSE(m.CheckLineIsOpen(2));  // loaded but closed
  EXPECT_FALSE(m.CheckLineIsOpen(3));
  // 0.25 falls in layer 0.3 and game 9 gives position 6, where curve 1 holds 2.
  EXPECT_EQ(m.GetDynamicDifficulty(1, 0.25f, 1, 9), 2);
  EXPECT_TRUE(log.Contains(engine::LogType::Log,
                           "[SolitaireSeed] 获取动态难度信息 分层标签: 1, 分层参考值: 0.25, 曲线标志: 1, 今日进关次数: 9, "
                           "动态难度下标: 6, 难度: 2"));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, std::string("难度曲线配置") + kFigure));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, std::string("难度分层配置") + kLevels));

  struct Case {
    int scheme;
    float layer;
    int line;
    int today;
    int difficulty;
  } cases[] = {
      {1, 0.3f, 1, 9, 2},   // equal to the layer value: that layer
      {1, 0.31f, 1, 9, 3},  // layer '1', band (30,4,8): 4 + (9 - 5 - 1) = 7 -> 3
      {1, 5.0f, 1, 1, 1},   // above every layer: the last one, position 2 -> 1
      {1, 0.25f, 1, 0, 0},  // game 0: position 0
      {1, 0.25f, 2, 9, 0},  // closed curve
      {2, 0.25f, 1, 9, 0},  // unknown scheme
      {1, 0.25f, 1, 8, 4},  // position 8: the curve's last value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.GetDynamicDifficulty(c.scheme, c.layer, c.line, c.today), c.difficulty)
        << c.scheme << " " << c.layer << " " << c.line << " " << c.today;
  }
}

TEST(DynamicDifficultyTest, PositionsBeyondTheCurveUseItsLastValue) {
  DynamicDifficultyModel m = Model({{"seed_computer_figure", "1=1-3;5"}, {"seed_computer_level_index", "4=1-10,1,10"}});
  EXPECT_EQ(m.GetDynamicDifficulty(4, 0.5f, 1, 1), 3);
  EXPECT_EQ(m.GetDynamicDifficulty(4, 0.5f, 1, 2), 5);
  // The band gives position 9, but the curve has only two values.
  EXPECT_EQ(m.GetDynamicDifficulty(4, 0.5f, 1, 9), 5);
}

TEST(DynamicDifficultyTest, MissingOrMalformedConstants) {
  for (auto constants : {std::map<std::string, std::string>{{"seed_computer_figure", kFigure}},
                         std::map<std::string, std::string>{{"seed_computer_level_index", kLevels}},
                         std::map<std::string, std::string>{}}) {
    DynamicDifficultyModel m = Model(constants);
    EXPECT_FALSE(m.CheckLineIsOpen(1));
    EXPECT_EQ(m.GetDynamicDifficulty(1, 0.25f, 1, 9), 0);
    // One constant without the other is not kept in part: even when the curves are given, none is
    // stored.
    EXPECT_TRUE(m.difficultyLineDic.empty());
  }

  // A comma as decimal separator drops that layer entry; a scheme with no
  // entry left is not stored.
  DynamicDifficultyModel comma =
      Model({{"seed_computer_figure", kFigure}, {"seed_computer_level_index", "1=0,3-5,1,5;1-5,2,6|2=x-1,1,1|3"}});
  ASSERT_EQ(comma.layerDifficultyDic.count(1), 1u);
  // Splitting '0,3-5,1,5' at '-' leaves '0,3' as the layer value, which is not a number. Only the
  // entry for layer 1 survives.
  EXPECT_EQ(comma.layerDifficultyDic.at(1).size(), 1u);
  EXPECT_EQ(comma.layerDifficultyDic.at(1)[0]->layer, 1.0f);
  EXPECT_EQ(comma.layerDifficultyDic.count(2), 0u);

  // Shapes that are skipped versus numbers that fail.
  DifficultyLineData line;
  EXPECT_FALSE(line.parse("1"));
  EXPECT_FALSE(line.parse("1=1"));
  // Splitting at '=' gives '3', '0-1;2' and '9-9'; the first two make up the curve.
  EXPECT_TRUE(line.parse("3=0-1;2=9-9"));  // extra parts ignored
  EXPECT_EQ(line.lineFlag, 3);
  EXPECT_FALSE(line.isOpen);
  LevelDifficultyData band;
  EXPECT_FALSE(band.parse("1,2"));
  EXPECT_FALSE(band.parse("1,2,3,4"));

  using Constants = std::map<std::string, std::string>;
  // In turn: an unreadable curve value, a repeated curve, an unreadable band number, a repeated
  // scheme and an unreadable scheme. Unlike a bad layer value, each of these ends the load.
  for (const Constants& bad : {Constants{{"seed_computer_figure", "1=1-1;x"}, {"seed_computer_level_index", kLevels}},
                               Constants{{"seed_computer_figure", "1=1-1|1=1-2"}, {"seed_computer_level_index", kLevels}},
                               Constants{{"seed_computer_figure", kFigure}, {"seed_computer_level_index", "1=1-5,a,1"}},
                               Constants{{"seed_computer_figure", kFigure}, {"seed_computer_level_index", "1=1-5,1,1|1=2-5,1,1"}},
                               Constants{{"seed_computer_figure", kFigure}, {"seed_computer_level_index", "z=1-5,1,1"}}}) {
    EXPECT_THROW(Model(bad), SeedError);
  }
}
