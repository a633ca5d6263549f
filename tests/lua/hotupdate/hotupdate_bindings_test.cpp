// The download manager and its transfers as scripts see them, against a real
// player and a loopback server: the bookkeeping read as copies while a
// transfer is held open, the transfers kept alive for scripts, and the steps
// that would free a running transfer refused.
#include "hotupdate/lua_bindings.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"
#include "resources/lua_bindings.h"
#include "tests/hotupdate/hotupdate_fixture.h"
#include "tests/support/http_server.h"

namespace VDX {
// Runs downloads from a local HTTP server through a live player and inspects them from Lua. The
// fixture starts the server and player first, then registers the bindings and hands the scripts
// the target directory and base address as DOWN and URL. Transfers advance while StepUntil steps
// the player, so a test starts one, steps until a condition holds and then looks at it from both
// languages. Script globals that hold transfers are cleared before the player is torn down.
void RegisterFoundationLua(lua::State& state);
}

namespace {

using vdxtest::GroupedFiles;
namespace fs = std::filesystem;

class HotUpdateBindings : public vdxtest::HotUpdateFixture {
 protected:
  void SetUp() override {
    HotUpdateFixture::SetUp();
    server.Start();
    StartPlayer();
    VDX::HotCandyManager::candyStatus->willDownGroupNames = {"Default", "Map1_1", "Map1_2"};
    lua::RegisterEngineLua(state);
    VDX::RegisterFoundationLua(state);
    VDX::RegisterResourcesLua(state);
    VDX::RegisterHotUpdateLua(state);
    state.SetGlobal("DOWN", Down().string());
    state.SetGlobal("URL", server.Url("/pkg"));
  }
  // What scripts still hold goes while the player lives.
  void TearDown() override {
    // These are the globals the tests keep transfers in; a new one belongs in this list. Lua frees
    // an object with a finalizer only in the cycle after the one that finalized it, hence two
    // collections.
    Run("running, got, handle = nil, nil, nil; collectgarbage(); collectgarbage()");
    state.Tick();
    HotUpdateFixture::TearDown();
  }
  void Run(const std::string& code) { state.DoString(code, "test"); }
  bool Eval(const std::string& expr) { return state.Eval<bool>(expr); }

