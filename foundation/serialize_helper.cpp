/*
 * Saves and loads JSON values as CBOR, XML or JSON text files. Writers build the full content in
 * memory before WriteWhole touches the file, and the text loaders read the whole file before
 * parsing. For binary and XML, a bad path or null value is reported by false or an empty optional,
 * while I/O failures throw. The JSON functions report failure only by throwing, with library parse
 * and dump errors turned into FormatException.
 */
#include "foundation/serialize_helper.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/io/safe_write.h"
#include "foundation/log.h"

namespace VDX {

namespace {

bool BadPath(const NullableString& path) { return !path || path->empty(); }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The error_code overload keeps exists from throwing, so a failed check also ends as file not
    // found.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw FileNotFoundException("Could not find file '" + path + "'");
    throw IOException("Could not open file '" + path + "'");
  }
  // read() marks the stream bad on a read error; streaming the buffer out would not.
  std::string text;
  // The last read usually comes up short and fails, yet its bytes still count: a file of 70000
  // bytes gives 65536, then 4464 through gcount.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw IOException("Could not read file '" + path + "'");
  return text;
}

void WriteWhole(const std::string& path, std::string_view data) {
  std::string error;
  if (!engine::SafeWriteFile(path, data, &error)) throw IOException("Could not write file '" + path + "': " + error);
}

Json ReadCbor(std::istream& in) {
  try {
    // One object from the stream; whatever follows it is left alone.
    return Json::from_cbor(in, false);
  } catch (const nlohmann::json::exception& e) {
    throw FormatException(std::string("Binary object data is malformed: ") + e.what());
  }
}

}  // namespace

bool SerializeHelper::SerializeBinary(const NullableString& path, const Json& obj) {
  if (BadPath(path)) {
    Log::W("SerializeBinary Without Valid Path.");
    return false;
  }
  // Refused before anything is written, so an existing file stays as it was. The loaders treat a
  // stored null as a failed load.
  if (obj.is_null()) {
    Log::W("SerializeBinary obj is Null.");
    return false;
  }
  std::vector<std::uint8_t> bytes = Json::to_cbor(obj);
  WriteWhole(*path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

std::optional<Json> SerializeHelper::DeserializeBinary(const NullableString& path) {
  if (BadPath(path)) {
    Log::W("DeserializeBinary Without Valid Path.");
    return std::nullopt;
  }
  std::error_code ec;
  // A missing file or a directory gives a warning and an empty result; a regular file that can't
  // be opened throws instead.
  if (!std::filesystem::is_regular_file(*path, ec)) {
    Log::W("DeserializeBinary File Not Exit.");
    return std::nullopt;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) throw IOException("Could not open file '" + *path + "'");
  Json value = ReadCbor(in);
  if (value.is_null()) {
    Log::W("DeserializeBinary Failed:" + *path);
    return std::nullopt;
  }
  return value;
}

std::optional<Json> SerializeHelper::DeserializeBinary(std::unique_ptr<std::istream> stream) {
  if (!stream) {
    Log::W("DeserializeBinary Failed!");
    return std::nullopt;
  }
  // The stream is freed (and so closed) when this returns or throws.
  Json value = ReadCbor(*stream);
  // Same rule as for files, but without a log entry.
  if (value.is_null()) return std::nullopt;
  return value;
}

bool SerializeHelper::SerializeXML(const NullableString& path, const Json& obj) {
  if (BadPath(path)) {
    Log::W("SerializeXML Without Valid Path.");
    return false;
  }
  if (obj.is_null()) {
    Log::W("SerializeXML obj is Null.");
    return false;
  }
  WriteWhole(*path, ToXmlText(obj));
  return true;
}

std::optional<Json> SerializeHelper::DeserializeXML(const NullableString& path) {
  if (BadPath(path)) {
    Log::W("DeserializeXML Without Valid Path.");
    return std::nullopt;
  }
  // Unlike DeserializeBinary, a missing file throws FileNotFoundException here, from ReadWhole.
  Json value = FromXmlText(ReadWhole(*path));
  if (value.is_null()) return std::nullopt;
  return value;
}

namespace {

std::string Dump(const Json& obj, int indent) {
  try {
    return obj.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    // Texts that are not UTF-8 have no JSON form.
    throw FormatException(std::string("The object has no JSON form: ") + e.what());
  }
}

}  // namespace

std::string SerializeHelper::ToJson(const Json& obj, Formatting formatting) {
  // An indent of -1 puts everything on one line, as in {"a":1}; 2 gives each member its own line,
  // indented by two spaces per level.
  return Dump(obj, formatting == Formatting::Indented ? 2 : -1);
}

// Empty text is not valid JSON and throws, while the text null parses to a null value that is
// returned as such.
Json SerializeHelper::ParseJson(std::string_view json) {
  try {
    return Json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw FormatException(std::string("Invalid JSON: ") + e.what());
  }
}

std::string SerializeHelper::SaveJson(const Json& obj, const std::string& path) {
  // Converted before the write, so a value without a JSON form throws and leaves the old file
  // untouched. The returned text is exactly what was written.
  std::string text = Dump(obj, -1);
  WriteWhole(path, text);
  return text;
}

Json SerializeHelper::LoadJsonTree(const std::string& path) { return ParseJson(ReadWhole(path)); }

}  // namespace VDX
