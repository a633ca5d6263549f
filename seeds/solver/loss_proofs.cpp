#include "seeds/solver/loss_proofs.h"

#include <chrono>
#include <cstdint>

#include "seeds/solver/klondike_deal.h"
#include "seeds/solver/loss_free_stock.h"
#include "seeds/solver/loss_position.h"

namespace SolitaireSeed {
namespace {

// The deal's start position; `columns` and `talon` hold its cards.
struct DealView {
  std::uint8_t columns[kColumns][kColumns];
  std::uint8_t talon[kDeckSize - kTableauCards];
  LossPosition position;
};

void ViewDeal(const Pile& deal, DealView& view) {
  auto& columns = view.columns;
  auto& talon = view.talon;
  LossPosition& p = view.position;
  int next = 0;
  for (int c = 0; c < kColumns; ++c) {
    for (int k = 0; k <= c; ++k) columns[c][k] = static_cast<std::uint8_t>(CardNumber(deal.Cards[next++]));
    p.tableau.card[c] = columns[c];
    p.tableau.len[c] = c + 1;
    p.tableau.down[c] = c;
  }
  for (auto& card : talon) card = static_cast<std::uint8_t>(CardNumber(deal.Cards[next++]));
  p.talon = talon;
  p.talonLen = kDeckSize - kTableauCards;
}

}  // namespace

SolveReport WithLossProofs(const Pile& deal, const SolveOptions& options,
                           const std::function<SolveReport()>& search) {
  if (!options.lossProofs) return search();
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  DealView view;
  ViewDeal(deal, view);
  if (HasBlockedCards(view.position)) {
    SolveReport lost;
    lost.result = SolveResult::NotWinnable;
    lost.seconds = elapsed();
    return lost;
  }
  SolveReport report = search();
  if (report.result != SolveResult::Unknown) return report;
  // The search ran out: a relaxed game with far fewer positions can still
  // show that nothing wins. It gets a budget of its own, as large, counted
  // apart (`states` stays the real game's positions, within maxStates).
  double seconds = 0;
  if (options.maxSeconds > 0) {
    seconds = options.maxSeconds - elapsed();
    if (seconds <= 0) return report;
  }
  const RelaxedReport relaxed = SolveFreeStock(view.position, options.maxStates, seconds);
  report.relaxedStates = relaxed.states;
  if (relaxed.answer == RelaxedAnswer::Lost) report.result = SolveResult::NotWinnable;
  report.seconds = elapsed();
  return report;
}

}  // namespace SolitaireSeed
