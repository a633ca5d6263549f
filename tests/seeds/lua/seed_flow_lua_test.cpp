// The whole seed flow from the scripts' side: the scripts install their four
// functions and two flags, call Init, are served deals of every kind, report
// games, and find their history again after the environment restarts.
#include <gtest/gtest.h>
#include <lua/lua.h>
#include <nlohmann/json.hpp>

#include "seeds/lua_bindings.h"
#include "seeds/net/versions.h"
#include "seeds/system/support/seed_fixture.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/log.h"
#include "seeds/util/seed_log_capture.h"
#include "seeds/util/serialize_tool.h"
#include "seeds/util/xxtea.h"

using namespace SolitaireSeed;
using seedtest::Item;

namespace {

// What a game's start-up script does with the facade.
const char* kInstall = R"lua(
  local S = SolitaireSeed.SeedSystem
  events = {}
  S.CanUsePacakeConfig = true
  S.IsDebug = false
  S.TaEventFunc = function(name, data) events[#events + 1] = { name = name, data = data } end
  S.GetConstantFunc = function(key) return Constants[key] end
  S.GetTodayCountFunc = function() return TodayCount end
  S.LoadTextFileFunc = function(name) return PackageFiles[name] end
  S.Init()
  function SeedIdOf(deal) return deal:match('"seedId":"([^"]*)"') end
)lua";

// Runs scripts against the bound package in a Lua state that each test builds for itself, either
// bare or through NewState with the install script. The state is the only handle on the scripts,
// so results come back by evaluating global names they left behind.
class SeedFlowLuaTest : public seedtest::SeedFixture {
 protected:
  std::unique_ptr<lua::State> L;

  // The opener is registered here, before a test creates its state, because the SolitaireSeed
  // table has to be there when the first script runs.
  void SetUp() override {
    SeedFixture::SetUp();
    SeedSystem::Reset();  // the scripts install everything themselves
    lua::State::AddOpener("seeds", &RegisterSeedsLua);
  }
  // The state goes first, while the opener and the base fixture are still in place. L is checked
  // because a test can end before it has built a state.
  void TearDown() override {
    if (L) L->Destroy();
    L.reset();
    lua::State::RemoveOpener("seeds");
    SeedFixture::TearDown();
  }

