// The seed package's frame-driven routines started from scripts: on the seed
// setting's component, against a seed CDN on 127.0.0.1, with the frames of a
// real player.
#include <gtest/gtest.h>
#include <lua/lua.h>

#include "seeds/lua_bindings.h"
#include "seeds/net/cdn_server.h"
#include "seeds/system/support/seed_fixture.h"
#include "seeds/net/versions.h"
#include "seeds/util/md5_tool.h"

using namespace SolitaireSeed;

namespace {

// Runs the package's routines from scripts over real player frames, with downloads served by a
// local CDN. A script starts a routine and leaves its outcome in a global from the callback; the
// test then advances frames, by a fixed number or until that global is set, and checks it. The
// server's address has to be in SeedSetting before a request starts. The script state is destroyed
// before the base fixture is torn down.
class SeedRoutinesLua : public seedtest::SeedFixture {
 protected:
  void SetUp() override {
    SeedFixture::SetUp();
    SeedSetting::CdnBase = cdn.Base();
    lua::State::AddOpener("seeds", &RegisterSeedsLua);
    L = std::make_unique<lua::State>();
  }
  void TearDown() override {
    L->Destroy();
    L.reset();
    lua::State::RemoveOpener("seeds");
    SeedFixture::TearDown();
  }
  // The condition is a Lua expression, evaluated again as frames pass. Callers assert the result,
  // because the values they read next exist only after the callback has run.
  bool Frames(const std::string& untilExpr) {
    return RunUntil([&] { return L->Eval<bool>(untilExpr); });
  }
  std::string Str(const std::string& expr) { return L->Eval<std::string>(expr); }
  seedtest::CdnServer cdn;
  std::unique_ptr<lua::State> L;
};

TEST_F(SeedRoutinesLua, StartCoroutineRunsAScriptRoutineOnTheSetting) {
  // Before the setting is filled it is an error the script sees.
  L->DoString("ok, err = pcall(SolitaireSeed.SeedSystem.StartCoroutine, function() end)");
  EXPECT_FALSE(L->Eval<bool>("ok"));
  EXPECT_NE(Str("tostring(err)").find("Setting is not set"), std::string::npos) << Str("tostring(err)");

  L->DoString(R"lua(
    local S = SolitaireSeed.SeedSystem
    S.Setting = SolitaireSeed.SeedSetting.GetSeedSetting()
    steps = 0
    handle = S.StartCoroutine(function()
      for i = 1, 3 do steps = i coroutine.yield() end
    end)
  )lua");
  EXPECT_EQ(L->Eval<int>("steps"), 1);  // runs at once up to its first wait
  EXPECT_TRUE(L->Eval<bool>("handle:IsRunning()"));
  // Starting the routine already set steps to 1. The first two frames bring it to 2 and 3, and the
  // third lets the loop end, so the handle no longer reports it as running.
  Step(3);
  EXPECT_EQ(L->Eval<int>("steps"), 3);
  EXPECT_FALSE(L->Eval<bool>("handle:IsRunning()"));
  // The routine belongs to the setting's object: destroying it stops the routine.
  L->DoString(R"lua(
    later = false
    SolitaireSeed.SeedSystem.StartCoroutine(function() coroutine.yield() later = true end)
    Engine.Object.DestroyImmediate(SolitaireSeed.SeedSystem.Setting.gameObject)
  )lua");
  // One frame would be enough to resume the routine and set the flag, so two frames without it
  // show that the routine has stopped.
  Step(2);
  EXPECT_FALSE(L->Eval<bool>("later"));
}

TEST_F(SeedRoutinesLua, VersionRequestAndSeedDownloadReportThroughTheirCallbacks) {
  const std::string table = R"([{"seed_id":"X1","draw_sort":"","draw_type":1,"seed_tep":1}])";
  // The manifest carries the digest of the very text served below. It is computed here so that
  // changing the table cannot leave a stale digest behind.
  cdn.Put("/solitaire_seed/solitaire_seed_version.json",
          R"({"md5":"m","version":"1.0.7","fileList":[{"name":"solitaire_seed_config","md5":")" +
              MD5Tool::GetStringMd5(table) + R"("}]})");
  cdn.Put("/solitaire_seed/solitaire_seed_config", table);
  L->DoString(R"lua(
    local S = SolitaireSeed.SeedSystem
    S.Setting = SolitaireSeed.SeedSetting.GetSeedSetting()
    request = S.Versions.VersionRequest
    request:SendRequest(function(r) seen = r.Status end)
  )lua");
  // The download script takes its file entry from the version the request has received, so it must
  // not start before the callback.
  ASSERT_TRUE(Frames("seen ~= nil"));
  EXPECT_EQ(L->Eval<int>("seen"), static_cast<int>(VersionRequestStatus::Success));
  EXPECT_EQ(Str("request.Version.version"), "1.0.7");

  L->DoString(R"lua(
    local info = request.Version.fileList[1]
    download = SolitaireSeed.SeedDownload(info)
    download:StartDownload(function(d) done = d.Status end)
    -- a name that would leave the cache is refused, not fetched
    local bad = SolitaireSeed.SeedFileInfo()
    bad.name, bad.md5 = '../escape', info.md5
    SolitaireSeed.SeedDownload(bad):StartDownload(function(d) badDone = d.Status end)
  )lua");
  ASSERT_TRUE(Frames("done ~= nil and badDone ~= nil"));
  EXPECT_EQ(L->Eval<int>("done"), static_cast<int>(SeedDownloadStatus::Success));
  // The refused entry has a correct digest, which leaves its name as the only reason to fail.
  EXPECT_EQ(L->Eval<int>("badDone"), static_cast<int>(SeedDownloadStatus::Failed));
  // The finished file lies in DownloadCache under the setting's cache path, under its manifest
  // name and with its content unchanged.
  EXPECT_EQ(Str("SolitaireSeed.FileTool.ReadFile(SolitaireSeed.SeedSystem.Setting.CachePath .. "
                "'/DownloadCache/solitaire_seed_config')"),
            table);

  // A server that does not answer: the request fails and says so.
  cdn.Remove("/solitaire_seed/solitaire_seed_version.json");
  // A new Versions object brings a request of its own, so the failure checked below cannot be
  // mixed up with the result of the earlier successful one.
  SeedSystem::Versions = std::make_shared<Versions>();
  L->DoString("again = nil SolitaireSeed.SeedSystem.Versions.VersionRequest:SendRequest(function(r) again = r end)");
  ASSERT_TRUE(Frames("again ~= nil"));
  EXPECT_EQ(L->Eval<int>("again.Status"), static_cast<int>(VersionRequestStatus::Failed));
}

TEST_F(SeedRoutinesLua, GameTypeNamesByNumber) {
  // The keys are the game type numbers and start at 0, not at 1 as in a Lua list.
  EXPECT_EQ(Str("SolitaireSeed.SeedTaEventHelper.gameTypeNameDic[0]"), "normal");
  EXPECT_EQ(Str("SolitaireSeed.SeedTaEventHelper.gameTypeNameDic[1]"), "daily_challenge");
  EXPECT_EQ(Str("SolitaireSeed.SeedTaEventHelper.gameTypeNameDic[2]"), "active_normal");
  EXPECT_TRUE(L->Eval<bool>("SolitaireSeed.SeedTaEventHelper.gameTypeNameDic[3] == nil"));
  // A copy: changing it changes nothing the package reads.
  L->DoString("SolitaireSeed.SeedTaEventHelper.gameTypeNameDic[0] = 'x'");
  EXPECT_EQ(Str("SolitaireSeed.SeedTaEventHelper.GameTypeToName(0)"), "normal");
}

}  // namespace
