// Fuzz target: any bytes as a seed table. The reader throws its own error for
// what it cannot read and never anything else; the checker reports, never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/seedtool/seedtool_commands.h"
#include "seeds/config/seed_config_item.h"
#include "seeds/util/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto items = SolitaireSeed::SeedConfigItem::ParseArray(text);
    for (const auto& item : items)
      if (item) (void)item->SeedIdText();
  } catch (const SolitaireSeed::SeedError&) {
  }
  (void)seedtool::CheckTable(text).Format();
  return 0;
}
