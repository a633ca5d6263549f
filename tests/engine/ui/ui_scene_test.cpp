// UI objects in scene and prefab files: rectangles, canvases and graphics set
// from the component registry's fields, copied with their values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/shadow.h"
#include "engine/ui/support/ui_fixture.h"
#include "engine/ui/text.h"

using namespace engine;
using namespace engine::ui;

namespace {

class UISceneTest : public uitest::UITest {};

TEST_F(UISceneTest, APrefabOfACanvasWithAnImageAndALabel) {
  const auto tree = nlohmann::json::parse(R"({
    "name": "Hud",
    "components": [
      {"type": "RectTransform"},
      {"type": "Canvas", "fields": {"sortingOrder": 3, "renderMode": 0}},
      {"type": "CanvasGroup", "fields": {"alpha": 0.25, "blocksRaycasts": false}}
    ],
    "children": [{
      "name": "Bar",
      "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                             "sizeDelta": [-20, 40], "anchoredPosition": [0, -5]}},
        {"type": "Image", "fields": {"color": [0, 0, 0, 0.5], "type": 3, "fillMethod": 0, "fillAmount": 0.5}}
      ],
      "children": [{
        "name": "Moves",
        "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
          {"type": "Text", "fields": {"text": "Moves 12", "fontSize": 20, "alignment": 4, "supportRichText": false}},
          {"type": "Outline", "fields": {"effectDistance": [2, -2]}}
        ]
      }]
    }]
  })");
  GameObject* hud = Instantiate(tree, nullptr);
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(errors.empty());
  auto* canvas = hud->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->sortingOrder(), 3);
  EXPECT_FLOAT_EQ(hud->GetComponent<CanvasGroup>()->alpha(), 0.25f);
  Canvas::ForceUpdateCanvases();
  // The canvas covers the 400 x 300 screen; the bar spans it less 10 each side, 40 tall, 5 below the top.
  auto* bar = dynamic_cast<RectTransform*>(hud->transform()->Find("Bar"));
  ASSERT_NE(bar, nullptr);
  auto corners = bar->GetWorldCorners();
  EXPECT_FLOAT_EQ(corners[0].x, 10);
  EXPECT_FLOAT_EQ(corners[2].x, 390);
  EXPECT_FLOAT_EQ(corners[2].y, 295);
  EXPECT_FLOAT_EQ(corners[0].y, 255);
  auto* image = bar->gameObject()->GetComponent<Image>();
  EXPECT_EQ(image->type(), Image::Type::Filled);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
  auto* label = hud->transform()->Find("Bar/Moves")->gameObject()->GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  // Without an anchored position in the file it sits at its anchors: stretched over the bar.
  auto labelCorners = label->rectTransform()->GetWorldCorners();
  EXPECT_FLOAT_EQ(labelCorners[0].y, 255);
  EXPECT_FLOAT_EQ(labelCorners[2].x, 390);
  EXPECT_EQ(label->text(), "Moves 12");
  EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
  EXPECT_FALSE(label->supportRichText());
  EXPECT_EQ(label->cachedTextGenerator().characterCount(), 8);
  // Four outline copies and the label itself: 5 x 8 quads.
  EXPECT_EQ(label->canvasRenderer().indices.size(), 5u * 8 * 6);
  // A copy carries every value.
  GameObject* copy = Instantiate(hud, nullptr);
  Canvas::ForceUpdateCanvases();
  auto* copied = copy->transform()->Find("Bar/Moves")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(copied->text(), "Moves 12");
  EXPECT_EQ(copied->fontSize(), 20);
  EXPECT_EQ(copy->transform()->Find("Bar")->gameObject()->GetComponent<Outline>(), nullptr);
  EXPECT_EQ(copied->gameObject()->GetComponent<Outline>()->effectDistance(), (Vector2{2, -2}));
  EXPECT_EQ(dynamic_cast<RectTransform*>(copy->transform()->Find("Bar"))->sizeDelta(), (Vector2{-20, 40}));
}

}  // namespace
