// The package manifest as the hot-update layer uses it: sizes as text, the
// flat list rebuilt for the candy state's group selection, the log listing.
#include <nlohmann/json.hpp>

#include "tests/hotupdate/hotupdate_fixture.h"

using namespace VDX;
using vdxtest::LogCapture;

namespace {

// Checks that manifest data survives the trip between objects, JSON text and log lines, and that
// the flat list can be rebuilt from the groups. Manifests are filled with AddData or read with
// Parse, and Describe turns one into a string so that Parse can be compared with ReadThroughTree.
// The selection tests set willDownGroupNames in the shared candyStatus before they call
// ReSetDataList.
TEST(ManifestTextTest, SizesAreWrittenInTheirShortestFloatForm) {
  struct Case {
    float value;
    const char* text;
  };
  // 16777216 is 2^24, the point after which a float no longer holds every whole number, and
  // 3.4028235e+38 is the largest finite float. 0.1f must not show the digits of its widened
  // double, 0.10000000149.
  const Case cases[] = {{0.1f, "0.1"}, {2048.0f, "2048"}, {0.0f, "0"}, {1.5e-7f, "1.5e-07"},
                        {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {123.456f, "123.456"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FloatText(c.value), c.text);
    // The stored form reads back as the same float.
    ProjectManifest m;
    m.AddData("Default", FileData{"a", "d", c.value});
    const std::string json = m.ToJson();
    // The digits must follow the colon directly, so a size written as a quoted string would fail
    // here.
    EXPECT_NE(json.find(std::string("\"Size\":") + c.text), std::string::npos) << json;
    auto back = ProjectManifest::Parse(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->DataList.at(0).Size, c.value) << c.text;
  }
}

TEST(ManifestTextTest, PrintInfoListsFlatFilesThenEachGroup) {
  LogCapture log;
  ProjectManifest m;
  m.AddData("Default", FileData{"default_package/a.bytes", "0123", 0.1f});
  m.AddData("Map1_1", FileData{"default_package/b.bytes", "4567", 2048.0f});
  m.PrintInfo();
  // AddData puts a file both in the flat list and in its group, so two files give four file lines:
  // two under the total length, then one under each group's own count.
  const std::vector<std::string> expected = {
      "__________________总长度2______________",
      "name default_package/a.bytes  md5  0123 size  0.1",
      "name default_package/b.bytes  md5  4567 size  2048",
      "----------分包数量:2----------",
      "分包: Default的资源数量: 1",
      "name default_package/a.bytes  md5  0123 size  0.1",
      "分包: Map1_1的资源数量: 1",
      "name default_package/b.bytes  md5  4567 size  2048",
  };
  std::vector<std::string> got;
  for (const auto& l : log.lines()) got.push_back(l.text);
  EXPECT_EQ(got, expected);
}

// The fixture resets HotCandyManager and calls InstallHotUpdate before each test; these tests need
// no started player.
class ManifestSelectionTest : public vdxtest::HotUpdateFixture {};

TEST_F(ManifestSelectionTest, FlatListFollowsTheCandyStateSelection) {
  // The entry "stale" is in no group, so its absence afterwards shows that the rebuild replaces
  // the flat list instead of adding to it. Extra is a group outside the selection.
  auto m = ProjectManifest::Parse(
      R"({"DataList":[{"Name":"stale","Md5":"x","Size":1}],
          "GroupList":[{"Name":"Map1_1","DataList":[{"Name":"m11","Md5":"b","Size":2}]},
                       {"Name":"Extra","DataList":[{"Name":"extra","Md5":"c","Size":3}]},
                       {"Name":"Default","DataList":[{"Name":"d1","Md5":"a","Size":1},
                                                     {"Name":"d2","Md5":"a2","Size":1}]}]})");
  ASSERT_TRUE(m);
  HotCandyManager::candyStatus->willDownGroupNames = {"Default", "Map1_1", "Map1_2"};
  m->ReSetDataList();
  std::vector<std::string> names;
  for (const auto& f : m->DataList) names.push_back(f.Name);
  // Selection order, not manifest order; a selected group the manifest lacks is skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"d1", "d2", "m11"}));

  // When the manifest has groups, an empty selection means no files, not all of them.
  HotCandyManager::candyStatus->willDownGroupNames = {};
  m->ReSetDataList();
  EXPECT_TRUE(m->DataList.empty());
}

TEST_F(ManifestSelectionTest, ManifestWithoutGroupsKeepsItsFlatList) {
  auto m = ProjectManifest::Parse(R"({"DataList":[{"Name":"only","Md5":"x","Size":1}]})");
  ASSERT_TRUE(m);
  // Default is selected, but there is no group to take files from; a rebuild from nothing would
  // lose the only entry.
  HotCandyManager::candyStatus->willDownGroupNames = {"Default"};
  m->ReSetDataList();
  ASSERT_EQ(m->DataList.size(), 1u);
  EXPECT_TRUE(log.Has("mirk11 GroupList.Count = 0"));
  // A size differing as a float is a different file.
  EXPECT_TRUE(m->HasSame(FileData{"only", "x", 1.0f}));
  // Name and Md5 match, so Size alone decides. Floats just above 1 are about 1.2e-7 apart, so
  // 1.0001f does not round to 1.0f.
  EXPECT_FALSE(m->HasSame(FileData{"only", "x", 1.0001f}));
}



// What reading a manifest through a whole JSON tree gives, field by field: the
// reader that goes straight to the records must agree on every text.
std::shared_ptr<ProjectManifest> ReadThroughTree(const std::string& text) {
  // With exceptions turned off, bad text gives a discarded value, which becomes null below. For a
  // repeated key the tree keeps the last value.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto files = [](const nlohmann::json& arr) {
    std::vector<FileData> out;
    if (!arr.is_array()) return out;
    for (const auto& f : arr) {
      if (!f.is_object()) continue;
      // A field that is missing or of the wrong type keeps its default, and the entry is still
      // added.
      FileData d;
      if (auto it = f.find("Name"); it != f.end() && it->is_string()) d.Name = it->get<std::string>();
      if (auto it = f.find("Md5"); it != f.end() && it->is_string()) d.Md5 = it->get<std::string>();
      if (auto it = f.find("Size"); it != f.end() && it->is_number()) d.Size = it->get<float>();
      out.push_back(std::move(d));
    }
    return out;
  };
  auto m = std::make_shared<ProjectManifest>();
  if (auto it = j.find("DataList"); it != j.end()) m->DataList = files(*it);
  if (auto it = j.find("GroupList"); it != j.end() && it->is_array()) {
    for (const auto& g : *it) {
      if (!g.is_object()) continue;
      GroupData gd;
      if (auto n = g.find("Name"); n != g.end() && n->is_string()) gd.Name = n->get<std::string>();
      if (auto d = g.find("DataList"); d != g.end()) gd.DataList = files(*d);
      m->GroupList.push_back(std::move(gd));
    }
  }
  return m;
}

