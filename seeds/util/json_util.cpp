/*
 * Finds record fields in parsed JSON and converts them leniently to integers or text. The lookup
 * returns a pointer that must be checked for null before its value goes to a converter. A value
 * that cannot be converted raises a JsonError naming the field.
 */
#include "seeds/util/json_util.h"

#include <cctype>
#include <cmath>

#include "seeds/util/errors.h"
#include "seeds/util/text.h"

namespace SolitaireSeed {

// The pointer refers into obj, so it is good only while obj lives unchanged. With both "Id" and
// "ID" present the exact spelling wins; failing that, the first match in document order.
const nlohmann::ordered_json* FindKeyIgnoreCase(const nlohmann::ordered_json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto exact = obj.find(std::string(key));
  if (exact != obj.end()) return &*exact;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (k.size() != key.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(k[i])) == std::tolower(static_cast<unsigned char>(key[i]));
    }
    if (same) return &*it;
  }
  return nullptr;
}

std::int32_t JsonInt32(const nlohmann::ordered_json& value, std::string_view what) {
  auto fail = [&](const std::string& why) -> JsonError {
    return JsonError("Error converting value " + value.dump() + " to an Int32 for '" + std::string(what) + "': " + why);
  };
  if (value.is_number_integer()) {
    // is_number_integer is also true for unsigned values; reading them as unsigned keeps a huge
    // one from turning negative and slipping past the range check.
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > 2147483647ULL) throw fail("out of range");
      return static_cast<std::int32_t>(u);
    }
    auto v = value.get<std::int64_t>();
    if (v < -2147483648LL || v > 2147483647LL) throw fail("out of range");
    return static_cast<std::int32_t>(v);
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 3.0 passes and 3.5 fails. The range test must come before the cast, which is undefined for a
    // value that does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) throw fail("not an integer");
    return static_cast<std::int32_t>(d);
  }
  if (value.is_string()) {
    try {
      return ParseInt32(value.get<std::string>());
    } catch (const SeedError& e) {
      // Rewrapped so that the caller gets a JsonError with the field name.
      throw fail(e.what());
    }
  }
  throw fail(std::string("unexpected ") + value.type_name());
}

std::string JsonText(const nlohmann::ordered_json& value, std::string_view what) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_number()) return value.dump();
  throw JsonError("Unexpected " + std::string(value.type_name()) + " for string field '" + std::string(what) + "'");
}

}  // namespace SolitaireSeed
