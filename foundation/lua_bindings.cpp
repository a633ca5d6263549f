// Script bindings of the foundation classes, under VDX. The program adds the
// opener once at start-up:
//   namespace VDX { void RegisterFoundationLua(lua::State& state); }
//   lua::State::AddOpener("foundation", &VDX::RegisterFoundationLua);
//
// Byte arrays are Lua strings. The resource key and the cipher's round constant
// are not reachable from scripts: scripts open and make envelopes through
// VDXResDecrypt / VDXResEncrypt, which use the key inside the host.
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/csv_tool.h"
#include "foundation/file_wrap.h"
#include "foundation/gzip.h"
#include "foundation/log.h"
#include "foundation/md5.h"
#include "foundation/mono_singleton.h"
#include "foundation/mutex_wrap.h"
#include "foundation/platform.h"
#include "foundation/serialize_helper.h"
#include "foundation/string_tools.h"
#include "foundation/time_tool.h"
#include "foundation/xxtea.h"
#include "lua/engine/json_value.h"
#include "lua/lua.h"

namespace VDX {

void RegisterFoundationLua(lua::State& state);
void RegisterFoundationToolsLua(lua::State& state);  // lua_bindings_tools.cpp

namespace {

// Any value as tostring shows it: a log line never raises for a nil or a table.
std::string TextAt(lua_State* L, int i) {
  if (lua_type(L, i) == LUA_TSTRING) return lua::Stack<std::string>::Get(L, i);
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, i);
  lua_call(L, 1, 1);
  const char* s = lua_tostring(L, -1);
  std::string out = s ? s : "";
  lua_pop(L, 1);
  return out;
}

// Log.I(msg, ...): the extra arguments (any values, as tostring gives them) are
// the composite-format arguments; with none the text is written as it is.
FormatArgs ExtraArgs(lua_State* L, int first) {
  FormatArgs args;
  int top = lua_gettop(L);
  for (int i = first; i <= top; ++i) args.push_back(TextAt(L, i));
  return args;
}

// A table of texts ({"a", "b"}) is also taken as the argument list.
FormatArgs ArgsAt(lua_State* L) {
  if (lua_gettop(L) == 2 && lua_istable(L, 2)) return lua::Stack<FormatArgs>::Get(L, 2);
  return ExtraArgs(L, 2);
}

template <void (*Plain)(std::string_view), void (*Formatted)(std::string_view, const FormatArgs&)>
int LogCall(lua_State* L) {
  std::string msg = TextAt(L, 1);
  if (lua_gettop(L) <= 1) Plain(msg);
  else Formatted(msg, ArgsAt(L));
  return 0;
}

void LogI(std::string_view m) { Log::I(m); }
void LogIF(std::string_view m, const FormatArgs& a) { Log::I(m, a); }
void LogW(std::string_view m) { Log::W(m); }
void LogWF(std::string_view m, const FormatArgs& a) { Log::W(m, a); }
void LogE(std::string_view m) { Log::E(m); }
void LogEF(std::string_view m, const FormatArgs& a) { Log::E(m, a); }

void RegisterLog(lua::State& s) {
  lua::Enum<LogLevel>(s, "VDX.LogLevel");
  lua::Class<Log>(s, "VDX.Log")
      .StaticField("mLogLevel", &Log::mLogLevel)
      .StaticProperty("Level", &Log::Level, &Log::SetLevel)
      .RawStaticFunction<&LogCall<&LogI, &LogIF>>("I")
      .RawStaticFunction<&LogCall<&LogW, &LogWF>>("W")
      .RawStaticFunction<&LogCall<&LogE, &LogEF>>("E")
      .StaticFunction("LogInfo", [](const std::string& m) { Log::LogInfo(m); })
      .StaticFunction("LogWarning", [](const std::string& m) { Log::LogWarning(m); })
      .StaticFunction("LogError", [](const std::string& m) { Log::LogError(m); })
      // A script's exception is its error value: logged as the host logs one.
      .StaticFunction("LogException", [](const std::string& m) { Log::LogException(std::runtime_error(m)); })
      .StaticFunction("LogDebugInfo", [](const std::string&, std::optional<lua::Ref>) {})
      .StaticFunction("LogDebugError", [](const std::string&, std::optional<lua::Ref>) {});
}

void RegisterSingletons(lua::State& s) {
  lua::Class<MonoSingletonCreator>(s, "VDX.MonoSingletonCreator")
      .StaticField("IsUnitTestMode", &MonoSingletonCreator::IsUnitTestMode);
}

void RegisterCodecs(lua::State& s) {
  lua::Class<GZip>(s, "VDX.GZip")
      .StaticFunction("Compress", [](const Bytes& b) { return GZip::Compress(b); })
      .StaticFunction("Decompress", [](const Bytes& b) { return GZip::Decompress(b); })
      .StaticFunction("CompressString", [](const NullableString& t) { return GZip::CompressString(t); })
      .StaticFunction("DecompressString", [](const NullableString& t) { return GZip::DecompressString(t); });

  lua::Class<MD5>(s, "VDX.MD5")
      .StaticFunction("BuildFileMd5", [](const std::string& p) { return MD5::BuildFileMd5(p); })
      .StaticFunction("BuildBytesMd5", [](std::optional<Bytes> b) { return MD5::BuildBytesMd5(b ? *b : Bytes{}); })
      .StaticFunction("GetStringMd5", [](const NullableString& t) { return MD5::GetStringMd5(t); })
      .StaticFunction("FormatMD5", [](const Bytes& b) { return MD5::FormatMD5(b); });

  // Bytes and texts are both Lua strings, so each byte/text overload pair of the
  // cipher is one function here (the results are the same).
  lua::Class<XXTEA>(s, "VDX.XXTEA")
      .StaticReadOnly("RES_PRE", &XXTEA::RES_PRE)
      .StaticFunction("Encrypt", [](const Bytes& d, const Bytes& k) { return XXTEA::Encrypt(d, k); })
      .StaticFunction("EncryptToBase64String",
                      [](const Bytes& d, const Bytes& k) { return XXTEA::EncryptToBase64String(d, k); })
      .StaticFunction("Decrypt", [](const Bytes& d, const Bytes& k) { return XXTEA::Decrypt(d, k); })
      .StaticFunction("DecryptBase64String",
                      [](const std::string& d, const Bytes& k) { return XXTEA::DecryptBase64String(d, k); })
      .StaticFunction("DecryptToString", [](const Bytes& d, const Bytes& k) { return XXTEA::DecryptToString(d, k); })
      .StaticFunction("DecryptBase64StringToString",
                      [](const std::string& d, const Bytes& k) { return XXTEA::DecryptBase64StringToString(d, k); })
      .StaticFunction("LuaEncryptString",
                      [](const std::string& d, const std::string& k) { return XXTEA::LuaEncryptString(d, k); })
      .StaticFunction("LuaDecryptString",
                      [](const std::string& d, const std::string& k) { return XXTEA::LuaDecryptString(d, k); })
      .StaticFunction("IsVDXResEncrypt", [](const std::string& d) { return XXTEA::IsVDXResEncrypt(d); })
      .StaticFunction("VDXResEncrypt", [](const std::string& d) { return XXTEA::VDXResEncrypt(d); })
      .StaticFunction("VDXResDecrypt", [](const std::string& d) { return XXTEA::VDXResDecrypt(d); });
}

void RegisterFiles(lua::State& s) {
  lua::Class<FileWrap>(s, "VDX.FileWrap")
      .StaticFunction("Write", [](const NullableString& p, const NullableString& c) { FileWrap::Write(p, c); })
      .StaticFunction("Read", [](const NullableString& p) { return FileWrap::Read(p); });

  lua::Class<FileExplore>(s, "VDX.FileExplore")
      .StaticFunction("SaveFile", &FileExplore::SaveFile)
      .StaticFunction("ReadFile", &FileExplore::ReadFile)
      .StaticFunction("isDirExist", &FileExplore::isDirExist)
      .StaticFunction("isFileExist", &FileExplore::isFileExist)
      .StaticFunction("deleteDir", &FileExplore::deleteDir)
      .StaticFunction("createDir", &FileExplore::createDir)
      .StaticFunction("deleteFile", &FileExplore::deleteFile)
      .StaticFunction("getFiles", &FileExplore::getFiles)
      .StaticFunction("GetDirs", &FileExplore::GetDirs)
      .StaticFunction("CopyFile", &FileExplore::CopyFile);

  lua::Class<CSVTool>(s, "VDX.CSVTool")
      .StaticField("_csvSeparator", &CSVTool::_csvSeparator)
      .StaticField("_trimColumns", &CSVTool::_trimColumns)
      .StaticFunction("GetCSVFormat", [](const std::string& c) { return CSVTool::GetCSVFormat(c); })
      .StaticFunction("GetCSVFormatLine", &CSVTool::GetCSVFormatLine)
      .StaticFunction("ParseLine", [](const std::string& l) { return CSVTool::ParseLine(l); })
      .StaticFunction("Read", [](const std::string& p, std::optional<std::string> enc) {
        return CSVTool::Read(p, enc.value_or("UTF-8"));
      })
      .StaticFunction("Write", &CSVTool::Write)
      .StaticFunction("Debug", &CSVTool::Debug);
}

void RegisterTools(lua::State& s) {
  lua::Class<DateData>(s, "VDX.DateData")
      .Constructor<>()
      .Field("year", &DateData::year)
      .Field("month", &DateData::month)
      .Field("day", &DateData::day)
      .Field("hour", &DateData::hour)
      .Field("min", &DateData::min)
      .Field("sec", &DateData::sec)
      .Field("yday", &DateData::yday)
      .Field("wday", &DateData::wday);
  lua::Class<TimeTool>(s, "VDX.TimeTool")
      .StaticFunction("GetTimeStamp", &TimeTool::GetTimeStamp)
      .StaticFunction("GetDayTime", &TimeTool::GetDayTime)
      .StaticFunction("GetTodayTime", &TimeTool::GetTodayTime)
      .StaticFunction("GetTodayKey", &TimeTool::GetTodayKey)
      .StaticFunction("GetMonthKey", &TimeTool::GetMonthKey)
      .StaticFunction("TimeStamp2Date", &TimeTool::TimeStamp2Date)
      .StaticFunction("Test", &TimeTool::Test);

  lua::Class<MutexWrap>(s, "VDX.MutexWrap")
      .StaticFunction("Create", [](const NullableString& id) { return MutexWrap::Create(id); })
      .Method("Close", &MutexWrap::Close)
      .Method("IsHeld", &MutexWrap::IsHeld);

  lua::Class<Platform>(s, "VDX.Platform")
      .StaticReadOnly("IsAndroid", &Platform::IsAndroid)
      .StaticReadOnly("IsiOS", &Platform::IsiOS)
      .StaticReadOnly("IsStandardAlone", &Platform::IsStandardAlone)
      .StaticReadOnly("IsEditor", &Platform::IsEditor);

  // StringTools lives outside VDX in the host too; it is bound under its own name.
  lua::Class<StringTools>(s, "StringTools")
      .StaticFunction("isNull", &StringTools::isNull)
      .StaticFunction("SplitString",
                      [](const std::string& t, const std::string& sep) {
                        return StringTools::SplitString(t, sep.empty() ? ',' : sep[0]);
                      })
      .StaticFunction("SplitInt",
                      [](const NullableString& t, const std::string& sep) {
                        return StringTools::SplitInt(t, sep.empty() ? ',' : sep[0]);
                      })
      .StaticFunction("SplitFloat",
                      [](const NullableString& t, const std::string& sep) {
                        return StringTools::SplitFloat(t, sep.empty() ? ',' : sep[0]);
                      })
      .StaticFunction("Md5", &StringTools::Md5);
}

// SerializeHelper over script values: tables, texts, numbers and booleans as
// the value tree (nil is the null object the helper warns about).
NullableString PathAt(lua_State* L, int i) {
  if (lua_isnoneornil(L, i)) return std::nullopt;
  if (lua_type(L, i) != LUA_TSTRING) lua::ThrowTypeError(L, i, "string");
  return lua::Stack<std::string>::Get(L, i);
}
Json TreeAt(lua_State* L, int i) { return Json::parse(lua::ToJson(L, i).dump()); }

int SerializeBinaryL(lua_State* L) {
  lua_pushboolean(L, SerializeHelper::SerializeBinary(PathAt(L, 1), TreeAt(L, 2)));
  return 1;
}
int SerializeXmlL(lua_State* L) {
  lua_pushboolean(L, SerializeHelper::SerializeXML(PathAt(L, 1), TreeAt(L, 2)));
  return 1;
}
int DeserializeBinaryL(lua_State* L) {
  const std::optional<Json> tree = SerializeHelper::DeserializeBinary(PathAt(L, 1));
  if (tree) {
    lua::PushJson(L, nlohmann::json::parse(tree->dump()));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Of SerializeHelper, scripts write binary and XML files and read binary
// ones; the JSON routines and the XML reading stay with the host.
void RegisterSerialize(lua::State& s) {
  lua::Class<SerializeHelper>(s, "VDX.SerializeHelper")
      .RawStaticFunction<&SerializeBinaryL>("SerializeBinary")
      .RawStaticFunction<&DeserializeBinaryL>("DeserializeBinary")
      .RawStaticFunction<&SerializeXmlL>("SerializeXML");
}

}  // namespace

void RegisterFoundationLua(lua::State& state) {
  RegisterLog(state);
  RegisterSingletons(state);
  RegisterCodecs(state);
  RegisterFiles(state);
  RegisterTools(state);
  RegisterSerialize(state);
  RegisterFoundationToolsLua(state);
}

}  // namespace VDX
