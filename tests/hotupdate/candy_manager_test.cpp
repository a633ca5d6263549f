// The candy state and the start-up decision over real package directories.
#include "tests/hotupdate/hotupdate_fixture.h"

using namespace VDX;
using vdxtest::GroupedFiles;
using vdxtest::PkgFile;
namespace fs = std::filesystem;

namespace {

// These tests lay out installed, downloaded and built-in packages as real files, set the stored
// area or the package type, and then call the static HotCandyManager. They judge it by its status,
// the reported events, the log and what is left on disk.
class CandyManagerTest : public vdxtest::HotUpdateFixture {
 protected:
  void SetArea(int area) {
    // For area 20 this stores {"taskArea":20}, the text form in which the manager is expected to
    // find the player's progress.
    engine::PlayerPrefs::SetString("TownTaskAreaKey", R"({"taskArea":)" + std::to_string(area) + "}");
  }
  void SetPkgType(int type) {
    BuildConfig::Instance()->BuildFrom(R"({"debug": true, "pkgType": )" + std::to_string(type) + "}");
  }
};

// `last` is included, so 2 gives the first three groups and -1 gives an empty list. It must stay
// below the size of the group order, as nothing here checks it.
std::vector<std::string> GroupsThrough(int last) {
  const auto& order = HotCandyManager::GroupOrder();
  return std::vector<std::string>(order.begin(), order.begin() + last + 1);
}

TEST_F(CandyManagerTest, StateFollowsInstalledGroupsAndArea) {
  StartPlayer();
  struct Case {
    const char* what;
    int installedThrough;  // groups 0..n installed in the candy directory; -1: no candy directory
    int area;              // -1: nothing stored
    bool needDown;
    int canUseAreaId, downAreaId;
    int checkThrough, willThrough;  // -1: empty list
  };
  // Area 20 needs areas up to 23, which takes groups 0 to 6. With all of them installed nothing is
  // left to download; with only 0 to 4 installed, areas up to 14 are usable, so the checked list
  // ends at 4 while the list to download still runs to 6.
  const Case cases[] = {
      {"first start", -1, -1, true, 7, 7, 2, 2},
      {"area 20, Default to Map2_3", 6, 20, false, 23, 23, 6, 6},
      {"area 20, Default to Map2_1", 4, 20, true, 14, 23, 4, 6},
      {"no stored area reads as area 1", 2, -1, false, 7, 7, 2, 2},
      {"an area past the map reads as its last", 19, 400, false, 59, 59, 19, 19},
      {"a negative area reads as the first", 19, -9, false, 7, 7, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The manager's state, the candy directory and the preferences all outlast a loop round, so
    // each is cleared before the next case is laid out.
    HotCandyManager::Reset();
    fs::remove_all(Candy());
    engine::PlayerPrefs::DeleteAll();
    // -1 means that nothing is stored, which is why the case of a negative area uses -9.
    if (c.area != -1) SetArea(c.area);
    if (c.installedThrough >= 0) WritePackage(Candy(), GroupedFiles(c.installedThrough), "1.1.2");
    HotCandyManager::CheckDownStatus();
    const auto& st = *HotCandyManager::candyStatus;
    EXPECT_EQ(st.needDown, c.needDown);
    EXPECT_EQ(st.canUseAreaId, c.canUseAreaId);
    EXPECT_EQ(st.downAreaId, c.downAreaId);
    EXPECT_EQ(st.checkGroupNames, GroupsThrough(c.checkThrough));
    EXPECT_EQ(st.willDownGroupNames, GroupsThrough(c.willThrough));
  }
}

TEST_F(CandyManagerTest, GroupCheckStopsAtTheFirstIncompleteGroup) {
  StartPlayer();
  auto files = GroupedFiles(19);
  WritePackage(Candy(), files, "1.1.2");
  auto manifest = ProjectManifest::Parse(ReadText(Candy() / "project.manifest"));
  ASSERT_TRUE(manifest);
  // The result counts the complete groups from the start of the order: groups 0 to 19 are intact,
  // which gives 20.
  EXPECT_EQ(HotCandyManager::CheckGroupCanUse(manifest.get(), HotCandyManager::GroupOrder()), 20);

  // One flipped bit in "Map2_1" (index 4).
  std::string bytes = files[4].bytes;
  // Flipping a bit keeps the length the same, so comparing sizes alone would not notice the
  // damage.
  bytes[0] ^= 0x01;
  WriteText(Candy() / files[4].name, bytes);
  // Groups 0 to 3 are complete and group 4 is not, so the count is 4 even though the groups after
  // it are intact.
  EXPECT_EQ(HotCandyManager::CheckGroupCanUse(manifest.get(), HotCandyManager::GroupOrder()), 4);
  EXPECT_TRUE(log.HasPrefix("mirk11 Exists fullName"));

  fs::remove(Candy() / files[1].name);
  // The file at index 4 is still damaged, but the missing one at index 1 comes first and cuts the
  // count to 1.
  EXPECT_EQ(HotCandyManager::CheckGroupCanUse(manifest.get(), HotCandyManager::GroupOrder()), 1);
  EXPECT_TRUE(log.HasPrefix("mirk11 not exited fullName"));

  // A name leaving the candy directory is never read: the group is incomplete.
  WriteText(dir.path() / "Persistent" / "outside.bytes", "x");
  ProjectManifest hostile;
  // The digest and the length match the file outside, so the name is the only ground for refusing
  // it.
  hostile.AddData("Default", FileData{"../outside.bytes", Md5("x"), 1});
  EXPECT_EQ(HotCandyManager::CheckGroupCanUse(&hostile, HotCandyManager::GroupOrder()), 0);
  ProjectManifest empty;
  // A manifest without any groups gives -1, which keeps it apart from 0, where groups are listed
  // but the first is incomplete.
  EXPECT_EQ(HotCandyManager::CheckGroupCanUse(&empty, HotCandyManager::GroupOrder()), -1);
}

TEST_F(CandyManagerTest, NotEvenDefaultCompleteNeverActivatesTheCandy) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(6);
  WritePackage(Candy(), files, "1.1.2");
  // Only the first file, in "Default", is removed. Later groups stay intact, yet they cannot make
  // up for it: the checked list is empty and the candy stays off.
  fs::remove(Candy() / files[0].name);
  SetArea(20);
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(HotCandyManager::candyStatus->needDown);
  EXPECT_TRUE(HotCandyManager::candyStatus->checkGroupNames.empty());
  EXPECT_FALSE(ResKitUtil::IsCandy());
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"g_use_candy_error"}));
}

