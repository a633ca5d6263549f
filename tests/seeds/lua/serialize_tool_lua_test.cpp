// The seed package's JSON routines as scripts use them: their own values and
// the package's records out, plain tables back, real files in a temporary
// directory.
#include <gtest/gtest.h>
#include <lua/lua.h>

#include <fstream>

#include "seeds/lua_bindings.h"
#include "seeds/util/file_tool.h"
#include "tests/support/temp_dir.h"

namespace {

class SerializeToolLua : public ::testing::Test {
 protected:
  void SetUp() override {
    lua::State::AddOpener("seeds", &SolitaireSeed::RegisterSeedsLua);
    L = std::make_unique<lua::State>();
    L->SetGlobal("Dir", dir.string());
  }
  void TearDown() override {
    L->Destroy();
    L.reset();
    lua::State::RemoveOpener("seeds");
  }
  std::string Str(const std::string& expr) { return L->Eval<std::string>(expr); }
  vdxtest::TempDir temp{"serialize-tool"};
  const std::filesystem::path dir = temp.path();
  std::unique_ptr<lua::State> L;
};

TEST_F(SerializeToolLua, RecordsKeepTheirKeyOrderAndTablesComeBack) {
  // A record of the package: its own keys in declaration order.
  EXPECT_EQ(Str(R"((function()
      local d = SolitaireSeed.NormalPileData()
      d.seed, d.seedId, d.seedStrArr = 42, '42', {'01', '20', '3K'}
      return SolitaireSeed.SerializeTool.ToJson(d)
    end)())"),
            R"({"seed":42,"seedId":"42","seedStrArr":["01","20","3K"]})");
  // A script's own table, indented on request.
  EXPECT_EQ(Str("SolitaireSeed.SerializeTool.ToJson({a = 1}, SolitaireSeed.Formatting.Indented)"), "{\n  \"a\": 1\n}");
  EXPECT_EQ(Str("SolitaireSeed.SerializeTool.ToJson({1, 'x', true})"), R"([1,"x",true])");
  // The deal text the facade hands out, read back as a table.
  L->DoString(R"(d = SolitaireSeed.SerializeTool.FromJson(SolitaireSeed.SeedSystem.RandomSeed(-5)))");
  EXPECT_EQ(Str("d.seedId"), "-5");
  EXPECT_EQ(L->Eval<int>("d.seed"), 5);
  EXPECT_EQ(L->Eval<int>("#d.seedStrArr"), 52);
}

TEST_F(SerializeToolLua, FilesAreWrittenAndReadAsPlainJson) {
  EXPECT_EQ(Str("SolitaireSeed.SerializeTool.SaveJson({HistorySeedIds = {'A1', 'B2'}}, Dir .. '/sub/h.json')"),
            R"({"HistorySeedIds":["A1","B2"]})");
  std::ifstream in(dir / "sub" / "h.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, R"({"HistorySeedIds":["A1","B2"]})");
  EXPECT_EQ(Str("SolitaireSeed.SerializeTool.LoadJson(Dir .. '/sub/h.json').HistorySeedIds[2]"), "B2");
  EXPECT_TRUE(L->Eval<bool>("SolitaireSeed.SerializeTool.LoadJson(Dir .. '/missing.json') == nil"));
}

TEST_F(SerializeToolLua, BadInputRaisesALuaError) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"SolitaireSeed.SerializeTool.FromJson('{not json')", "parse"},
      {"SolitaireSeed.SerializeTool.ToJson({f = print})", "function"},
      {"SolitaireSeed.SerializeTool.ToJson({}, 7)", "formatting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    L->DoString(std::string("ok, err = pcall(function() return ") + c.call + " end)");
    EXPECT_FALSE(L->Eval<bool>("ok"));
    EXPECT_NE(Str("tostring(err)").find(c.message), std::string::npos) << Str("tostring(err)");
  }
}

}  // namespace
