// Tuning constants of one seed type: the switch and the difficulty probability rows.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace SolitaireSeed {

// One row: applies while the player's games of the day are at most GameCount;
// ProbList[d] is the percentage weight of difficulty d.
struct SeedProbConstant {
  std::int32_t GameCount = 0;
  std::vector<std::int32_t> ProbList;

  // '<count>-<w0>,<w1>,...'. False unless there are exactly two "-" parts;
  // malformed numbers throw FormatError/OverflowError.
  bool Parse(std::string_view text);
};

struct SeedConstant {
  bool IsOpen = false;
  std::int32_t SwitchV = 0;
  std::vector<std::shared_ptr<SeedProbConstant>> SeedProbList;

  // '<switch>_<row>;<row>;...'. Malformed numbers throw.
  bool Parse(std::string_view text);
};

}  // namespace SolitaireSeed