TEST_F(CandyManagerTest, FirstStartUsesTheBuiltinPackageSilently) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  HotCandyManager::CheckStartGame();
  EXPECT_FALSE(ResKitUtil::IsCandy());
  // Having no candy directory is the normal state of a first start, so it must not be reported as
  // an error.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(HotCandyManager::GetIsCanDownCandy());
  EXPECT_EQ(HotCandyManager::GetGropList(), GroupsThrough(2));
}

TEST_F(CandyManagerTest, CompleteDownloadIsActivated) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  files.push_back({"Map1_1", "scripts/deep/new.lua", "return 2"});  // a subdirectory the candy lacks
  WritePackage(Down(), files, "1.1.2");
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(ResKitUtil::IsCandy());
  // Activation uses up the download: its directory is gone afterwards and the files are found in
  // the candy directory instead.
  EXPECT_FALSE(fs::exists(Down()));
  for (const auto& f : files) EXPECT_EQ(ReadText(Candy() / f.name), f.bytes) << f.name;
  EXPECT_EQ(engine::PlayerPrefs::GetString(HotCandyManager::KEY_NOW_CANDY_VERSION), "1.1.2");
  ASSERT_EQ(EventNames(), (std::vector<std::string>{"g_use_candy_start", "g_use_candy_ok"}));
  EXPECT_EQ(events[0].second, R"({"msg":"success","g_res_version":"1.1.2","g_ad_count":0,"g_use_seconds":0.0})");
  auto ok = nlohmann::json::parse(events[1].second);
  EXPECT_EQ(ok["g_ad_count"], static_cast<int>(files.size()) + 2);  // the configuration and the manifest too
  EXPECT_EQ(HotCandyManager::GetCandyAreaId(), HotCandyManager::candyStatus->downAreaId);
  EXPECT_TRUE(log.Has("mirk11 复制完可用"));
}

// The download's digest check copies it beside the candy package as it reads
// it: a download that fails the check leaves nothing of that copy behind.
TEST_F(CandyManagerTest, DamagedDownloadLeavesNoCopyBehind) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "a candy package installed" : "first start");
    // Each round starts as if nothing had happened before, so the second does not inherit events
    // or files from the first.
    HotCandyManager::Reset();
    events.clear();
    fs::remove_all(Candy());
    fs::remove_all(Down());
    const auto old = GroupedFiles(2, " old");
    if (installed) WritePackage(Candy(), old, "1.1.2");
    auto files = GroupedFiles(2, " new");
    files.push_back({"Map1_1", "scripts/deep/new.lua", "return 2"});  // a subdirectory the candy lacks
    WritePackage(Down(), files, "1.1.3");
    // The file is changed after WritePackage has written the manifest, so its content no longer
    // matches the recorded digest.
    WriteText(Down() / files[1].name, files[1].bytes + " damaged");
    HotCandyManager::CheckStartGame();
    // With a package installed the old one stays in use; without one the game runs on the built-in
    // package.
    EXPECT_EQ(ResKitUtil::IsCandy(), installed);
    // The damage is found before activation begins, so not even g_use_candy_start is sent.
    EXPECT_EQ(EventNames(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(Down() / "project.manifest"));
    // On a first start the candy directory itself must not be left behind, since its presence is
    // what tells an installed package from none.
    EXPECT_EQ(fs::exists(Candy()), installed);
    if (!installed) continue;
    for (const auto& e : fs::recursive_directory_iterator(Candy()))
      EXPECT_EQ(e.path().string().find(".incoming"), std::string::npos) << e.path();
    for (const auto& f : old) EXPECT_EQ(ReadText(Candy() / f.name), f.bytes) << f.name;
  }
}