  vdxtest::HttpServer server;
  lua::State state{false};
};

TEST_F(HotUpdateBindings, ScriptsReadTheRunningDownloadAsCopiesAndCannotRestartItUnderItsTransfers) {
  WriteBuiltin(GroupedFiles(2, " builtin"));
  auto files = GroupedFiles(2, " new");
  for (const auto& f : files) server.Put("/pkg/" + f.name, f.bytes);
  const std::string held = files[1].name;
  // Holding back this one file keeps its transfer running for as long as the script needs to
  // examine it.
  server.Silence("/pkg/" + held);
  state.SetGlobal("HELD", held);
  state.SetGlobal("HELD_MD5", Md5(files[1].bytes));

  // Stays empty until the callback runs, so that "not finished" can be told from "failed".
  std::optional<bool> result;
  auto* manager = VDX::DownLoadManager::Instance();
  manager->DownLoadJson(server.Url("/pkg"), Down().string(), "", ManifestOf(files).ToJson(),
                        [&](bool ok) { result = ok; });
  // The script below indexes this entry at once, so the transfer must have started first.
  ASSERT_TRUE(StepUntil([&] { return manager->mAlreadyDownDic.count(held) == 1; }));

  // Reads of the manager's maps give fresh copies, while assigning a map raises a read-only error.
  // StartDownload is refused as long as transfers are running, because running in the script
  // refers to one of them.
  Run(R"(
    local m = VDX.DownLoadManager.Instance
    running = m.mAlreadyDownDic[HELD]
    assert(running.m_FileName == HELD and running.m_StartDownLoad, tostring(running.m_StartDownLoad))
    assert(running.m_SaveFilePath == DOWN .. "/" .. HELD and running.m_Url == URL .. "/" .. HELD)
    assert(running.m_WebRequest ~= nil)
    local file = m.mDownLoadDic[HELD]
    assert(file.Md5 == HELD_MD5, file.Md5)
    assert(m.mDownPath[HELD] == false)
    local n = 0
    for name, flag in pairs(m.mDownPath) do n = n + 1 end
    assert(n == #m.mDownLoadList, n)
    -- A copy: emptying it leaves the manager's map alone.
    local copy = m.mAlreadyDownDic
    copy[HELD] = nil
    assert(m.mAlreadyDownDic[HELD] ~= nil)
    local ok, err = pcall(function() m.mAlreadyDownDic = {} end)
    assert(not ok and err:find("read%-only"), err)
    ok, err = pcall(function() m:StartDownload() end)
    assert(not ok and err:find("transfers are running"), err)
    assert(type(m.LoadOver) == "function")
  )");
  // The emptied copy, the refused assignment and the refused restart have all left the native map
  // as it was.
  EXPECT_EQ(manager->mAlreadyDownDic.count(held), 1u);

  server.Resume("/pkg/" + held);
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result, std::optional<bool>(true));
  EXPECT_TRUE(manager->mAlreadyDownDic.empty());
  // The host let go of the transfer; the script's reference still reads it.
  Run("collectgarbage(); collectgarbage()");
  state.Tick();
  Run(R"(
    assert(running.m_FileName == HELD and not running.m_StartDownLoad)
    assert(next(VDX.DownLoadManager.Instance.mAlreadyDownDic) == nil)
  )");
}

// Once a is nil and collected, the script has no transfer object left, only the handle from
// Download. The transfer must still finish and pass itself to the callback. The size given, 16, is
// the length of "the bytes of one", and GetCurLength reports the same number at the end.
TEST_F(HotUpdateBindings, AScriptStartedTransferOutlivesTheScriptsReferenceAndCallsBack) {
  fs::create_directories(Down());
  server.Put("/pkg/one.bin", "the bytes of one");
  Run(R"(
    local a = VDX.DownLoadAsset(URL, "one.bin", DOWN, 16)
    handle = a:Download(function(item) got = item end)
    a = nil
    collectgarbage(); collectgarbage()
  )");
  state.Tick();
  ASSERT_TRUE(StepUntil([&] { return Eval("got ~= nil"); }));
  EXPECT_EQ(ReadText(Down() / "one.bin"), "the bytes of one");
  Run(R"(
    assert(got.m_FileName == "one.bin" and got.m_SaveFilePath == DOWN .. "/one.bin")
    assert(not handle:IsRunning())
    assert(got:GetCurLength() == 16, got:GetCurLength())
  )");
}

TEST_F(HotUpdateBindings, AScriptBuiltTransferRefusesANameThatLeavesItsDirectory) {
  // Each name fails differently: climbing out at once, an absolute path, a climb hidden behind a
  // subdirectory (into a, back, then one above), and no name at all. The constructor itself
  // refuses, before a download can begin.
  for (const char* name : {"../outside.bin", "/etc/passwd", "a/../../b", ""}) {
    state.SetGlobal("NAME", std::string(name));
    Run(R"(
      local ok, err = pcall(VDX.DownLoadAsset, URL, NAME, DOWN, 1)
      assert(not ok and err:find("leaves the directory"), tostring(err))
    )");
  }
  // A subdirectory is allowed, so the check is on where the path ends up and not on slashes.
  Run(R"(assert(VDX.DownLoadAsset(URL, "deep/inside.bin", DOWN, 1).m_FileName == "deep/inside.bin"))");
}

// A manifest's lists are fields like a group's: read as copies, replaced by
// an assignment, which is what the download reads.
TEST_F(HotUpdateBindings, AManifestsListsAreReplacedByAssignment) {
  // Changing an element of m.DataList changes only a copy, so the stored name stays. Assigning a
  // list is all or nothing: the bad second entry is reported with Lua's counting from 1, and the
  // earlier two entries remain.
  Run(R"(
    local m = VDX.ProjectManifest()
    local f = VDX.FileData()
    f.Name, f.Md5, f.Size = "default_package/a.bytes", "00112233445566778899aabbccddeeff", 3
    local g = VDX.GroupData()
    g.Name, g.DataList = "Default", {f}
    m.GroupList = {g}
    m.DataList = {f, f}
    m.DataList[1].Name = "changed only in the copy"
    assert(#m.DataList == 2 and m.DataList[1].Name == "default_package/a.bytes")
    assert(m:GetGroupByName("Default").DataList[1].Size == 3)
    assert(m:HasSame(f))
    local ok, err = pcall(function() m.DataList = {f, "not a file"} end)
    assert(not ok and err:find("entry [2]: VDX.FileData expected, got string", 1, true), err)
    assert(#m.DataList == 2)
    manifest = m
  )");
  // The script's manifest arrives as a shared pointer, so the C++ checks see the lists that the
  // script assigned.
  auto manifest = state.GetGlobal<std::shared_ptr<VDX::ProjectManifest>>("manifest");
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->GroupList.size(), 1u);
  EXPECT_EQ(manifest->DataList.size(), 2u);
  EXPECT_EQ(manifest->GroupList[0].DataList[0].Md5, "00112233445566778899aabbccddeeff");
  // TearDown does not clear this global, so the test drops it itself.
  Run("manifest = nil");
}

}  // namespace
