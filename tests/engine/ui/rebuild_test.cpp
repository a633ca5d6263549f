// The rebuild scheduler's order and its guards, and a graphic's mesh through
// the vertex stream that mesh effects rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_effect.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Checks the order of calls in a canvas update and the mesh that comes out of it. Registering an
// element only queues it; Canvas::ForceUpdateCanvases then runs the layout stages and after them
// the graphic stages. Element writes each callback to this log, which the fixture points at its
// own vector before elements are made, so a test can compare the whole sequence. ShiftEffect
// stands in the path of a real graphic's mesh, and the last test drives VertexHelper directly,
// with no canvas.
std::vector<std::string>* gLog = nullptr;

class Element : public UIBehaviour, public ICanvasElement {
 public:
  VDX_OBJECT_TYPE(Element, UIBehaviour)
  std::string tag;
  // Lets a test run code in the middle of a rebuild, such as an attempt to register again.
  std::function<void(CanvasUpdate)> during;
  void Rebuild(CanvasUpdate u) override {
    gLog->push_back(tag + ":" + NameOf(u));
    // Calling an empty std::function throws, and most elements here leave it unset.
    if (during) during(u);
  }
  Transform* elementTransform() const override { return transform(); }
  Object* elementObject() const override { return const_cast<Element*>(this); }
  void LayoutComplete() override { gLog->push_back(tag + ":layout complete"); }
  void GraphicUpdateComplete() override { gLog->push_back(tag + ":graphic complete"); }
};

class RebuildTest : public uitest::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Each test gets a fresh fixture object, so the pointer is set again and the log starts empty.
    gLog = &log;
  }
  Element* Make(const std::string& tag, RectTransform* parent = nullptr) {
    auto* rt = Rect(tag, parent);
    auto* e = rt->gameObject()->AddComponent<Element>();
    e->tag = tag;
    return e;
  }
  std::vector<std::string> log;
};

TEST_F(RebuildTest, LayoutStagesRunShallowestFirstThenGraphicStages) {
  Element* root = Make("root");
  Element* child = Make("child", root->rectTransform());
  Element* leaf = Make("leaf", child->rectTransform());
  // Registered deepest first, twice: queued once each, run by depth.
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(leaf);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(child);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(leaf);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(root);
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(leaf);
  // Four calls but three distinct elements: the second registration of `leaf` adds nothing.
  EXPECT_EQ(CanvasUpdateRegistry::layoutQueueCount(), 3);
  Canvas::ForceUpdateCanvases();
  // The stage is the outer loop: every element finishes PreLayout before any starts Layout. That
  // makes 3 stages x 3 elements, then 3 completions, then two graphic stages and a completion for
  // `leaf`, the only one queued for graphics: 15 entries.
  const std::vector<std::string> expected = {
      "root:PreLayout",  "child:PreLayout",  "leaf:PreLayout",  "root:Layout",
      "child:Layout",    "leaf:Layout",      "root:PostLayout", "child:PostLayout",
      "leaf:PostLayout", "root:layout complete", "child:layout complete", "leaf:layout complete",
      "leaf:PreRender",  "leaf:LatePreRender", "leaf:graphic complete"};
  EXPECT_EQ(log, expected);
  log.clear();
  Canvas::ForceUpdateCanvases();  // nothing queued any more
  EXPECT_TRUE(log.empty());
}

TEST_F(RebuildTest, DestroyedAndUnregisteredElementsAreSkippedAndReentryRefused) {
  Element* a = Make("a");
  Element* b = Make("b");
  Element* c = Make("c");
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(a);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(b);
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(c);
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(b);
  // `b` leaves by being unregistered, `c` by being destroyed after it was registered; neither may
  // be called.
  Object::DestroyImmediate(c->gameObject());
  bool refused = false, graphicOk = false, rebuilding = false;
  a->during = [&](CanvasUpdate u) {
    // Rebuild is called once for each stage. Acting in Layout alone makes a single refused
    // attempt, which is why exactly one error is expected below.
    if (u != CanvasUpdate::Layout) return;
    rebuilding = CanvasUpdateRegistry::IsRebuildingLayout();
    refused = !CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(a);
    graphicOk = CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(a);  // allowed: runs after layout
  };
  Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(rebuilding);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(graphicOk);
  EXPECT_EQ(errors.size(), 1u);  // the refused re-entry is logged
  for (const auto& l : log) EXPECT_EQ(l.substr(0, 2), "a:") << l;
  // The graphic registration made during layout is served by the same update, not held for the
  // next.
  EXPECT_NE(std::find(log.begin(), log.end(), "a:PreRender"), log.end());
  EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
}

