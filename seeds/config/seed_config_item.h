// One entry of a seed table.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "seeds/config/seed_enums.h"

namespace SolitaireSeed {

class SeedConfigItem {
 public:
  std::optional<std::string> seed_id;    // null when the table does not give it
  std::optional<std::string> draw_sort;  // the deal: 52 letters
  ESeedType draw_type = static_cast<ESeedType>(0);
  ESeedDifficulty seed_tep = ESeedDifficulty::Temp;
  std::int32_t date_id = 0;
  std::int32_t rank_id = 0;
  std::int32_t ws_tep = -1;

  EDraw GetDraw() const { return SeedConfigHelper::GetDraw(draw_type); }
  EGameType GetGameType() const { return SeedConfigHelper::GetGameType(draw_type); }
  std::string SeedIdText() const { return seed_id.value_or(std::string()); }

  // A seed table: a JSON array of item objects, keys matched without regard to
  // case. Throws JsonError when the text does not parse or a value has the
  // wrong kind.
  static std::vector<std::shared_ptr<SeedConfigItem>> ParseArray(std::string_view json);
  // The same through the general JSON reader alone, which ParseArray hands every
  // table that is not of the common shape (and tests compare against).
  static std::vector<std::shared_ptr<SeedConfigItem>> ParseArrayGeneral(std::string_view json);
};

using SeedConfigItemPtr = std::shared_ptr<SeedConfigItem>;

// Keys in field order; from_json throws JsonError on a value of the wrong kind.
void to_json(nlohmann::ordered_json& j, const SeedConfigItem& item);
void from_json(const nlohmann::ordered_json& j, SeedConfigItem& item);

}  // namespace SolitaireSeed
