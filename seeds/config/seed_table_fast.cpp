// The seed tables are parsed at every start, on a phone: four tables of tens of
// thousands of items. The common shape is read here straight from simdjson's
// document. Everything else goes to the general reader, which holds the field
// rules and the error texts: a key spelled in another case, a key given twice, a
// number written as text, a float, a text where a number belongs, or a document
// that does not parse.
#include "seeds/config/seed_table_fast.h"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <limits>

namespace SolitaireSeed::seed_detail {
namespace {

enum Field : int { kSeedId, kDrawSort, kDrawType, kSeedTep, kDateId, kRankId, kWsTep, kFieldCount };

constexpr std::array<std::string_view, kFieldCount> kFieldNames{"seed_id", "draw_sort", "draw_type", "seed_tep",
                                                                "date_id", "rank_id",   "ws_tep"};

constexpr auto kSeedTypeNames = SeedEnumTable<ESeedType>();
constexpr auto kDifficultyNames = SeedEnumTable<ESeedDifficulty>();

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The field a key names exactly; kFieldCount for a key of no field; -1 for a
// key that names one in another case (the general reader decides those).
int FieldOf(std::string_view key) {
  for (int f = 0; f < kFieldCount; ++f)
    if (key == kFieldNames[static_cast<std::size_t>(f)]) return f;
  for (int f = 0; f < kFieldCount; ++f)
    if (EqualsIgnoreCase(key, kFieldNames[static_cast<std::size_t>(f)])) return -1;
  return kFieldCount;
}

// A JSON integer that fits 32 bits.
bool Int32Of(simdjson::dom::element v, std::int32_t& out) {
  if (v.type() != simdjson::dom::element_type::INT64) return false;
  std::int64_t n = 0;
  if (v.get_int64().get(n) != simdjson::SUCCESS) return false;
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

// An enum field: an integer or one of the enum's names.
template <std::size_t N>
bool EnumOf(simdjson::dom::element v, const std::array<std::pair<std::string_view, std::int32_t>, N>& names,
            std::int32_t& out) {
  if (v.type() == simdjson::dom::element_type::STRING) {
    std::string_view s = v.get_string().value_unsafe();
    for (const auto& [name, value] : names) {
      if (s == name) {
        out = value;
        return true;
      }
    }
    return false;
  }
  return Int32Of(v, out);
}

bool TextOf(simdjson::dom::element v, std::optional<std::string>& out) {
  if (v.type() != simdjson::dom::element_type::STRING) return false;
  out.emplace(v.get_string().value_unsafe());
  return true;
}

bool ReadItem(simdjson::dom::object obj, SeedConfigItem& item) {
  unsigned seen = 0;
  for (const auto field : obj) {
    const int f = FieldOf(field.key);
    if (f < 0) return false;
    if (f == kFieldCount) continue;
    if (seen & (1u << f)) return false;
    seen |= 1u << f;
    const simdjson::dom::element v = field.value;
    if (v.is_null()) continue;  // as if absent
    std::int32_t n = 0;
    switch (f) {
      case kSeedId:
        if (!TextOf(v, item.seed_id)) return false;
        break;
      case kDrawSort:
        if (!TextOf(v, item.draw_sort)) return false;
        break;
      case kDrawType:
        if (!EnumOf(v, kSeedTypeNames, n)) return false;
        item.draw_type = static_cast<ESeedType>(n);
        break;
      case kSeedTep:
        if (!EnumOf(v, kDifficultyNames, n)) return false;
        item.seed_tep = static_cast<ESeedDifficulty>(n);
        break;
      case kDateId:
        if (!Int32Of(v, item.date_id)) return false;
        break;
      case kRankId:
        if (!Int32Of(v, item.rank_id)) return false;
        break;
      case kWsTep:
        if (!Int32Of(v, item.ws_tep)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

bool ParseSeedTableFast(std::string_view json, std::vector<SeedConfigItemPtr>& out) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) return false;
  simdjson::dom::array array;
  if (root.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<SeedConfigItemPtr> items;
  items.reserve(array.size());
  for (const simdjson::dom::element e : array) {
    if (e.is_null()) continue;  // no seed and no deal: left out, as the general reader does
    simdjson::dom::object obj;
    if (e.get_object().get(obj) != simdjson::SUCCESS) return false;
    auto item = std::make_shared<SeedConfigItem>();
    if (!ReadItem(obj, *item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

}  // namespace SolitaireSeed::seed_detail
