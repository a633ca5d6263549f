/*
 * Builds colour and alpha tweens for sprites and UI graphics. Each public function supplies only a
 * getter and a setter; ObjectTween wraps them in a tween that checks the object at each access,
 * then registers it.
 */
#include "engine/anim/anim_tweens.h"

#include "engine/render/renderers.h"
#include "engine/ui/graphic.h"

namespace engine::anim {

namespace {

// A tween that reads and writes through `obj` while it lives; killed with it.
template <class T, class O>
std::shared_ptr<Tweener<T>> ObjectTween(O* obj, T end, float duration, T (*get)(O&), void (*set)(O&, T)) {
  // The closures hold this reference, not the raw pointer, so a tween that outlasts its object
  // reads a default value and writes nothing.
  Ref<O> ref(obj);
  auto t = std::make_shared<Tweener<T>>(
      [ref, get]() -> T {
        O* p = ref.Get();
        return p ? get(*p) : T{};
      },
      [ref, set](T v) {
        if (O* p = ref.Get()) set(*p, v);
      },
      end, duration);
  t->alive = [ref] { return ref.Get() != nullptr; };
  t->SetTarget(obj);
  // Registered last, once the liveness check and the target are in place.
  Twirl::Register(t);
  return t;
}

using render::SpriteRenderer;

}  // namespace

std::shared_ptr<Tweener<Color>> DOColor(SpriteRenderer* sprite, Color end, float duration) {
  // The template arguments are spelled out because a lambda does not convert to a function pointer
  // during deduction. For the same reason these lambdas must capture nothing.
  return ObjectTween<Color, SpriteRenderer>(
      sprite, end, duration, [](SpriteRenderer& s) { return s.color; }, [](SpriteRenderer& s, Color c) { s.color = c; });
}

std::shared_ptr<Tweener<float>> DOFade(SpriteRenderer* sprite, float endAlpha, float duration) {
  return ObjectTween<float, SpriteRenderer>(
      sprite, endAlpha, duration, [](SpriteRenderer& s) { return s.color.a; },
      [](SpriteRenderer& s, float a) { s.color.a = a; });
}

std::shared_ptr<Tweener<Color>> DOColor(ui::Graphic* graphic, Color end, float duration) {
  return ObjectTween<Color, ui::Graphic>(
      graphic, end, duration, [](ui::Graphic& g) { return g.color(); },
      [](ui::Graphic& g, Color c) { g.set_color(c); });
}

std::shared_ptr<Tweener<float>> DOFade(ui::Graphic* graphic, float endAlpha, float duration) {
  return ObjectTween<float, ui::Graphic>(
      graphic, endAlpha, duration, [](ui::Graphic& g) { return g.color().a; },
      [](ui::Graphic& g, float a) {
        // Alpha is changed on a copy and written back through the setter, which a direct write to
        // the field would bypass.
        Color c = g.color();
        c.a = a;
        g.set_color(c);
      });
}

}  // namespace engine::anim
