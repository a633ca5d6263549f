// The layout pass keeps, per layout root, what it found in the tree (records,
// per-object views, groups' children and driven rectangles) while the tree's
// structure holds. Each case changes a laid-out tree, between rebuilds or from
// inside one, and checks that the next layout equals that of a tree built in
// the changed shape and laid out once, rectangle for rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/layout/fitters.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Runs `action` once, the first time the layout asks it for its sizes.
class OnceElement : public UIBehaviour, public ILayoutElement {
 public:
  std::function<void()> action;
  void CalculateLayoutInputHorizontal() override {
    if (!action) return;
    auto run = std::move(action);
    action = nullptr;
    run();
  }
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return -1; }
  float preferredWidth() const override { return -1; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return -1; }
  float preferredHeight() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }
};

// A column of three rows of cells (widths 40, 50, 60, ...), the first cell of
// row 0 holding a OnceElement; row 2 ends with a bare rectangle (no layout
// element: nothing marks the layout when it goes).
struct Tree {
  RectTransform* column = nullptr;
  std::vector<RectTransform*> rows;
  std::vector<std::vector<RectTransform*>> cells;
  OnceElement* once = nullptr;
};

RectTransform* NewRect(const std::string& name, RectTransform* parent) {
  auto* rt = RectTransform::Ensure(GameObject::Create(name));
  if (parent) rt->SetParent(parent, false);
  return rt;
}

RectTransform* NewCell(RectTransform* row, const std::string& name, float width) {
  RectTransform* c = NewRect(name, row);
  auto* e = c->gameObject()->AddComponent<LayoutElement>();
  e->set_preferredWidth(width);
  e->set_preferredHeight(20);
  return c;
}

Tree Build() {
  Tree t;
  t.column = NewRect("Column", nullptr);
  t.column->set_sizeDelta({400, 300});
  auto* v = t.column->gameObject()->AddComponent<VerticalLayoutGroup>();
  v->set_spacing(3);
  v->set_childForceExpandHeight(false);
  for (int r = 0; r < 3; ++r) {
    RectTransform* row = NewRect("row" + std::to_string(r), t.column);
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->set_spacing(2);
    h->set_childForceExpandWidth(false);
    t.rows.push_back(row);
    t.cells.emplace_back();
    for (int k = 0; k < 3; ++k)
      t.cells.back().push_back(NewCell(row, "cell" + std::to_string(r) + std::to_string(k), 40.0f + 10 * k));
  }
  t.cells[2].push_back(NewRect("bare", t.rows[2]));
  t.once = t.cells[0][0]->gameObject()->AddComponent<OnceElement>();
  return t;
}

LayoutElement* ElementOf(RectTransform* r) { return r->gameObject()->GetComponent<LayoutElement>(); }

struct Change {
  const char* what;
  std::function<void(Tree&)> apply;
};

const Change kChanges[] = {
    {"a cell added", [](Tree& t) { NewCell(t.rows[1], "added", 33); }},
    {"a cell destroyed", [](Tree& t) { Object::DestroyImmediate(t.cells[1][1]->gameObject()); }},
    {"a bare rectangle destroyed", [](Tree& t) { Object::DestroyImmediate(t.cells[2][3]->gameObject()); }},
    {"a cell moved to a later row", [](Tree& t) { t.cells[0][2]->SetParent(t.rows[2], false); }},
    {"a cell moved to an earlier row", [](Tree& t) { t.cells[2][0]->SetParent(t.rows[0], false); }},
    {"a cell made first", [](Tree& t) { t.cells[1][2]->SetAsFirstSibling(); }},
    {"rows reordered", [](Tree& t) { t.rows[2]->SetSiblingIndex(0); }},
    {"a cell deactivated", [](Tree& t) { t.cells[1][0]->gameObject()->SetActive(false); }},
    {"a row deactivated", [](Tree& t) { t.rows[1]->gameObject()->SetActive(false); }},
    {"a cell's element disabled", [](Tree& t) { ElementOf(t.cells[2][1])->set_enabled(false); }},
    {"a cell's element destroyed", [](Tree& t) { Object::DestroyImmediate(ElementOf(t.cells[2][1])); }},
    {"a second element of higher priority added",
     [](Tree& t) {
       auto* e = t.cells[1][1]->gameObject()->AddComponent<LayoutElement>();
       e->set_layoutPriority(2);
       e->set_preferredWidth(77);
     }},
    {"a cell ignores layout", [](Tree& t) { ElementOf(t.cells[0][1])->set_ignoreLayout(true); }},
    {"a row's group disabled",
     [](Tree& t) { t.rows[2]->gameObject()->GetComponent<HorizontalLayoutGroup>()->set_enabled(false); }},
    {"a fitter added to a row",
     [](Tree& t) {
       auto* f = t.rows[0]->gameObject()->AddComponent<ContentSizeFitter>();
       f->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
     }},
    {"a plain child made a rectangle",
     [](Tree& t) {
       auto* go = GameObject::Create("plain");
       go->transform()->SetParent(t.rows[1], false);
       RectTransform::Ensure(go)->gameObject()->AddComponent<LayoutElement>()->set_preferredWidth(25);
     }},
};

