/*
 * Solves Klondike deals in batches and turns the answers into text, exit statuses or lists of
 * numbers. Each of the three entry points builds a vector of BatchDeal, passes it to SolveBatch,
 * then walks the reports by index, so it depends on getting one report per deal in the order
 * given. A list of deals is refused whole when one is malformed, whereas a table records its
 * malformed items and has the rest solved. The table's report is filled first and formatted later,
 * and its exit status is derived from the same lists.
 */
#include "app/seedtool/solve_commands.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "seeds/config/seed_config_item.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/solve_batch.h"
#include "seeds/util/xxtea.h"

namespace seedtool {

using namespace SolitaireSeed;

namespace {

std::string Millis(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1000.0);
  return buf;
}

// 100.0 comes first so that the whole expression is floating point: 1 of 3 gives 33.3, where
// integer division would give 0. A whole of 0 gives 0.0 instead of a division by zero.
std::string Percent(int part, int whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * part / whole : 0.0);
  return buf;
}

// `v` is a copy, so sorting leaves the caller's order alone. The added 0.5 rounds the position to
// the nearest index: ten values at q = 0.9 give 0.9 * 9 + 0.5 = 8.6, so index 8, and four values
// at q = 0.5 give index 2, the upper of the middle two. Empty input gives a zero value.
template <typename T>
T Quantile(std::vector<T> v, double q) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

const char* TypeName(int type) {
  switch (type) {
    case 1: return "normal, draw 1";
    case 2: return "normal, draw 3";
    case 3: return "daily challenge, draw 1";
    case 4: return "daily challenge, draw 3";
    case 5: return "event, draw 1";
    case 6: return "event, draw 3";
    default: return "unknown type";
  }
}

}  // namespace

int SolveDeals(const std::vector<std::string>& deals, const SolveOptions& options, bool printMoves, unsigned jobs,
               std::string& out, const Progress& progress) {
  std::ostringstream text;
  std::vector<BatchDeal> batch;
  bool bad = false;
  for (const auto& d : deals) {
    std::string error;
    auto pile = ParseDeal(d, error);
    if (!pile) {
      text << "seedtool: deal '" << d << "': " << error << "\n";
      bad = true;
      continue;
    }
    batch.push_back({*pile, options.draw});
  }
  if (bad || batch.empty()) {
    if (batch.empty() && !bad) text << "seedtool: no deal given\n";
    out = text.str();
    return kSolveBadInput;
  }
  const auto reports = SolveBatch(batch, options, jobs, progress);
  bool lost = false, unknown = false;
  int counts[3] = {0, 0, 0};
  // Reaching this point means that every deal parsed, so deals, batch and reports share one index.
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const SolveReport& r = reports[i];
    text << deals[i] << ": " << SolveResultName(r.result);
    if (r.result == SolveResult::Winnable) text << " in " << r.moves.size() << " moves";
    text << " (draw " << options.draw << ", " << r.states << " states, " << Millis(r.seconds) << ")\n";
    if (printMoves && r.result == SolveResult::Winnable) {
      for (std::size_t k = 0; k < r.moves.size(); ++k) text << (k ? " " : "  ") << r.moves[k];
      text << "\n";
    }
    lost |= r.result == SolveResult::NotWinnable;
    unknown |= r.result == SolveResult::Unknown;
    // The enum value is the index, so Winnable, NotWinnable and Unknown must stay 0, 1 and 2 to
    // match the summary below.
    ++counts[static_cast<int>(r.result)];
  }
  if (reports.size() > 1) {
    const int n = static_cast<int>(reports.size());
    text << n << " deals: " << Percent(counts[0], n) << " winnable, " << Percent(counts[1], n) << " not winnable, "
         << Percent(counts[2], n) << " unknown\n";
  }
  out = text.str();
  // A proved loss outranks an unknown: one lost and one unknown deal give kSolveNotWinnable.
  return lost ? kSolveNotWinnable : unknown ? kSolveUnknown : kSolveAllWinnable;
}

