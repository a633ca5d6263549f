/*
 * Parses two configured texts into curves and layered bands, then turns a layer value and the
 * day's game count into a difficulty. A lookup first checks that the curve is open, picks an entry
 * of the layer scheme, lets that entry map the count to a 1-based position, and reads the curve
 * there. InitModel must run before lookups; until then both maps are empty and the answer is 0.
 */
#include "seeds/difficulty/dynamic_difficulty.h"

#include <algorithm>

#include "seeds/util/errors.h"
#include "seeds/util/log.h"
#include "seeds/util/text.h"

namespace SolitaireSeed {

bool DifficultyLineData::parse(std::string_view text) {
  std::vector<std::string> kv = Split(text, '=');
  if (kv.size() < 2) return false;
  lineFlag = ParseInt32(kv[0]);
  std::vector<std::string> parts = Split(kv[1], '-');
  if (parts.size() < 2) return false;
  isOpen = ParseInt32(parts[0]) > 0;
  difficultyList.clear();
  // For example, "2=1-3;4;5" gives curve 2, open, with difficulties 3, 4 and 5.
  for (const std::string& d : Split(parts[1], ';')) difficultyList.push_back(ParseInt32(d));
  return true;
}

bool LevelDifficultyData::parse(std::string_view text) {
  std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 3) return false;
  level = ParseInt32(parts[0]);
  startIndex = ParseInt32(parts[1]);
  endIndex = ParseInt32(parts[2]);
  return true;
}

void LayerLevelData::parse(std::string_view text) {
  std::vector<std::string> parts = Split(text, '-');
  if (parts.size() < 2) return;
  // Always "." as the decimal separator: the constants are written the same way
  // on every device.
  if (!TryParseFloat(parts[0], layer)) return;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto band = std::make_shared<LevelDifficultyData>();
    if (band->parse(parts[i])) levelDifficultyList.push_back(std::move(band));
  }
}

// Finds the first band whose level reaches the count, or the last band when none does, and cycles
// through that band's positions. With bands "3,1,3" and "10,4,6", count 8 falls in the second:
// relative is 8 - 3 - 1 = 4, span is 3, offset is 4 % 3 = 1, so the position is 5. Count 12 stays
// in that band and gives 8 % 3 = 2, position 6.
std::int32_t LayerLevelData::GetDynamicIndex(std::int32_t enterCount) const {
  if (levelDifficultyList.empty()) return 0;
  std::size_t index = levelDifficultyList.size() - 1;
  for (std::size_t i = 0; i < levelDifficultyList.size(); ++i) {
    if (levelDifficultyList[i]->level >= enterCount) {
      index = i;
      break;
    }
  }
  const LevelDifficultyData& band = *levelDifficultyList[index];
  std::int64_t prev = index == 0 ? 0 : levelDifficultyList[index - 1]->level;
  // Widened to 64 bits so that extreme configured numbers cannot overflow the subtraction. A count
  // of 0 gives -1 here, which with a start of 1 ends at position 0, read by the caller as no
  // difficulty.
  std::int64_t relative = std::int64_t(enterCount) - prev - 1;
  std::int64_t span = std::int64_t(band.endIndex) - band.startIndex + 1;
  // Truncating remainder (sign of relative); a zero span leaves relative as it is.
  std::int64_t offset = span == 0 ? relative : relative % span;
  return static_cast<std::int32_t>(band.startIndex + offset);
}

void DynamicDifficultyModel::InitModel() {
  std::string figure = services.Constant("seed_computer_figure");
  std::string levels = services.Constant("seed_computer_level_index");
  Log::I("难度曲线配置" + figure);
  Log::I("难度分层配置" + levels);
  // Curves and layers are only useful together, so if either text is empty neither is loaded.
  if (figure.empty() || levels.empty()) return;

  for (const std::string& piece : Split(figure, '|')) {
    auto line = std::make_shared<DifficultyLineData>();
    if (!line->parse(piece)) continue;
    if (!difficultyLineDic.emplace(line->lineFlag, line).second) {
      throw ArgumentError("An item with the same key has already been added. Key: " + std::to_string(line->lineFlag));
    }
  }

  for (const std::string& piece : Split(levels, '|')) {
    std::vector<std::string> kv = Split(piece, '=');
    if (kv.size() < 2) continue;
    std::int32_t scheme = ParseInt32(kv[0]);
    std::vector<std::shared_ptr<LayerLevelData>> layers;
    for (const std::string& entry : Split(kv[1], ';')) {
      auto layer = std::make_shared<LayerLevelData>();
      layer->parse(entry);
      // Dropping entries without bands here keeps empty ones out of the lookup, where one could be
      // chosen and yield 0.
      if (!layer->levelDifficultyList.empty()) layers.push_back(std::move(layer));
    }
    if (layers.empty()) continue;
    if (!layerDifficultyDic.emplace(scheme, std::move(layers)).second) {
      throw ArgumentError("An item with the same key has already been added. Key: " + std::to_string(scheme));
    }
  }
}

bool DynamicDifficultyModel::CheckLineIsOpen(std::int32_t lineFlag) const {
  auto it = difficultyLineDic.find(lineFlag);
  return it != difficultyLineDic.end() && it->second->isOpen;
}

std::int32_t DynamicDifficultyModel::GetDynamicDifficulty(std::int32_t layerFlag, float layer, std::int32_t lineFlag,
                                                          std::int32_t todayEnterCount) const {
  if (!CheckLineIsOpen(lineFlag)) return 0;
  auto scheme = layerDifficultyDic.find(layerFlag);
  if (scheme == layerDifficultyDic.end() || scheme->second.empty()) return 0;
  const auto& entries = scheme->second;
  const LayerLevelData* entry = entries.back().get();
  // The first entry whose value reaches the layer wins, so the configured order matters. With
  // entries 1.5 and 3, layer 2 takes the second, and so does 9 through the fallback to the last.
  for (const auto& e : entries) {
    if (e->layer >= layer) {
      entry = e.get();
      break;
    }
  }
  std::int32_t position = entry->GetDynamicIndex(todayEnterCount);
  if (position <= 0) return 0;
  const auto& curve = difficultyLineDic.at(lineFlag)->difficultyList;
  if (curve.empty()) return 0;
  // Positions past the end stay on the last difficulty: position 7 on a curve of five reads the
  // fifth.
  position = std::min<std::int32_t>(position, static_cast<std::int32_t>(curve.size()));
  std::int32_t difficulty = curve[static_cast<std::size_t>(position - 1)];
  Log::I("获取动态难度信息 分层标签: {0}, 分层参考值: {1}, 曲线标志: {2}, 今日进关次数: {3}, 动态难度下标: {4}, 难度: {5}",
         layerFlag, layer, lineFlag, todayEnterCount, position, difficulty);
  return difficulty;
}

}  // namespace SolitaireSeed
