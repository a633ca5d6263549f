/*
 * Answers input queries from the current world's InputState and turns queued Simulate* events into
 * per-frame state. The Simulate* calls only fill queue fields; BeginFrameInternal drains them, so
 * what the getters report changes when a frame begins, not when an event is queued. The
 * multi-touch setter is the exception and writes its live flag at once.
 */
#include "engine/core/input.h"

#include "engine/core/world.h"

namespace engine {

namespace {
// With no current world, one function-local static state stands in, so callers still get a valid
// reference. Input queued there is not carried over to a world that appears later.
InputState& I() {
  static InputState idle;
  World* w = CurrentWorld();
  return w ? w->input : idle;
}
// The mouse getters test this before indexing, so button -1 or 3 reads as not pressed.
bool ValidButton(int b) { return b >= 0 && b < 3; }
}  // namespace

bool Input::GetKey(KeyCode key) { return I().held.count(static_cast<int>(key)) > 0; }
bool Input::GetKeyDown(KeyCode key) { return I().down.count(static_cast<int>(key)) > 0; }
bool Input::GetKeyUp(KeyCode key) { return I().up.count(static_cast<int>(key)) > 0; }
bool Input::anyKey() {
  const InputState& s = I();
  return !s.held.empty() || s.mouseHeld[0] || s.mouseHeld[1] || s.mouseHeld[2];
}
bool Input::anyKeyDown() {
  const InputState& s = I();
  return !s.down.empty() || s.mouseDown[0] || s.mouseDown[1] || s.mouseDown[2];
}
Vector3 Input::mousePosition() { return Vector3(I().mousePosition); }
bool Input::GetMouseButton(int button) { return ValidButton(button) && I().mouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && I().mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && I().mouseUp[button]; }
Vector2 Input::mouseScrollDelta() { return I().scroll; }
int Input::touchCount() { return static_cast<int>(I().touches.size()); }
Touch Input::GetTouch(int index) {
  const InputState& s = I();
  // An index out of range yields a default Touch, whose phase is Began, so test touchCount()
  // rather than the phase.
  if (index < 0 || index >= static_cast<int>(s.touches.size())) return Touch{};
  return s.touches[static_cast<size_t>(index)];
}
bool Input::multiTouchEnabled() { return I().multiTouch; }
void Input::set_multiTouchEnabled(bool v) { I().multiTouch = v; }

void Input::SimulateKeyDown(KeyCode key) { I().queuedKeys.emplace_back(static_cast<int>(key), true); }
void Input::SimulateKeyUp(KeyCode key) { I().queuedKeys.emplace_back(static_cast<int>(key), false); }
void Input::SimulateMousePosition(Vector2 p) {
  I().queuedMousePosition = p;
  I().mouseMoved = true;
}
void Input::SimulateMouseButton(int button, bool down) {
  if (ValidButton(button)) I().queuedButtons.emplace_back(button, down);
}
// Deltas add up: two calls with (0, 1) before a frame give (0, 2) in it.
void Input::SimulateScroll(Vector2 delta) { I().queuedScroll += delta; }
void Input::SimulateTouches(std::vector<Touch> touches) {
  InputState& s = I();
  s.queuedTouches = std::move(touches);
  s.touchesQueued = true;
}

void Input::BeginFrameInternal() {
  InputState& s = I();
  s.down.clear();
  s.up.clear();
  // Events replay in queue order, and only real changes count: a press of a held key records no
  // second down. A press and release in one queue leave the key in both down and up, but not in
  // held.
  for (auto [key, pressed] : s.queuedKeys) {
    if (pressed) {
      if (s.held.insert(key).second) s.down.insert(key);
    } else if (s.held.erase(key)) {
      s.up.insert(key);
    }
  }
  s.queuedKeys.clear();
  for (int b = 0; b < 3; ++b) s.mouseDown[b] = s.mouseUp[b] = false;
  for (auto [b, pressed] : s.queuedButtons) {
    if (pressed && !s.mouseHeld[b]) {
      s.mouseHeld[b] = true;
      s.mouseDown[b] = true;
    } else if (!pressed && s.mouseHeld[b]) {
      s.mouseHeld[b] = false;
      s.mouseUp[b] = true;
    }
  }
  s.queuedButtons.clear();
  if (s.mouseMoved) {
    s.mousePosition = s.queuedMousePosition;
    s.mouseMoved = false;
  }
  // Scroll falls back to zero in a frame with nothing queued, while mousePosition persists.
  s.scroll = s.queuedScroll;
  s.queuedScroll = {};
  // Scripted touches last for the frame that follows them.
  if (s.touchesQueued) {
    s.touches = std::move(s.queuedTouches);
    s.queuedTouches.clear();
    s.touchesQueued = false;
  } else {
    s.touches.clear();
  }
  // Must follow the touch update above: with multi-touch off, three queued touches shrink to the
  // first.
  if (!s.multiTouch && s.touches.size() > 1) s.touches.resize(1);
}

}  // namespace engine
