// The fast reader of seed tables (simdjson), for the shape every real table has.
#pragma once
#include <string_view>
#include <vector>

#include "seeds/config/seed_config_item.h"

namespace SolitaireSeed::seed_detail {

// True with the items in `out` when the whole document is an array of items of
// the common shape; false (and `out` untouched) for anything else, which the
// general reader then handles with its own rules and error texts.
bool ParseSeedTableFast(std::string_view json, std::vector<SeedConfigItemPtr>& out);

}  // namespace SolitaireSeed::seed_detail
