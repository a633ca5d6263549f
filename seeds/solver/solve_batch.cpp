/*
 * Worker threads claim deals from a shared counter until none is left. Each report goes into the
 * slot of its deal, so results keep the input order without a lock. The calling thread solves
 * nothing: it reports progress while the workers run, then joins them.
 */
#include "seeds/solver/solve_batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace SolitaireSeed {

std::vector<SolveReport> SolveBatch(const std::vector<BatchDeal>& deals, const SolveOptions& options, unsigned jobs,
                                    const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<SolveReport> reports(deals.size());
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  // With 3 deals and 8 cores this gives 3 threads; with no deals, one that ends at once.
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(deals.size(), 1)));
  std::atomic<std::size_t> next{0}, done{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < deals.size();) {
      SolveOptions o = options;
      // The deal's own draw count replaces the one in options.
      o.draw = deals[i].draw;
      reports[i] = KlondikeSolver::Solve(deals[i].deal, o);
      done.fetch_add(1);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(work);
  if (progress) {
    while (done.load() < deals.size()) {
      progress(done.load(), deals.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  for (auto& t : threads) t.join();
  if (progress) progress(deals.size(), deals.size());
  return reports;
}

}  // namespace SolitaireSeed
