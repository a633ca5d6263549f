#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/klondike_solver.h"

using namespace SolitaireSeed;

int main(int argc, char** argv) {
  int from = 1, count = 50, draw = 3;
  std::uint64_t budget = 3000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--from")) from = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--count")) count = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--draw")) draw = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--budget")) budget = std::strtoull(argv[i + 1], nullptr, 10);
  }
  for (int n = from; n < from + count; ++n) {
    SolveOptions o;
    o.draw = draw;
    o.maxStates = budget;
    auto r = KlondikeSolver::Solve(DealOfNumber(n), o);
    std::printf("%d %s %llu %.4f %zu\n", n, SolveResultName(r.result), (unsigned long long)r.states, r.seconds, r.moves.size());
    std::fflush(stdout);
  }
}
