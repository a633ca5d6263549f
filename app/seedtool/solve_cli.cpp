/*
 * Binds the options of both sub-commands to the members of one object, then turns the parsed
 * values into SolveOptions and hands them to the functions that solve. The constructor must run
 * before the command line is parsed and Run after it, since Run works from what the parser stored.
 * Draw, budget and thread count are the same members for both commands. Answers go to standard
 * output, while progress and errors go to standard error.
 */
#include "app/seedtool/solve_cli.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include <unistd.h>

#include "app/seedtool/solve_commands.h"

namespace seedtool {
namespace {

void AddBudget(CLI::App* cmd, std::uint64_t& maxStates, double& maxSeconds, unsigned& jobs) {
  cmd->add_option("--max-states", maxStates, "Positions searched per deal before its answer is unknown")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_option("--max-seconds", maxSeconds, "Time per deal before its answer is unknown (0: no limit)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("-j,--jobs", jobs, "Threads (0: every core)")->capture_default_str();
}

// A bar on standard error when it is a terminal, a line per tenth otherwise.
Progress Bar(const char* what) {
  // The terminal test is made once, when the bar is created. The callback keeps `what` as a bare
  // pointer, so the text must outlive it; the callers pass literals.
  const bool tty = isatty(fileno(stderr));
  return [what, tty, lastTenth = std::size_t(0)](std::size_t done, std::size_t total) mutable {
    if (total == 0) return;
    if (tty) {
      // The bar is 40 cells wide: 5 of 20 deals done fill 5 * 40 / 20 = 10. The early return above
      // keeps a total of 0 out of the division.
      const std::size_t width = 40, filled = done * width / total;
      std::fprintf(stderr, "\r%s [%s%s] %zu/%zu", what, std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), done, total);
      if (done == total) std::fprintf(stderr, "\n");
    } else if (const std::size_t tenth = done * 10 / total; tenth > lastTenth) {
      // Remembering the tenth limits a log to ten lines. With 200 deals the first comes at 20
      // done, and a jump from 20 to 65 prints one line, not two.
      lastTenth = tenth;
      std::fprintf(stderr, "%s: %zu/%zu\n", what, done, total);
    }
    std::fflush(stderr);
  };
}

}  // namespace

// The options keep references to the members, so this object must stay where it is until parsing
// is over. The state budget starts from the solver's own default, which the help text then shows.
SolveCommands::SolveCommands(CLI::App& app) : maxStates_(SolitaireSeed::SolveOptions{}.maxStates) {
  solve_ = app.add_subcommand("solve", "Solve Klondike deals: winnable (with the moves), not winnable (proved) or unknown");
  solve_->add_option("--draw", draw_, "Cards per draw")->check(CLI::IsMember({1, 3}))->capture_default_str();
  AddBudget(solve_, maxStates_, maxSeconds_, jobs_);
  solve_->add_flag("--moves", moves_, "Print the winning moves of each winnable deal");
  auto* table = solve_->add_option("--table", table_,
                                   "Solve every deal of a seed table (each with the draw of its type) and report per "
                                   "type and difficulty the share winnable and the spread of effort")
                    ->check(CLI::ExistingFile);
  solve_->add_option("DEAL", deals_, "A deal number (the deal of SeedSystem.RandomSeed) or 52 distinct card letters")
      ->excludes(table);
  solve_->footer(
      "Exit status: 0 every deal winnable, 1 a deal proved not winnable (or a malformed deal in the table), "
      "2 bad input (not 52 distinct cards, a table that does not parse, bad usage), 3 an answer unknown.");

  winnable_ = app.add_subcommand("winnable", "List the numbers from N on whose deals are proved winnable");
  winnable_->add_option("--draw", draw_, "Cards per draw")->check(CLI::IsMember({1, 3}))->capture_default_str();
  winnable_->add_option("--from", from_, "First deal number")->required();
  winnable_->add_option("--count", count_, "How many consecutive numbers")->required()->check(CLI::Range(1, 10'000'000));
  AddBudget(winnable_, maxStates_, maxSeconds_, jobs_);
  winnable_->footer("Exit status: 0 done, 2 bad usage.");
}

int SolveCommands::Run() const {
  SolitaireSeed::SolveOptions options;
  options.draw = draw_;
  options.maxStates = maxStates_;
  options.maxSeconds = maxSeconds_;
  if (*winnable_) {
    // Subtracting from the maximum keeps the test itself from overflowing, as count_ is at least 1
    // by its range check. With a count of 10, the highest start accepted is the maximum minus 10.
    if (from_ > std::numeric_limits<std::int64_t>::max() - count_) {
      std::cerr << "seedtool: --from plus --count passes the 64-bit range\n";
      return kSolveBadInput;
    }
    const auto numbers = WinnableNumbers(from_, count_, options, jobs_, Bar("solving"));
    for (auto n : numbers) std::cout << n << "\n";
    std::cerr << numbers.size() << " of " << count_ << " deals proved winnable (draw " << draw_ << ")\n";
    return std::cout.flush() ? 0 : kSolveBadInput;
  }
  if (!table_.empty()) {
    std::ifstream in(table_, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file passes this test: the copy that moved nothing marks `ss` as failed, not `in`,
    // and the empty text goes on to SolveTable.
    if (!in) {
      std::cerr << "seedtool: cannot read " << table_ << "\n";
      return kSolveBadInput;
    }
    const auto report = SolveTable(ss.str(), options, jobs_, Bar("solving"));
    (report.parseError.empty() ? std::cout : std::cerr) << report.Format();
    return report.ExitCode();
  }
  std::string out;
  const int rc = SolveDeals(deals_, options, moves_, jobs_, out, deals_.size() > 1 ? Bar("solving") : Progress{});
  (rc == kSolveBadInput ? std::cerr : std::cout) << out;
  return rc;
}

}  // namespace seedtool
