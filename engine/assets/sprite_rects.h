// Rects and pivots as sprite and atlas payloads write them ([x, y, w, h] and
// [x, y]); a missing or malformed value gives the fallback.
#pragma once
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/math.h"

namespace engine {

inline Rect WholeRect(const Texture2D& t) {
  return Rect{0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())};
}

inline Rect RectFrom(const nlohmann::json& j, Rect fallback) {
  if (j.is_array() && j.size() == 4)
    return Rect{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
  return fallback;
}

inline Vector2 PivotFrom(const nlohmann::json& j) {
  if (j.is_array() && j.size() == 2) return Vector2{j[0].get<float>(), j[1].get<float>()};
  return Vector2{0.5f, 0.5f};
}

}  // namespace engine
