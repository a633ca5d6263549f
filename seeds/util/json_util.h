// Reading records from JSON the way the seed tables were written: keys matched
// without regard to case, numbers accepted as text and text as numbers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace SolitaireSeed {

// The value under `key` (exact match first, then ignoring ASCII case), or nullptr.
const nlohmann::ordered_json* FindKeyIgnoreCase(const nlohmann::ordered_json& obj, std::string_view key);

// JsonError unless the value is an integer, an integral float or a decimal text
// that fits 32 bits. `what` names the field in the message.
std::int32_t JsonInt32(const nlohmann::ordered_json& value, std::string_view what);
// A string, or the text of a number or boolean; JsonError for arrays and objects.
std::string JsonText(const nlohmann::ordered_json& value, std::string_view what);

}  // namespace SolitaireSeed
