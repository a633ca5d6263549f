// The canvas raycaster's screen boxes: an overlay raycast through them gives
// exactly what the exact test over every graphic gives (same graphics, same
// order), over awkward transforms, and a change made after a raycast is seen
// by the next one without waiting for a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/events/graphic_raycaster.h"
#include "engine/ui/graphic.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Compares two routes to the same answer at many screen points: the raycaster's member Raycast,
// which goes through the screen boxes, and the static GraphicRaycaster::Raycast, which is handed
// every graphic registered for the canvas. The fixture builds one canvas; a test adds graphics
// under it, steps a frame so that they get their depths, then walks the grid. The second test also
// reads rebuilds() to tell boxes that were kept from boxes taken again.
class RaycastBoxesTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    root = Rect("Canvas");
    canvas = root->gameObject()->AddComponent<Canvas>();
    raycaster = root->gameObject()->AddComponent<GraphicRaycaster>();
    raycaster->ignoreReversedGraphics = false;  // compared with the bare exact test
  }
  Graphic* Add(const std::string& name, RectTransform* parent, Vector2 pos, Vector2 size) {
    RectTransform* r = Rect(name, parent);
    r->set_sizeDelta(size);
    r->set_anchoredPosition(pos);
    return r->gameObject()->AddComponent<Graphic>();
  }
  std::vector<GameObject*> ThroughBoxes(Vector2 p) {
    PointerEventData d(nullptr);
    d.position = p;
    std::vector<RaycastResult> hits;
    raycaster->Raycast(d, hits);
    std::vector<GameObject*> out;
    for (auto& h : hits) out.push_back(h.gameObject());
    return out;
  }
  std::vector<GameObject*> Exact(Vector2 p) {
    std::vector<Graphic*> got;
    // The null camera makes this an overlay test, with the point used as screen coordinates. The
    // hits are copied out in the order found, so comparing the vectors checks order as well as
    // membership.
    GraphicRaycaster::Raycast(nullptr, p, GraphicRegistry::GetGraphicsForCanvas(canvas), got);
    std::vector<GameObject*> out;
    for (Graphic* g : got) out.push_back(g->gameObject());
    return out;
  }
  // Every point of a grid over the screen (and past its edges); returns the hits seen.
  int ExpectSameOnGrid(const std::string& what) {
    int hits = 0;
    // 89 columns by 69 rows, 6141 points. The step of 5 is exact in float, so both end values are
    // visited.
    for (float x = -20; x <= 420; x += 5)
      for (float y = -20; y <= 320; y += 5) {
        auto want = Exact({x, y});
        EXPECT_EQ(ThroughBoxes({x, y}), want) << what << " at " << x << "," << y;
        // Counts the exact test's hits, one for each graphic at each point: a point over two
        // graphics adds 2.
        hits += static_cast<int>(want.size());
      }
    return hits;
  }
  void Step() { player->Step(1.0f / 60); }

  RectTransform* root = nullptr;
  Canvas* canvas = nullptr;
  GraphicRaycaster* raycaster = nullptr;
};

