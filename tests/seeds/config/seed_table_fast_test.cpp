// The fast seed-table reader must give exactly what the general reader gives:
// the same items, or the same error text. Every document below goes through
// both; the common shape must be taken by the fast reader itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seeds/config/seed_config_item.h"
#include "seeds/config/seed_table_fast.h"
#include "seeds/util/errors.h"

using namespace SolitaireSeed;

namespace {

// The items as text (to_json keeps a missing text apart from an empty one), or
// the error's text.
std::string Outcome(std::vector<SeedConfigItemPtr> (*parse)(std::string_view), const std::string& json) {
  // Only JsonError becomes text. Another kind of exception leaves the function and fails the test
  // instead of being compared.
  try {
    std::string out;
    // The line break after each item keeps the item boundaries in the compared text.
    for (const auto& item : parse(json)) out += nlohmann::ordered_json(*item).dump() + "\n";
    return out;
  } catch (const JsonError& e) {
    // The prefix keeps an error from ever looking like a list of items, whose text is empty or
    // starts with a brace.
    return std::string("JsonError: ") + e.what();
  }
}

const std::string kDeal = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(SeedTableFast, AgreesWithTheGeneralReader) {
  struct Case {
    const char* what;
    std::string json;
    // Only true is asserted. For false the test compares the outcomes and makes no demand on which
    // reader produced them.
    bool fast;  // the fast reader takes it whole
  };
  // All seven fields with lower-case keys, in the order to_json writes them.
  const std::string common = R"({"seed_id":"S1_0","draw_sort":")" + kDeal +
                             R"(","draw_type":1,"seed_tep":1000,"date_id":0,"rank_id":0,"ws_tep":2})";
  // In the first case the second entry is the common record with its closing brace cut off, so
  // that an unknown key holding nested values can be added; the fast reader has to step over it.
  const std::vector<Case> cases = {
      {"common shape", "[" + common + "," + common.substr(0, common.size() - 1) + R"(,"x":[1,{"y":2}]})" + "]", true},
      {"empty array", "[]", true},
      {"nulls as absent, null entries left out", R"([null,{"seed_id":null,"draw_sort":null,"ws_tep":null},null])",
       true},
      {"enum names", R"([{"draw_type":"DayChallenge_Draw3","seed_tep":"Newbie"},{"seed_tep":"Difficulty4"}])", true},
      {"escapes and characters outside ASCII", R"([{"seed_id":"a\"b\\c\u00e9\ud83c\udccf\n","draw_sort":"ü"}])", true},
      {"negative and edge integers", R"([{"date_id":-2147483648,"rank_id":2147483647,"ws_tep":-1}])", true},
      {"whitespace everywhere", " [ { \"seed_id\" : \"x\" ,\n\t\"draw_type\" : 2 } ] \n", true},
      {"key in another case", R"([{"SEED_ID":"A1","Draw_Sort":"AB"}])", false},
      {"exact key beside another case", R"([{"Seed_Id":"B","seed_id":"A"}])", false},
      {"repeated key", R"([{"seed_id":"A","seed_id":"B"}])", false},
      {"number as text", R"([{"date_id":"405","rank_id":" 7"}])", false},
      {"bad number text", R"([{"date_id":"x"}])", false},
      {"text from a number and a boolean", R"([{"seed_id":12,"draw_sort":true}])", false},
      {"integral float", R"([{"rank_id":3.0,"ws_tep":1e2}])", false},
      {"fraction", R"([{"rank_id":1.5}])", false},
      {"negative zero", R"([{"ws_tep":-0}])", false},
      {"out of 32 bits", R"([{"date_id":2147483648}])", false},
      {"past 64 bits", R"([{"date_id":18446744073709551616}])", false},
      {"unknown enum name", R"([{"draw_type":"Normal_Draw9"}])", false},
      {"enum as number text", R"([{"seed_tep":"3"}])", false},
      {"object where a number belongs", R"([{"ws_tep":{}}])", false},
      {"array where a text belongs", R"([{"seed_id":[]}])", false},
      {"entry not an object", "[1]", false},
      {"document not an array", "{}", false},
      {"null document", "null", false},
      {"cut short", "[{", false},
      {"trailing text", "[] x", false},
      {"byte order mark", "\xEF\xBB\xBF[]", false},
      {"ill-formed UTF-8", "[{\"seed_id\":\"\xC3\x28\"}]", false},
      {"lone surrogate", R"([{"seed_id":"\ud800"}])", false},
      {"empty text", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Outcome(&SeedConfigItem::ParseArray, c.json), Outcome(&SeedConfigItem::ParseArrayGeneral, c.json));
    std::vector<SeedConfigItemPtr> items;
    if (c.fast) {
      // Equal outcomes alone would also be reached if ParseArray fell back to the general reader,
      // so the fast one is called directly here.
      EXPECT_TRUE(seed_detail::ParseSeedTableFast(c.json, items));
    }
  }
}

// A table like the shipped ones, large enough to span many simdjson blocks.
TEST(SeedTableFast, LargeTableMatches) {
  std::string json = "[";
  for (int k = 0; k < 5000; ++k) {
    if (k) json += ",";
    // The fields vary with k at different rates, so a value taken from a neighbouring record would
    // show. For k = 7 they are difficulty 2, date 2, rank 4 and ws_tep 1; each date covers four
    // consecutive records with ranks 1 to 4.
    json += R"({"seed_id":"S3_)" + std::to_string(k) + R"(","draw_sort":")" + kDeal + R"(","draw_type":3,"seed_tep":)" +
            std::to_string(1 + k % 6) + R"(,"date_id":)" + std::to_string(1 + k / 4) + R"(,"rank_id":)" +
            std::to_string(1 + k % 4) + R"(,"ws_tep":)" + std::to_string(k % 3) + "}";
  }
  json += "]";
  std::vector<SeedConfigItemPtr> fast;
  // Has to succeed before the size is checked, since the items are filled in by this call.
  ASSERT_TRUE(seed_detail::ParseSeedTableFast(json, fast));
  ASSERT_EQ(fast.size(), 5000u);
  EXPECT_EQ(Outcome(&SeedConfigItem::ParseArray, json), Outcome(&SeedConfigItem::ParseArrayGeneral, json));
}

}  // namespace
