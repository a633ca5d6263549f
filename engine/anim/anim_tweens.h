// Tweens of drawing state the tween library cannot see from engine/tween:
// the colour and alpha of sprites (and of UI graphics, through the same
// colour field). The tween's target is the renderer (Twirl::Kill(renderer)),
// and it dies with it.
//
//   engine::anim::DOFade(sprite, 0, 0.3f)->SetDelay(0.5f);
#pragma once
#include <memory>

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine::render {
class SpriteRenderer;
}
namespace engine::ui {
class Graphic;
}

namespace engine::anim {

std::shared_ptr<Tweener<Color>> DOColor(render::SpriteRenderer* sprite, Color endValue, float duration);
// Only the alpha moves; the colour channels stay as they are at each step.
std::shared_ptr<Tweener<float>> DOFade(render::SpriteRenderer* sprite, float endAlpha, float duration);
// UI graphics (images, text): through the graphic's colour, which marks it for rebuilding.
std::shared_ptr<Tweener<Color>> DOColor(ui::Graphic* graphic, Color endValue, float duration);
std::shared_ptr<Tweener<float>> DOFade(ui::Graphic* graphic, float endAlpha, float duration);

}  // namespace engine::anim
