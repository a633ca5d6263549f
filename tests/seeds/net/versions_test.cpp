// The version manager against a real CDN on 127.0.0.1: what is fetched, how
// many at a time, what reaches the cache and when the version file is written.
#include <algorithm>
#include <cctype>
#include <fstream>

#include <gtest/gtest.h>

#include "seeds/config/seed_config_model.h"
#include "seeds/net/cdn_server.h"
#include "seeds/net/versions.h"
#include "seeds/system/support/seed_fixture.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/serialize_tool.h"

using namespace SolitaireSeed;

namespace {

// Each fixture test publishes a manifest and tables on the CDN, prepares the packaged files or the
// cache as an earlier run would have left them, then calls Init and runs until the check and its
// downloads end. The results are read from the request log, the manager's lists and the files in
// the cache directory. A restart is played within one test by Reset, followed by the same settings
// as in SetUp, InstallFunctions and Init, in that order. The last two tests check version
// comparison and file name rules without a server.
const std::string kDir = "/solitaire_seed/";
const std::string kVersionPath = kDir + "solitaire_seed_version.json";
const std::string kA = "solitaire_seed_config", kB = "solitaire_normal3_config", kC = "solitaire_challenge1_config";

// Builds a table with a single item. The number v is part of seed_id, so another v gives another
// text and another MD5: Body(kA, 1) holds the id solitaire_seed_config-1, which a test later looks
// up.
std::string Body(const std::string& name, int v) {
  return "[{\"seed_id\":\"" + name + "-" + std::to_string(v) + "\",\"draw_sort\":\"" + seedtest::Deal(v) +
         "\",\"draw_type\":1,\"seed_tep\":2}]";
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with a non-empty body also fails when the file is missing.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class VersionsTest : public seedtest::SeedFixture {
 protected:
  seedtest::CdnServer cdn;

  void SetUp() override {
    SeedFixture::SetUp();
    // Set before a test calls Init, so that the version check already goes to this test's server.
    SeedSetting::CdnBase = cdn.Base();
    SeedSystem::Versions->TimeoutSeconds = 5;
  }

  // Serves `files` (name -> body) under a manifest of `version`; returns it.
  VersionManifest Publish(const std::string& version, const std::map<std::string, std::string>& bodies) {
    VersionManifest m;
    m.md5 = "set";
    m.version = version;
    for (const auto& [name, body] : bodies) {
      // The MD5 is taken from the very body that is served, so a download passes its check. A test
      // that wants a mismatch changes the returned manifest and puts it on the server again.
      m.fileList.push_back({name, MD5Tool::GetStringMd5(body)});
      cdn.Put(kDir + name, body);
    }
    cdn.Put(kVersionPath, m.ToJson());
    return m;
  }
  // Writes only the version file, not the tables it lists; a test that needs a cached table saves
  // it separately.
  void CacheManifest(const VersionManifest& m) { SerializeTool::SaveJson(m, CacheDir() + "/solitaire_seed_version.json"); }
  std::filesystem::path Cached(const std::string& name) const { return std::filesystem::path(CacheDir()) / name; }
  // Where a download lies before it is moved into the cache; a file that fails its MD5 check stays
  // here.
  std::filesystem::path Staged(const std::string& name) const {
    return std::filesystem::path(CacheDir()) / "DownloadCache" / name;
  }
  Versions& V() { return *SeedSystem::Versions; }
  // Both parts are needed, because the version request ends before the table downloads it leads
  // to. It is also true after failures, so tests check failList or the status as well.
  // VersionRequest is dereferenced, so call this only after Init.
  bool Finished() {
    auto& r = *V().VersionRequest;
    return r.IsDone() && !V().downLoading;
  }
  // Counts retries and unexpected paths too, so 0 means that nothing but the version file was
  // asked for since the log was last cleared.
  int FileHits() {
    int n = 0;
    for (const auto& p : cdn.Order())
      if (p != kVersionPath) ++n;
    return n;
  }
};

TEST_F(VersionsTest, NewerVersionFetchesChangedFilesTwoAtATime) {
  files["solitaire_seed_version"] =
      VersionManifest{"", "1.0.0", {{kA, "old-a"}, {kB, "old-b"}, {kC, "old-c"}}}.ToJson();
  const auto server = Publish("1.0.1", {{kA, Body(kA, 1)}, {kB, Body(kB, 2)}, {kC, Body(kC, 3)}});
  // Held before Init, so that the transfers stay open long enough to be counted.
  for (auto* n : {&kA, &kB, &kC}) cdn.Hold(kDir + *n);

  SeedSystem::Init();
  ASSERT_FALSE(V().IsCache());
  // Three requests are the version file and the first two tables.
  ASSERT_TRUE(RunUntil([&] { return cdn.Order().size() >= 3; }));
  // Two transfers in flight, the third waits for one of them.
  RunUntil([] { return false; }, 0.3);
  // The log is copied after the extra 0.3 seconds, in which a third transfer would have shown up
  // if the limit of two were not kept.
  const auto first = cdn.Order();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], kVersionPath);
  EXPECT_EQ(V().downingList.size(), 2u);
  EXPECT_EQ(V().downList.size(), 1u);
  EXPECT_TRUE(V().downLoading);
  // The version file has to come last: written now, it would vouch for tables that have not
  // arrived yet.
  EXPECT_FALSE(std::filesystem::exists(CacheDir() + "/solitaire_seed_version.json"));

