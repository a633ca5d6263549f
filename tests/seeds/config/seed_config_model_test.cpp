/*
 * Feeds a seed-config model from in-memory maps or a temporary cache directory and checks what can
 * be looked up afterwards. SetUp installs callbacks that read the fixture's maps and flags at call
 * time, so a test has to fill those before it starts a load. A load goes from table text to items
 * indexed by id and type, then to groups by difficulty or by day. The computer constant is read
 * separately and decides whether seeds are open and how difficulties are weighted. The last test
 * uses no fixture and exercises the record parser and the type conversions directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "seeds/config/seed_config_model.h"
#include "seeds/config/solitaire_const.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/seed_log_capture.h"
#include "seeds/util/xxtea.h"
#include "tests/support/temp_dir.h"

using namespace SolitaireSeed;
namespace fs = std::filesystem;
using engine::LogType;

namespace {

// The id goes into the JSON unescaped, so it must not hold quotes or backslashes. Type and
// difficulty are written as plain numbers. Date and rank matter for challenge items: Item("C1", 3,
// 0, 405, 1) is found under day key 405-1.
std::string Item(const std::string& id, int type, int tep, int date = 0, int rank = 0) {
  return R"({"seed_id":")" + id + R"(","draw_sort":"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz","draw_type":)" +
         std::to_string(type) + R"(,"seed_tep":)" + std::to_string(tep) + R"(,"date_id":)" + std::to_string(date) +
         R"(,"rank_id":)" + std::to_string(rank) + "}";
}

// An empty list gives "[]", a valid table with no items. The comma goes before each item but the
// first, so none trails at the end.
std::string Table(const std::vector<std::string>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
  return s + "]";
}

// A model wired to a temporary cache directory, a map of package files and a
// map of constants, like the facade wires it to the scripts.
class SeedConfigModelTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture, not its values. A second model given a copy of model.services
  // therefore reads the same maps and flags and logs into the same asked list, which several tests
  // rely on.
  void SetUp() override {
    model.services.GetConstant = [this](const std::string& key) {
      auto it = constants.find(key);
      return it == constants.end() ? std::string() : it->second;
    };
    // The name is recorded before the lookup, so asked lists missing files too. nullopt means that
    // the file is absent, which differs from a file with empty text.
    model.services.LoadTextFile = [this](const std::string& name) -> std::optional<std::string> {
      asked.push_back(name);
      auto it = package.find(name);
      if (it == package.end()) return std::nullopt;
      return it->second;
    };
    model.services.IsDebug = [this] { return debug; };
    model.services.CanUsePacakeConfig = [this] { return usePackage; };
    model.services.CachePath = [this] { return cache.string(); };
    model.services.HasCacheVersion = [this] { return cacheInUse; };
  }
  // Writes the file whatever cacheInUse says; that flag alone decides whether the model looks in
  // this directory.
  void Cache(const std::string& name, const std::string& text) { FileTool::SaveFile((cache / name).string(), text); }

  // Must stay declared before cache: members are initialised in declaration order, and cache takes
  // its path from temp.
  vdxtest::TempDir temp{"seeds-config"};
  const fs::path cache = temp.path();
  SeedConfigModel model;
  std::map<std::string, std::string> constants;
  std::map<std::string, std::string> package;
  std::vector<std::string> asked;
  // By default a load reads the package tables under their plain names, with no cache in use.
  bool debug = false, usePackage = true, cacheInUse = false;
};

}  // namespace

TEST_F(SeedConfigModelTest, PackageTablesAreIndexedByTypeDifficultyAndDay) {
  package["solitaire_seed_config"] =
      Table({Item("A1", 1, 1), Item("A2", 1, 2), Item("N1", 1, 1000), Item("X1", 5, 1), Item("A3", 1, 1)});
  package["solitaire_normal3_config"] = XXTEA::VDXResEncrypt(Table({Item("A1", 2, 3)}));  // same id, other type
  package["solitaire_challenge1_config"] = Table({Item("C1", 3, 0, 405, 1), Item("C2", 3, 0, 405, 2)});
  model.InitModel();

  ASSERT_TRUE(model.items.has_value());
  // Five rows from the first table, one from the second and two from the third. The fourth table
  // is not in the package; it adds nothing and does not stop the load.
  EXPECT_EQ(model.items->size(), 8u);
  EXPECT_EQ(asked, (std::vector<std::string>{"solitaire_seed_config", "solitaire_normal3_config",
                                              "solitaire_challenge1_config", "solitaire_challenge3_config"}));
  auto normal = model.GetSeedGroup(EGameType::Normal, EDraw::Draw1);
  ASSERT_TRUE(normal);
  // A1, A2, N1 and A3. X1 sits in the same table, but its type 5 sends it to another group.
  EXPECT_EQ(normal->Items.size(), 4u);
  ASSERT_TRUE(model.GetItems(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty1));
  EXPECT_EQ(model.GetItems(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty1)->size(), 2u);
  // A difficulty list keeps table order: A1 and A3 both have difficulty 1, so A3 is at index 1
  // although A2 and others stand between them.
  EXPECT_EQ(model.GetItems(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty1)->at(1)->SeedIdText(), "A3");
  // A difficulty without items gives null rather than an empty list, so callers have to test the
  // pointer before using it.
  EXPECT_EQ(model.GetItems(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty6), nullptr);
  EXPECT_EQ(model.GetItems(EGameType::DayChallenge, EDraw::Draw3, ESeedDifficulty::Temp), nullptr);
  // An active-normal item in the normal file goes to its own group.
  auto active = model.GetSeedGroup(EGameType::ActiveNormal, EDraw::Draw1);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->Items.at(0)->SeedIdText(), "X1");
  // Items are keyed by id and type.
  EXPECT_EQ(model.GetSeedItem("A1", ESeedType::Normal_Draw3)->seed_tep, ESeedDifficulty::Difficulty3);
  EXPECT_EQ(model.GetSeedItem("A1", ESeedType::Normal_Draw1)->seed_tep, ESeedDifficulty::Difficulty1);
  EXPECT_EQ(model.GetSeedItem("A1", ESeedType::DayChallenge_Draw1), nullptr);
  EXPECT_EQ(SeedConfigModel::GetSeedItemKey("A1007", ESeedType::Normal_Draw3), "A1007-2");
  // Challenge items go by their day key only.
  auto cha = model.GetSeedGroup(EGameType::DayChallenge, EDraw::Draw1);
  ASSERT_TRUE(cha);
  // The two challenge items are counted in model.items, yet the group's plain list stays empty;
  // code that walks Items will not see them.
  EXPECT_TRUE(cha->Items.empty());
  EXPECT_EQ(cha->GetChallengeSeedItem(405, 2)->SeedIdText(), "C2");
  EXPECT_EQ(cha->GetChallengeSeedItem(405, 3), nullptr);
  EXPECT_EQ(SeedGroup::GetDailyChallengeKey(405, 2), "405-2");
  auto pick = model.RandomSeedItem(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty1);
  ASSERT_TRUE(pick);
  // The pick is random, so either of the two items with difficulty 1 is right.
  EXPECT_TRUE(pick->SeedIdText() == "A1" || pick->SeedIdText() == "A3");
  EXPECT_EQ(model.RandomSeedItem(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Difficulty6), nullptr);
}

TEST_F(SeedConfigModelTest, DebugReadsTestTablesAndPackageNeedsPermission) {
  debug = true;
  package["solitaire_seed_config_test"] = Table({Item("T1", 1, 1)});
  package["solitaire_seed_config"] = Table({Item("P1", 1, 1)});
  model.LoadConstantConfig();
  EXPECT_EQ(asked.at(0), "solitaire_seed_config_test");
  EXPECT_EQ(asked.at(3), "solitaire_challenge3_config_test");
  ASSERT_TRUE(model.GetSeedItem("T1", ESeedType::Normal_Draw1));

  // A fresh model is needed to show that nothing is loaded, since the first one already holds T1.
  // The list of asked names is shared through the copied services and has to be cleared as well.
  SeedConfigModel closed;
  closed.services = model.services;
  usePackage = false;
  asked.clear();
  closed.InitModel();
  EXPECT_TRUE(asked.empty());
  // Unset items mean that no table source was read. This is a different state from a set but empty
  // map, and InitSeedConstant depends on the difference.
  EXPECT_FALSE(closed.items.has_value());
  EXPECT_TRUE(closed.seedGroupDic.empty());
}

TEST_F(SeedConfigModelTest, CacheInUseWinsEvenWhenEmpty) {
  cacheInUse = true;
  package["solitaire_seed_config"] = Table({Item("P1", 1, 1)});
  model.InitModel();
  // P1 is available in the package but is not even asked for: a cache in use replaces the package
  // as a whole, not file by file. With no files in the directory the result is a set, empty map.
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(model.items.has_value());
  EXPECT_TRUE(model.items->empty());
  EXPECT_TRUE(model.seedGroupDic.empty());
}

TEST_F(SeedConfigModelTest, CacheFilesNamesFallbackAndBrokenTables) {
  cacheInUse = true;
  Cache("solitaire_seed_config.json", Table({Item("J1", 1, 1)}));
  Cache("solitaire_normal3_config", "[{broken");
  Cache("solitaire_normal3_config.json", Table({Item("never", 2, 1)}));  // no .json alternative for this one
  Cache("solitaire_challenge1_config", XXTEA::VDXResEncrypt(Table({Item("C1", 3, 0, 7, 1)})));
  Cache("solitaire_challenge3_config_test", Table({Item("never2", 4, 0, 7, 3)}));  // never suffixed
  // Debug mode adds the _test suffix to package names only. Turning it on here shows that cached
  // tables keep their plain names.
  debug = true;
  // Created before the load so that the messages of the load are captured.
  seedtest::LogCapture log;
  model.LoadConstantConfig();
  EXPECT_TRUE(model.GetSeedItem("J1", ESeedType::Normal_Draw1));
  EXPECT_TRUE(model.GetSeedItem("C1", ESeedType::DayChallenge_Draw1));
  EXPECT_FALSE(model.GetSeedItem("never", ESeedType::Normal_Draw3));
  EXPECT_FALSE(model.GetSeedItem("never2", ESeedType::DayChallenge_Draw3));
  // J1 from the .json name and C1 from the sealed table. The broken table and the two files under
  // names that are not read add nothing.
  EXPECT_EQ(model.items->size(), 2u);
  // The broken table is deleted and reported; the others still load.
  EXPECT_FALSE(fs::exists(cache / "solitaire_normal3_config"));
  EXPECT_TRUE(log.Contains(LogType::Error, "[SolitaireSeed] 缓存种子文件解析错误"));

  // The plain name is preferred to the .json one.
  Cache("solitaire_seed_config", Table({Item("P1", 1, 1)}));
  // The first model already holds J1, so only a new one can show that the .json file is passed
  // over once the plain name exists.
  SeedConfigModel again;
  again.services = model.services;
  again.LoadConstantConfig();
  EXPECT_TRUE(again.GetSeedItem("P1", ESeedType::Normal_Draw1));
  EXPECT_FALSE(again.GetSeedItem("J1", ESeedType::Normal_Draw1));
}

TEST_F(SeedConfigModelTest, LoadErrorsPropagateOrAreLogged) {
  // A cached envelope that does not open ends the load.
  cacheInUse = true;
  Cache("solitaire_seed_config", "JIAMI!!!!");
  // A failure to open the envelope leaves InitModel as an exception, whereas text that opens but
  // is not valid JSON costs only its own table.
  EXPECT_THROW(model.InitModel(), SeedError);

  // A package table that does not parse is logged and skipped, not deleted.
  SeedConfigModel pkg;
  pkg.services = model.services;
  // The copied services read this flag from the fixture. If it stayed true, pkg would go to the
  // cached envelope above and throw again instead of reaching the package tables.
  cacheInUse = false;
  package["solitaire_seed_config"] = "{not an array";
  package["solitaire_normal3_config"] = Table({Item("B1", 2, 1)});
  seedtest::LogCapture log;
  pkg.InitModel();
  EXPECT_TRUE(log.Contains(LogType::Error, "包内种子文件解析错误"));
  EXPECT_TRUE(pkg.GetSeedItem("B1", ESeedType::Normal_Draw3));

  // A repeated item key aborts the load.
  SeedConfigModel dup;
  dup.services = model.services;
  package["solitaire_seed_config"] = Table({Item("D1", 1, 1), Item("D1", 1, 2)});
  // Both rows have id D1 and type 1, hence the same item key; their different difficulties do not
  // tell them apart.
  EXPECT_THROW(dup.InitModel(), ArgumentError);
}

// The two ids differ, so their item keys do not clash and the load goes on. Only the day key 405-2
// repeats, which costs a warning and leaves the second item unreachable by day.
TEST_F(SeedConfigModelTest, RepeatedChallengeDayKeepsTheFirst) {
  package["solitaire_challenge1_config"] = Table({Item("first", 3, 0, 405, 2), Item("second", 3, 0, 405, 2)});
  seedtest::LogCapture log;
  model.LoadConstantConfig();
  EXPECT_EQ(model.GetSeedGroup(EGameType::DayChallenge, EDraw::Draw1)->GetChallengeSeedItem(405, 2)->SeedIdText(),
            "first");
  EXPECT_EQ(log.Count(LogType::Warning), 1);
  EXPECT_TRUE(log.Contains(LogType::Warning, "[SolitaireSeed] dailyChallenge seed 405-2 重复!!!!!!"));
}

TEST_F(SeedConfigModelTest, ComputerConfigConstant) {
  package["solitaire_seed_config"] = Table({Item("A1", 1, 1)});
  // Entries are split at '|', each as type=switch_rows; rows are split at ';', each as
  // count-weights. 'junk' and '4=2=3' do not split into exactly two parts at '=' and are skipped.
  // The last entry repeats type 1: it is reported and the first one stays.
  constants["seed_computer_config"] =
      "1=30_5-0,20,40,30,10,0,0;10-0,10,30,30,20,10,0|2=1_10-0,30,30,20,20,0,0|3=1|junk|4=2=3|1=0_1-100";
  seedtest::LogCapture log;
  model.InitModel();
  // Taken from type 1. The switch value 1 of types 2 and 3 opens them but does not replace this
  // limit.
  EXPECT_EQ(model.LimitOpenIndex, 30);
  auto t1 = model.seedConstantDic.at(1);
  EXPECT_TRUE(t1->IsOpen);
  ASSERT_EQ(t1->SeedProbList.size(), 2u);
  EXPECT_EQ(t1->SeedProbList[1]->GameCount, 10);
  EXPECT_EQ(t1->SeedProbList[1]->ProbList, (std::vector<std::int32_t>{0, 10, 30, 30, 20, 10, 0}));
  EXPECT_TRUE(model.seedConstantDic.at(2)->IsOpen);
  EXPECT_EQ(model.seedConstantDic.at(2)->SeedProbList.size(), 1u);
  EXPECT_TRUE(model.seedConstantDic.at(3)->IsOpen);  // challenge types need no rows
  EXPECT_TRUE(model.seedConstantDic.at(3)->SeedProbList.empty());
  EXPECT_EQ(model.seedConstantDic.count(4), 0u);
  EXPECT_TRUE(log.Contains(LogType::Warning, "玩法 1 常量seed_computer_config配置重复!!!!!"));
  // InitModel leaves Normal_Draw1 current.
  EXPECT_EQ(model.CurSeedConstant, t1);
  EXPECT_TRUE(model.IsOpen());
  // Type 4 has no stored entry, so the current constant becomes null, and IsOpen answers false for
  // that instead of failing.
  model.UpdateCurSeedConstant(ESeedType::DayChallenge_Draw3);
  EXPECT_FALSE(model.IsOpen());
  EXPECT_EQ(model.CurSeedConstant, nullptr);
}

TEST_F(SeedConfigModelTest, NormalTypesWithoutRowsStayClosed) {
  // Type 1 has no rows part and type 2 an empty one, so both stay closed despite switch values
  // above zero. Type 3 needs no rows and is closed by its 0. The limit of 30 is stored even though
  // type 1 is closed.
  constants["seed_computer_config"] = "1=30|2=5_|3=0";
  model.InitNewConstantConfig();
  EXPECT_FALSE(model.seedConstantDic.at(1)->IsOpen);
  EXPECT_EQ(model.LimitOpenIndex, 30);
  EXPECT_FALSE(model.seedConstantDic.at(2)->IsOpen);
  EXPECT_FALSE(model.seedConstantDic.at(3)->IsOpen);

  // A part of the wrong shape is skipped, but text where a number belongs throws. The three cases
  // put it in the type, the switch value and a weight.
  for (const char* bad : {"x=1", "1=a_5-0,1", "1=3_5-0,a"}) {
    SeedConfigModel m;
    m.services = model.services;
    // Setting this after the services were copied still works, because the callback looks the
    // constant up when it is called.
    constants["seed_computer_config"] = bad;
    EXPECT_THROW(m.InitNewConstantConfig(), SeedError) << bad;
  }
}

TEST_F(SeedConfigModelTest, SingleModeConstant) {
  // Stands in for a table load. Without it the constant would be stored closed, as noTables shows
  // further down.
  model.items.emplace();  // tables were read
  // This older form describes type 1 alone: the switch value and the rows are split at '|' and the
  // weights at ';', where the per-type form uses ';' between rows and ',' between weights.
  model.InitSeedConstant("30|5-0;20;40;30;10|10-0;10;30;30;20");
  auto c = model.seedConstantDic.at(1);
  EXPECT_EQ(model.LimitOpenIndex, 30);
  EXPECT_TRUE(c->IsOpen);
  ASSERT_EQ(c->SeedProbList.size(), 2u);
  EXPECT_EQ(c->SeedProbList[0]->ProbList, (std::vector<std::int32_t>{0, 20, 40, 30, 10}));

  model.InitSeedConstant("30|5-0;20||10-0;10");  // an empty row clears what was read
  // A second call replaces the stored entry for type 1; nothing of the two good rows read before
  // is left.
  EXPECT_FALSE(model.seedConstantDic.at(1)->IsOpen);
  EXPECT_TRUE(model.seedConstantDic.at(1)->SeedProbList.empty());

  model.InitSeedConstant("abc|5-0;20");  // no switch value: stays closed
  EXPECT_FALSE(model.seedConstantDic.at(1)->IsOpen);

  // The row '5' has no part after a '-', and reading that part throws. SeedProbConstant::Parse
  // returns false for the same text.
  EXPECT_THROW(model.InitSeedConstant("30|5"), IndexError);
  EXPECT_EQ(model.InitSeedProbConstant(""), nullptr);

  SeedConfigModel noTables;  // no table source read: the constant is stored closed
  noTables.InitSeedConstant("30|5-0;20");
  EXPECT_FALSE(noTables.seedConstantDic.at(1)->IsOpen);
  // With no table source the switch value is not taken over either, so the limit stays 0 instead
  // of 30.
  EXPECT_EQ(noTables.LimitOpenIndex, 0);

  // Used only when the per-type constant is empty.
  constants["seed_computer"] = "12|5-0;100";
  SeedConfigModel viaInit;
  viaInit.services = model.services;
  package["solitaire_seed_config"] = Table({Item("A1", 1, 1)});
  seedtest::LogCapture log;
  viaInit.InitModel();
  EXPECT_EQ(viaInit.LimitOpenIndex, 12);
  EXPECT_TRUE(viaInit.IsOpen());
  EXPECT_TRUE(log.Contains(LogType::Log, "[SolitaireSeed] 拉取到的常量是12|5-0;100"));
}

TEST_F(SeedConfigModelTest, DifficultyRowsAndDraws) {
  constants["seed_computer_config"] = "1=30_5-0,20,40,30,10;10-0,10,30,60;20-50,10";
  model.InitNewConstantConfig();
  // The row lookups and draws below work on the current constant, so a type has to be selected
  // first.
  model.UpdateCurSeedConstant(ESeedType::Normal_Draw1);
  // The row chosen is the first whose count is not below the game number: games 0 to 5 use row 5,
  // and game 6 moves on to row 10.
  EXPECT_EQ(model.GetSeedProbConstant(0)->GameCount, 5);
  EXPECT_EQ(model.GetSeedProbConstant(5)->GameCount, 5);
  EXPECT_EQ(model.GetSeedProbConstant(6)->GameCount, 10);
  EXPECT_EQ(model.GetSeedProbConstant(99)->GameCount, 20);  // beyond every row: the last

  SeedProbConstant row;
  ASSERT_TRUE(row.Parse("5-0,20,40,30,10"));
  struct Case {
    int r;
    int difficulty;
  } cases[] = {{0, 1}, {19, 1}, {20, 2}, {59, 2}, {60, 3}, {89, 3}, {90, 4}, {99, 4}};
  // The weights are summed from the left to 0, 20, 60, 90 and 100, and the first sum above r gives
  // the difficulty. So 19 gives 1 and 20 gives 2, while difficulty 0 has weight 0 and is not
  // chosen even for r = 0.
  for (const Case& c : cases) EXPECT_EQ(static_cast<int>(SeedConfigModel::PickDifficulty(row, c.r)), c.difficulty);
  SeedProbConstant short60;
  ASSERT_TRUE(short60.Parse("5-10,20,30"));  // adds up to 60
  // The sums are 10, 30 and 60. No sum lies above 60, 75 or 99, so the last index, 2, takes the
  // remainder.
  for (int r : {60, 75, 99}) EXPECT_EQ(static_cast<int>(SeedConfigModel::PickDifficulty(short60, r)), 2);
  EXPECT_FALSE(row.Parse("5-1-2"));
  EXPECT_FALSE(row.Parse("5"));

  // Drawn difficulties stay where the row puts weight.
  for (int i = 0; i < 500; ++i) {
    // Game 15 uses the row with count 20. Its weights add up to 60, so a number from 60 upwards
    // also lands on difficulty 1.
    int d = static_cast<int>(model.RandomDifficulty(15));  // row '20-50,10': only 0 and 1
    EXPECT_TRUE(d == 0 || d == 1) << d;
  }
  SeedConfigModel none;
  EXPECT_THROW(none.GetSeedProbConstant(1), ArgumentError);
}

TEST_F(SeedConfigModelTest, NewbieSequence) {
  package["solitaire_seed_config"] =
      Table({Item("N1", 1, 1000), Item("N2", 1, 1000), Item("N3", 1, 1000), Item("N4", 1, 1000), Item("A1", 1, 1)});
  constants["seed_computer_config"] = "1=30_5-0,100";
  model.InitModel();
  // Newbie items are numbered from 1 in table order, so game 3 gets the third one. A1 has an
  // ordinary difficulty and is not part of the sequence.
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw1, 3)->SeedIdText(), "N3");
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw1, 4)->SeedIdText(), "N4");
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw1, 5), nullptr);   // only 4 newbie items
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw1, 0), nullptr);
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw1, 31), nullptr);  // beyond LimitOpenIndex
  EXPECT_EQ(model.GetNewbieSeed(EGameType::Normal, EDraw::Draw3, 1), nullptr);
  EXPECT_EQ(model.GetNewbieSeed(EGameType::ActiveNormal, EDraw::Draw1, 1), nullptr);
  // Only the limit and the mode are checked here, not the supply: game 30 counts as a new-user
  // level although the four newbie items have run out by then.
  EXPECT_TRUE(model.IsNewUserLevel(EGameType::Normal, EDraw::Draw1, 30));
  EXPECT_FALSE(model.IsNewUserLevel(EGameType::Normal, EDraw::Draw1, 31));
  EXPECT_FALSE(model.IsNewUserLevel(EGameType::Normal, EDraw::Draw3, 1));
}

TEST(SeedConfigItemTest, TableRecordsAndTypeHelpers) {
  auto items = SeedConfigItem::ParseArray(
      R"([{"SEED_ID":"A1","Draw_Sort":"AB","draw_type":2,"seed_tep":1000,"date_id":"405","rank_id":2,"ws_tep":7,"x":1},
          {"seed_id":12,"draw_type":"DayChallenge_Draw3"}, null])");
  // The null entry is dropped without an error, so two of the three entries remain.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->SeedIdText(), "A1");
  EXPECT_EQ(items[0]->draw_sort, "AB");
  EXPECT_EQ(items[0]->seed_tep, ESeedDifficulty::Newbie);
  // Numbers may come as text, ids may come as numbers, and key names match in any letter case.
  EXPECT_EQ(items[0]->date_id, 405);
  EXPECT_EQ(items[0]->ws_tep, 7);
  EXPECT_EQ(items[0]->GetDraw(), EDraw::Draw3);
  EXPECT_EQ(items[1]->SeedIdText(), "12");
  // -1 tells a missing value from a given 0.
  EXPECT_EQ(items[1]->ws_tep, -1);  // not given
  EXPECT_FALSE(items[1]->draw_sort.has_value());
  EXPECT_EQ(items[1]->GetGameType(), EGameType::DayChallenge);
  // In turn: the document is not an array, an entry is not an object, a number is not readable, a
  // number has a fraction, and the text is cut short.
  for (const char* bad : {"{}", "[1]", R"([{"date_id":"x"}])", R"([{"rank_id":1.5}])", "[{"}) {
    EXPECT_THROW(SeedConfigItem::ParseArray(bad), JsonError) << bad;
  }
  // Writing normalises the record: lower-case keys in a fixed order, date_id as a number although
  // it was read as text, and the unknown key x left out.
  EXPECT_EQ(nlohmann::ordered_json(*items[0]).dump(),
            R"({"seed_id":"A1","draw_sort":"AB","draw_type":2,"seed_tep":1000,"date_id":405,"rank_id":2,"ws_tep":7})");

  struct Case {
    ESeedType type;
    EGameType game;
    EDraw draw;
  } cases[] = {{ESeedType::Normal_Draw1, EGameType::Normal, EDraw::Draw1},
               {ESeedType::Normal_Draw3, EGameType::Normal, EDraw::Draw3},
               {ESeedType::DayChallenge_Draw1, EGameType::DayChallenge, EDraw::Draw1},
               {ESeedType::DayChallenge_Draw3, EGameType::DayChallenge, EDraw::Draw3},
               {ESeedType::ActiveNormal_Draw1, EGameType::ActiveNormal, EDraw::Draw1},
               {ESeedType::ActiveNormal_Draw3, EGameType::ActiveNormal, EDraw::Draw3}};
  // GetSeedType must undo the other two functions, so each row is checked in both directions.
  for (const Case& c : cases) {
    EXPECT_EQ(SeedConfigHelper::GetGameType(c.type), c.game);
    EXPECT_EQ(SeedConfigHelper::GetDraw(c.type), c.draw);
    EXPECT_EQ(SeedConfigHelper::GetSeedType(c.game, c.draw), c.type);
  }
}
