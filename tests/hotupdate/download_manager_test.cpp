// The download manager against a loopback server with fault switches: what is
// fetched, from where, how failures are retried and what is left on disk.
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "tests/hotupdate/hotupdate_fixture.h"
#include "tests/support/http_server.h"

using namespace VDX;
using vdxtest::GroupedFiles;
using vdxtest::PkgFile;
namespace fs = std::filesystem;

namespace {

class DownloadManagerTest : public vdxtest::HotUpdateFixture {
 protected:
  void SetUp() override {
    HotUpdateFixture::SetUp();
    server.Start();
    StartPlayer();
    HotCandyManager::candyStatus->willDownGroupNames = {"Default", "Map1_1", "Map1_2"};
  }
  void Serve(const std::vector<PkgFile>& files) {
    for (const auto& f : files) server.Put("/pkg/" + f.name, f.bytes);
  }
  // Runs DownLoadJson over `manifest` and steps until the callback; the result.
  std::optional<bool> Run(const std::string& manifestText) {
    std::optional<bool> result;
    DownLoadManager::Instance()->DownLoadJson(server.Url("/pkg"), Down().string(), "", manifestText,
                                              [&](bool ok) { result = ok; });
    StepUntil([&] { return result.has_value(); }, 20000, 90);
    return result;
  }
  vdxtest::HttpServer server;
};

TEST_F(DownloadManagerTest, FetchesWhatIsMissingFromTheServerOrTheApp) {
  auto builtin = GroupedFiles(2, " builtin");
  WriteBuiltin(builtin);
  auto files = GroupedFiles(2, " new");
  files[1] = builtin[1];  // identical to the app's own copy
  files.push_back({"Map1_1", "scripts/deep/a.lua", "return 1"});
  Serve(files);
  auto result = Run(ManifestOf(files).ToJson());
  ASSERT_EQ(result, std::optional<bool>(true));
  for (const auto& f : files) EXPECT_EQ(ReadText(Down() / f.name), f.bytes) << f.name;
  EXPECT_EQ(server.Hits("/pkg/" + files[1].name), 0);  // from streaming assets
  auto* m = DownLoadManager::Instance();
  float serverBytes = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (i != 1) serverBytes += static_cast<float>(files[i].bytes.size());
  EXPECT_FLOAT_EQ(m->LoadSumSize, serverBytes);
  EXPECT_FLOAT_EQ(m->EndSumSize, serverBytes);
  EXPECT_FALSE(m->IsStartDownload);
  EXPECT_EQ(scriptCalls.front(), "HotPatchManager:analyBegin()");
  EXPECT_EQ(scriptCalls[1], "HotPatchManager:markSizeAndTime()");
  EXPECT_EQ(std::count(scriptCalls.begin(), scriptCalls.end(), "HotPatchManager:setTimeAndSize()"),
            static_cast<long>(files.size()));
  EXPECT_TRUE(log.Has("[HotPatchManager] 第1次下载"));
  EXPECT_TRUE(log.Has("[HotPatchManager] 下载成功"));
  // No partial file is left beside a finished one.
  for (const auto& e : fs::recursive_directory_iterator(Down()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();

  // A second run finds everything present: no transfer, callback true.
  server.ClearCounters();
  EXPECT_EQ(Run(ManifestOf(files).ToJson()), std::optional<bool>(true));
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_TRUE(log.Contains("[HotPatchManager] 重复文件有:" + files[0].name));
}

TEST_F(DownloadManagerTest, InstalledFilesAreCarriedOverWithoutATransfer) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " installed");
  WritePackage(Candy(), files, "1.1.2");
  auto all = WithConfig(files, "1.1.2");
  // A stale copy in the download directory is replaced.
  WriteText(Down() / all[1].name, "stale");
  EXPECT_EQ(Run(ManifestOf(all).ToJson()), std::optional<bool>(true));
  EXPECT_EQ(server.RequestCount(), 0);
  for (const auto& f : all) EXPECT_EQ(ReadText(Down() / f.name), f.bytes) << f.name;
}

TEST_F(DownloadManagerTest, EveryFaultIsRetriedFourTimesThenFailsAndALaterRunCompletes) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  files[2].bytes = std::string(64 * 1024, 'z');
  const std::string victim = "/pkg/" + files[2].name;
  struct Case {
    const char* what;
    std::function<void()> fault;
    bool analytics;  // reported as "g_use_down_error"
  };
  const Case cases[] = {
      {"404", [&] { server.SetStatus(victim, 404); }, true},
      {"500", [&] { server.SetStatus(victim, 500); }, true},
      {"503", [&] { server.SetStatus(victim, 503); }, true},
      {"reset mid-body", [&] { server.ResetAfter(victim, 1000); }, true},
      {"cut short", [&] { server.CutShortAfter(victim, 1000); }, true},
      {"bytes differ from the MD5", [&] { server.Put(victim, std::string(64 * 1024, 'y')); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Down());
    Serve(files);
    server.ClearCounters();
    events.clear();
    c.fault();
    EXPECT_EQ(Run(ManifestOf(files).ToJson()), std::optional<bool>(false));
    EXPECT_EQ(server.Hits(victim), DownLoadManager::DOWNLOADCOUNT);
    EXPECT_EQ(server.Hits("/pkg/" + files[1].name), 1);  // the good files arrive once
    EXPECT_NE(HotUpdateFixture::Md5(ReadText(Down() / files[2].name)), HotUpdateFixture::Md5(files[2].bytes));
    const auto names = EventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "g_use_down_error"), c.analytics ? 4 : 0);
    if (c.analytics) {
      auto j = nlohmann::json::parse(events.front().second);
      EXPECT_EQ(j["name"], files[2].name);
      EXPECT_FALSE(j["err"].get<std::string>().empty());
    }
    // The same manager, the fault gone: the next download gets its four attempts
    // and completes, fetching only the missing file.
    server.Clear(victim);
    Serve(files);
    server.ClearCounters();
    EXPECT_EQ(Run(ManifestOf(files).ToJson()), std::optional<bool>(true));
    EXPECT_EQ(ReadText(Down() / files[2].name), files[2].bytes);
    EXPECT_EQ(server.RequestCount(), 1);
  }
}