TableSolveReport SolveTable(const std::string& text, const SolveOptions& options, unsigned jobs,
                            const Progress& progress) {
  TableSolveReport report;
  std::vector<SeedConfigItemPtr> items;
  try {
    // Decoding and parsing share one try block, so a failure in either ends up in parseError, with
    // the rest of the report left empty.
    items = SeedConfigItem::ParseArray(XXTEA::VDXResDecrypt(text));
  } catch (const std::exception& e) {
    report.parseError = e.what();
    return report;
  }
  report.itemCount = items.size();
  std::vector<BatchDeal> batch;
  // Maps a batch position back to its item, since malformed items leave gaps: if item 1 of three
  // is bad, the batch holds items 0 and 2, and report 1 belongs to item 2.
  std::vector<std::size_t> itemOf;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SeedConfigItem& item = *items[i];
    const std::string where =
        "item " + std::to_string(i) + " (seed_id " + item.seed_id.value_or("null") + ", type " +
        std::to_string(static_cast<int>(item.draw_type)) + ")";
    std::string error;
    auto pile = item.draw_sort ? ParseDeal(*item.draw_sort, error) : std::nullopt;
    if (!item.draw_sort) error = "no draw_sort";
    // A number is no deal in a table: draw_sort holds the 52 letters.
    if (pile && item.draw_sort->size() != kDeckSize) {
      pile.reset();
      error = "draw_sort is not 52 card letters";
    }
    if (!pile) {
      report.badDeals.push_back(where + ": " + error);
      continue;
    }
    batch.push_back({*pile, item.GetDraw() == EDraw::Draw1 ? 1 : 3});
    itemOf.push_back(i);
  }
  const auto reports = SolveBatch(batch, options, jobs, progress);
  for (std::size_t k = 0; k < reports.size(); ++k) {
    const SeedConfigItem& item = *items[itemOf[k]];
    const SolveReport& r = reports[k];
    // The first report of a type and difficulty creates its group. Malformed items do not get
    // here, so the group totals can add up to less than itemCount.
    EffortGroup& g = report.groups[{static_cast<int>(item.draw_type), static_cast<int>(item.seed_tep)}];
    ++g.total;
    g.states.push_back(r.states);
    g.seconds.push_back(r.seconds);
    const std::string who = "seed_id " + item.seed_id.value_or("null") + " (type " +
                            std::to_string(static_cast<int>(item.draw_type)) + ")";
    switch (r.result) {
      case SolveResult::Winnable: ++g.winnable; break;
      case SolveResult::NotWinnable:
        ++g.notWinnable;
        report.notWinnable.push_back(who);
        break;
      case SolveResult::Unknown:
        ++g.unknown;
        report.unknown.push_back(who);
        break;
    }
  }
  return report;
}

int TableSolveReport::ExitCode() const {
  // Tested first because a parse failure leaves the other lists empty, which would otherwise read
  // as every deal winnable.
  if (!parseError.empty()) return kSolveBadInput;
  if (!notWinnable.empty() || !badDeals.empty()) return kSolveNotWinnable;
  if (!unknown.empty()) return kSolveUnknown;
  return kSolveAllWinnable;
}

std::string TableSolveReport::Format() const {
  std::ostringstream out;
  if (!parseError.empty()) {
    out << "seedtool: the table does not parse: " << parseError << "\n";
    return out.str();
  }
  out << "items: " << itemCount << "\n";
  for (const auto& [key, g] : groups) {
    out << "type " << key.first << " (" << TypeName(key.first) << "), difficulty " << key.second << ": " << g.total
        << " deals, " << Percent(g.winnable, g.total) << " winnable, " << Percent(g.notWinnable, g.total)
        << " not winnable, " << Percent(g.unknown, g.total) << " unknown\n";
    out << "  states: median " << Quantile(g.states, 0.5) << ", 90th percentile " << Quantile(g.states, 0.9)
        << ", max " << Quantile(g.states, 1.0) << "; time: median " << Millis(Quantile(g.seconds, 0.5))
        << ", 90th percentile " << Millis(Quantile(g.seconds, 0.9)) << ", max " << Millis(Quantile(g.seconds, 1.0))
        << "\n";
  }
  for (const auto& s : notWinnable) out << "not winnable: " << s << "\n";
  for (const auto& s : unknown) out << "unknown: " << s << "\n";
  for (const auto& s : badDeals) out << "bad deal: " << s << "\n";
  return out.str();
}

std::vector<std::int64_t> WinnableNumbers(std::int64_t from, std::int64_t count, const SolveOptions& options,
                                          unsigned jobs, const Progress& progress) {
  std::vector<BatchDeal> batch;
  // The caller must keep from + count within 64 bits. All the deals are held in memory at once, so
  // memory grows with count.
  for (std::int64_t i = 0; i < count; ++i) batch.push_back({DealOfNumber(from + i), options.draw});
  const auto reports = SolveBatch(batch, options, jobs, progress);
  std::vector<std::int64_t> numbers;
  // Index i stands for the number from + i, so from = 100 and report 3 give 103. Unknown answers
  // are left out along with proved losses, and the result is in ascending order.
  for (std::size_t i = 0; i < reports.size(); ++i)
    if (reports[i].result == SolveResult::Winnable) numbers.push_back(from + static_cast<std::int64_t>(i));
  return numbers;
}

}  // namespace seedtool