// Keeps the order of files and groups, so a reordering shows as a difference. A file b with digest
// n and size 2048 becomes [b|n|2048]; a null manifest gives (none), while an empty one gives an
// empty string.
std::string Describe(const std::shared_ptr<ProjectManifest>& m) {
  if (!m) return "(none)";
  std::string out;
  auto list = [&](const std::vector<FileData>& files) {
    for (const auto& f : files) out += "[" + f.Name + "|" + f.Md5 + "|" + FloatText(f.Size) + "]";
  };
  list(m->DataList);
  for (const auto& g : m->GroupList) {
    out += " {" + g.Name + ":";
    list(g.DataList);
    out += "}";
  }
  return out;
}

TEST(ManifestTextTest, ReadsEveryShapeAsTheJsonTreeDoes) {
  // The last two texts are well-formed in outline but still rejected by the tree parser: 1e400
  // overflows a double, and the byte 0xff is not valid UTF-8.
  const char* texts[] = {
      R"({"DataList":[{"Name":"a","Md5":"m","Size":1.5}],"GroupList":[{"Name":"Default","DataList":[{"Name":"b","Md5":"n","Size":2048}]}]})",
      // repeated keys: the last counts, also when it has the wrong type
      R"({"DataList":[{"Name":"a"}],"DataList":[{"Name":"b","Name":"c","Md5":"x","Md5":7}]})",
      R"({"GroupList":[{"Name":"G","DataList":[{"Name":"a"}]}],"GroupList":5})",
      R"({"GroupList":[{"Name":"G","Name":null,"DataList":[{"Name":"a"}],"DataList":[{"Name":"b"}]}]})",
      // wrong types, entries that are not objects, unknown and nested keys
      R"({"DataList":[1,"x",null,[{"Name":"inner"}],{"Name":["n"],"Md5":{"Md5":"deep"},"Size":"3"},{"Size":true}]})",
      R"({"DataList":{"Name":"obj"},"Other":{"DataList":[{"Name":"no"}],"GroupList":[{"Name":"no"}]}})",
      R"({"GroupList":[7,{"DataList":[{"Name":"a","Size":-0.25}]},{"Name":"H","DataList":"none"},{"Name":"I"}]})",
      R"({"DataList":[{"Name":"big","Size":18446744073709551615},{"Name":"neg","Size":-9223372036854775808},{"Name":"f","Size":1e38}]})",
      R"({"DataList":[{"Name":"unicode \u00e9\ud83d\ude00","Md5":"\"q\"","Extra":[1,{"a":[]}]}]})",
      R"({})", R"({"DataList":[],"GroupList":[]})",
      // not manifests
      R"([])", R"("text")", R"(5)", R"(null)", R"({"DataList":[)", R"({"DataList":[]} extra)", "", "not json",
      R"({"DataList":[{"Size":1e400}]})", "{\"DataList\":[{\"Name\":\"\xff\"}]}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto ours = ProjectManifest::Parse(text);
    auto tree = ReadThroughTree(text);
    EXPECT_EQ(ours == nullptr, tree == nullptr);
    EXPECT_EQ(Describe(ours), Describe(tree));
  }
}

TEST(ManifestTextTest, AWrittenManifestReadsBackWhole) {
  ProjectManifest m;
  for (int i = 0; i < 300; ++i)
    m.AddData(i % 3 ? "Map1_1" : "Default",
              FileData{"default_package/f" + std::to_string(i) + ".bytes", std::string(32, 'a' + i % 26),
                       static_cast<float>(i) * 1.37f});
  // This file is in no group, so it comes back only if the flat list itself is written and read.
  m.DataList.push_back(FileData{"flat.bytes", "d", 0.1f});
  const std::string text = m.ToJson(true);
  auto back = ProjectManifest::Parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(Describe(back), Describe(ReadThroughTree(text)));
  EXPECT_EQ(back->ToJson(true), text);
}

}  // namespace