  // Answering one of the two open requests frees a slot, and the fourth log entry is the table
  // that takes it.
  cdn.Release(first[1]);
  ASSERT_TRUE(RunUntil([&] { return cdn.Order().size() >= 4; }));
  std::set<std::string> started(first.begin() + 1, first.end());
  EXPECT_EQ(started.count(cdn.Order()[3]), 0u);  // the waiting one, not a retry

  cdn.ReleaseAll();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_TRUE(V().failList.empty());
  EXPECT_EQ(ReadText(Cached(kA)), Body(kA, 1));
  EXPECT_EQ(ReadText(Cached(kB)), Body(kB, 2));
  EXPECT_EQ(ReadText(Cached(kC)), Body(kC, 3));
  EXPECT_FALSE(std::filesystem::exists(Staged(kA)));
  EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), server.ToJson());
  EXPECT_EQ(FileHits(), 3);
}

TEST_F(VersionsTest, FirstUpdateOverShippedTablesFetchesTheWholeSet) {
  // The app ships all three tables; the server changes only kA.
  const std::map<std::string, std::string> shipped{{kA, Body(kA, 0)}, {kB, Body(kB, 2)}, {kC, Body(kC, 3)}};
  // The package lists the real MD5 of each shipped table, so after the update only kA differs from
  // the server's list.
  VersionManifest package{"", "1.0.0", {}};
  for (const auto& [name, body] : shipped) {
    package.fileList.push_back({name, MD5Tool::GetStringMd5(body)});
    files[name] = body;
  }
  files["solitaire_seed_version"] = package.ToJson();

  // Same version and entries as shipped: nothing is fetched or written.
  Publish("1.0.0", shipped);
  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(FileHits(), 0);
  EXPECT_FALSE(std::filesystem::exists(CacheDir() + "/solitaire_seed_version.json"));

  // A newer set: the cache that its version file switches on must hold every
  // table, not only the changed one.
  auto update = shipped;
  update[kA] = Body(kA, 1);
  const auto server = Publish("1.0.1", update);
  // The server and its log outlive the restart below, so the log is cleared to count the second
  // run alone.
  cdn.ClearLog();
  SeedSystem::Reset();
  SeedSetting::CdnBase = cdn.Base();
  SeedSystem::Versions->TimeoutSeconds = 5;
  InstallFunctions();
  SeedSystem::Init();
  ASSERT_FALSE(V().IsCache());
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_TRUE(V().failList.empty());
  // kB and kC are fetched although their MD5s equal the shipped ones, since the cache had no copy
  // of them.
  EXPECT_EQ(FileHits(), 3);
  for (const auto& [name, body] : update) EXPECT_EQ(ReadText(Cached(name)), body) << name;
  EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), server.ToJson());

  // Next start reads the cache alone and still has every table's items.
  cdn.ClearLog();
  SeedSystem::Reset();
  SeedSetting::CdnBase = cdn.Base();
  SeedSystem::Versions->TimeoutSeconds = 5;
  InstallFunctions();
  SeedSystem::Init();
  // The package still says 1.0.0, so the cached 1.0.1 wins.
  ASSERT_TRUE(V().IsCache());
  // The ids are made by Body from the table name and its number. The last two belong to the
  // unchanged tables and would be missing if only kA had been cached.
  for (const char* id : {"solitaire_seed_config-1", "solitaire_normal3_config-2", "solitaire_challenge1_config-3"})
    EXPECT_NE(SeedSystem::ConfigModel->GetSeedItem(id, ESeedType::Normal_Draw1), nullptr) << id;
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(FileHits(), 0);
}

