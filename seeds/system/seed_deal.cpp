// The deal of a seed number, apart from the rest of the seed system: a tool
// that only deals (seedtool) links this and not the tables, downloads and
// engine services the system's start-up needs.
#include <chrono>
#include <ctime>

#include "seeds/cards/pile_codec.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/seed_system.h"

namespace SolitaireSeed {

int64_t SeedSystem::LocalNowTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const int64_t unix100ns = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  // 0001-01-01 to 1970-01-01 in 100 ns units.
  constexpr int64_t kEpochTicks = 621355968000000000LL;
  return kEpochTicks + unix100ns + static_cast<int64_t>(local.tm_gmtoff) * 10000000LL;
}

std::string SeedSystem::RandomSeed(int64_t seed) {
  if (seed == 0) seed = LocalNowTicks();
  const Pile pile = RandomPile::Decode(static_cast<double>(seed));
  return NormalPile::Encode(pile, std::to_string(seed));
}

}  // namespace SolitaireSeed