  // Order matters: the three globals are created, then filled, and only then does the install
  // script run, because it calls S.Init() and Init reads tables and constants through functions
  // that look in those globals. The install script also empties the events table, so event numbers
  // start at 1 again in every new state.
  void NewState(const std::map<std::string, std::string>& package, const std::map<std::string, std::string>& consts) {
    L = std::make_unique<lua::State>();
    L->DoString("PackageFiles = {} Constants = {} TodayCount = 1");
    // The dotted name stores the value inside the table made by the line above, where the script's
    // loader finds it by file name.
    for (const auto& [k, v] : package) L->SetGlobal("PackageFiles." + k, v);
    for (const auto& [k, v] : consts) L->SetGlobal("Constants." + k, v);
    L->DoString(kInstall, "install");
  }
  std::string Str(const std::string& expr) { return L->Eval<std::string>(expr); }
};

// Plays two runs of the app. The first uses only the package's tables and records one game; the
// second starts from newer cached tables and must still know that game.
TEST_F(SeedFlowLuaTest, ScriptsRunTheWholeFlow) {
  nlohmann::ordered_json nor1 = nlohmann::ordered_json::array();
  for (int i = 1; i <= 3; ++i) nor1.push_back(Item("N" + std::to_string(i), 1, 1000, i));
  // E1 is the only row of difficulty 1 and H4 the only one of difficulty 4, so a draw that settles
  // on either difficulty has a single possible result. The last argument of E1 gives it the ws
  // value 2 that the event check expects below.
  nor1.push_back(Item("E1", 1, 1, 11, 0, 0, 2));
  nor1.push_back(Item("H4", 1, 4, 12));
  const std::map<std::string, std::string> package = {
      {"solitaire_seed_config", XXTEA::VDXResEncrypt(nor1.dump())},
      {"solitaire_seed_version", R"({"md5":"","version":"1.0.2","fileList":[]})"}};
  // The weights 0,100 start at difficulty 0, so all the weight lies on difficulty 1. In the figure
  // 1-4;4 the part before the dash opens the line and the rest is its list of difficulties, here 4
  // at each point. The entry 3=1 opens the first daily challenge type.
  const std::map<std::string, std::string> consts = {
      {"seed_computer_config", "1=3_99-0,100|3=1"},
      {"seed_computer_figure", "1=1-4;4"},
      {"seed_computer_level_index", "1=1-9,1,2"}};

  // First run: tables from the package loader.
  NewState(package, consts);
  ASSERT_TRUE(L->Eval<bool>("SolitaireSeed.SeedSystem.init"));
  EXPECT_FALSE(L->Eval<bool>("SolitaireSeed.SeedSystem.Versions.IsCache"));
  EXPECT_EQ(Str("SolitaireSeed.SeedSystem.Versions.Version.version"), "1.0.2");
  // The results are kept as globals for the checks below. E1 is requested once more just before
  // PlaySeed, so it is again the latest deal served when the game is reported, after H4 and N3
  // were handed out in between.
  L->DoString(R"lua(
    local S = SolitaireSeed.SeedSystem
    newbie = SeedIdOf(S.GetSolitaireNor1Seed(0, 0, 0, 2, 1, true))
    gated = S.GetSolitaireNor1Seed(0, 0, 0, 2, 1, false)
    drawn = SeedIdOf(S.GetSolitaireNor1Seed(0, 0, 0, 10, 1, false))      -- weights: difficulty 1
    dynamic = SeedIdOf(S.GetSolitaireNor1Seed(1, 0.5, 1, 10, 2, false))  -- curve: difficulty 4
    simple = SeedIdOf(S.GetSeed(SolitaireSeed.EGameType.Normal, SolitaireSeed.EDraw.Draw1, 3))
    noChallenge = S.GetSolitaireCha1Seed(405, 1)
    S.GetSolitaireNor1Seed(0, 0, 0, 10, 1, false)
    S.PlaySeed("E1")
    S.OnGameEnd("win", 87, 12)
    random = S.RandomSeed(-5)
  )lua");
  EXPECT_EQ(Str("newbie"), "N2");
  // The same arguments as the newbie call, but with the last flag off, give an empty text rather
  // than nil or an error.
  EXPECT_EQ(Str("gated"), "");
  EXPECT_EQ(Str("drawn"), "E1");
  EXPECT_EQ(Str("dynamic"), "H4");
  EXPECT_EQ(Str("simple"), "N3");
  // The challenge type is open in the constants, but this run has no challenge table, so there is
  // nothing to serve.
  EXPECT_EQ(Str("noChallenge"), "");
  // The id keeps the sign of the number asked for.
  EXPECT_EQ(Str("SeedIdOf(random)"), "-5");

  // Serving deals sends nothing. One event comes from PlaySeed and one from OnGameEnd, in that
  // order.
  ASSERT_EQ(L->Eval<int>("#events"), 2);
  const auto start = nlohmann::ordered_json::parse(Str("events[1].data"));
  const auto end = nlohmann::ordered_json::parse(Str("events[2].data"));
  EXPECT_EQ(Str("events[1].name"), "g_seed");
  EXPECT_EQ(Str("events[2].name"), "g_seed");
  // The key order is part of the check, which is why the events are parsed as ordered_json; plain
  // nlohmann::json would sort the keys by name.
  const std::vector<std::string> keys = {"g_seed_id_str", "g_user_is_debug", "g_seed_result", "g_draw_way",
                                         "g_draw_type",   "g_seed_time",     "g_seed_step",   "g_seed_magic",
                                         "g_seed_tep",    "g_ws_tep",        "g_seed_version"};
  std::vector<std::string> seen;
  for (auto it = start.begin(); it != start.end(); ++it) seen.push_back(it.key());
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(start["g_seed_id_str"], "E1");
  EXPECT_EQ(start["g_user_is_debug"], "formal");
  EXPECT_EQ(start["g_seed_result"], "enter");
  EXPECT_EQ(start["g_draw_way"], "normal");
  EXPECT_EQ(start["g_draw_type"], 1);
  EXPECT_EQ(start["g_seed_time"], 0);
  EXPECT_EQ(start["g_seed_step"], 0);
  EXPECT_EQ(start["g_seed_magic"], 0);
  EXPECT_EQ(start["g_seed_tep"], 1);
  EXPECT_EQ(start["g_ws_tep"], 2);
  EXPECT_EQ(start["g_seed_version"], "1.0.2");
  EXPECT_EQ(end["g_seed_result"], "win");
  // The script passed 87 and 12 to OnGameEnd, and they arrive as step and magic.
  EXPECT_EQ(end["g_seed_step"], 87);
  EXPECT_EQ(end["g_seed_magic"], 12);
  // The script gives no time, so the package measures it. The game ends at once, but the clock may
  // tick over to the next second, hence 0 or 1.
  EXPECT_LE(end["g_seed_time"].get<int>(), 1);

  // The app restarts; meanwhile newer tables reached the seed cache.
  L->Destroy();
  L.reset();
  // The process goes on, so the static state has to be cleared by hand to look like a new start.
  // What the second run knows of the first must then come from what was saved.
  SeedSystem::Reset();
  StopPlayer();
  StartPlayer();
  nlohmann::ordered_json cha1 = nlohmann::ordered_json::array({Item("C1-405-1", 3, 2, 21, 405, 1)});
  // Four rows of difficulty 1 leave three fresh ones beside the played E1. If each pick is equally
  // likely, hitting E1 ten times in a row has a chance of (1/4)^10, or 1 in 1,048,576.
  nlohmann::ordered_json cachedNor1 = nlohmann::ordered_json::array(
      {Item("E1", 1, 1, 11), Item("E2", 1, 1, 13), Item("E3", 1, 1, 14), Item("E4", 1, 1, 15)});
  FileTool::SaveFile(CacheDir() + "/solitaire_seed_config", XXTEA::VDXResEncrypt(cachedNor1.dump()));
  // This table is written as plain JSON while the normal one above is encrypted. The loader has to
  // accept both, since both are served from below.
  FileTool::SaveFile(CacheDir() + "/solitaire_challenge1_config", cha1.dump());
  // The version must be above the package's 1.0.2 for this run to show the cache being preferred.
  // All three files have to be in place before NewState, because Init decides there which tables
  // to use.
  FileTool::SaveFile(CacheDir() + "/solitaire_seed_version.json", R"({"md5":"","version":"1.0.3","fileList":[]})");

  NewState(package, consts);
  EXPECT_TRUE(L->Eval<bool>("SolitaireSeed.SeedSystem.Versions.IsCache"));
  L->DoString(R"lua(
    local S = SolitaireSeed.SeedSystem
    history = S.SeedModel:GetHistorySeedIds()
    challenge = SeedIdOf(S.GetSolitaireCha1Seed(405, 1))
    fresh = SeedIdOf(S.GetSolitaireNor1Seed(0, 0, 0, 10, 1, false))  -- E1 was played
    S.GetSolitaireCha1Seed(405, 1)
    S.PlaySeed("C1-405-1")
  )lua");
  // Four different deals were served in the first run, but only E1 was played, so the history
  // holds one id.
  EXPECT_EQ(L->Eval<int>("#history"), 1);
  EXPECT_EQ(Str("history[1]"), "E1");
  EXPECT_EQ(Str("challenge"), "C1-405-1");
  // The played E1 comes back only after ten unlucky picks (about 1 in a million).
  EXPECT_NE(Str("fresh"), "E1");
  EXPECT_EQ(Str("fresh").substr(0, 1), "E");
  // The events table belongs to the new state, so its first entry is the challenge game. Its
  // version is that of the cached manifest.
  EXPECT_EQ(nlohmann::json::parse(Str("events[1].data"))["g_seed_version"], "1.0.3");
  EXPECT_EQ(nlohmann::json::parse(Str("events[1].data"))["g_draw_way"], "daily_challenge");
  EXPECT_TRUE(L->Eval<bool>("SolitaireSeed.SeedSystem.SeedModel:ContainsSeed('C1-405-1')"));
}

// Compares the package's generator with the state's own math.random, then builds one deal both
// ways. Both generators get the same calls in the same order, so a single call that consumed a
// different amount would throw off the comparisons after it.
TEST_F(SeedFlowLuaTest, GeneratorAndCardFormsMatchTheScripts) {
  NewState({}, {});
  L->DoString(R"lua(
    local r = SolitaireSeed.JitRandom()
    r:randomseed(42.5)
    math.randomseed(42.5)
    same = true
    for i = 1, 200 do
      if r:random() ~= math.random() then same = false end
      if r:random(52) ~= math.random(52) then same = false end
      if r:random(-3, 9) ~= math.random(-3, 9) then same = false end
      if r:random(2, 7, 100) ~= math.random(2, 7, 100) then same = false end
    end
    -- nil counts as 0, numeric texts are numbers, a table is not a number
    local a, b = SolitaireSeed.JitRandom(), SolitaireSeed.JitRandom()
    a:randomseed(3)
    b:randomseed(3)
    loose = a:random(nil) == b:random(0) and a:random("6") == b:random(6) and a:random(nil, "4") == b:random(0, 4)
    tableArg = pcall(function() return a:random({}) end)
    -- the scripts' own shuffle of seed 1 gives the deal RandomPile makes
    math.randomseed(1)
    local codes = {}
    for s = 0, 3 do for _, c in ipairs({"1","2","3","4","5","6","7","8","9","0","J","Q","K"}) do codes[#codes + 1] = s .. c end end
    local pile = SolitaireSeed.Pile()
    while #codes > 0 do
      local j = math.random(#codes)
      pile:Add(SolitaireSeed.NormalCard.GetCard(codes[j]))
      table.remove(codes, j)
    end
    scriptDeal = SolitaireSeed.AsciiPile.Encode(pile)
    hostDeal = SolitaireSeed.AsciiPile.Encode(SolitaireSeed.RandomPile.Decode(1))
    card = SolitaireSeed.AsciiCard.GetCard("z")
    letters = SolitaireSeed.AsciiPile.Encode(SolitaireSeed.NormalPile.Decode(SolitaireSeed.SeedSystem.RandomSeed(2)))
  )lua");
  EXPECT_TRUE(L->Eval<bool>("same"));
  EXPECT_TRUE(L->Eval<bool>("loose"));
  // Unlike nil and numeric text, a table argument raises an error, which pcall turns into false.
  EXPECT_FALSE(L->Eval<bool>("tableArg"));
  // The fixed text pins the deal itself. Comparing only the two sides would miss a change that
  // affected both alike.
  EXPECT_EQ(Str("scriptDeal"), "QAvPGFOryVewXcuoDgYbkdCiMhqLItaTZJNKmnEzfHBWxsjpUSRl");
  EXPECT_EQ(Str("hostDeal"), Str("scriptDeal"));
  // The 52 letters run from A to Z and then a to z, so z has index 51. With 13 ranks to a suit, 51
  // / 13 gives suit 3, and the remainder 12 plus one gives rank 13.
  EXPECT_EQ(L->Eval<int>("card.Suit"), 3);
  EXPECT_EQ(L->Eval<int>("card.Rank"), 13);
  EXPECT_EQ(Str("letters"), "ZqwumenVYQLIhDAiCUNsoMFvxHEBOlzpycWaPdjbtRgJXkfGTrKS");
  EXPECT_EQ(L->Eval<int>("SolitaireSeed.ESeedType.DayChallenge_Draw3"), 4);
  EXPECT_EQ(L->Eval<int>("SolitaireSeed.SeedModel.SEED_MAX"), 30);
  EXPECT_EQ(Str("SolitaireSeed.SeedModel.KEY"), "SEED_MODLE_KEY");
}

// The configuration model's own generator draws in the ranges it is asked for.
TEST_F(SeedFlowLuaTest, ConfigModelGeneratorStaysInRange) {
  NewState({}, {});
  L->DoString(R"lua(
    local r = SolitaireSeed.SeedSystem.ConfigModel.random
    InRange = true
    for i = 1, 200 do
      local a, b = r:Next(100), r:Next(-3, 4)
      if a < 0 or a > 99 or b < -3 or b > 3 then InRange = false end
    end
    Empty = r:Next(0) == 0 and r:Next(5, 5) == 5
  )lua");
  // The upper bound is exclusive: Next(100) may give 0 to 99 and Next(-3, 4) may give -3 to 3.
  EXPECT_TRUE(L->Eval<bool>("InRange"));
  // A range without width is not an error and returns its lower bound, so Next(5, 5) is 5.
  EXPECT_TRUE(L->Eval<bool>("Empty"));
}

// 64-bit words reach scripts as decimal text, whole: a Lua number would drop
// the low bits of a word above 2^53.
TEST_F(SeedFlowLuaTest, SixtyFourBitWordsKeepEveryBit) {
  NewState({}, {});
  L->DoString(R"lua(
    local v = SolitaireSeed.U64double()
    v.d = 1.0
    one = v.u64
    v.u64 = "18446744073709551615"
    top = v.u64
    v.u64 = "4611686018427387904"
    two = v.d
    local s = SolitaireSeed.RandomState()
    zero = table.concat(s.gen, ",")
    s.gen = {"1", "9007199254740993", "0", "18446744073709551615"}
    words = table.concat(s.gen, ",")
    badWord = pcall(function() v.u64 = "12x" end)
    tooBig = pcall(function() v.u64 = "18446744073709551616" end)
    shortGen = pcall(function() s.gen = {"1"} end)
  )lua");
  // The bits of the double 1.0 are 0x3FF0000000000000, which is 1023 times 2^52 and reads as this
  // decimal text.
  EXPECT_EQ(Str("one"), "4607182418800017408");
  EXPECT_EQ(Str("top"), "18446744073709551615");
  // The other way round: 4611686018427387904 is 2^62, or 0x4000000000000000, the bit pattern of
  // 2.0.
  EXPECT_EQ(L->Eval<double>("two"), 2.0);
  EXPECT_EQ(Str("zero"), "0,0,0,0");
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passed through a
  // Lua number it would come back ending in 992.
  EXPECT_EQ(Str("words"), "1,9007199254740993,0,18446744073709551615");
  EXPECT_FALSE(L->Eval<bool>("badWord"));
  // The text is 2^64, one above the largest word. It is refused and does not wrap round to 0.
  EXPECT_FALSE(L->Eval<bool>("tooBig"));
  // The generator state has four words, and a list of any other length, here one, is refused.
  EXPECT_FALSE(L->Eval<bool>("shortGen"));
}

// A bare state without the install script is enough here, since the types come with the opener and
// need no Init.
TEST_F(SeedFlowLuaTest, EveryTypeOfThePackageIsBound) {
  L = std::make_unique<lua::State>();
  const char* names[] = {
      "ESuit", "ERank", "Card", "Pile", "NormalPileData", "AsciiCard", "AsciiPile", "NumberCard", "NumberPile",
      "NormalCard", "NormalPile", "RandomState", "JitRandom", "RandomPile", "ESeedType", "EGameType", "EDraw",
      "ESeedDifficulty", "SeedConfigHelper", "SeedConfigItem", "SeedProbConstant", "SeedConstant", "SeedGroup",
      "SeedConfigModel", "SolitaireConst", "DifficultyLineData", "LevelDifficultyData", "LayerLevelData",
      "DynamicDifficultyModel", "SeedSystem", "SeedModel", "SeedVO", "PlaySeedData", "VersionManifest",
      "SeedFileInfo", "Versions", "VersionRequest", "SeedDownload", "FileDownloader", "WebDataRequest",
      "VersionRequestStatus", "SeedDownloadStatus", "DownloadStatus", "SeedTaEvent", "SeedDownEvent",
      "SeedTaEventHelper", "SeedSetting", "Log", "LogLevel", "XXTEA", "FileTool", "MD5Tool", "GZip", "TimeTool"};
  for (const char* n : names)
    EXPECT_TRUE(L->Eval<bool>(std::string("SolitaireSeed.") + n + " ~= nil")) << n;
  // Members the scripts reach with '.' and ':'.
  L->DoString(R"lua(
    local item = SolitaireSeed.SeedConfigItem()
    item.draw_type = SolitaireSeed.ESeedType.DayChallenge_Draw3
    draw = item:GetDraw()
    kind = item:GetGameType()
    local v = SolitaireSeed.VersionManifest()
    v.version = "1.0"
    local w = SolitaireSeed.VersionManifest()
    w.version = "1.0.0"
    cmp = v:CompareTo(w)
    ordered = (v < w) and (v <= w) and (w > v) and (w >= v) and not (w < v) and not (v >= w)
    name = SolitaireSeed.SeedTaEventHelper.GameTypeToName(1)
    SolitaireSeed.JitRandom.LJ_DUALNUM = false
    dual = SolitaireSeed.JitRandom.LJ_DUALNUM
    SolitaireSeed.JitRandom.LJ_DUALNUM = true
  )lua");
  // This is the EDraw value and not a number of cards: the type that deals three has the enum
  // value 2.
  EXPECT_EQ(L->Eval<int>("draw"), 2);
  EXPECT_EQ(L->Eval<int>("kind"), 1);
  // A version with fewer parts sorts first even when the extra parts are zero, so 1.0 is below
  // 1.0.0. The comparison operators must agree with CompareTo.
  EXPECT_EQ(L->Eval<int>("cmp"), -1);
  EXPECT_TRUE(L->Eval<bool>("ordered"));
  EXPECT_EQ(Str("name"), "daily_challenge");
  // The switch belongs to the type and not to one generator, so the script sets it back to true
  // once it has read the value. Left at false, it could change generators used after this test.
  EXPECT_FALSE(L->Eval<bool>("dual"));
}

// Nothing is installed at first, so each service answers with its default: empty text for a
// constant, 0 for today's count and nil for a file. Later a constant function is installed that
// returns nil.
TEST_F(SeedFlowLuaTest, ScriptErrorsAndMissingFunctions) {
  L = std::make_unique<lua::State>();
  // Without any installed function the services fall back to their defaults.
  L->DoString(R"lua(
    local S = SolitaireSeed.SeedSystem
    constant = S.GetConstant("seed_computer_config")
    today = S.GetTodayCount()
    text = S.LoadTextFile("no_such_file")
    S.Init()
    open = S.IsOpen()
    S.GetConstantFunc = function(key) return nil end
    nilConstant = S.GetConstant("x")
    ok, err = pcall(function() return SolitaireSeed.NumberPile.Decode("0110") end)
    dec = SolitaireSeed.XXTEA.VDXResDecrypt(SolitaireSeed.XXTEA.VDXResEncrypt("hello"))
    gz = SolitaireSeed.GZip.DecompressString(SolitaireSeed.GZip.CompressString("text"))
    md5 = SolitaireSeed.MD5Tool.GetStringMd5("")
  )lua");
  EXPECT_EQ(Str("constant"), "");
  EXPECT_EQ(L->Eval<int>("today"), 0);
  EXPECT_TRUE(L->Eval<bool>("text == nil"));
  // Init runs through without constants or tables, but the package then reports itself closed.
  EXPECT_FALSE(L->Eval<bool>("open"));
  // A nil from the script's function is turned into the same empty text as a missing function, so
  // callers need not tell the two apart.
  EXPECT_EQ(Str("nilConstant"), "");
  // A deal text that cannot be decoded raises an error the script can catch, and the error value
  // has a text.
  EXPECT_FALSE(L->Eval<bool>("ok"));
  EXPECT_FALSE(Str("tostring(err)").empty());
  EXPECT_EQ(Str("dec"), "hello");
  EXPECT_EQ(Str("gz"), "text");
  EXPECT_EQ(Str("md5"), "d41d8cd98f00b204e9800998ecf8427e");
  // Scripts can encrypt and decrypt, but the function that returns the key is deliberately absent
  // from the bound table.
  EXPECT_TRUE(L->Eval<bool>("SolitaireSeed.XXTEA.GetResKey == nil"));
}

}  // namespace

namespace {

TEST_F(SeedFlowLuaTest, ModelLoadingStepsAreCallable) {
  // The table is handed over as plain JSON, so the package loader is also checked without
  // encryption.
  const std::string table = nlohmann::ordered_json::array({Item("N1", 1, 2, 1), Item("N2", 1, 3, 2)}).dump();
  NewState({{"solitaire_seed_config", table}}, {{"seed_computer_config", "1=1_5-0,100"}});
  L->DoString(R"lua(
    local m = SolitaireSeed.SeedSystem.ConfigModel
    package = #m:LoadPackageConfig()
    cache = #m:LoadCacheConfig()
    local row = m:InitSeedProbConstant("5-0;20;80")
    rowCount, rowLast = row.GameCount, row.ProbList[3]
    noRow = m:InitSeedProbConstant("") == nil
    local g = SolitaireSeed.SeedGroup(SolitaireSeed.ESeedType.DayChallenge_Draw1)
    local c = SolitaireSeed.SeedConfigItem()
    c.seed_id, c.draw_type, c.date_id, c.rank_id = "C", SolitaireSeed.ESeedType.DayChallenge_Draw1, 7, 1
    g:AddChaSeedItem(c)
    challenge = g:GetChallengeSeedItem(7, 1).seed_id
    local n = SolitaireSeed.SeedConfigItem()
    n.seed_id, n.draw_type, n.seed_tep = "N", SolitaireSeed.ESeedType.Normal_Draw1, 2
    g:AddNorSeedItem(n)
    normal = #g.Items
  )lua");
  // Both rows come from the package. The cache gives an empty list, not nil, because no file was
  // saved there.
  EXPECT_EQ(L->Eval<int>("package"), 2);
  EXPECT_EQ(L->Eval<int>("cache"), 0);
  EXPECT_EQ(L->Eval<int>("rowCount"), 5);
  // The row 5-0;20;80 splits into a game count of 5 and the list 0, 20, 80. Lua counts from 1, so
  // the third entry is 80.
  EXPECT_EQ(L->Eval<int>("rowLast"), 80);
  // An empty row gives nil, so a caller has to check before it reads the count.
  EXPECT_TRUE(L->Eval<bool>("noRow"));
  // A challenge item is found again by its date and rank, here 7 and 1.
  EXPECT_EQ(Str("challenge"), "C");
  EXPECT_EQ(L->Eval<int>("normal"), 1);
  // A missing text or array gives nil digests and empty gzip texts.
  L->DoString(R"lua(
    nilMd5 = SolitaireSeed.MD5Tool.GetStringMd5(nil) == nil and SolitaireSeed.MD5Tool.BuildBytesMd5(nil) == nil
    emptyMd5 = SolitaireSeed.MD5Tool.GetStringMd5("")
    emptyBytesMd5 = SolitaireSeed.MD5Tool.BuildBytesMd5("") == nil
    gz = SolitaireSeed.GZip.CompressString(nil) .. SolitaireSeed.GZip.DecompressString(nil)
  )lua");
  EXPECT_TRUE(L->Eval<bool>("nilMd5"));
  EXPECT_EQ(Str("emptyMd5"), "d41d8cd98f00b204e9800998ecf8427e");
  // Empty text and empty bytes differ: the text has a digest, the byte array gives nil just as a
  // missing one does.
  EXPECT_TRUE(L->Eval<bool>("emptyBytesMd5"));
  EXPECT_EQ(Str("gz"), "");
  // Neither this nor the next call may raise an error. DoString would pass it on as a C++
  // exception and fail the test.
  L->DoString("SolitaireSeed.SeedSystem.ConfigModel:InitSeedConstant('')");
  L->DoString("SolitaireSeed.SeedSystem.ConfigModel:InitNewConstantConfig()");
  // Loading the tables a second time meets every key again.
  EXPECT_THROW(L->DoString("SolitaireSeed.SeedSystem.ConfigModel:LoadConstantConfig()"), std::exception);
}

}  // namespace

namespace {

// Reads the models' lookup tables directly from Lua, so the key formats become part of what
// scripts may rely on.
TEST_F(SeedFlowLuaTest, IndexesReadAsTables) {
  const std::string normal = nlohmann::ordered_json::array({Item("N1", 1, 2, 1), Item("N2", 1, 3, 2)}).dump();
  const std::string challenge = nlohmann::ordered_json::array({Item("C1", 3, 0, 3, 405, 1)}).dump();
  NewState({{"solitaire_seed_config", normal}, {"solitaire_challenge1_config", challenge}},
           {{"seed_computer_config", "1=1_5-0,100|3=1"},
            {"seed_computer_figure", "1=1-1;1;2|2=0-4"},
            {"seed_computer_level_index", "1=0.3-5,1,5;1-5,2,6"}});
  L->DoString(R"lua(
    local m = SolitaireSeed.SeedSystem.ConfigModel
    byKey = m.itemDic["N2-1"].seed_id
    local g = m.seedGroupDic[SolitaireSeed.ESeedType.Normal_Draw1]
    groupType = g.SeedType
    tep3 = g.ItemDic[SolitaireSeed.ESeedDifficulty.Difficulty3][1].seed_id
    cha = m.seedGroupDic[SolitaireSeed.ESeedType.DayChallenge_Draw1].DailyChaItemDic["405-1"].seed_id
    open1 = m.seedConstantDic[1].IsOpen and m.seedConstantDic[3].IsOpen and m.seedConstantDic[2] == nil
    local d = SolitaireSeed.SeedSystem.DynamicModel
    curve = d.difficultyLineDic[1].difficultyList[3]
    closed = d.difficultyLineDic[2].isOpen
    layers = #d.layerDifficultyDic[1]
  )lua");
  // The key is the seed id, a dash and the draw type, so N2 of type 1 is found under N2-1.
  EXPECT_EQ(Str("byKey"), "N2");
  EXPECT_EQ(L->Eval<int>("groupType"), 1);
  EXPECT_EQ(Str("tep3"), "N2");
  // Within a challenge group the key is the date, a dash and the rank, here 405-1.
  EXPECT_EQ(Str("cha"), "C1");
  // The table is keyed by seed type. Types 1 and 3 are configured; type 2 is not and reads as nil,
  // not as a closed entry.
  EXPECT_TRUE(L->Eval<bool>("open1"));
  EXPECT_EQ(L->Eval<int>("curve"), 2);
  // The entry 2=0-4 is still loaded, but the 0 before the dash marks it closed.
  EXPECT_FALSE(L->Eval<bool>("closed"));
  EXPECT_EQ(L->Eval<int>("layers"), 2);
}

}  // namespace

namespace {

TEST_F(SeedFlowLuaTest, LogFormatsOnlyWithArguments) {
  L = std::make_unique<lua::State>();
  seedtest::LogCapture log;
  L->DoString(R"lua(
    local Log = SolitaireSeed.Log
    Log.I("plain {0}")
    Log.I("game {0} of {1}, won {2}", 3, 7.5, true)
    Log.W("warn {0}", "x")
    Log.E("err {0}{1}", nil, 2)
    Log.Level = SolitaireSeed.LogLevel.Warning
    Log.I("hidden {0}", 1)
    Log.I("bad {", 1)  -- not formatted below the level, so no error
    Log.Level = SolitaireSeed.LogLevel.Normal
  )lua");
  // Without arguments the text is taken as it stands, so braces in it are harmless.
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "[SolitaireSeed] plain {0}"));
  // Booleans are written with a capital letter, unlike Lua's own tostring.
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "[SolitaireSeed] game 3 of 7.5, won True"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[SolitaireSeed] warn x"));
  // A nil argument still fills its place, as empty text, so the 2 stays with the second
  // placeholder.
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[SolitaireSeed] err 2"));
  EXPECT_FALSE(log.Contains(engine::LogType::Log, "hidden"));
  // The level is back to Normal by now, so the broken format is really processed and raises an
  // error. The same call passed earlier only because the Warning level dropped it first.
  EXPECT_THROW(L->DoString("SolitaireSeed.Log.I('bad {', 1)"), std::exception);
}

}  // namespace
