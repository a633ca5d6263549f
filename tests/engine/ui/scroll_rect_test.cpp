// The scroll frame's edge rules, spring and inertia stepped at a fixed frame
// time against numbers worked out by hand, its normalized position and its
// change report.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/controls/scroll_rect.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

constexpr float kDt = 1.0f / 60;

// A 500 x 500 view (the frame's own rectangle, centred on the origin, so
// screen points are view points) over a 500 x 1000 content hanging from the
// view's top edge.
class ScrollRectTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    view = Rect("Scroll");
    view->set_sizeDelta({500, 500});
    content = Rect("Content", view);
    content->SetLayout({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {500, 1000});
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->set_content(content);
    scroll->set_horizontal(false);
    Step();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) player->Step(kDt);
  }
  PointerEventData Pointer(Vector2 at, InputButton button = InputButton::Left) {
    PointerEventData d(nullptr);
    d.position = at;
    d.button = button;
    return d;
  }
  void Drag(Vector2 from, Vector2 to, InputButton button = InputButton::Left) {
    PointerEventData d = Pointer(from, button);
    scroll->OnInitializePotentialDrag(d);
    scroll->OnBeginDrag(d);
    d.position = to;
    scroll->OnDrag(d);
    scroll->OnEndDrag(d);
  }
  float y() const { return content->anchoredPosition().y; }

  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
};

TEST_F(ScrollRectTest, ElasticPullPastTheTopSpringsBack) {
  // Pulled 100 down past the top of the 500-unit view: 500 (1 - 1/(1 + 100 * 0.55 / 500)).
  Drag({0, 0}, {0, -100});
  EXPECT_NEAR(y(), -49.549549f, 1e-3);
  // After release, the spring with smooth time 0.1 s, frame by frame.
  const float want[][2] = {{-47.346617f, 236.733083f}, {-42.414023f, 339.312183f}, {-36.475497f, 364.754968f}};
  for (auto& w : want) {
    Step();
    EXPECT_NEAR(y(), w[0], 1e-3);
    EXPECT_NEAR(scroll->velocity().y, w[1], 1e-2);
  }
  Step(120);
  EXPECT_NEAR(y(), 0, 1e-3);
  EXPECT_EQ(scroll->velocity().y, 0);  // snapped to zero below 1 unit/s
}

TEST_F(ScrollRectTest, RubberBandFormula) {
  EXPECT_NEAR(ScrollRect::RubberDelta(100, 500), 49.549549f, 1e-4);
  EXPECT_NEAR(ScrollRect::RubberDelta(-100, 500), -49.549549f, 1e-4);
  EXPECT_EQ(ScrollRect::RubberDelta(0, 500), 0);
}

TEST_F(ScrollRectTest, InertiaDeceleratesByTheRatePerSecond) {
  scroll->set_movementType(ScrollRect::MovementType::Unrestricted);
  scroll->set_velocity({0, 1000});
  Step(60);
  // 13.5 % left after one second; the distance is the sum of the 60 steps.
  EXPECT_NEAR(scroll->velocity().y, 135.0f, 0.05f);
  EXPECT_NEAR(y(), 424.796f, 0.05f);
  Step(600);
  EXPECT_EQ(scroll->velocity().y, 0);  // stopped below 1 unit/s
  float stopped = y();
  Step(5);
  EXPECT_EQ(y(), stopped);
}

TEST_F(ScrollRectTest, ClampedNeverPassesAnEdge) {
  scroll->set_movementType(ScrollRect::MovementType::Clamped);
  PointerEventData wheel = Pointer({0, 0});
  wheel.scrollDelta = {0, -2000};  // far past the bottom end
  scroll->OnScroll(wheel);
  EXPECT_FLOAT_EQ(y(), 500);  // the content's bottom at the view's bottom
  wheel.scrollDelta = {0, 50};
  scroll->OnScroll(wheel);
  EXPECT_FLOAT_EQ(y(), 450);
  // A drag past the top stops at it, and a fling does too.
  Drag({0, 0}, {0, -900});
  EXPECT_FLOAT_EQ(y(), 0);
  scroll->set_velocity({0, -3000});
  Step(30);
  EXPECT_FLOAT_EQ(y(), 0);
}

TEST_F(ScrollRectTest, UnrestrictedFollowsThePointer) {
  scroll->set_movementType(ScrollRect::MovementType::Unrestricted);
  Drag({0, 0}, {0, -100});
  EXPECT_FLOAT_EQ(y(), -100);
}

