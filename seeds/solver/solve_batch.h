// Solves many deals on several threads (one solver per deal, each on its own
// thread's memory), for tools and measurements.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "seeds/solver/klondike_solver.h"

namespace SolitaireSeed {

struct BatchDeal {
  Pile deal;
  int draw = 3;
};

// Reports in the order of `deals`. `jobs` 0 means every core. `progress`, when
// given, is called on the calling thread about ten times a second and once at
// the end with the number of deals done.
std::vector<SolveReport> SolveBatch(const std::vector<BatchDeal>& deals, const SolveOptions& options, unsigned jobs = 0,
                                    const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace SolitaireSeed
