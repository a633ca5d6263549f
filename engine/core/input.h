// Keyboard, mouse and touch input. The headless player and tests drive it with the
// Simulate* calls; "down" and "up" states last for the frame that follows them.
#pragma once
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

// Names without a value count on from the one before: Alpha9 is 57, B is 98 and Z is 122, so
// inserting a name inside a run shifts those after it. Mouse0 to Mouse2 are tracked as keys;
// SimulateMouseButton does not set them.
enum class KeyCode : int {
  None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127, UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
  F1 = 282, Menu = 319, Mouse0 = 323, Mouse1 = 324, Mouse2 = 325,
};
// The unnamed parameter only selects the overload by enum type. The pairs are written by hand, so
// a new enumerator needs its own entry.
constexpr auto EnumNames(KeyCode) {
  using enum KeyCode;
  return engine::MakeEnumNames<KeyCode>({{"None", None}, {"Backspace", Backspace}, {"Tab", Tab},
      {"Return", Return}, {"Escape", Escape}, {"Space", Space}, {"Alpha0", Alpha0}, {"Alpha1", Alpha1},
      {"Alpha2", Alpha2}, {"Alpha3", Alpha3}, {"Alpha4", Alpha4}, {"Alpha5", Alpha5}, {"Alpha6", Alpha6},
      {"Alpha7", Alpha7}, {"Alpha8", Alpha8}, {"Alpha9", Alpha9}, {"A", A}, {"B", B}, {"C", C}, {"D", D},
      {"E", E}, {"F", F}, {"G", G}, {"H", H}, {"I", I}, {"J", J}, {"K", K}, {"L", L}, {"M", M}, {"N", N},
      {"O", O}, {"P", P}, {"Q", Q}, {"R", R}, {"S", S}, {"T", T}, {"U", U}, {"V", V}, {"W", W}, {"X", X},
      {"Y", Y}, {"Z", Z}, {"Delete", Delete}, {"UpArrow", UpArrow}, {"DownArrow", DownArrow},
      {"RightArrow", RightArrow}, {"LeftArrow", LeftArrow}, {"F1", F1}, {"Menu", Menu}, {"Mouse0", Mouse0},
      {"Mouse1", Mouse1}, {"Mouse2", Mouse2}});
}

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
constexpr auto EnumNames(TouchPhase) {
  using enum TouchPhase;
  return engine::MakeEnumNames<TouchPhase>({{"Began", Began}, {"Moved", Moved}, {"Stationary", Stationary},
      {"Ended", Ended}, {"Canceled", Canceled}});
}

// Input hands these fields on as they were queued; whoever calls SimulateTouches sets phase and
// deltaPosition for each frame.
struct Touch {
  int fingerId = 0;
  Vector2 position{};
  Vector2 deltaPosition{};
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

class Input {
 public:
  static bool GetKey(KeyCode key);
  // True only in the frame where the key went from released to held; after that GetKey alone
  // reports it.
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();
  // The z component is 0, since the stored position is a Vector2.
  static Vector3 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();
  static int touchCount();
  static Touch GetTouch(int index);
  static bool multiTouchEnabled();
  // Turning this off trims the touches at the next BeginFrameInternal, not those already visible
  // in the current frame.
  static void set_multiTouchEnabled(bool v);

  // Scripted input: takes effect for the next frame.
  static void SimulateKeyDown(KeyCode key);
  static void SimulateKeyUp(KeyCode key);
  // The last call before a frame wins, and the position then stays until another is applied.
  static void SimulateMousePosition(Vector2 p);
  static void SimulateMouseButton(int button, bool down);
  static void SimulateScroll(Vector2 delta);
  // Replaces touches queued earlier for the same frame. A finger held over several frames must be
  // queued again before each one.
  static void SimulateTouches(std::vector<Touch> touches);

  // Frame loop: applies queued input at the start of a frame.
  static void BeginFrameInternal();
};

}  // namespace engine
