// Rectangle maths against hand-computed values: anchors, pivots, offsets,
// edges, parent resizes, world corners, scene-file round trips.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Gives these tests their own suite name. Player, Rect helper and error list come from the
// fixture, which builds a new player for each test.
class RectTransformTest : public uitest::UITest {};

// x and y are the lower-left corner measured from the rectangle's own pivot, so they are zero or
// negative for pivots within 0..1. The checks are non-fatal, so one run reports every wrong
// component.
void ExpectRect(const engine::Rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

TEST_F(RectTransformTest, AnchorsPivotsAndSizeGiveRectAndLocalPosition) {
  // Parent 200 x 100 with its pivot at the centre: its rect is (-100, -50, 200, 100).
  struct Case {
    const char* what;
    // pos and size go in as anchored position and size delta. The size is added to the span
    // between the anchors, so a negative value insets a stretched rectangle.
    Vector2 aMin, aMax, pivot, pos, size;
    float rx, ry, rw, rh;  // rect
    float lx, ly;          // local position
  };
  // Worked row, "horizontal stretch, bottom": the anchors span 200 x 0, so the size is 200 - 40 by
  // 0 + 30 = 160 x 30. Pivot (0.5, 0) puts the rect at (-80, 0). The pivot's reference point
  // between the anchors is (0, -50) in the parent, and adding pos (0, 8) gives local position (0,
  // -42).
  const Case cases[] = {
      {"centred point anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 5}, {40, 20}, -20, -10, 40, 20, 10, 5},
      {"bottom-left anchor, pivot corner", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {40, 20}, 0, 0, 40, 20, -90, -45},
      {"top-right anchor, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -5}, {40, 20}, -40, -20, 40, 20, 90, 45},
      {"stretch both, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, -90, -40, 180, 80, 0, 0},
      {"stretch with pivot 0,0", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-20, -20}, 0, 0, 180, 80, -95, -45},
      {"horizontal stretch, bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-40, 30}, -80, 0, 160, 30, 0, -42},
      {"anchors 25..75 %", {0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, -50, -25, 100, 50, 0, 0},
  };
  auto* parent = Rect("Parent");
  parent->set_sizeDelta({200, 100});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* r = Rect(c.what, parent);
    r->SetLayout(c.aMin, c.aMax, c.pivot, c.pos, c.size);
    ExpectRect(r->rect(), c.rx, c.ry, c.rw, c.rh);
    EXPECT_FLOAT_EQ(r->localPosition().x, c.lx);
    EXPECT_FLOAT_EQ(r->localPosition().y, c.ly);
    // Local position is derived from the anchored one, so reading the latter back shows that the
    // input survives the conversion.
    EXPECT_FLOAT_EQ(r->anchoredPosition().x, c.pos.x);
    EXPECT_FLOAT_EQ(r->anchoredPosition().y, c.pos.y);
  }
}

TEST_F(RectTransformTest, OffsetsReadAndWriteTheEdgesAgainstTheAnchors) {
  auto* parent = Rect("Parent");
  parent->set_sizeDelta({200, 100});
  auto* r = Rect("Child", parent);
  // The uneven pivot makes the two x offsets differ: 4 + 5 = 9 and 4 - 15 = -11. A centred pivot
  // could not reveal swapped pivot weights.
  r->SetLayout({0, 0}, {1, 1}, {0.25f, 0.5f}, {4, 2}, {-20, -10});
  // offsetMin = pos - size * pivot; offsetMax = pos + size * (1 - pivot).
  EXPECT_FLOAT_EQ(r->offsetMin().x, 4 + 20 * 0.25f);
  EXPECT_FLOAT_EQ(r->offsetMin().y, 2 + 5);
  EXPECT_FLOAT_EQ(r->offsetMax().x, 4 - 20 * 0.75f);
  EXPECT_FLOAT_EQ(r->offsetMax().y, 2 - 5);
  // Insets of 10 left, 20 bottom, 30 right, 40 top.
  r->set_offsetMin({10, 20});
  // Each setter must leave the opposite edge where it was, which is why both offsets are read
  // again afterwards. The pair amounts to size delta (-40, -60) and anchored position (0, -10).
  r->set_offsetMax({-30, -40});
  EXPECT_FLOAT_EQ(r->offsetMin().x, 10);
  EXPECT_FLOAT_EQ(r->offsetMin().y, 20);
  EXPECT_FLOAT_EQ(r->offsetMax().x, -30);
  EXPECT_FLOAT_EQ(r->offsetMax().y, -40);
  // Parent rect (-100, -50, 200, 100): the child spans x -90..70, y -30..10.
  auto c = r->GetLocalCorners();
  // Local corners are relative to the child's pivot, so adding the local position brings them into
  // the parent's space. Index 0 is bottom-left and 2 is top-right.
  Vector3 bl = r->localPosition() + c[0], tr = r->localPosition() + c[2];
  EXPECT_FLOAT_EQ(bl.x, -90);
  EXPECT_FLOAT_EQ(bl.y, -30);
  EXPECT_FLOAT_EQ(tr.x, 70);
  EXPECT_FLOAT_EQ(tr.y, 10);
}

TEST_F(RectTransformTest, ParentResizeMovesAndStretchesChildrenAsAnchored) {
  auto* parent = Rect("Parent");
  parent->set_sizeDelta({200, 100});
  auto* corner = Rect("TopRight", parent);
  corner->SetLayout({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {30, 30});
  auto* stretch = Rect("Stretch", parent);
  stretch->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  auto* grand = Rect("Grandchild", stretch);
  grand->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 10});  // a strip along the top

  // Only the parent is touched. The values below must come from the change passing down two
  // levels, to the grandchild as well.
  parent->set_sizeDelta({400, 300});
  // Top-right corner follows: parent max corner (200, 150) minus 10.
  EXPECT_FLOAT_EQ(corner->localPosition().x, 190);
  EXPECT_FLOAT_EQ(corner->localPosition().y, 140);
  ExpectRect(corner->rect(), -30, -30, 30, 30);
  EXPECT_FLOAT_EQ(corner->anchoredPosition().x, -10);
  // Stretched child grows with the parent, and its own children follow.
  ExpectRect(stretch->rect(), -190, -140, 380, 280);
  // The strip takes its width from the stretched child, 380, and keeps its height of 10. Its pivot
  // is on its top edge, so it sits at that child's top, y 140.
  ExpectRect(grand->rect(), -190, -10, 380, 10);
  EXPECT_FLOAT_EQ(grand->localPosition().y, 140);
}

TEST_F(RectTransformTest, SizeWithAnchorsAndInsetFromEdges) {
  auto* parent = Rect("Parent");
  parent->set_sizeDelta({200, 100});
  auto* r = Rect("Child", parent);
  // Anchored to the parent's left half, full height: the anchors span 100 x 100. The setters must
  // subtract that span from the wanted size to get the size delta, so the vertical one is 40 - 100
  // = -60.
  r->SetLayout({0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 40);
  EXPECT_FLOAT_EQ(r->rect().width, 150);
  EXPECT_FLOAT_EQ(r->rect().height, 40);
  EXPECT_FLOAT_EQ(r->sizeDelta().x, 50);  // 150 - 0.5 * 200
  EXPECT_FLOAT_EQ(r->sizeDelta().y, -60);

  struct Case {
    RectTransform::Edge edge;
    float inset, size;
    float minX, maxX, minY, maxY;  // in the parent's space
  };
  // Only the axis of the named edge changes; the other keeps the full stretch. For Top, the
  // parent's upper edge is at 50, so inset 5 and size 20 give y 25..45 while x stays -100..100.
  const Case cases[] = {
      {RectTransform::Edge::Left, 10, 30, -90, -60, -50, 50},
      {RectTransform::Edge::Right, 10, 30, 60, 90, -50, 50},
      {RectTransform::Edge::Top, 5, 20, -100, 100, 25, 45},
      {RectTransform::Edge::Bottom, 5, 20, -100, 100, -45, -25},
  };
  for (const Case& c : cases) {
    auto* e = Rect("Edge", parent);
    e->SetLayout({0, 0}, {1, 1}, {0.3f, 0.6f}, {0, 0}, {0, 0});  // full stretch, odd pivot
    e->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
    Vector3 bl = e->localPosition() + e->GetLocalCorners()[0];
    Vector3 tr = e->localPosition() + e->GetLocalCorners()[2];
    SCOPED_TRACE(static_cast<int>(c.edge));
    // A tolerance is used because pivots 0.3 and 0.6 have no exact binary form, so the edges may
    // carry rounding.
    EXPECT_NEAR(bl.x, c.minX, 1e-4);
    EXPECT_NEAR(tr.x, c.maxX, 1e-4);
    EXPECT_NEAR(bl.y, c.minY, 1e-4);
    EXPECT_NEAR(tr.y, c.maxY, 1e-4);
  }
}

TEST_F(RectTransformTest, WorldCornersFollowScaleRotationAndParents) {
  auto* root = Rect("Root");
  root->set_sizeDelta({100, 100});
  root->set_localPosition({50, 50, 0});
  root->set_localScale({2, 2, 1});
  auto* r = Rect("Child", root);
  // Corners run clockwise from bottom-left. Each world value is 50 plus twice the root-space
  // value: the right edge is 50 + 2 * (10 + 20) = 110 and the top is 50 + 2 * 10 = 70.
  r->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 0}, {20, 10});
  auto w = r->GetWorldCorners();
  // Local rect (0,0)-(20,10) at local position (10, 0) under a parent at (50, 50) scaled 2.
  EXPECT_FLOAT_EQ(w[0].x, 70);
  EXPECT_FLOAT_EQ(w[0].y, 50);
  EXPECT_FLOAT_EQ(w[1].y, 70);  // top-left
  EXPECT_FLOAT_EQ(w[2].x, 110);
  EXPECT_FLOAT_EQ(w[3].y, 50);  // bottom-right
  r->set_localEulerAngles({0, 0, 90});
  w = r->GetWorldCorners();
  // Rotated a quarter turn counter-clockwise about its pivot (the bottom-left corner).
  EXPECT_NEAR(w[3].x, 70, 1e-4);
  // The bottom-right corner (20, 0) turns to (0, 20) about the pivot, and the root's scale makes
  // that 40 units up from y 50.
  EXPECT_NEAR(w[3].y, 90, 1e-4);
}

TEST_F(RectTransformTest, MovingAsATransformAndReparentingKeepAnchoredPositionTrue) {
  auto* a = Rect("A");
  a->set_sizeDelta({100, 100});
  auto* b = Rect("B");
  b->set_sizeDelta({300, 300});
  // B stands far from A, so a reparent that kept the world position would give a very different
  // result.
  b->set_localPosition({1000, 0, 0});
  auto* r = Rect("R", a);
  r->SetLayout({1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  // The anchor is A's top-right corner (50, 50), so writing the local position must update the
  // anchored one to (60 - 50, 40 - 50).
  r->set_localPosition({60, 40, 0});  // as a tween would
  EXPECT_FLOAT_EQ(r->anchoredPosition().x, 10);
  EXPECT_FLOAT_EQ(r->anchoredPosition().y, -10);
  // Keeping its local values under B (corner at 150, 150), its anchored position is read anew.
  r->SetParent(b, false);
  EXPECT_FLOAT_EQ(r->anchoredPosition().x, 60 - 150);
  b->set_sizeDelta({100, 100});  // B's corner moves to (50, 50); R keeps its anchored position
  // The kept anchored x of -90 is measured from the new corner: 50 - 90 = -40.
  EXPECT_FLOAT_EQ(r->localPosition().x, -40);
}

// Counts the notifications that reach a component beside the rectangle, so tests can check how
// many arrive as well as whether any do.
class DimensionProbe : public UIBehaviour {
 public:
  VDX_OBJECT_TYPE(DimensionProbe, UIBehaviour)
  int resized = 0, parentChanged = 0;
  void OnRectTransformDimensionsChange() override { ++resized; }
  void OnTransformParentChanged() override { ++parentChanged; }
};

TEST_F(RectTransformTest, ComponentsHearOnlyRealSizeChanges) {
  auto* parent = Rect("Parent");
  parent->set_sizeDelta({200, 100});
  auto* fixed = Rect("Fixed", parent);
  fixed->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto* stretched = Rect("Stretched", parent);
  stretched->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Probes are added after the layouts are set, so resizes made during set-up are not counted.
  auto* pf = fixed->gameObject()->AddComponent<DimensionProbe>();
  auto* ps = stretched->gameObject()->AddComponent<DimensionProbe>();
  parent->set_sizeDelta({300, 100});
  fixed->set_anchoredPosition({5, 5});  // a move is no resize
  EXPECT_EQ(pf->resized, 0);
  EXPECT_EQ(ps->resized, 1);
  // One reparent must report one parent change and one resize, from 300 x 100 down to 10 x 10.
  stretched->SetParent(fixed, false);
  EXPECT_EQ(ps->parentChanged, 1);
  EXPECT_EQ(ps->resized, 2);  // now stretched over a 10 x 10 parent
}

TEST_F(RectTransformTest, ReplacesThePlainTransformInPlace) {
  auto* parent = GameObject::Create("Parent");
  auto* go = GameObject::Create("Go");
  auto* kid = GameObject::Create("Kid");
  go->transform()->SetParent(parent->transform(), false);
  kid->transform()->SetParent(go->transform(), false);
  // Set before the swap, so the check further down shows that the values are carried over to the
  // new component.
  go->transform()->set_localPosition({3, 4, 5});
  auto* rt = RectTransform::Ensure(go);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(go->transform(), rt);
  EXPECT_EQ(go->GetComponent<Transform>(), rt);
  EXPECT_EQ(rt->parent(), parent->transform());
  // Links must be repaired in both directions: the parent's child slot and the kid's parent
  // pointer both have to name the new component.
  EXPECT_EQ(parent->transform()->GetChild(0), rt);
  EXPECT_EQ(kid->transform()->parent(), rt);
  EXPECT_EQ(rt->localPosition(), (Vector3{3, 4, 5}));
  EXPECT_EQ(RectTransform::Ensure(go), rt);  // asking again answers the same one
  EXPECT_EQ(go->AddComponent<RectTransform>(), rt);
}

TEST_F(RectTransformTest, SceneFilesCarryRectanglesThroughACopy) {
  auto* parent = Rect("Panel");
  parent->set_sizeDelta({200, 100});
  auto* r = Rect("Button", parent);
  r->SetLayout({1, 0}, {1, 0}, {1, 0}, {-8, 6}, {50, 20});
  GameObject* copy = Instantiate(parent->gameObject(), nullptr);
  ASSERT_NE(copy, nullptr);
  // The cast fails if the copy came back with a plain transform, which the value checks alone
  // would not tell apart.
  auto* cr = dynamic_cast<RectTransform*>(copy->transform()->GetChild(0));
  ASSERT_NE(cr, nullptr);
  EXPECT_EQ(cr->anchorMin(), (Vector2{1, 0}));
  EXPECT_EQ(cr->pivot(), (Vector2{1, 0}));
  EXPECT_EQ(cr->anchoredPosition(), (Vector2{-8, 6}));
  EXPECT_EQ(cr->sizeDelta(), (Vector2{50, 20}));
  // Local position follows from the layout and the copied parent's size: (100 - 8, -50 + 6) = (92,
  // -44).
  EXPECT_EQ(cr->localPosition(), r->localPosition());
  // The fixture collects logged errors and exceptions here, so a copy that complains fails even
  // when its values match.
  EXPECT_TRUE(errors.empty());
}

}  // namespace
