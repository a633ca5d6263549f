/*
 * Does the work behind the seed tool's commands and leaves printing and exit codes to the caller.
 * Deals and converted text come back as strings. A table check decrypts, parses and then walks the
 * items, gathering findings in a report that Format turns into text. The version file is built
 * from hashes of a fixed list of tables. An exception while a table is parsed for checking becomes
 * an error in the report; elsewhere exceptions reach the caller.
 */
#include "app/seedtool/seedtool_commands.h"

#include <filesystem>
#include <set>
#include <sstream>

#include "seeds/cards/pile_codec.h"
#include "seeds/config/seed_config_item.h"
#include "seeds/config/seed_group.h"
#include "seeds/config/seed_config_model.h"
#include "seeds/config/solitaire_const.h"
#include "seeds/random/random_pile.h"
#include "seeds/system/seed_system.h"
#include "seeds/util/errors.h"
#include "seeds/util/md5_tool.h"
#include "seeds/util/xxtea.h"

namespace seedtool {

using namespace SolitaireSeed;

std::string DealJson(std::int64_t number) { return SeedSystem::RandomSeed(number); }

std::string DealLetters(std::int64_t number) {
  // 0 stands for the current local time, so its deal changes from one call to the next.
  if (number == 0) number = SeedSystem::LocalNowTicks();
  // A double holds whole numbers exactly only up to 2^53, so larger neighbours can give the same
  // deal: 9007199254740993 rounds to 9007199254740992.
  return AsciiPile::Encode(RandomPile::Decode(static_cast<double>(number)));
}

// Returns an empty string for a good deal, otherwise the first problem found, worded to follow
// "draw_sort " in the report.
std::string DealProblem(const std::string& drawSort) {
  if (drawSort.size() != 52) return "has " + std::to_string(drawSort.size()) + " letters, not 52";
  std::set<char> seen;
  for (char c : drawSort) {
    if (AsciiCard::ascii.find(c) == std::string_view::npos)
      return std::string("has '") + c + "', which is not a card letter";
    // insert reports false when the letter is already in the set, so a second use of a card is
    // caught at once.
    if (!seen.insert(c).second) return std::string("repeats the card '") + c + "'";
  }
  return "";
}

CheckReport CheckTable(const std::string& text) {
  CheckReport report;
  std::vector<SeedConfigItemPtr> items;
  try {
    // Plain and encrypted tables both take this path. A failure in either step gives a single
    // error and no item checks.
    items = SeedConfigItem::ParseArray(XXTEA::VDXResDecrypt(text));
  } catch (const std::exception& e) {
    report.errors.push_back(std::string("does not parse: ") + e.what());
    return report;
  }
  report.itemCount = items.size();
  std::set<std::string> keys, dayKeys;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SeedConfigItem& item = *items[i];
    const int type = static_cast<int>(item.draw_type);
    const std::string where = "item " + std::to_string(i) + " (seed_id " + item.seed_id.value_or("null") + ")";
    // Counted before the checks, so items with unknown types or difficulties still appear in the
    // totals.
    report.counts[type][static_cast<int>(item.seed_tep)]++;
    if (!item.seed_id) report.errors.push_back(where + ": no seed_id");
    if (type < 1 || type > 6) report.warnings.push_back(where + ": unknown draw_type " + std::to_string(type));
    const int tep = static_cast<int>(item.seed_tep);
    // 0 to 6 and 1000 are accepted; 7 or 999 gives a warning.
    if (!((tep >= 0 && tep <= 6) || tep == 1000))
      report.warnings.push_back(where + ": unknown seed_tep " + std::to_string(tep));
    // The game refuses the whole load on a repeated (seed id, type) key.
    const std::string key = SeedConfigModel::GetSeedItemKey(item.SeedIdText(), item.draw_type);
    if (!keys.insert(key).second) report.errors.push_back(where + ": duplicate key " + key);
    if (type == 3 || type == 4) {
      // The type goes in front so that the same date and rank under types 3 and 4 do not count as
      // a repeat.
      const std::string day = std::to_string(type) + ":" + SeedGroup::GetDailyChallengeKey(item.date_id, item.rank_id);
      if (!dayKeys.insert(day).second)
        report.warnings.push_back(where + ": duplicate daily-challenge key " +
                                  SeedGroup::GetDailyChallengeKey(item.date_id, item.rank_id) +
                                  " (the first one is served)");
    }
    // Tested first because the optional must hold a value before DealProblem can read it.
    if (!item.draw_sort) {
      report.errors.push_back(where + ": no draw_sort");
    } else if (auto why = DealProblem(*item.draw_sort); !why.empty()) {
      report.errors.push_back(where + ": draw_sort " + why);
    }
  }
  return report;
}

std::string CheckReport::Format() const {
  std::ostringstream out;
  out << "items: " << itemCount << "\n";
  for (const auto& [type, byTep] : counts) {
    // The type's total is summed first because it is printed above its parts: 5 of difficulty 0
    // and 3 of difficulty 2 give a total of 8.
    int total = 0;
    for (const auto& [tep, n] : byTep) total += n;
    out << "type " << type << ": " << total << "\n";
    for (const auto& [tep, n] : byTep) out << "  difficulty " << tep << ": " << n << "\n";
  }
  for (const auto& w : warnings) out << "warning: " << w << "\n";
  for (const auto& e : errors) out << "error: " << e << "\n";
  out << (ok() ? "OK" : "FAILED") << "\n";
  return out.str();
}

std::string EncryptText(const std::string& text) { return XXTEA::VDXResEncrypt(text); }
std::string DecryptText(const std::string& text) { return XXTEA::VDXResDecrypt(text); }

// The order here is the order of the manifest's entries and of the lines hashed for its overall
// MD5, so reordering the names changes that hash.
const std::vector<std::string>& TableNames() {
  static const std::vector<std::string> names = {
      std::string(SolitaireConst::NorDraw1FileName), std::string(SolitaireConst::NorDraw3FileName),
      std::string(SolitaireConst::ChaDraw1FileName), std::string(SolitaireConst::ChaDraw3FileName)};
  return names;
}

VersionManifest BuildVersionFile(const std::string& dir, const std::string& version) {
  // The result is not used. Called first, so a version it throws on stops the build before any
  // table is read.
  VersionManifest::ParseVersion(version);
  VersionManifest manifest;
  manifest.version = version;
  std::string lines;
  for (const auto& name : TableNames()) {
    const auto path = (std::filesystem::path(dir) / name).string();
    // A table that is absent is left out, while one that is present but cannot be hashed is an
    // error below.
    if (!std::filesystem::is_regular_file(path)) continue;
    auto md5 = MD5Tool::BuildFileMd5(path);
    if (!md5) throw SeedError("cannot read " + path);
    manifest.fileList.push_back({name, *md5});
    lines += name + ":" + *md5 + "\n";
  }
  // Hashes one "name:md5" line per table found, so a changed, added or missing table changes this
  // value too.
  manifest.md5 = MD5Tool::GetStringMd5(lines);
  return manifest;
}

}  // namespace seedtool