TEST_F(RaycastBoxesTest, OverlayRaycastGivesTheExactTestsHitsAndOrder) {
  Add("Plain", root, {-120, 60}, {50, 40});
  // The signs are mixed, so some edges move in and others out. Boxes taken from the bare rectangle
  // would lose the hits in the widened strips.
  Add("Padded", root, {-40, 60}, {50, 40})->set_raycastPadding({5, -6, -4, 3});
  // 20 wide less 15 on each side leaves -10: the padded area is inside out and must contain no
  // point.
  Add("PaddedAway", root, {20, 60}, {20, 20})->set_raycastPadding({15, 0, 15, 0});  // never hit
  RectTransform* scaled = Rect("Scaled", root);
  scaled->set_localScale({2, 0.5f, 1});
  scaled->set_anchoredPosition({30, -20});
  Add("InScaled", scaled, {10, 10}, {30, 60});
  RectTransform* flipped = Rect("Flipped", root);
  // Mirroring swaps left and right, so a box has to take its minimum and maximum over the corners,
  // not trust their order.
  flipped->set_localScale({-1, 1, 1});
  flipped->set_anchoredPosition({100, 40});
  Add("InFlipped", flipped, {15, 0}, {40, 30});
  RectTransform* turned = Rect("Turned", root);
  // At 30 degrees the 80 x 30 rectangle needs a box of about 84 x 66. The box's corners lie
  // outside the graphic, so passing the box alone must not count as a hit.
  turned->set_localEulerAngles({0, 0, 30});
  turned->set_anchoredPosition({-100, -60});
  Add("InTurned", turned, {0, 0}, {80, 30});
  Add("Tilted", root, {150, -80}, {60, 60})->transform()->set_localEulerAngles({0, 60, 0});
  // Nearly edge on: 60 high times cos 89.5 leaves about half a pixel.
  Add("EdgeOn", root, {-150, -100}, {60, 60})->transform()->set_localEulerAngles({89.5f, 0, 0});
  RectTransform* sheared = Rect("Sheared", root);
  sheared->set_localScale({3, 1, 1});
  sheared->set_anchoredPosition({60, 100});
  // A rotation under a parent scaled unevenly gives a skewed outline, which no single rotation and
  // scale of the rectangle describes.
  Add("InSheared", sheared, {0, 0}, {20, 30})->transform()->set_localEulerAngles({40, 30, 0});
  Add("ZeroWide", root, {-60, -110}, {40, 40})->transform()->set_localScale({0, 1, 1});
  // Only 5 units each way from "Plain", so points over both give two hits and their order is
  // tested.
  Add("Overlap", root, {-115, 55}, {30, 30});
  Step();
  for (Graphic* g : GraphicRegistry::GetGraphicsForCanvas(canvas)) ASSERT_GE(g->depth(), 0);
  // Two empty lists also compare equal; the floor of 200 shows that the grid really met graphics.
  EXPECT_GT(ExpectSameOnGrid("built"), 200);
}

// Each change right after a raycast, with no frame between: the next raycast
// takes the boxes again and agrees with the exact test.
TEST_F(RaycastBoxesTest, ChangesAreSeenByTheNextRaycast) {
  Graphic* a = Add("A", root, {-100, 0}, {60, 60});
  Graphic* b = Add("B", root, {50, 30}, {80, 40});
  RectTransform* group = Rect("Group", root);
  Graphic* c = Add("C", group, {0, -80}, {40, 40});
  Graphic* spare = Add("Spare", root, {120, -100}, {30, 30});
  Step();
  ExpectSameOnGrid("first");
  const std::uint64_t built = raycaster->screenBoxes().rebuilds();
  ThroughBoxes({0, 0});
  EXPECT_EQ(raycaster->screenBoxes().rebuilds(), built) << "nothing changed: the boxes are kept";

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes pile up: each applies to the scene the earlier ones left. "enabled" needs
  // "disabled" before it, and "destroyed" stays last because earlier entries use `a`.
  const std::vector<Change> changes = {
      {"anchored position", [&] { a->rectTransform()->set_anchoredPosition({-20, 40}); }},
      {"size", [&] { b->rectTransform()->set_sizeDelta({20, 100}); }},
      {"pivot", [&] { b->rectTransform()->set_pivot({0, 0}); }},
      {"parent moved", [&] { group->set_localPosition({40, 20, 0}); }},
      {"parent scaled", [&] { group->set_localScale({2, 2, 1}); }},
      {"parent rectangle", [&] { group->set_sizeDelta({300, 10}); }},
      {"padding", [&] { a->set_raycastPadding({-10, -10, -10, -10}); }},
      {"not a target", [&] { b->raycastTarget = false; }},
      {"reparented", [&] { c->transform()->SetParent(root, true); }},
      {"disabled", [&] { spare->set_enabled(false); }},
      {"enabled", [&] { spare->set_enabled(true); }},
      {"canvas scale", [&] { canvas->set_scaleFactor(2); }},
      {"destroyed", [&] { Object::DestroyImmediate(a->gameObject()); }},
  };
  for (const Change& ch : changes) {
    ch.apply();
    ExpectSameOnGrid(ch.what);
    Step();  // the frame's drawing numbers depths again (a re-enabled graphic)
    ExpectSameOnGrid(std::string(ch.what) + ", after a frame");
  }
  // A lower bound: the 13 changes and the frames between them must cause at least six rebuilds,
  // with no fixed number for each change.
  EXPECT_GT(raycaster->screenBoxes().rebuilds(), built + 5);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