TEST_F(DownloadManagerTest, NamesLeavingTheDownloadDirectoryAreNeverFetched) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  Serve(files);
  for (const char* bad : {"../escaped.bytes", "/tmp/abs.bytes", "default_package/../../x.bytes", "a\\b.bytes"}) {
    SCOPED_TRACE(bad);
    auto m = ManifestOf(files);
    m.AddData("Map1_1", FileData{bad, Md5("x"), 1});
    server.Put(std::string("/pkg/") + bad, "x");
    server.ClearCounters();
    EXPECT_EQ(Run(m.ToJson()), std::optional<bool>(false));
    EXPECT_EQ(server.Hits(std::string("/pkg/") + bad), 0);
    EXPECT_FALSE(fs::exists(Down().parent_path() / "escaped.bytes"));
    EXPECT_TRUE(log.Contains(std::string(bad) + " 下载失败"));
  }
}

// A second download started while a transfer of the first still runs (a
// script may call DownLoad at any time): the running transfer keeps its item
// until it ends (it is stopped), and only the new attempt reports, once.
TEST_F(DownloadManagerTest, ASecondDownloadOverARunningTransferIsReportedOnce) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  for (const auto& f : files) {
    server.Put("/old/" + f.name, f.bytes);
    server.Put("/new/" + f.name, f.bytes);
  }
  const std::string slow = files[2].name;
  server.Silence("/old/" + slow);
  auto* m = DownLoadManager::Instance();
  std::optional<bool> first, second;
  m->DownLoadJson(server.Url("/old"), Down().string(), "", ManifestOf(files).ToJson(), [&](bool ok) { first = ok; });
  ASSERT_TRUE(StepUntil([&] {
    return server.Hits("/old/" + slow) >= 1 && m->mAlreadyDownDic.size() == 1 && m->mAlreadyDownDic.count(slow);
  }));
  std::weak_ptr<DownLoadItem> running = m->mAlreadyDownDic.at(slow);

  m->DownLoadJson(server.Url("/new"), Down().string(), "", ManifestOf(files).ToJson(), [&](bool ok) { second = ok; });
  EXPECT_FALSE(running.expired()) << "the running transfer's item was freed under it";
  ASSERT_TRUE(StepUntil([&] { return second.has_value(); }));
  EXPECT_EQ(second, std::optional<bool>(true));
  EXPECT_EQ(server.Hits("/new/" + slow), 1);
  EXPECT_EQ(ReadText(Down() / slow), files[2].bytes);

  // The old transfer was stopped and has ended: its item went with it, and it
  // reports nothing (the download it belonged to was replaced), even once its
  // answer comes.
  server.Resume("/old/" + slow);
  ASSERT_TRUE(StepUntil([&] { return running.expired(); }));
  EXPECT_FALSE(first.has_value());
  EXPECT_EQ(log.Count("[HotPatchManager] 下载成功"), 1u);
  EXPECT_TRUE(m->mAlreadyDownDic.empty());
  EXPECT_FALSE(m->IsStartDownload);
  EXPECT_EQ(ReadText(Down() / slow), files[2].bytes);
}

