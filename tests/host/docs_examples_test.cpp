// The examples of docs/scripting.md: the C++ binding example is compiled (from
// the page, by the build) and opened in an environment of its own; every Lua
// block runs in the player's script environment, without an error, and the
// ones that print say what the page says they do.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/support/host_fixture.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"

namespace docs_example {
void RegisterResourcesLua(lua::State& s);  // from the page
}

namespace host_test {
namespace {

struct Block {
  int line;
  std::string code;
};

std::vector<Block> LuaBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  std::string text;
  int number = 0, start = 0;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!inside && line == "```lua") {
      inside = true;
      start = number + 1;
      text.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back({start, text});
    } else if (inside) {
      text += line + "\n";
    }
  }
  return blocks;
}

const char* const kRecordPrint = R"(
printed = {}
print = function(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  printed[#printed + 1] = table.concat(parts, ' ')
end
)";

class DocsExamplesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The page's examples set globals of their own (Application among them).
    WriteResource("Application.lua.txt", "Application = {} function Application:update() end "
                                         "function Application:lateUpdate() end");
  }
};

TEST_F(DocsExamplesTest, TheBindingExampleCompilesAndBinds) {
  StartPlayer();
  Step();
  lua::State example(false);
  lua::RegisterEngineLua(example);
  docs_example::RegisterResourcesLua(example);
  example.DoString(R"(
    assert(VDX.ResState.Ready == 2)
    local loader = VDX.ResLoader()
    assert(loader.HeldCount == 0)
    loader:LoadSync()                                   -- the queue form
    assert(loader:LoadSync("no/such/asset") == nil)     -- the named form
    VDX.ResManager.Init()
    assert(VDX.ResManager.Instance ~= nil)
  )", "scripting.md binding example");
}

TEST_F(DocsExamplesTest, EveryLuaBlockRuns) {
  const std::vector<Block> blocks = LuaBlocks(std::string(VDX_SOURCE_DIR) + "/docs/scripting.md");
  ASSERT_GE(blocks.size(), 3u);
  // What a block prints, by a text it contains.
  const std::vector<std::pair<std::string, std::vector<std::string>>> printing = {
      {"DelayedCall(0.5", {"false 0", "later"}},  // the missing file answers first
      {"StartCoroutine", {"all waits done"}},
  };
  StartPlayer();
  Step();
  for (const Block& block : blocks) {
    SCOPED_TRACE("docs/scripting.md:" + std::to_string(block.line));
    Env().DoString(kRecordPrint, "print recorder");
    size_t errorsBefore = Logged(engine::LogType::Error).size() + Logged(engine::LogType::Exception).size();
    ASSERT_NO_THROW(Env().DoString(block.code, "scripting.md:" + std::to_string(block.line)));
    Step(200);  // well past the longest wait of an example (2 s of game time)
    EXPECT_EQ(Logged(engine::LogType::Error).size() + Logged(engine::LogType::Exception).size(), errorsBefore);
    std::vector<std::string> printed;
    int n = Env().Eval<int>("#printed");
    for (int i = 1; i <= n; ++i) printed.push_back(Env().Eval<std::string>("printed[" + std::to_string(i) + "]"));
    std::vector<std::string> expected;
    for (const auto& [marker, lines] : printing)
      if (block.code.find(marker) != std::string::npos) expected = lines;
    EXPECT_EQ(printed, expected);
  }
}

}  // namespace
}  // namespace host_test