// Moves every vertex of the stream right by `dx` and doubles the quads.
class ShiftEffect : public BaseMeshEffect {
 public:
  VDX_OBJECT_TYPE(ShiftEffect, BaseMeshEffect)
  float dx = 5;
  std::vector<UIVertex> seen;
  // Reads the mesh as a flat list of triangles, six vertices to a quad, and puts back a list twice
  // as long. `seen` keeps the input as it arrived, for the test to inspect.
  void ModifyMesh(VertexHelper& vh) override {
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    seen = stream;
    std::vector<UIVertex> out = stream;
    // Walks `stream` while appending to `out`, since growing the vector being walked would
    // invalidate the loop. `v` is a copy, so the originals stay unshifted.
    for (UIVertex v : stream) {
      v.position.x += dx;
      out.push_back(v);
    }
    // Replaces the mesh instead of adding to it: the test finds 12 vertices, not 4 + 12.
    vh.AddUIVertexTriangleStream(out);
  }
};

TEST_F(RebuildTest, GraphicMeshGoesThroughTheVertexStreamOfItsEffects) {
  auto* canvasRt = Rect("Canvas");
  canvasRt->gameObject()->AddComponent<Canvas>();
  auto* rt = Rect("Graphic", canvasRt);
  rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {20, 10});
  auto* g = rt->gameObject()->AddComponent<Graphic>();
  g->set_color({1, 0, 0, 1});
  auto* fx = rt->gameObject()->AddComponent<ShiftEffect>();
  Canvas::ForceUpdateCanvases();
  // One quad as a stream: six vertices, corners 0, 1, 2, 2, 3, 0 of
  // bottom-left, top-left, top-right, bottom-right.
  ASSERT_EQ(fx->seen.size(), 6u);
  const Vector3 corners[4] = {{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}};
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fx->seen[i].position, corners[order[i]]) << i;
    EXPECT_EQ(fx->seen[i].color, (Color32{255, 0, 0, 255}));
  }
  const CanvasRenderer& cr = g->canvasRenderer();
  ASSERT_EQ(cr.vertices.size(), 12u);
  ASSERT_EQ(cr.indices.size(), 12u);
  // Vertices 0 to 5 are the original quad and 6 to 11 the shifted one. Vertex 6 is corner 0, at 0
  // + 5, and vertex 8 is corner 2, at 20 + 5.
  EXPECT_FLOAT_EQ(cr.vertices[6].x, 5);
  EXPECT_FLOAT_EQ(cr.vertices[8].x, 25);
  // Disabling the effect rebuilds the plain quad.
  fx->set_enabled(false);
  Canvas::ForceUpdateCanvases();
  // With no effect the mesh is never expanded into a stream, so its two triangles share corners: 4
  // vertices instead of 6.
  EXPECT_EQ(g->canvasRenderer().vertices.size(), 4u);
  EXPECT_EQ(g->canvasRenderer().indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
  // A colour change alone rebuilds, once.
  g->set_color({0, 0, 1, 1});
  EXPECT_EQ(CanvasUpdateRegistry::graphicQueueCount(), 1);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(g->canvasRenderer().vertices[0].b, 255);
  EXPECT_EQ(CanvasUpdateRegistry::graphicQueueCount(), 0);
}

TEST_F(RebuildTest, VertexHelperStreamsAndQuadVertices) {
  VertexHelper vh;
  UIVertex q[4];
  // x holds the corner's number, so a stream vertex tells which corner it was copied from.
  for (int i = 0; i < 4; ++i) q[i].position = {static_cast<float>(i), 0, 0};
  vh.AddUIVertexQuad(q);
  vh.AddUIVertexQuad(q);
  EXPECT_EQ(vh.currentVertCount(), 8);
  EXPECT_EQ(vh.currentIndexCount(), 12);
  std::vector<UIVertex> stream;
  vh.GetUIVertexStream(stream);
  ASSERT_EQ(stream.size(), 12u);
  // Stream vertex 6k + j (j = 0, 1, 2) is quad vertex 4k + j; 6k + 4 is 4k + 3.
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(stream[6 * k + j].position.x, j);
    // The second triangle starts at corner 2, where the first ended, and closes at corner 0.
    EXPECT_EQ(stream[6 * k + 3].position.x, 2);
    EXPECT_EQ(stream[6 * k + 4].position.x, 3);
    EXPECT_EQ(stream[6 * k + 5].position.x, 0);
  }
  UIVertex v;
  // 7 is the last of the 8 vertices. This fills a local copy, so the edit to y reaches the mesh
  // only through SetUIVertex.
  vh.PopulateUIVertex(v, 7);
  v.position.y = 9;
  vh.SetUIVertex(v, 7);
  vh.SetUIVertex(v, 99);  // out of range: ignored
  vh.PopulateUIVertex(v, 7);
  EXPECT_EQ(v.position.y, 9);
  // A bad index in a stream of triangles drops only its triangle.
  vh.AddTriangle(0, 1, 42);
  CanvasRenderer cr;
  vh.FillMesh(cr);
  // The mesh has 8 vertices, so index 42 is out of range: of 12 + 3 indices, the 12 of the two
  // quads remain.
  EXPECT_EQ(cr.indices.size(), 12u);
}

}  // namespace