TEST_F(VersionsTest, Md5DifferingOnlyInCaseFailsAfterThreeAttempts) {
  auto server = Publish("1.0.1", {{kA, Body(kA, 1)}});
  std::string upper = server.fileList[0].md5;
  // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
  // char may hold.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // Guards the test itself: a digest made of digits alone would not change in upper case, and
  // there would be no mismatch to detect.
  ASSERT_NE(upper, server.fileList[0].md5);
  server.fileList[0].md5 = upper;
  cdn.Put(kVersionPath, server.ToJson());

  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(cdn.Hits(kDir + kA), 3);
  ASSERT_EQ(V().failList.size(), 1u);
  EXPECT_EQ(V().failList[0]->downloader()->GetError(), "MD5 checksum failed");
  EXPECT_FALSE(std::filesystem::exists(Cached(kA)));
  EXPECT_TRUE(std::filesystem::exists(Staged(kA)));  // the mismatching file stays staged
  EXPECT_FALSE(std::filesystem::exists(CacheDir() + "/solitaire_seed_version.json"));
}

TEST_F(VersionsTest, OneFailedFileKeepsTheVersionAndIsFetchedAloneNextRun) {
  const VersionManifest old{"", "1.0.0", {{kA, "old-a"}, {kB, "old-b"}, {kC, "old-c"}}};
  CacheManifest(old);
  const std::string oldVersionText = ReadText(CacheDir() + "/solitaire_seed_version.json");
  // A short text that differs from the server's kC, so that an overwritten or deleted old table
  // would be noticed.
  FileTool::SaveFile(Cached(kC).string(), "[]");
  const auto server = Publish("1.0.1", {{kA, Body(kA, 1)}, {kB, Body(kB, 2)}, {kC, Body(kC, 3)}});
  cdn.Remove(kDir + kC);  // 404 this run

  SeedSystem::Init();
  ASSERT_TRUE(V().IsCache());
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  ASSERT_EQ(V().failList.size(), 1u);
  EXPECT_EQ(V().failList[0]->DownFileInfo.name, kC);
  EXPECT_EQ(cdn.Hits(kDir + kC), 3);
  // The two good tables reach the cache even though the third failed.
  EXPECT_EQ(ReadText(Cached(kA)), Body(kA, 1));
  EXPECT_EQ(ReadText(Cached(kB)), Body(kB, 2));
  EXPECT_EQ(ReadText(Cached(kC)), "[]");
  // Keeping the old version is what makes the next start see the server as newer and try again.
  EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), oldVersionText);

  // Next start: the server lists the same entries and now serves the file.
  cdn.Put(kDir + kC, Body(kC, 3));
  cdn.ClearLog();
  SeedSystem::Reset();
  SeedSetting::CdnBase = cdn.Base();
  SeedSystem::Versions->TimeoutSeconds = 5;
  InstallFunctions();
  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  // The cached manifest still lists old-a and old-b, so going by its entries all three tables
  // would be due. Only kC may be requested, because kA and kB already lie in the cache with the
  // listed contents.
  EXPECT_EQ(cdn.Order(), (std::vector<std::string>{kVersionPath, kDir + kC}));
  EXPECT_EQ(ReadText(Cached(kC)), Body(kC, 3));
  EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), server.ToJson());
}

