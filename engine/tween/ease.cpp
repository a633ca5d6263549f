/*
 * Turns a tween's linear progress into eased progress, with no state kept between calls. Evaluate
 * pins both ends, then picks the formula for the ease; the three bounce eases are all built from
 * OutBounce. The InOut forms squeeze the In curve into the first half and the Out curve into the
 * second, meeting at 0.5. Back and elastic curves leave the 0 to 1 range on the way, so callers
 * must accept values outside it.
 */
#include <cmath>

#include "engine/tween/tween.h"

namespace engine {
namespace {

constexpr float kHalfPi = kPi / 2;

// Four parabolas of equal curvature, each reaching 1 where it meets the next. Subtracting the
// middle of an arc centres it, and the added constant is its lowest point: t = 0.5 falls in the
// second arc and gives 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
  if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  // Makes the ends exact, which some formulas are not: InExpo at 0 would give 2^-10, about 0.001.
  // It also keeps the square roots below from going negative.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  constexpr float s = 1.70158f;       // back overshoot
  constexpr float s2 = s * 1.525f;
  constexpr float p = 0.3f;            // elastic period
  switch (ease) {
    case Ease::Unset:
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    // The halves mirror each other: 0.25 gives 0.125 and 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: { float u = t - 1; return 1 - u * u * u * u; }
    case Ease::InOutQuart: { if (t < 0.5f) return 8 * t * t * t * t; float u = t - 1; return 1 - 8 * u * u * u * u; }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: { float u = t - 1; return 1 + u * u * u * u * u; }
    case Ease::InOutQuint: { if (t < 0.5f) return 16 * t * t * t * t * t; float u = t - 1; return 1 + 16 * u * u * u * u * u; }
    case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: { float u = t - 1; return std::sqrt(1 - u * u); }
    case Ease::InOutCirc: {
      if (t < 0.5f) return 0.5f * (1 - std::sqrt(1 - 4 * t * t));
      float u = 2 * t - 2;
      return 0.5f * (std::sqrt(1 - u * u) + 1);
    }
    // The quarter-period shift puts a peak of the sine at t = 1, so the swing ends on exactly 1.
    case Ease::InElastic: return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1 - p / 4) * (2 * kPi) / p);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t - p / 4) * (2 * kPi) / p) + 1;
    case Ease::InOutElastic: {
      constexpr float q = p * 1.5f;
      // u runs from -1 to 1; at u = 0 both halves give 0.5.
      float u = 2 * t - 1;
      if (u < 0) return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - q / 4) * (2 * kPi) / q);
      return 0.5f * std::pow(2.0f, -10 * u) * std::sin((u - q / 4) * (2 * kPi) / q) + 1;
    }
    // Dips to about -0.1 near t = 0.42 before rising to 1.
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: { float u = t - 1; return u * u * ((s + 1) * u + s) + 1; }
    case Ease::InOutBack: {
      float u = 2 * t;
      if (u < 1) return 0.5f * (u * u * ((s2 + 1) * u - s2));
      u -= 2;
      return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
    }
    // The Out curve turned round in both time and value.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? 0.5f * (1 - OutBounce(1 - 2 * t)) : 0.5f * OutBounce(2 * t - 1) + 0.5f;
  }
  return t;
}

}  // namespace engine