// A download started over a transfer of the one it replaces, for a file whose
// bytes changed: the old transfer never writes or renames once the new
// download has looked at the files, whether its answer comes only after the
// new file is in place or half its body is already in the part both would use.
TEST_F(DownloadManagerTest, AReplacedDownloadsTransferNeverInstallsItsBytes) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto oldFiles = GroupedFiles(2, " old");
  auto newFiles = GroupedFiles(2, " new");
  // Past a writer's piece (half a body reaches the disk), below the size that
  // keeps a resume record (the new transfer starts the part over).
  oldFiles[2].bytes = std::string(600u << 10, 'o');
  newFiles[2].bytes = std::string(600u << 10, 'n');
  const std::string slow = newFiles[2].name;
  const fs::path part = DownLoadAsset::PartPath((Down() / slow).string());
  for (const auto& f : oldFiles) server.Put("/old/" + f.name, f.bytes);
  for (const auto& f : newFiles) server.Put("/new/" + f.name, f.bytes);
  for (std::size_t i = 0; i < 2; ++i) server.Put("/stalled/" + oldFiles[i].name, oldFiles[i].bytes);
  // Half the old body, then nothing until released (10 s at most).
  auto release = std::make_shared<std::atomic<bool>>(false);
  server.routes().Get("/stalled/" + slow, [body = oldFiles[2].bytes, release](const httplib::Request&,
                                                                               httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [body, release](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               const std::size_t half = body.size() / 2;
                               for (int i = 0; offset >= half && !*release && i < 1000; ++i)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               const std::size_t end = offset < half ? half : body.size();
                               return sink.write(body.data() + offset, std::min(length, end - offset));
                             });
  });
  struct Case {
    const char* what;
    std::string base;
    std::function<bool()> started;
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"the old answer comes after the new file is in place", "/old", [] { return true; },
       [&] { server.Resume("/old/" + slow); }},
      {"half the old body is in the part", "/stalled",
       [&] {
         std::error_code ec;
         return fs::file_size(part, ec) >= (256u << 10) && !ec;
       },
       [&] { *release = true; }},
  };
  server.Silence("/old/" + slow);
  auto* m = DownLoadManager::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Down());
    std::optional<bool> first, second;
    m->DownLoadJson(server.Url(c.base), Down().string(), "", ManifestOf(oldFiles).ToJson(),
                    [&](bool ok) { first = ok; });
    ASSERT_TRUE(StepUntil([&] {
      return server.Hits(c.base + "/" + slow) >= 1 && m->mAlreadyDownDic.count(slow) && c.started();
    }));
    std::weak_ptr<DownLoadItem> running = m->mAlreadyDownDic.at(slow);
    m->DownLoadJson(server.Url("/new"), Down().string(), "", ManifestOf(newFiles).ToJson(),
                    [&](bool ok) { second = ok; });
    ASSERT_TRUE(StepUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, std::optional<bool>(true));
    c.answer();
    ASSERT_TRUE(StepUntil([&] { return running.expired(); }));
    StepUntil([] { return false; }, 30, 0.3);  // anything left to the old transfer's writer is done
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(Md5(ReadText(Down() / slow)), Md5(newFiles[2].bytes)) << "the installed bytes are not the checked ones";
    EXPECT_FALSE(log.Contains("[DownLoadAsset] " + (Down() / slow).string() + ": "));
    EXPECT_FALSE(fs::exists(part));
  }
}

