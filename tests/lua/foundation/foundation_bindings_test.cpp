// The foundation classes as scripts see them under VDX.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "foundation/mutex_wrap.h"
#include "lua/engine/engine_lua.h"
#include "lua/lua.h"
#include "tests/support/temp_dir.h"

namespace VDX {
// Exercises the foundation classes from Lua, with most checks written as Lua asserts inside one
// chunk per test. The fixture registers the bindings in a fresh state for each test and passes a
// temporary directory to the scripts as TMP. A failed assert leaves Run as a C++ exception and so
// fails the test. What Lua cannot see, such as log lines, lock files and file sizes, is checked in
// C++ after the chunk has run.
void RegisterFoundationLua(lua::State& state);
}

namespace {

namespace fs = std::filesystem;

class FoundationBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some foundation classes extend the engine's (the touch manager is a component).
    lua::RegisterEngineLua(state);
    VDX::RegisterFoundationLua(state);
    fs::create_directories(dir);
    state.SetGlobal("TMP", dir.string());
  }
  // Lua errors come out as lua::LuaError, so a chunk stops at its first failed assert and nothing
  // after it in the test runs.
  void Run(const char* code) { state.DoString(code, "test"); }
  lua::State state{false};
  // Must stay declared before dir: members are initialized in declaration order, and dir takes its
  // path from this one.
  vdxtest::TempDir tempDir_{"lua-foundation"};
  const std::filesystem::path dir = tempDir_.path();
};

TEST_F(FoundationBindings, LogLevelsAndFormatting) {
  std::vector<std::pair<std::string, engine::LogType>> lines;
  engine::Debug::SetStderrEnabled(false);
  // The handler writes to the local vector by reference, so it must not outlive this test; the
  // token is what removes it.
  int token = engine::Debug::AddLogHandler(
      [&](const std::string& text, const std::string&, engine::LogType type) { lines.emplace_back(text, type); });
  Run(R"(
    assert(VDX.Log.Level == VDX.LogLevel.Normal)
    VDX.Log.I("plain {0}")
    VDX.Log.I("card {0} of {1}", 7, "hearts")
    VDX.Log.W("warned")
    VDX.Log.Level = VDX.LogLevel.Error
    VDX.Log.I("hidden")
    VDX.Log.E("shown {0}", {"x"})
    VDX.Log.Level = VDX.LogLevel.Normal
    VDX.Log.I(nil)
  )");
  engine::Debug::RemoveLogHandler(token);
  engine::Debug::SetStderrEnabled(true);
  // Six calls are made and one is dropped: "hidden" is information logged while the level is
  // Error.
  ASSERT_EQ(lines.size(), 5u);
  // Without arguments the text is not treated as a format, so the braces stay.
  EXPECT_EQ(lines[0].first, "plain {0}");
  EXPECT_EQ(lines[1].first, "card 7 of hearts");
  EXPECT_EQ(lines[2].second, engine::LogType::Warning);
  // A table passed as the only argument supplies the format values, so {0} takes its first
  // element.
  EXPECT_EQ(lines[3].first, "shown x");
  EXPECT_EQ(lines[3].second, engine::LogType::Error);
  EXPECT_EQ(lines[4].first, "nil");
}

