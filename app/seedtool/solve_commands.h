// The work behind `seedtool solve` and `seedtool winnable`, apart from the
// command line so that it can be tested directly.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "seeds/solver/klondike_solver.h"

namespace seedtool {

using SolitaireSeed::SolveOptions;

// Exit status of the solve commands.
inline constexpr int kSolveAllWinnable = 0;
inline constexpr int kSolveNotWinnable = 1;  // a deal proved not winnable, or a malformed deal in a table
inline constexpr int kSolveBadInput = 2;
inline constexpr int kSolveUnknown = 3;      // some answer unknown (budget ran out), none of the above

using Progress = std::function<void(std::size_t done, std::size_t total)>;

// One line per deal: "DEAL: winnable in N moves (S states, T ms)", and the
// moves on the next line when asked; for several deals a last line with the
// shares. Bad deals are refused before anything is solved: `out` then holds
// the errors and the result is kSolveBadInput.
int SolveDeals(const std::vector<std::string>& deals, const SolveOptions& options, bool printMoves, unsigned jobs,
               std::string& out, const Progress& progress = {});

struct EffortGroup {
  int total = 0, winnable = 0, notWinnable = 0, unknown = 0;
  std::vector<std::uint64_t> states;
  std::vector<double> seconds;
};

struct TableSolveReport {
  std::size_t itemCount = 0;
  // (seed type, difficulty label) -> answers and effort
  std::map<std::pair<int, int>, EffortGroup> groups;
  std::vector<std::string> notWinnable;  // "seed_id 123 (type 2)"
  std::vector<std::string> unknown;
  std::vector<std::string> badDeals;     // malformed items, not solved
  std::string parseError;                // the table did not parse: nothing else is filled
  int ExitCode() const;
  std::string Format() const;
};

// Solves every deal of a seed table (plain JSON or the encrypted envelope),
// each with the draw of its type.
TableSolveReport SolveTable(const std::string& text, const SolveOptions& options, unsigned jobs,
                            const Progress& progress = {});

// The numbers in [from, from + count) whose deals are proved winnable.
std::vector<std::int64_t> WinnableNumbers(std::int64_t from, std::int64_t count, const SolveOptions& options,
                                          unsigned jobs, const Progress& progress = {});

}  // namespace seedtool