// Objects that the layout leaves alone (inactive, ignored, under a disabled
// group) keep what the earlier layouts gave them, so only the driven ones are
// compared by their rectangles.
void ExpectSameLayout(RectTransform* got, RectTransform* want, const std::string& path) {
  ASSERT_EQ(got->childCount(), want->childCount()) << path;
  EXPECT_EQ(got->gameObject()->activeInHierarchy(), want->gameObject()->activeInHierarchy()) << path;
  EXPECT_EQ(static_cast<int>(got->drivenProperties()), static_cast<int>(want->drivenProperties())) << path;
  if (want->drivenProperties() != DrivenTransformProperties::None || !want->parent()) {
    EXPECT_EQ(got->rect(), want->rect()) << path;
    EXPECT_EQ(got->anchoredPosition(), want->anchoredPosition()) << path;
  }
  for (int i = 0; i < got->childCount(); ++i) {
    auto* g = dynamic_cast<RectTransform*>(got->GetChild(i));
    auto* w = dynamic_cast<RectTransform*>(want->GetChild(i));
    ASSERT_TRUE(g && w) << path;
    ASSERT_EQ(g->name(), w->name()) << path;
    ExpectSameLayout(g, w, path + "/" + g->name());
  }
}

class LayoutRecordsTest : public uitest::UITest {};

TEST_F(LayoutRecordsTest, ChangeBetweenRebuildsIsSeenByTheNext) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    Tree seen = Build();
    LayoutRebuilder::ForceRebuildLayoutImmediate(seen.column);
    seen.column->set_sizeDelta({380, 300});
    LayoutRebuilder::ForceRebuildLayoutImmediate(seen.column);  // the records are warm
    player->Step(1.0f / 60);  // and nothing is queued
    c.apply(seen);
    // A frame ends: what was destroyed is freed, and its memory may come back
    // as the next new object.
    player->Step(1.0f / 60);
    NewRect("after", nullptr);
    LayoutRebuilder::ForceRebuildLayoutImmediate(seen.column);

    Tree fresh = Build();
    fresh.column->set_sizeDelta({380, 300});
    c.apply(fresh);
    LayoutRebuilder::ForceRebuildLayoutImmediate(fresh.column);
    ExpectSameLayout(seen.column, fresh.column, "Column");
    Object::DestroyImmediate(seen.column->gameObject());
    Object::DestroyImmediate(fresh.column->gameObject());
    player->Step(1.0f / 60);
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LayoutRecordsTest, ChangeFromInsideARebuildIsSeenByItsLaterSteps) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    Tree seen = Build();
    LayoutRebuilder::ForceRebuildLayoutImmediate(seen.column);
    seen.column->set_sizeDelta({380, 300});
    seen.once->action = [&seen, &c] { c.apply(seen); };
    // The change comes from the first cell's sizes step, before anything
    // else of that rebuild ran; the rebuild then goes on over the changed tree.
    LayoutRebuilder::ForceRebuildLayoutImmediate(seen.column);
    ASSERT_FALSE(seen.once->action);

    Tree fresh = Build();
    fresh.column->set_sizeDelta({380, 300});
    c.apply(fresh);
    LayoutRebuilder::ForceRebuildLayoutImmediate(fresh.column);
    ExpectSameLayout(seen.column, fresh.column, "Column");
    Object::DestroyImmediate(seen.column->gameObject());
    Object::DestroyImmediate(fresh.column->gameObject());
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
