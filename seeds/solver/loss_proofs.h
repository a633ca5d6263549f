// The solver's proofs of loss around its search: a deal with blocked cards
// (loss_position.h) is lost without a search, and a deal whose search runs out
// of its budget is lost when the free-stock relaxation (loss_free_stock.h),
// whose positions are the columns alone, has no win. Arguments:
// docs/solver.md ("Proofs of loss").
#pragma once
#include <functional>

#include "seeds/cards/card.h"
#include "seeds/solver/klondike_solver.h"

namespace SolitaireSeed {

// Runs `search` (the full search of `deal` with `options`) between the proofs.
// With options.lossProofs off it is `search()` alone. The relaxed search's
// positions go to `relaxedStates` (at most options.maxStates), its time into
// `seconds`.
SolveReport WithLossProofs(const Pile& deal, const SolveOptions& options,
                           const std::function<SolveReport()>& search);

}  // namespace SolitaireSeed