TEST_F(VersionsTest, LowerOrEqualServerVersionFetchesNothing) {
  struct Case { const char* local; const char* server; bool sameEntries; };
  // The second case relies on 1.0 ranking below 1.0.0. In the first two the MD5s differ, so only
  // the version order keeps the table from being fetched; in the third the entries match as well.
  const Case cases[] = {{"1.0.5", "1.0.4", false}, {"1.0.0", "1.0", false}, {"1.2.0", "1.2.0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " vs " + c.server);
    // Every case starts as a fresh run, while the server and the cache directory are shared; the
    // version file is overwritten below.
    SeedSystem::Reset();
    SeedSetting::CdnBase = cdn.Base();
    SeedSystem::Versions->TimeoutSeconds = 5;
    InstallFunctions();
    cdn.ClearLog();
    const auto server = Publish(c.server, {{kA, Body(kA, 1)}});
    VersionManifest local{"", c.local, {{kA, c.sameEntries ? server.fileList[0].md5 : "other"}}};
    // Indented, so that a rewrite would show.
    FileTool::SaveFile(CacheDir() + "/solitaire_seed_version.json", SerializeTool::ToJson(local, Formatting::Indented));
    const std::string before = ReadText(CacheDir() + "/solitaire_seed_version.json");
    SeedSystem::Init();
    ASSERT_TRUE(RunUntil([&] { return Finished(); }));
    EXPECT_EQ(V().VersionRequest->Status, VersionRequestStatus::Success);
    EXPECT_EQ(FileHits(), 0);
    EXPECT_TRUE(V().downList.empty());
    EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), before);
  }
}

TEST_F(VersionsTest, DeletedCachedTableComesBackOnlyWithANewMd5) {
  // The cache lists kA, but its file was deleted (a parse error at start-up).
  const auto server = Publish("1.0.1", {{kA, Body(kA, 1)}, {kB, Body(kB, 2)}});
  // kA has the server's MD5 here but no file on disk, while kB is out of date. With a cached
  // manifest the entries decide, so the missing kA is not noticed.
  CacheManifest(VersionManifest{"", "1.0.0", {{kA, MD5Tool::GetStringMd5(Body(kA, 1))}, {kB, "old-b"}}});
  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(cdn.Hits(kDir + kA), 0);
  EXPECT_EQ(cdn.Hits(kDir + kB), 1);
  EXPECT_FALSE(std::filesystem::exists(Cached(kA)));
  // No download failed, so the new version is recorded although kA is still absent.
  EXPECT_EQ(ReadText(CacheDir() + "/solitaire_seed_version.json"), server.ToJson());
}

TEST_F(VersionsTest, ServerThatNeverAnswersTimesOut) {
  Publish("2.0", {{kA, Body(kA, 1)}});
  cdn.Silence(kVersionPath);
  SeedSystem::Versions->TimeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  SeedSystem::Init();
  // The wait of 8 seconds is longer than the limit checked below, so a late timeout is reported as
  // too slow and not as a hang.
  ASSERT_TRUE(RunUntil([&] { return Finished(); }, 8));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(V().VersionRequest->Status, VersionRequestStatus::Failed);
  EXPECT_FALSE(V().VersionRequest->Error.value_or("").empty());
  // The limit equals the fixture's usual timeout of 5 seconds, so a request that ignored the 1 set
  // above would fail here.
  EXPECT_LT(took, 5.0);
  EXPECT_EQ(FileHits(), 0);
}

TEST_F(VersionsTest, FileNamesOutsideTheCacheAreRefused) {
  const std::filesystem::path outside = dir / "escaped_table";
  const std::string absolute = (dir / "absolute_table").string();
  VersionManifest m;
  m.version = "1.0.1";
  const std::string good = Body(kA, 1);
  // The names cover a parent path, an absolute path, a subdirectory, the parent itself and a
  // backslash path. The absolute one matters because std::filesystem drops the left side when an
  // absolute path is appended with the / operator.
  m.fileList = {{"../../escaped_table", "0"}, {absolute, "0"}, {"sub/inner", "0"}, {"..", "0"},
                {"..\\escaped_table", "0"}, {kA, MD5Tool::GetStringMd5(good)}};
  cdn.Put(kVersionPath, m.ToJson());
  cdn.Put(kDir + kA, good);

  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(V().failList.size(), 5u);
  EXPECT_EQ(ReadText(Cached(kA)), good);  // the plain name still arrives
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(absolute));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(CacheDir()) / "sub"));
  // The one request is for kA: a refused name counts as failed without the server being asked.
  EXPECT_EQ(FileHits(), 1);
  EXPECT_FALSE(std::filesystem::exists(CacheDir() + "/solitaire_seed_version.json"));
}

