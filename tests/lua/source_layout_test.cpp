// The script runtime's source layout, checked on the tree itself: lua/ has no
// include cycle, each of its headers has its source file beside it, and binding
// code elsewhere uses the runtime's public operations only (nothing of
// lua::detail).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::vector<std::string>>;

const fs::path kRoot = VDX_SOURCE_DIR;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Header -> the headers of lua/ it includes ("lua/stack.h" form).
Graph LuaIncludeGraph() {
  Graph g;
  static const std::regex include(R"re(#\s*include\s*"(lua/[^"]+)")re");
  for (const auto& e : fs::recursive_directory_iterator(kRoot / "lua")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    std::string name = fs::relative(e.path(), kRoot).generic_string();
    std::string text = ReadText(e.path());
    auto& edges = g[name];
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) edges.push_back((*it)[1]);
  }
  return g;
}

// One include cycle as "a -> b -> a", or empty when there is none.
std::string FindCycle(const Graph& g) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string found;
  std::function<bool(const std::string&)> visit = [&](const std::string& n) {
    state[n] = 1;
    path.push_back(n);
    auto it = g.find(n);
    if (it != g.end()) {
      for (const auto& m : it->second) {
        if (state[m] == 1) {
          auto from = std::find(path.begin(), path.end(), m);
          for (auto p = from; p != path.end(); ++p) found += *p + " -> ";
          found += m;
          return true;
        }
        if (state[m] == 0 && visit(m)) return true;
      }
    }
    path.pop_back();
    state[n] = 2;
    return false;
  };
  for (const auto& [n, _] : g)
    if (state[n] == 0 && visit(n)) return found;
  return "";
}

TEST(LuaSourceLayout, CycleFinderSeesADirectAndAnIndirectCycle) {
  EXPECT_EQ(FindCycle({{"a.h", {"b.h"}}, {"b.h", {"a.h"}}}), "a.h -> b.h -> a.h");
  EXPECT_EQ(FindCycle({{"a.h", {"b.h"}}, {"b.h", {"c.h"}}, {"c.h", {"b.h"}}}), "b.h -> c.h -> b.h");
  EXPECT_EQ(FindCycle({{"a.h", {"b.h", "c.h"}}, {"b.h", {"c.h"}}, {"c.h", {}}}), "");
}

TEST(LuaSourceLayout, RuntimeHeadersIncludeNoCycle) {
  Graph g = LuaIncludeGraph();
  ASSERT_GT(g.size(), 5u);
  EXPECT_EQ(FindCycle(g), "");
}

TEST(LuaSourceLayout, EveryRuntimeHeaderHasItsSourceFile) {
  // lua.h only gathers the others.
  std::vector<std::string> alone;
  for (const auto& e : fs::recursive_directory_iterator(kRoot / "lua")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    if (e.path() == kRoot / "lua" / "lua.h") continue;
    fs::path source = e.path();
    source.replace_extension(".cpp");
    if (!fs::exists(source)) alone.push_back(fs::relative(e.path(), kRoot).generic_string());
  }
  EXPECT_TRUE(alone.empty()) << "headers without a source file: " << testing::PrintToString(alone);
}

TEST(LuaSourceLayout, BindingCodeUsesNoRuntimeInternals) {
  // The runtime's own files may use its internals; bindings, in lua/engine/ and
  // in every layer, use the public operations.
  static const std::regex internal(R"(\blua::detail\b)");
  static const std::regex unqualified(R"((^|[^:\w])detail::)");
  std::vector<std::string> offenders;
  for (const char* top : {"lua", "host", "foundation", "resources", "seeds", "platform", "hotupdate", "ui",
                          "effects", "debugtools", "android", "app", "engine"}) {
    if (!fs::exists(kRoot / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
      auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      fs::path rel = fs::relative(e.path(), kRoot);
      bool runtime = rel.parent_path() == "lua";
      if (runtime) continue;
      std::string text = ReadText(e.path());
      bool bad = std::regex_search(text, internal);
      // Inside namespace lua a bare detail:: is the runtime's.
      if (!bad && rel.generic_string().rfind("lua/", 0) == 0) bad = std::regex_search(text, unqualified);
      if (bad) offenders.push_back(rel.generic_string());
    }
  }
  EXPECT_TRUE(offenders.empty()) << "reaching into lua::detail: " << testing::PrintToString(offenders);
}

}  // namespace
