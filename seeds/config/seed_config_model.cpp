/*
 * Loads the seed tables and the constants that steer them, and answers which deal to serve. Tables
 * come from the cache or the package, are decrypted if needed, parsed into items, and indexed by
 * id and type in itemDic and by type in seedGroupDic. The constants give each game type its switch
 * and its rows of difficulty weights. UpdateCurSeedConstant selects the type whose rows the
 * difficulty draw then uses, so it has to run before IsOpen or RandomDifficulty can give an answer
 * for that type.
 */
#include "seeds/config/seed_config_model.h"

#include <filesystem>

#include "seeds/config/solitaire_const.h"
#include "seeds/util/errors.h"
#include "seeds/util/file_tool.h"
#include "seeds/util/log.h"
#include "seeds/util/text.h"
#include "seeds/util/xxtea.h"

namespace SolitaireSeed {

namespace {

// out is written only after a successful parse, so on false it keeps its old value.
bool TryParseInt32(std::string_view text, std::int32_t& out) {
  try {
    out = ParseInt32(text);
    return true;
  } catch (const SeedError&) {
    return false;
  }
}

void Append(std::vector<SeedConfigItemPtr>& all, std::vector<SeedConfigItemPtr>&& more) {
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// The order matters: InitSeedConstant reads a constant only if items is set, and
// UpdateCurSeedConstant looks in the dictionary that the second step fills.
void SeedConfigModel::InitModel() {
  LoadConstantConfig();
  InitNewConstantConfig();
  UpdateCurSeedConstant(ESeedType::Normal_Draw1);
}

void SeedConfigModel::LoadConstantConfig() {
  if (services.CacheInUse()) items = LoadCacheConfig();
  // A cache in use that yields nothing is not replaced by the package tables.
  if (!items && services.PackageConfig()) items = LoadPackageConfig();
  if (!items || items->empty()) return;
  itemDic.reserve(items->size());
  for (const SeedConfigItemPtr& item : *items) {
    // The same id may occur under different types but not twice under one. Items without an id
    // share the empty one, so two of them in one type also collide.
    std::string key = GetSeedItemKey(item->SeedIdText(), item->draw_type);
    if (!itemDic.emplace(key, item).second) {
      throw ArgumentError("An item with the same key has already been added. Key: " + key);
    }
    auto& group = seedGroupDic[item->draw_type];
    if (!group) group = std::make_shared<SeedGroup>(item->draw_type);
    group->AddSeedItem(item);
  }
}

std::vector<SeedConfigItemPtr> SeedConfigModel::LoadCacheConfig() {
  namespace fs = std::filesystem;
  const fs::path dir(services.Cache());
  std::vector<fs::path> files;
  auto exists = [](const fs::path& p) { return FileTool::Exists(p.string()); };
  // The first table may also lie in the cache with a .json ending; the plain name wins, so the two
  // are never both loaded.
  if (exists(dir / SolitaireConst::NorDraw1FileName)) {
    files.push_back(dir / SolitaireConst::NorDraw1FileName);
  } else if (exists(dir / (std::string(SolitaireConst::NorDraw1FileName) + ".json"))) {
    files.push_back(dir / (std::string(SolitaireConst::NorDraw1FileName) + ".json"));
  }
  for (std::string_view name :
       {SolitaireConst::NorDraw3FileName, SolitaireConst::ChaDraw1FileName, SolitaireConst::ChaDraw3FileName}) {
    if (exists(dir / name)) files.push_back(dir / name);
  }

  std::vector<SeedConfigItemPtr> all;
  for (const fs::path& file : files) {
    // Read and decode errors end the load; only a table that does not parse is
    // dropped, and deleted so that the next check fetches it again.
    std::string text = FileTool::ReadFile(file.string());
    if (XXTEA::IsVDXResEncrypt(text)) text = XXTEA::VDXResDecrypt(text);  // plain text is read in place
    try {
      // ParseArray returns before anything is appended, so a table that fails adds no entries and
      // the other files still count.
      Append(all, SeedConfigItem::ParseArray(text));
    } catch (const JsonError& e) {
      FileTool::DeleteFile(file.string());
      Log::E(std::string("缓存种子文件解析错误") + e.what());
    }
  }
  return all;
}

// The counterpart of LoadCacheConfig for packaged text: a missing or empty table is skipped, and
// one that does not parse is logged and left out.
std::vector<SeedConfigItemPtr> SeedConfigModel::LoadPackageConfig() {
  std::vector<SeedConfigItemPtr> all;
  const bool debug = services.Debug();
  for (std::string_view base : {SolitaireConst::NorDraw1FileName, SolitaireConst::NorDraw3FileName,
                                SolitaireConst::ChaDraw1FileName, SolitaireConst::ChaDraw3FileName}) {
    std::string name(base);
    if (debug) name += "_test";
    std::optional<std::string> text = services.TextFile(name);
    if (!text || text->empty()) continue;
    if (XXTEA::IsVDXResEncrypt(*text)) *text = XXTEA::VDXResDecrypt(*text);  // plain text is read in place
    try {
      Append(all, SeedConfigItem::ParseArray(*text));
    } catch (const JsonError& e) {
      Log::E(std::string("包内种子文件解析错误") + e.what());
    }
  }
  return all;
}

// Reads "type=constant" pieces joined by '|'. Without that text, the older single constant is read
// and filed under Normal_Draw1. A piece without exactly one '=' or whose constant does not parse
// is skipped, but a type that is not a number throws.
void SeedConfigModel::InitNewConstantConfig() {
  std::string text = services.Constant("seed_computer_config");
  if (text.empty()) {
    InitSeedConstant(services.Constant("seed_computer"));
    return;
  }
  for (const std::string& piece : Split(text, '|')) {
    std::vector<std::string> kv = Split(piece, '=');
    if (kv.size() != 2) continue;
    std::int32_t type = ParseInt32(kv[0]);
    auto constant = std::make_shared<SeedConstant>();
    if (!constant->Parse(kv[1])) continue;
    // The first piece that parses wins for its type. The test stands after Parse, so a broken
    // piece does not block a good one that follows.
    if (seedConstantDic.count(type)) {
      Log::W("玩法 {0} 常量seed_computer_config配置重复!!!!!", type);
      continue;
    }
    // The normal types draw a difficulty from the rows: without rows they stay shut.
    if ((type == 1 || type == 2) && constant->IsOpen && constant->SeedProbList.empty()) constant->IsOpen = false;
    seedConstantDic[type] = constant;
    // LimitOpenIndex is taken over even when the type was just shut, since the newbie checks read
    // it and not IsOpen.
    if (type == 1) LimitOpenIndex = constant->SwitchV;
  }
}

// Reads "limit|row|row". "5|3-50;30;20|10-20;30;50" sets the limit to 5, opens the type because 5
// > 0, and adds two rows. One empty row discards all rows and shuts the type. A constant is filed
// even when the text is empty or no tables were loaded, so the later lookup finds an entry.
void SeedConfigModel::InitSeedConstant(const std::string& text) {
  Log::I("拉取到的常量是" + text);
  auto constant = std::make_shared<SeedConstant>();
  if (!text.empty() && items) {
    std::vector<std::string> parts = Split(text, '|');
    std::int32_t n = 0;
    if (TryParseInt32(parts[0], n)) {
      LimitOpenIndex = n;
      constant->SwitchV = n;
      constant->IsOpen = n > 0;
      for (std::size_t i = 1; i < parts.size(); ++i) {
        auto row = InitSeedProbConstant(parts[i]);
        if (!row) {
          constant->SeedProbList.clear();
          break;
        }
        constant->SeedProbList.push_back(std::move(row));
      }
      if (constant->SeedProbList.empty()) constant->IsOpen = false;
    }
  }
  seedConstantDic[static_cast<std::int32_t>(ESeedType::Normal_Draw1)] = constant;
}

// "10-20;30;50" gives GameCount 10 and the weights 20, 30, 50. Empty text gives null, which the
// caller takes as a bad list, while text without '-' throws.
std::shared_ptr<SeedProbConstant> SeedConfigModel::InitSeedProbConstant(const std::string& text) {
  if (text.empty()) return nullptr;
  std::vector<std::string> parts = Split(text, '-');
  auto row = std::make_shared<SeedProbConstant>();
  row->GameCount = ParseInt32(parts[0]);
  if (parts.size() < 2) throw IndexError("Index was outside the bounds of the array (row '" + text + "').");
  for (const std::string& w : Split(parts[1], ';')) row->ProbList.push_back(ParseInt32(w));
  return row;
}

// A type without a constant clears the current one; IsOpen is then false and GetSeedProbConstant
// throws.
void SeedConfigModel::UpdateCurSeedConstant(ESeedType seedType) {
  auto it = seedConstantDic.find(static_cast<std::int32_t>(seedType));
  CurSeedConstant = it == seedConstantDic.end() ? nullptr : it->second;
}

bool SeedConfigModel::IsOpen() const { return CurSeedConstant && CurSeedConstant->IsOpen; }

// Id "1001" with type number 1 gives "1001-1". Filling and lookup both go through here, so the
// format can change in one place.
std::string SeedConfigModel::GetSeedItemKey(const std::string& seedId, ESeedType seedType) {
  return seedId + "-" + std::to_string(static_cast<std::int32_t>(seedType));
}

SeedConfigItemPtr SeedConfigModel::GetSeedItem(const std::string& seedId, ESeedType seedType) const {
  auto it = itemDic.find(GetSeedItemKey(seedId, seedType));
  return it == itemDic.end() ? nullptr : it->second;
}

std::shared_ptr<SeedGroup> SeedConfigModel::GetSeedGroup(EGameType gameType, EDraw draw) const {
  auto it = seedGroupDic.find(SeedConfigHelper::GetSeedType(gameType, draw));
  return it == seedGroupDic.end() ? nullptr : it->second;
}

const std::vector<SeedConfigItemPtr>* SeedConfigModel::GetItems(EGameType gameType, EDraw draw,
                                                                ESeedDifficulty difficulty) const {
  auto group = GetSeedGroup(gameType, draw);
  return group ? group->GetDifficultyItems(difficulty) : nullptr;
}

SeedConfigItemPtr SeedConfigModel::RandomSeedItem(EGameType gameType, EDraw draw, ESeedDifficulty difficulty) {
  const auto* list = GetItems(gameType, draw, difficulty);
  // Tested before the draw, so an empty list neither uses up a random number nor is indexed.
  if (!list || list->empty()) return nullptr;
  return (*list)[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(list->size())))];
}

// The limit is inclusive: with LimitOpenIndex 5, counts up to 5 pass and 6 does not.
bool SeedConfigModel::IsNewUserLevel(EGameType gameType, EDraw draw, std::int32_t enterCount) const {
  return gameType == EGameType::Normal && draw == EDraw::Draw1 && LimitOpenIndex >= enterCount;
}

// Newbie deals are served in list order, not drawn: gameCount starts at 1, so the third game takes
// index 2. Past the limit or the end of the list the result is null.
SeedConfigItemPtr SeedConfigModel::GetNewbieSeed(EGameType gameType, EDraw draw, std::int32_t gameCount) const {
  if (gameType != EGameType::Normal || draw != EDraw::Draw1 || gameCount < 1 || LimitOpenIndex < gameCount) {
    return nullptr;
  }
  const auto* list = GetItems(EGameType::Normal, EDraw::Draw1, ESeedDifficulty::Newbie);
  if (!list || static_cast<std::int64_t>(list->size()) < gameCount) return nullptr;
  return (*list)[static_cast<std::size_t>(gameCount - 1)];
}

// Takes the first row whose GameCount reaches todayCount, so rows must be listed in ascending
// order. With rows for 3 and 10, count 2 takes the first, 4 the second, and 11 falls back to the
// last.
std::shared_ptr<SeedProbConstant> SeedConfigModel::GetSeedProbConstant(std::int32_t todayCount) const {
  if (!CurSeedConstant || CurSeedConstant->SeedProbList.empty()) {
    throw ArgumentError("No difficulty probability rows for the current seed type");
  }
  for (const auto& row : CurSeedConstant->SeedProbList) {
    if (row->GameCount >= todayCount) return row;
  }
  return CurSeedConstant->SeedProbList.back();
}

// Walks the running sum until it exceeds r; the index reached is the difficulty's number. With
// weights 20, 30, 50, r = 19 gives 0, r = 20 gives 1 and r = 50 gives 2. If the weights add up to
// r or less, the last index is taken, and an empty list gives 0.
ESeedDifficulty SeedConfigModel::PickDifficulty(const SeedProbConstant& row, std::int32_t r) {
  std::int64_t sum = 0;
  for (std::size_t d = 0; d < row.ProbList.size(); ++d) {
    sum += row.ProbList[d];
    if (sum > r) return static_cast<ESeedDifficulty>(d);
  }
  return static_cast<ESeedDifficulty>(row.ProbList.empty() ? 0 : row.ProbList.size() - 1);
}

ESeedDifficulty SeedConfigModel::RandomDifficulty(std::int32_t todayCount) {
  // The bounds 0 and 100 make the weights of a row act as percentages. The draw comes before the
  // row lookup, so a random number is used up even if that lookup throws.
  std::int32_t r = random.Next(0, 100);
  return PickDifficulty(*GetSeedProbConstant(todayCount), r);
}

}  // namespace SolitaireSeed
