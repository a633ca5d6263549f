// JSON routines over records that have nlohmann to_json/from_json functions for
// nlohmann::ordered_json (keys are written in declaration order). The files are
// plain JSON, never the encrypted form.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"

namespace SolitaireSeed {

enum class Formatting { None = 0, Indented = 1 };
constexpr auto EnumNames(Formatting) {
  using enum Formatting;
  return engine::MakeEnumNames<Formatting>({{"None", None}, {"Indented", Indented}});
}

class SerializeTool {
 public:
  template <class T>
  static std::string ToJson(const T& obj, Formatting formatting = Formatting::None) {
    nlohmann::ordered_json j = obj;
    return j.dump(formatting == Formatting::Indented ? 2 : -1, ' ', false,
                  nlohmann::ordered_json::error_handler_t::replace);
  }
  // Throws JsonError for text that does not parse or has the wrong shape.
  template <class T>
  static T FromJson(std::string_view text) {
    try {
      return nlohmann::ordered_json::parse(text).template get<T>();
    } catch (const nlohmann::json::exception& e) {
      throw JsonError(e.what());
    }
  }
  // Writes the compact JSON (creating the directory, replacing the file) and
  // returns it.
  template <class T>
  static std::string SaveJson(const T& obj, const std::string& path) {
    std::string text = ToJson(obj, Formatting::None);
    FileTool::SaveFile(path, text);
    return text;
  }
  // nullopt when the file does not exist.
  template <class T>
  static std::optional<T> LoadJson(const std::string& path) {
    if (!FileTool::Exists(path)) return std::nullopt;
    return FromJson<T>(FileTool::ReadFile(path));
  }
};

}  // namespace SolitaireSeed
