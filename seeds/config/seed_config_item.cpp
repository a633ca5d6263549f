/*
 * Turns the JSON of a seed table into shared SeedConfigItem objects and writes single items back.
 * ParseArray tries the fast parser first and falls back to the general reader, which builds a
 * document and passes its entries to from_json. Keys are found without regard to case, and the two
 * enum fields may be given by name or by number. One entry of the wrong kind ends the parse of the
 * whole table, so a caller gets a complete list or an exception.
 */
#include "seeds/config/seed_config_item.h"

#include <array>
#include <utility>

#include "seeds/config/seed_table_fast.h"
#include "seeds/util/errors.h"
#include "seeds/util/json_util.h"

namespace SolitaireSeed {

EDraw SeedConfigHelper::GetDraw(const SeedConfigItem& item) { return GetDraw(item.draw_type); }
EGameType SeedConfigHelper::GetGameType(const SeedConfigItem& item) { return GetGameType(item.draw_type); }

namespace {

// A string is compared with the enum's names, with regard to case. A number, or a string that
// matches none, goes on to JsonInt32. The result is not checked against the enum, so a number
// without a name is stored as it is.
template <std::size_t N>
std::int32_t EnumValue(const nlohmann::ordered_json& v, std::string_view what,
                       const std::array<std::pair<std::string_view, std::int32_t>, N>& names) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    for (const auto& [name, value] : names) {
      if (s == name) return value;
    }
  }
  return JsonInt32(v, what);
}

constexpr auto kSeedTypeNames = SeedEnumTable<ESeedType>();
constexpr auto kDifficultyNames = SeedEnumTable<ESeedDifficulty>();

}  // namespace

void to_json(nlohmann::ordered_json& j, const SeedConfigItem& item) {
  j = nlohmann::ordered_json::object();
  j["seed_id"] = item.seed_id ? nlohmann::ordered_json(*item.seed_id) : nlohmann::ordered_json(nullptr);
  j["draw_sort"] = item.draw_sort ? nlohmann::ordered_json(*item.draw_sort) : nlohmann::ordered_json(nullptr);
  j["draw_type"] = static_cast<std::int32_t>(item.draw_type);
  j["seed_tep"] = static_cast<std::int32_t>(item.seed_tep);
  j["date_id"] = item.date_id;
  j["rank_id"] = item.rank_id;
  j["ws_tep"] = item.ws_tep;
}

void from_json(const nlohmann::ordered_json& j, SeedConfigItem& item) {
  item = SeedConfigItem{};
  if (!j.is_object()) throw JsonError(std::string("Seed item: expected a JSON object, got ") + j.type_name());
  // Treats null like a missing key, so the field keeps the default set by the reset above, such as
  // -1 for ws_tep.
  auto get = [&](std::string_view key) -> const nlohmann::ordered_json* {
    const auto* v = FindKeyIgnoreCase(j, key);
    return (v && !v->is_null()) ? v : nullptr;
  };
  if (const auto* v = get("seed_id")) item.seed_id = JsonText(*v, "seed_id");
  if (const auto* v = get("draw_sort")) item.draw_sort = JsonText(*v, "draw_sort");
  if (const auto* v = get("draw_type")) item.draw_type = static_cast<ESeedType>(EnumValue(*v, "draw_type", kSeedTypeNames));
  if (const auto* v = get("seed_tep")) {
    item.seed_tep = static_cast<ESeedDifficulty>(EnumValue(*v, "seed_tep", kDifficultyNames));
  }
  if (const auto* v = get("date_id")) item.date_id = JsonInt32(*v, "date_id");
  if (const auto* v = get("rank_id")) item.rank_id = JsonInt32(*v, "rank_id");
  if (const auto* v = get("ws_tep")) item.ws_tep = JsonInt32(*v, "ws_tep");
}

std::vector<SeedConfigItemPtr> SeedConfigItem::ParseArray(std::string_view json) {
  std::vector<SeedConfigItemPtr> items;
  if (seed_detail::ParseSeedTableFast(json, items)) return items;
  // The general reader starts again from the text with its own list, so entries the fast parser
  // may have added before giving up do not appear twice.
  return ParseArrayGeneral(json);
}

std::vector<SeedConfigItemPtr> SeedConfigItem::ParseArrayGeneral(std::string_view json) {
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
  // A table that is the JSON value null counts as empty, whereas empty text does not parse and
  // throws above.
  if (doc.is_null()) return {};
  if (!doc.is_array()) throw JsonError(std::string("Seed table: expected a JSON array, got ") + doc.type_name());
  std::vector<SeedConfigItemPtr> items;
  items.reserve(doc.size());
  for (const auto& e : doc) {
    // A null entry has no seed and no deal: leave it out rather than index it.
    if (e.is_null()) continue;
    auto item = std::make_shared<SeedConfigItem>();
    from_json(e, *item);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace SolitaireSeed
