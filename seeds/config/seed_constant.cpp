/*
 * Turns the text of a constant into a switch value and difficulty rows: the outer parser cuts at
 * "_" and ";" and hands each piece to the row parser, which cuts at "-" and ",".
 */
#include "seeds/config/seed_constant.h"

#include "seeds/util/text.h"

namespace SolitaireSeed {

bool SeedProbConstant::Parse(std::string_view text) {
  std::vector<std::string> parts = Split(text, '-');
  if (parts.size() != 2) return false;
  GameCount = ParseInt32(parts[0]);
  ProbList.clear();
  for (const std::string& w : Split(parts[1], ',')) ProbList.push_back(ParseInt32(w));
  return true;
}

bool SeedConstant::Parse(std::string_view text) {
  std::vector<std::string> parts = Split(text, '_');
  if (parts.empty()) return false;
  SwitchV = ParseInt32(parts[0]);
  IsOpen = SwitchV > 0;
  if (parts.size() > 1) {
    for (const std::string& piece : Split(parts[1], ';')) {
      auto row = std::make_shared<SeedProbConstant>();
      // Pieces of the wrong shape are skipped; good rows keep their text order.
      if (row->Parse(piece)) SeedProbList.push_back(std::move(row));
    }
  }
  return true;
}

}  // namespace SolitaireSeed
