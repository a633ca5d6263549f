// Serialisation of the framework's plain objects: the JSON value tree
// (nlohmann::ordered_json, keys in declaration order) as JSON text, as a binary
// file (CBOR, RFC 8949) or as an XML file (see docs/foundation.md).
//
// Bad arguments give a warning and false or null; failures of the serializers
// themselves are raised (IOException, FormatException).
#pragma once
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/exception.h"
#include "foundation/types.h"

namespace VDX {

using Json = nlohmann::ordered_json;

enum class Formatting { None = 0, Indented = 1 };

class SerializeHelper {
 public:
  // A null Json value stands for a null object.
  static bool SerializeBinary(const NullableString& path, const Json& obj);
  static std::optional<Json> DeserializeBinary(const NullableString& path);
  // Reads one object and closes (frees) the stream, also on failure.
  static std::optional<Json> DeserializeBinary(std::unique_ptr<std::istream> stream);

  static bool SerializeXML(const NullableString& path, const Json& obj);
  // Opens the file without testing it first: a missing file throws
  // FileNotFoundException.
  static std::optional<Json> DeserializeXML(const NullableString& path);
  template <class T>
  static std::optional<T> DeserializeXML(const NullableString& path) {
    auto tree = DeserializeXML(path);
    if (!tree) return std::nullopt;
    return ConvertTo<T>(*tree);
  }
  // The XML text of a value tree and back (the file operations use these).
  static std::string ToXmlText(const Json& obj);
  static Json FromXmlText(std::string_view text);

  static std::string ToJson(const Json& obj, Formatting formatting = Formatting::None);
  template <class T>
  static std::string ToJson(const T& obj, Formatting formatting = Formatting::None) {
    return ToJson(Json(obj), formatting);
  }
  // Throws FormatException for text that is not JSON or does not fit T.
  template <class T = Json>
  static T FromJson(std::string_view json) {
    return ConvertTo<T>(ParseJson(json));
  }
  // Writes the compact JSON of obj to path (replacing it) and returns it.
  static std::string SaveJson(const Json& obj, const std::string& path);
  template <class T>
  static std::string SaveJson(const T& obj, const std::string& path) {
    return SaveJson(Json(obj), path);
  }
  // Throws FileNotFoundException for a missing file.
  template <class T = Json>
  static T LoadJson(const std::string& path) {
    return ConvertTo<T>(LoadJsonTree(path));
  }

  static Json ParseJson(std::string_view json);
  static Json LoadJsonTree(const std::string& path);

 private:
  template <class T>
  static T ConvertTo(const Json& tree) {
    if constexpr (std::is_same_v<T, Json>) {
      return tree;
    } else {
      try {
        return tree.get<T>();
      } catch (const nlohmann::json::exception& e) {
        throw FormatException(std::string("JSON does not fit the type: ") + e.what());
      }
    }
  }
};

}  // namespace VDX