TEST_F(ScrollRectTest, WheelScrollSensitivityAndTheSlowerSpring) {
  scroll->set_scrollSensitivity(2);
  PointerEventData wheel = Pointer({0, 0});
  wheel.scrollDelta = {0, 30};  // up past the top: elastic lets it go, then springs back
  scroll->OnScroll(wheel);
  EXPECT_FLOAT_EQ(y(), -60);
  Step();
  // A frame with a wheel scroll uses three times the smooth time (0.3 s).
  float s = 0.3f, w = 2 / s, x = w * kDt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float k = (0 + w * -60) * kDt;
  EXPECT_NEAR(y(), (-60 + k) * e, 1e-3);
}

TEST_F(ScrollRectTest, OnlyThePrimaryButtonDrags) {
  Drag({0, 0}, {0, 200}, InputButton::Right);
  EXPECT_EQ(y(), 0);
  EXPECT_FALSE(scroll->dragging());
}

TEST_F(ScrollRectTest, NormalizedPositionBothWays) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);  // at the top
  scroll->set_verticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(y(), 500);
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(y(), 250);
  // A change of 0.01 units or less is ignored, velocity included.
  scroll->set_velocity({0, 42});
  scroll->set_verticalNormalizedPosition(0.5f + 0.00001f);
  EXPECT_FLOAT_EQ(y(), 250);
  EXPECT_EQ(scroll->velocity().y, 42);
  // Values outside 0..1 are not clamped.
  scroll->set_verticalNormalizedPosition(1.2f);
  EXPECT_FLOAT_EQ(y(), -100);
}

TEST_F(ScrollRectTest, ShortContentReadsByItsEdgeNotZeroOverZero) {
  content->set_sizeDelta({500, 200});
  scroll->UpdateBounds();
  EXPECT_FLOAT_EQ(scroll->contentBounds().size().y, 500);  // stretched to the view, aligned at the top
  EXPECT_FLOAT_EQ(scroll->contentBounds().center.y, 0);
  EXPECT_FALSE(scroll->vScrollingNeeded());
  float n = scroll->verticalNormalizedPosition();
  EXPECT_FALSE(std::isnan(n));
  EXPECT_EQ(n, 0);
}

TEST_F(ScrollRectTest, ValueChangedAtMostOncePerFrameAndOnlyOnChange) {
  std::vector<Vector2> seen;
  scroll->onValueChanged().AddListener([&](Vector2 p) { seen.push_back(p); });
  Step(3);
  EXPECT_TRUE(seen.empty());
  scroll->set_verticalNormalizedPosition(0.5f);
  scroll->set_verticalNormalizedPosition(0.25f);
  Step();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0].y, 0.25f, 1e-5);
  Step(3);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScrollRectTest, ScrollbarFollowsAndDrivesThePosition) {
  RectTransform* barRect = Rect("Bar", view);
  barRect->set_sizeDelta({20, 500});
  RectTransform* area = Rect("Area", barRect);
  area->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* handle = Rect("Handle", area);
  auto* bar = barRect->gameObject()->AddComponent<Scrollbar>();
  bar->set_direction(Scrollbar::Direction::BottomToTop);
  bar->set_handleRect(handle);
  scroll->set_verticalScrollbar(bar);
  scroll->set_verticalNormalizedPosition(0.5f);
  Step();
  EXPECT_NEAR(bar->size(), 0.5f, 1e-5);  // half the content is in view
  EXPECT_NEAR(bar->value(), 0.5f, 1e-5);
  EXPECT_NEAR(handle->anchorMin().y, 0.25f, 1e-5);
  EXPECT_NEAR(handle->anchorMax().y, 0.75f, 1e-5);
  bar->set_value(1);  // the bar moves the content back to the top
  EXPECT_NEAR(y(), 0, 1e-3);
  // Auto-hide: the bar goes when the content fits.
  scroll->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHide);
  content->set_sizeDelta({500, 300});
  Step();
  EXPECT_FALSE(barRect->gameObject()->activeSelf());
  content->set_sizeDelta({500, 900});
  Step();
  EXPECT_TRUE(barRect->gameObject()->activeSelf());
}

TEST_F(ScrollRectTest, WithoutContentNothingMovesAndNothingCrashes) {
  scroll->set_content(nullptr);
  PointerEventData d = Pointer({0, 0});
  scroll->OnBeginDrag(d);
  scroll->OnDrag(d);
  scroll->OnScroll(d);
  Step(2);
  EXPECT_FALSE(scroll->IsActive());
  scroll->UpdateBounds();
  EXPECT_EQ(scroll->contentBounds().size().y, 0);
  scroll->set_content(content);
  Object::DestroyImmediate(content->gameObject());
  Step(2);
  EXPECT_FALSE(scroll->IsActive());
}

}  // namespace
