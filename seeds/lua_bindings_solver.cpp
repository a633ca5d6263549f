// Script bindings of the Klondike solver and its move checker, so a script can
// ask whether a deal is winnable within a budget:
//   SolitaireSeed.KlondikeSolver.IsWinnable(deal, draw, maxStates)   -- true only when proved
//   local r = SolitaireSeed.KlondikeSolver.Solve(deal, options)      -- r.result, r.moves, r.states
// A deal is a Pile, a deal number or 52 card letters.
#include <lua/lua.h>

#include <cstdint>
#include <string>

#include "seeds/lua_bindings.h"
#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"
#include "seeds/solver/move_checker.h"
#include "seeds/util/errors.h"

namespace SolitaireSeed {
namespace {

// ParseDeal signals bad text with an empty result and fills in error. Turning that into an
// ArgumentError lets the text bindings below use the pile as a plain value, and no search starts
// on a deal that did not parse.
Pile DealFromText(const std::string& text) {
  std::string error;
  auto pile = ParseDeal(text, error);
  if (!pile) throw ArgumentError(error);
  return *pile;
}

// Sets only the draw count and, when one is given, the state limit; the other options keep the
// defaults of SolveOptions.
SolveOptions Budget(int32_t draw, double maxStates) {
  SolveOptions o;
  o.draw = draw;
  // Zero, negative and NaN limits fail this test and leave the default limit in place, which also
  // keeps negatives out of the unsigned cast. Fractions are cut off, so 2.9 becomes 2.
  if (maxStates >= 1) o.maxStates = static_cast<std::uint64_t>(maxStates);
  return o;
}

}  // namespace

void RegisterSeedsSolverLua(lua::State& s) {
  // The numbers are written out by hand, so a change to the values of SolveResult must be repeated
  // here.
  lua::Enum(s, "SolitaireSeed.SolveResult", {{"Winnable", 0}, {"NotWinnable", 1}, {"Unknown", 2}});
  lua::Class<SolveOptions>(s, "SolitaireSeed.SolveOptions")
      .Constructor<>()
      .Field("draw", &SolveOptions::draw)
      .Field("maxStates", &SolveOptions::maxStates)
      .Field("maxSeconds", &SolveOptions::maxSeconds)
      .Field("autoMoves", &SolveOptions::autoMoves)
      .Field("mergeTalon", &SolveOptions::mergeTalon)
      .Field("transpositions", &SolveOptions::transpositions)
      .Field("moveOrdering", &SolveOptions::moveOrdering)
      .Field("dominance", &SolveOptions::dominance);
  // Scripts can read a report but not assign to its fields, unlike the options above, which they
  // fill in themselves.
  lua::Class<SolveReport>(s, "SolitaireSeed.SolveReport")
      .ReadOnlyField("result", &SolveReport::result)
      .ReadOnlyField("moves", &SolveReport::moves)
      .ReadOnlyField("states", &SolveReport::states)
      .ReadOnlyField("seconds", &SolveReport::seconds);
  lua::Class<KlondikeSolver>(s, "SolitaireSeed.KlondikeSolver")
      .StaticFunction("Solve", [](const Pile& deal, const SolveOptions& o) { return KlondikeSolver::Solve(deal, o); })
      .StaticFunction("SolveDeal",
                      [](const std::string& deal, const SolveOptions& o) {
                        return KlondikeSolver::Solve(DealFromText(deal), o);
                      })
      .StaticFunction("IsWinnable",
                      [](const Pile& deal, int32_t draw, double maxStates) {
                        // Three outcomes shrink to two here: NotWinnable and Unknown both give
                        // false, so false does not prove the deal lost. Scripts that need the
                        // difference call Solve and read r.result.
                        return KlondikeSolver::Solve(deal, Budget(draw, maxStates)).result == SolveResult::Winnable;
                      })
      .StaticFunction("IsWinnableDeal",
                      [](const std::string& deal, int32_t draw, double maxStates) {
                        // Passing 0 as maxStates searches with the default limit, not with an
                        // empty one.
                        return KlondikeSolver::Solve(DealFromText(deal), Budget(draw, maxStates)).result ==
                               SolveResult::Winnable;
                      })
      .StaticFunction("ResultName", [](SolveResult r) { return std::string(SolveResultName(r)); });
  lua::Class<CheckResult>(s, "SolitaireSeed.CheckResult")
      .ReadOnlyField("won", &CheckResult::won)
      .ReadOnlyField("applied", &CheckResult::applied)
      .ReadOnlyField("error", &CheckResult::error);
  lua::Class<MoveChecker>(s, "SolitaireSeed.MoveChecker")
      .StaticFunction("Replay", [](const Pile& deal, int32_t draw, const std::vector<std::string>& moves) {
        return MoveChecker::Replay(deal, draw, moves);
      });
}

}  // namespace SolitaireSeed