// "hello" encrypts to 12 bytes, which fits two 4-byte words of padded data and one for the length.
// A short key acts as if filled with zero bytes to 16, hence the 13 added to "abc". Strings
// holding "\0" must survive whole, so lengths have to be carried and not found by a terminator.
// FormatMD5 writes two lowercase hex digits per byte: 1 and 171 give "01ab". An empty string has a
// digest through GetStringMd5 but gives nil from BuildBytesMd5.
TEST_F(FoundationBindings, CodecsRoundTripThroughScripts) {
  Run(R"(
    local key = "0123456789abcdef"
    local c = VDX.XXTEA.Encrypt("hello", key)
    assert(#c == 12, #c)
    assert(VDX.XXTEA.Decrypt(c, key) == "hello")
    assert(VDX.XXTEA.Encrypt("hello", "abc") == VDX.XXTEA.Encrypt("hello", "abc" .. string.rep("\0", 13)))
    local b64 = VDX.XXTEA.LuaEncryptString("text", "k")
    assert(VDX.XXTEA.LuaDecryptString(b64, "k") == "text")
    local env = VDX.XXTEA.VDXResEncrypt("return 42")
    assert(env:sub(1, 5) == VDX.XXTEA.RES_PRE and VDX.XXTEA.IsVDXResEncrypt(env))
    assert(VDX.XXTEA.VDXResDecrypt(env) == "return 42")
    -- the key and the round constant stay inside the host
    assert(VDX.XXTEA.GetResKey == nil and VDX.XXTEA.delta == nil)

    assert(VDX.GZip.CompressString("") == "")
    assert(VDX.GZip.DecompressString(VDX.GZip.CompressString("a\0b")) == "a\0b")
    local z = VDX.GZip.Compress("bytes\255")
    assert(z:byte(1) == 0x1f and z:byte(2) == 0x8b)
    assert(VDX.GZip.Decompress(z) == "bytes\255")

    assert(VDX.MD5.GetStringMd5("") == "d41d8cd98f00b204e9800998ecf8427e")
    assert(VDX.MD5.GetStringMd5(nil) == nil)
    assert(VDX.MD5.BuildBytesMd5("") == nil)
    assert(VDX.MD5.FormatMD5("\1\171") == "01ab")
  )");
  try {
    Run("VDX.GZip.DecompressString('not base64!')");
    // Reached only if the malformed base64 was accepted; the binding must raise a Lua error that
    // carries a message.
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_FALSE(e.message().empty());
  }
}

// FileWrap.Write appends, so "one" and "two" read back as "onetwo". A missing file reads as empty
// text through FileWrap but as nil through FileExplore, and deleting a missing directory is an
// error. In the CSV line the quoted comma stays inside its cell and the trailing comma opens a
// fourth, empty one. When writing, only the cell that contains the separator, code 44, gets
// quotes.
TEST_F(FoundationBindings, FilesAndCsv) {
  Run(R"(
    local p = TMP .. "/a.txt"
    VDX.FileWrap.Write(p, "one")
    VDX.FileWrap.Write(p, "two")
    assert(VDX.FileWrap.Read(p) == "onetwo")
    assert(VDX.FileWrap.Read(TMP .. "/new.txt") == "")
    VDX.FileExplore.createDir(TMP .. "/d/e")
    VDX.FileExplore.SaveFile(TMP .. "/d/e/f.txt", "x")
    assert(VDX.FileExplore.isFileExist(TMP .. "/d/e/f.txt"))
    local files = VDX.FileExplore.getFiles(TMP .. "/d", true)
    assert(#files == 1 and files[1]:find("f.txt$"))
    assert(VDX.FileExplore.getFiles(TMP .. "/none", false) == nil)
    assert(VDX.FileExplore.ReadFile(TMP .. "/none.txt") == nil)
    local ok, err = pcall(VDX.FileExplore.deleteDir, TMP .. "/none")
    assert(not ok and type(err) == "string")

    local cells = VDX.CSVTool.ParseLine('a,"b,c",d,')
    assert(#cells == 4 and cells[2] == "b,c" and cells[4] == "")
    assert(VDX.CSVTool.GetCSVFormatLine({"x", "y,z"}) == 'x,"y,z"\r\n')
    VDX.CSVTool.Write(TMP .. "/t.csv", "UTF-8", {{"1", "2"}, {"3"}})
    local rows = VDX.CSVTool.Read(TMP .. "/t.csv")
    assert(#rows == 2 and rows[2][1] == "3")
    assert(VDX.CSVTool._csvSeparator == 44)
    ok, err = pcall(VDX.CSVTool.ParseLine, '"a"b')
    assert(not ok and err:find("格式错误，错误的双引号转义"), err)
  )");
}

// Points the lock files of MutexWrap at a directory while it lives (a lock
// file outlives its lock, so a test's would otherwise stay in /tmp).
class RuntimeDirFor {
 public:
  // Changes the environment of the whole process, so the earlier value is kept for the destructor
  // to put back.
  explicit RuntimeDirFor(const fs::path& dir) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDirFor() {
    if (old_) ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  // Empty when the variable was not set at all, which differs from set to an empty string; the
  // destructor then unsets it.
  std::optional<std::string> old_;
};

TEST_F(FoundationBindings, TimeMutexPlatformAndStringTools) {
  // Has to be in place before the script creates its lock, and until LockFilePath is asked below,
  // so that both use the same directory.
  RuntimeDirFor runtime(dir);
  // TMP in the name keeps the lock apart from those of other runs. A second Create on a held name
  // gives nil, as does a blank name. SplitInt skips the empty piece and accepts the space, so "1,
  // 2,,3" yields three numbers.
  Run(R"(
    local d = VDX.TimeTool.TimeStamp2Date(VDX.TimeTool.GetTimeStamp())
    assert(d.year >= 2024 and d.wday >= 1 and d.wday <= 7)
    assert(#VDX.TimeTool.GetTodayKey() == 8 and #VDX.TimeTool.GetMonthKey() == 6)
    local dd = VDX.DateData()
    dd.year = 2030
    assert(dd.year == 2030)

    local m = VDX.MutexWrap.Create("vdx-lua-test-" .. TMP)
    assert(m ~= nil and m:IsHeld())
    assert(VDX.MutexWrap.Create("vdx-lua-test-" .. TMP) == nil)
    m:Close()
    assert(VDX.MutexWrap.Create(" ") == nil)

    assert(VDX.Platform.IsStandardAlone == true and VDX.Platform.IsEditor == false)
    local ints = StringTools.SplitInt("1, 2,,3", ",")
    assert(#ints == 3 and ints[3] == 3)
  )");
  const fs::path lock = VDX::MutexWrap::LockFilePath("vdx-lua-test-" + dir.string());
  // The lock's name contains the slashes of dir, yet the file must sit directly in dir, so they
  // may not turn into subdirectories.
  EXPECT_EQ(lock.parent_path(), dir);
  // The file is still there although the script closed the mutex.
  EXPECT_TRUE(fs::exists(lock));
}

}  // namespace

namespace {

// Scripts write a value as a binary or XML file and read the binary one back;
// bad arguments are warnings with false or nil, a damaged file is an error.
TEST_F(FoundationBindings, SerializeHelperWritesAndReadsScriptValues) {
  // Filled in call order, which the comparison at the end depends on.
  std::vector<std::string> warnings;
  engine::Debug::SetStderrEnabled(false);
  int token = engine::Debug::AddLogHandler([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning) warnings.push_back(text);
  });
  Run(R"(
    local H = VDX.SerializeHelper
    local value = { name = "deck", cards = { 1, 2, 3 }, open = true }
    assert(H.SerializeBinary(TMP .. "/v.bin", value) == true)
    local back = H.DeserializeBinary(TMP .. "/v.bin")
    assert(back.name == "deck" and #back.cards == 3 and back.cards[3] == 3 and back.open == true)
    assert(H.SerializeXML(TMP .. "/v.xml", value) == true)
    assert(H.SerializeBinary("", value) == false)
    assert(H.SerializeBinary(TMP .. "/n.bin", nil) == false)
    assert(H.DeserializeBinary(TMP .. "/missing.bin") == nil)
    assert(H.DeserializeBinary(nil) == nil)
    VDX.FileExplore.SaveFile(TMP .. "/bad.bin", "\255\255")
    badOk = pcall(H.DeserializeBinary, TMP .. "/bad.bin")
    assert(H.ToJson == nil and H.DeserializeXML == nil, 'the rest stays with the host')
  )");
  engine::Debug::RemoveLogHandler(token);
  engine::Debug::SetStderrEnabled(true);
  // The damaged file raises an error and adds no warning, so it is checked through this global and
  // has no entry in the expected list.
  EXPECT_FALSE(state.Eval<bool>("badOk"));
  EXPECT_TRUE(fs::file_size(dir / "v.xml") > 0);
  // One message for each refused call, in script order: empty path, nil value, absent file, nil
  // path.
  const std::vector<std::string> expected = {"SerializeBinary Without Valid Path.", "SerializeBinary obj is Null.",
                                             "DeserializeBinary File Not Exit.", "DeserializeBinary Without Valid Path."};
  EXPECT_EQ(warnings, expected);
}

// A type is found by its short or its full name, but only within the main module. The strict
// comparison in the loop proves that the list is sorted and also free of duplicate names. An
// unknown module gives nil from GetAssembly but an empty list from GetTypeList, so the list can be
// iterated without a check.
TEST_F(FoundationBindings, AssemblyManagerListsTheBoundClassesByModule) {
  Run(R"(
    local A = VDX.AssemblyManager
    local main = A.DefaultCSharpAssembly
    assert(main and main.FullName == 'VDX')
    local log = A.GetDefaultAssemblyType('Log')
    assert(log and log.FullName == 'VDX.Log' and log.Name == 'Log' and log.Namespace == 'VDX')
    assert(A.GetDefaultAssemblyType('VDX.Log').FullName == 'VDX.Log')
    assert(A.GetDefaultAssemblyType('Vector3') == nil, 'Engine classes are not in the main module')
    assert(A.GetDefaultAssemblyType('NoSuchClass') == nil)
    local touch = A.GetDefaultAssemblyType('PolygonTouchManager')
    assert(touch.BaseType == 'Engine.Component', touch.BaseType)
    local engine = A.GetAssembly('Engine')
    assert(engine and engine.FullName == 'Engine')
    assert(A.GetAssembly('NoSuchModule') == nil)
    local names, last = {}, ''
    for _, t in ipairs(A.GetTypeList('Engine')) do
      assert(t.FullName > last, 'sorted by full name') last = t.FullName
      names[t.FullName] = true
    end
    assert(names['Engine.Vector3'] and names['Engine.GameObject'] and not names['VDX.Log'])
    assert(#engine:GetTypes() == #A.GetTypeList('Engine'))
    local global = {}
    for _, t in ipairs(A.GetTypeList('Global')) do global[t.FullName] = true end
    assert(global['StringTools'])
    assert(#A.GetTypeList('NoSuchModule') == 0)
  )");
}

}  // namespace