// The next file is asked for while the one before is still being written,
// yet never more than two bodies are in flight, and the log tells each
// transfer's start after the callback that made room for it, as before.
TEST_F(DownloadManagerTest, TheNextFileIsAskedForEarlyButNeverAThirdAtOnce) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  std::vector<PkgFile> files = {{"Default", "default_package/default_package.bytes", "default bundle new"}};
  // Past a writer's piece, so that a file is still being written after its body is in.
  for (int i = 0; i < 8; ++i)
    files.push_back({"Default", "default_package/f" + std::to_string(i) + ".bytes",
                     std::string((600u << 10) + static_cast<std::size_t>(i), static_cast<char>('a' + i))});
  Serve(files);
  const std::string held1 = "/pkg/" + files[1].name, held2 = "/pkg/" + files[2].name;
  server.Silence(held1);
  server.Silence(held2);
  std::optional<bool> result;
  DownLoadManager::Instance()->DownLoadJson(server.Url("/pkg"), Down().string(), "", ManifestOf(files).ToJson(),
                                            [&](bool ok) { result = ok; });
  // Files 1 and 2 hold both places; file 3 waits, however long it takes.
  ASSERT_TRUE(StepUntil([&] { return server.Hits(held1) == 1 && server.Hits(held2) == 1; }));
  StepUntil([] { return false; }, 200, 0.3);
  EXPECT_EQ(server.Hits("/pkg/" + files[3].name), 0);
  server.Resume(held1);
  server.Resume(held2);
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }, 20000, 90));
  EXPECT_EQ(result, std::optional<bool>(true));
  for (const auto& f : files) EXPECT_EQ(ReadText(Down() / f.name), f.bytes) << f.name;
  for (const auto& f : files) EXPECT_EQ(server.Hits("/pkg/" + f.name), 1) << f.name;

  // In the log, at most two transfers are between their start and their
  // callback's line at any point, and every file starts once.
  int running = 0, maxRunning = 0;
  std::map<std::string, int> starts;
  for (const auto& line : log.lines()) {
    const std::string& t = line.text;
    if (t.rfind("[DownLoadAsset] 开始下载文件:", 0) == 0) {
      ++starts[t];
      maxRunning = std::max(maxRunning, ++running);
    } else if (t.rfind("[HotPatchManager] ", 0) == 0 && (t.find("下载成功 url") != std::string::npos ||
                                                         t.find("下载失败") != std::string::npos)) {
      if (t != "[HotPatchManager] 下载失败") --running;
    }
  }
  EXPECT_EQ(maxRunning, 2);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(starts.size(), files.size());
  for (const auto& [line, n] : starts) EXPECT_EQ(n, 1) << line;
  EXPECT_EQ(log.lines().back().text, "[HotPatchManager] 下载成功");
}

// A resume record left behind without its part (a kill between removing the
// two) is not mistaken for anything and goes once the file is in place.
TEST_F(DownloadManagerTest, AResumeRecordLeftWithoutItsPartGoesWithTheFinishedFile) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  Serve(files);
  const fs::path record = DownLoadAsset::PartPath((Down() / files[1].name).string()) + ".info";
  WriteText(record, "\"stale-etag\"");
  EXPECT_EQ(Run(ManifestOf(files).ToJson()), std::optional<bool>(true));
  EXPECT_EQ(ReadText(Down() / files[1].name), files[1].bytes);
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(server.LastRange("/pkg/" + files[1].name), "");
}

TEST_F(DownloadManagerTest, ManifestThatIsNotJsonFails) {
  EXPECT_EQ(Run("<html>502 Bad Gateway</html>"), std::optional<bool>(false));
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST(DownLoadAssetTest, TimeoutGrowsWithTheFileSize) {
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(2048.0f), 40);
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(0.0f), 30);
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(1023.0f), 34);
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(8.0f * 1024 * 1024), 40990);
  // Sizes no file has (a damaged manifest) stop at an int's ends.
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(1e30f), std::numeric_limits<int>::max());
  EXPECT_EQ(DownLoadAsset::TimeoutSeconds(-1e30f), std::numeric_limits<int>::min());
}

}  // namespace