TEST_F(VersionsTest, BrokenVersionFileEndsTheCheck) {
  // The JSON is well formed and the server answers, so the failure comes from the version text
  // alone.
  cdn.Put(kVersionPath, R"({"version":"1.x","fileList":[]})");
  SeedSystem::Init();
  ASSERT_TRUE(RunUntil([&] { return Finished(); }));
  EXPECT_EQ(V().VersionRequest->Status, VersionRequestStatus::Failed);
  EXPECT_EQ(FileHits(), 0);
}

TEST_F(VersionsTest, NewerPackageWinsOverTheCache) {
  CacheManifest(VersionManifest{"", "1.0.2", {{kA, "x"}}});
  FileTool::SaveFile(Cached(kA).string(), "[]");
  files["solitaire_seed_version"] = VersionManifest{"", "1.0.3", {}}.ToJson();
  // Initialising the version manager alone is enough to choose between the package and the cache.
  V().Init();
  EXPECT_FALSE(V().IsCache());
  EXPECT_EQ(V().Version()->version, "1.0.3");
  EXPECT_TRUE(std::filesystem::exists(Cached(kA)));  // left on disk
  // Without the package flag the package manifest is the default one.
  SeedSystem::CanUsePacakeConfig = false;
  V().Init();
  EXPECT_TRUE(V().IsCache());
  // The default 1.0 is lower than the cached 1.0.2, which is why the cache wins this time.
  EXPECT_EQ(V().PackageVeirsion->version, "1.0");
}

TEST(VersionManifestTest, DottedComparison) {
  struct Case { const char* a; const char* b; int cmp; };
  // Parts compare as numbers, so 1.2 is below 1.10 and 01.2 equals 1.2. If one version runs out of
  // parts first, it is the lower one, even when the extra part is 0.
  const Case cases[] = {{"1.0", "1.0.0", -1}, {"1.0.0", "1.0", 1},   {"1.2", "1.10", -1}, {"1.0.2", "1.0.3", -1},
                        {"2.0", "1.9.9.9", 1}, {"1.0.0.0", "1.0.0.0", 0}, {"01.2", "1.2", 0}};
  for (const auto& c : cases) EXPECT_EQ(VersionManifest::CompareVersions(c.a, c.b), c.cmp) << c.a << " " << c.b;
  // A version has two to four parts made of digits only; signs, blanks and empty parts are
  // refused.
  for (const char* bad : {"1", "1.2.3.4.5", "1.x", "", "1..2", "-1.0", "1.0 "})
    EXPECT_THROW(VersionManifest::ParseVersion(bad), FormatError) << bad;
  VersionManifest m{"", "1.0", {{kA, "abc"}}};
  EXPECT_TRUE(m.Contains({kA, "abc"}));
  EXPECT_FALSE(m.Contains({kA, "ABC"}));
  EXPECT_FALSE(m.Contains({kB, "abc"}));
  EXPECT_EQ(VersionManifest::Parse("{}").version, "1.0");
  EXPECT_THROW(VersionManifest::Parse("[1]"), std::exception);
}

TEST(VersionsNamesTest, SeedTypesByFileName) {
  EXPECT_EQ(Versions::GetSeedTypeIntByFileName("solitaire_seed_config"), 1);
  EXPECT_EQ(Versions::GetSeedTypeIntByFileName("solitaire_normal3_config"), 2);
  EXPECT_EQ(Versions::GetSeedTypeIntByFileName("solitaire_challenge1_config"), 3);
  EXPECT_EQ(Versions::GetSeedTypeIntByFileName("solitaire_challenge3_config"), 4);
  // The whole name has to match; with an extension added it is unknown and gives 0.
  EXPECT_EQ(Versions::GetSeedTypeIntByFileName("solitaire_seed_config.json"), 0);
  // Dots within a name are fine, even two in a row; only the names that are exactly one or two
  // dots are refused below.
  for (const char* ok : {"solitaire_seed_config", "a.b", "x..y"}) EXPECT_TRUE(SeedDownload::IsPlainFileName(ok)) << ok;
  // Backslashes and colons are refused on every platform, also where they would be ordinary
  // characters in a file name.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/abs", "C:x"})
    EXPECT_FALSE(SeedDownload::IsPlainFileName(bad)) << bad;
}

}  // namespace