TEST_F(CandyManagerTest, DownloadFailingTheInstalledCheckFallsBackToBuiltin) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  // Revision 1 passes the download check but not the installed one.
  WritePackage(Down(), GroupedFiles(2, " new"), "1.1.1");
  HotCandyManager::CheckStartGame();
  EXPECT_FALSE(ResKitUtil::IsCandy());
  EXPECT_TRUE(fs::exists(Down()));
  // The first error reports the failed activation ("fail"), the second the candy package that is
  // then found unusable ("error_candy").
  ASSERT_EQ(EventNames(),
            (std::vector<std::string>{"g_use_candy_start", "g_use_candy_error", "g_use_candy_error"}));
  EXPECT_NE(events[1].second.find(R"("msg":"fail")"), std::string::npos);
  // The version is empty because no activation has succeeded to store one; compare the test below,
  // which stores "1.1.2" and finds it in the same event.
  EXPECT_EQ(events[2].second, R"({"msg":"error_candy","g_res_version":"","g_ad_count":0,"g_use_seconds":0.0})");
}

TEST_F(CandyManagerTest, BrokenInstalledCandyIsReportedOnceAndLeftOnDisk) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2);
  WritePackage(Candy(), files, "1.1.2");
  // WritePackage only lays out files, so the version that a real activation would have stored is
  // set by hand. The error event further down has to repeat it.
  engine::PlayerPrefs::SetString(HotCandyManager::KEY_NOW_CANDY_VERSION, "1.1.2");
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(ResKitUtil::IsCandy());
  EXPECT_TRUE(events.empty());

  // A flip in a later group only narrows what the candy serves; one in the
  // "Default" bundle breaks it.
  std::string bytes = files[0].bytes;
  bytes[3] ^= 0x10;
  WriteText(Candy() / files[0].name, bytes);
  // Stands for a new start of the app: the manager has to judge the package from disk again
  // instead of relying on the check that passed above.
  HotCandyManager::Reset();
  HotCandyManager::CheckStartGame();
  EXPECT_FALSE(ResKitUtil::IsCandy());
  ASSERT_EQ(EventNames(), (std::vector<std::string>{"g_use_candy_error"}));
  EXPECT_NE(events[0].second.find(R"("msg":"error_candy","g_res_version":"1.1.2")"), std::string::npos);
  EXPECT_TRUE(fs::exists(Candy() / files[0].name));
}

TEST_F(CandyManagerTest, LowStorageAndNormalPackages) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  WritePackage(Down(), GroupedFiles(2, " new"), "1.1.2");
  native->freeMegabytes = 300;
  SetPkgType(0);  // Normal: only the storage check
  // With package type 0 the finished download is left untouched, although it is complete and could
  // be activated.
  HotCandyManager::CheckStartGame();
  EXPECT_FALSE(ResKitUtil::IsCandy());
  EXPECT_TRUE(fs::exists(Down()));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"g_not_enoughsize"}));

  // Low storage does not stop the activation of a finished download.
  events.clear();
  SetPkgType(2);
  HotCandyManager::CheckStartGame();
  EXPECT_TRUE(ResKitUtil::IsCandy());
  // Low storage still rules out further downloading, even though the download already on disk has
  // just been activated.
  EXPECT_FALSE(HotCandyManager::GetIsCanDownCandy());
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"g_not_enoughsize", "g_use_candy_start", "g_use_candy_ok"}));
}

TEST_F(CandyManagerTest, CopyRefusesNamesLeavingThePackage) {
  StartPlayer();
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  WritePackage(Down(), files, "1.1.2");
  // A forged manifest entry pointing outside; its source exists beside the download.
  WriteText(dir.path() / "Persistent" / "evil.txt", "evil");
  auto m = ManifestOf(files);
  // The digest and length are correct for evil.txt, so a content check would let the entry through
  // and only the name can stop it.
  m.AddData("Default", FileData{"../evil.txt", Md5("evil"), 4});
  WriteText(Down() / "project.manifest", m.ToJson());
  // The copy is called directly here, without CheckStartGame working out the status first, so the
  // groups to copy are filled in by hand.
  HotCandyManager::candyStatus->willDownGroupNames = GroupsThrough(2);
  HotCandyManager::CopyFromDownToCandy();
  EXPECT_TRUE(log.Contains("the name leaves the package directory: ../evil.txt"));
  // Nothing written outside, and such a package is not applied in part.
  EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
  // The other files are valid, but one refused name rejects the whole package: neither their final
  // names nor their ".incoming" copies may appear.
  for (const auto& f : files) {
    EXPECT_FALSE(fs::exists(Candy() / f.name)) << f.name;
    EXPECT_FALSE(fs::exists(Candy() / (f.name + ".incoming"))) << f.name;
  }
  EXPECT_TRUE(fs::exists(Down() / "project.manifest"));
}

}  // namespace
