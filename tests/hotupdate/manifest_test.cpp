// The package manifest as the hot-update layer uses it: sizes as text, the
// flat list rebuilt for the candy state's group selection, the log listing.
#include "tests/hotupdate/hotupdate_fixture.h"

using namespace VDX;
using vdxtest::LogCapture;

namespace {

TEST(ManifestTextTest, SizesAreWrittenInTheirShortestFloatForm) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.1f, "0.1"}, {2048.0f, "2048"}, {0.0f, "0"}, {1.5e-7f, "1.5e-07"},
                        {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {123.456f, "123.456"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FloatText(c.value), c.text);
    // The stored form reads back as the same float.
    ProjectManifest m;
    m.AddData("Default", FileData{"a", "d", c.value});
    const std::string json = m.ToJson();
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

class ManifestSelectionTest : public vdxtest::HotUpdateFixture {};

TEST_F(ManifestSelectionTest, FlatListFollowsTheCandyStateSelection) {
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

  HotCandyManager::candyStatus->willDownGroupNames = {};
  m->ReSetDataList();
  EXPECT_TRUE(m->DataList.empty());
}

TEST_F(ManifestSelectionTest, ManifestWithoutGroupsKeepsItsFlatList) {
  auto m = ProjectManifest::Parse(R"({"DataList":[{"Name":"only","Md5":"x","Size":1}]})");
  ASSERT_TRUE(m);
  HotCandyManager::candyStatus->willDownGroupNames = {"Default"};
  m->ReSetDataList();
  ASSERT_EQ(m->DataList.size(), 1u);
  EXPECT_TRUE(log.Has("mirk11 GroupList.Count = 0"));
  // A size differing as a float is a different file.
  EXPECT_TRUE(m->HasSame(FileData{"only", "x", 1.0f}));
  EXPECT_FALSE(m->HasSame(FileData{"only", "x", 1.0001f}));
}

}  // namespace
