/*
 * Checks the arithmetic and the bookkeeping of the transform hierarchy. Most position checks use
 * one parent that is moved, turned and scaled at once, so a wrong order of these operations
 * changes the result. The other tests edit parent and child links and look at both ends of them.
 */
#include "engine/core/transform.h"

#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Compares with a tolerance, since a turn by 90 degrees isn't exact in floating point.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class TransformTest : public enginetest::EngineTest {
 protected:
  // A parent at (10,0,0), turned 90 degrees about Y, scaled 2.
  Transform* MakeParent() {
    Transform* p = GameObject::Create("Parent")->transform();
    p->set_localPosition({10, 0, 0});
    p->set_localEulerAngles({0, 90, 0});
    p->set_localScale({2, 2, 2});
    return p;
  }
};

TEST_F(TransformTest, WorldFromLocalThroughTheChain) {
  Transform* p = MakeParent();
  Transform* c = GameObject::Create("Child")->transform();
  c->SetParent(p, false);
  c->set_localPosition({1, 0, 0});
  // Scaled to 2, turned onto -Z, moved by the parent's position.
  ExpectNear(c->position(), {10, 0, -2}, "position");
  // Step by step: (1,0,0) becomes (2,0,0), then (0,0,-2), then (10,0,-2).
  ExpectNear(c->lossyScale(), {2, 2, 2}, "scale");
  ExpectNear(c->eulerAngles(), {0, 90, 0}, "rotation");
  ExpectNear(p->InverseTransformPoint(c->position()), {1, 0, 0}, "inverse");

  Transform* g = GameObject::Create("Grandchild")->transform();
  g->SetParent(c, false);
  g->set_position({0, 5, 0});
  ExpectNear(g->position(), {0, 5, 0}, "set world position");
  // Setting the world position had to work backwards through two ancestors to a local value; this
  // takes that value forward again.
  ExpectNear(c->TransformPoint(g->localPosition()), {0, 5, 0}, "round trip");
}

TEST_F(TransformTest, SetParentKeepsOrResetsWorldValues) {
  struct Case {
    bool worldPositionStays;
    Vector3 local, world, localScale;
  };
  // In the first case the child is (2,0,0) away from the parent; undoing the turn gives (0,0,2)
  // and undoing the scale (0,0,1), while scale 1 becomes 1/2. In the second, local (12,0,0) is
  // scaled to 24, turned to (0,0,-24) and moved to (10,0,-24).
  const Case cases[] = {
      // Keeping world values: the child stays at (12,0,0) with scale 1.
      {true, {0, 0, 1}, {12, 0, 0}, {0.5f, 0.5f, 0.5f}},
      // Keeping local values: the child moves with its new parent.
      {false, {12, 0, 0}, {10, 0, -24}, {1, 1, 1}},
  };
  for (const Case& k : cases) {
    Transform* p = MakeParent();
    Transform* c = GameObject::Create("Child")->transform();
    c->set_localPosition({12, 0, 0});
    c->SetParent(p, k.worldPositionStays);
    EXPECT_EQ(c->parent(), p);
    ExpectNear(c->localPosition(), k.local, "local");
    ExpectNear(c->position(), k.world, "world");
    ExpectNear(c->localScale(), k.localScale, "local scale");
    // Back to the root keeping world values: local equals world.
    Vector3 before = c->position();
    c->SetParent(nullptr, true);
    ExpectNear(c->localPosition(), before, "unparented");
    EXPECT_EQ(p->childCount(), 0);
  }
}

TEST_F(TransformTest, HierarchyEditing) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  Transform* c = GameObject::Create("C")->transform();
  b->SetParent(a);
  c->SetParent(a);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(c->GetSiblingIndex(), 1);
  c->SetAsFirstSibling();
  EXPECT_EQ(a->GetChild(0), c);
  // An index past the end gives null.
  EXPECT_EQ(a->GetChild(5), nullptr);
  EXPECT_EQ(a->Find("B"), b);
  EXPECT_EQ(c->root(), a);
  EXPECT_TRUE(b->IsChildOf(a));
  EXPECT_FALSE(a->IsChildOf(b));

  // A cycle is refused and leaves the hierarchy as it was.
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(Logged("descendants"));

  // Cleared first, because the edits above may have set the flags.
  a->hasChanged = b->hasChanged = false;
  a->Translate({1, 0, 0});
  EXPECT_TRUE(b->hasChanged) << "a move of the parent marks the children";

  a->DetachChildren();
  EXPECT_EQ(a->childCount(), 0);
  EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(TransformTest, DestroyedChildLeavesItsParent) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  b->SetParent(a);
  // Takes effect within the call, so the count is right without stepping a frame.
  Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(a->childCount(), 0);
}

}  // namespace
