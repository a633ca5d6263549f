// Layout groups and fitters against tables of expected child rectangles, the
// scheduler's layout pass, and layouts that never settle.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/layout/fitters.h"
#include "engine/ui/layout/grid_layout_group.h"
#include "engine/ui/layout/horizontal_vertical_layout_group.h"
#include "engine/ui/layout/layout_element_component.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/support/ui_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A child's rectangle measured from its parent's top-left corner: left, top
// (downwards), width, height.
struct Placed {
  float left, top, width, height;
};

// Both opposite corners are brought into the parent's local space, so the result does not depend
// on where the panel stands in the world. Local y grows upwards while `top` counts downwards,
// hence the subtraction from the parent's yMax. The child needs a RectTransform as its parent,
// since the cast result is used unchecked.
Placed PlacedIn(RectTransform* child) {
  auto* parent = dynamic_cast<RectTransform*>(child->parent());
  auto corners = child->GetWorldCorners();
  Vector3 bl = parent->InverseTransformPoint(corners[0]);
  Vector3 tr = parent->InverseTransformPoint(corners[2]);
  engine::Rect pr = parent->rect();
  return {bl.x - pr.x, pr.yMax() - tr.y, tr.x - bl.x, tr.y - bl.y};
}

// Each edge is checked apart, within 0.001, and a failure names the child. The table tests add
// their row's name through SCOPED_TRACE, because the child names repeat from row to row.
void ExpectPlaced(RectTransform* child, Placed want) {
  Placed got = PlacedIn(child);
  EXPECT_NEAR(got.left, want.left, 1e-3) << child->name();
  EXPECT_NEAR(got.top, want.top, 1e-3) << child->name();
  EXPECT_NEAR(got.width, want.width, 1e-3) << child->name();
  EXPECT_NEAR(got.height, want.height, 1e-3) << child->name();
}

class LayoutTest : public uitest::UITest {
 protected:
  // A panel has no parent here, so its sizeDelta is its size, and a test can resize it later
  // through the same setter.
  RectTransform* Panel(Vector2 size) {
    RectTransform* p = Rect("Panel");
    p->set_sizeDelta(size);
    return p;
  }
  // The sizes come in pairs of minimum and preferred, width before height. With the flexible sizes
  // left at -1 a child claims no share of the surplus for itself; it can still get one when the
  // group force-expands its children.
  RectTransform* Child(RectTransform* parent, const std::string& name, float minW, float prefW, float minH, float prefH,
                       float flexW = -1, float flexH = -1) {
    RectTransform* c = Rect(name, parent);
    auto* e = c->gameObject()->AddComponent<LayoutElement>();
    e->set_minWidth(minW);
    e->set_preferredWidth(prefW);
    e->set_minHeight(minH);
    e->set_preferredHeight(prefH);
    e->set_flexibleWidth(flexW);
    e->set_flexibleHeight(flexH);
    return c;
  }
};

struct RowCase {
  const char* what;
  Vector2 panel;
  // The order is left, right, top, bottom. The lower-right row shows it: {0, 20, 0, 30} ends the
  // last child at 300 - 20 = 280 and puts the children's tops at 100 - 30 - 20 = 50.
  RectOffset padding;
  float spacing;
  TextAnchor align;
  bool expandW, expandH;
  // In the order a, b, c, whose preferred widths are 50, 60 and 70.
  std::array<Placed, 3> want;
};

TEST_F(LayoutTest, HorizontalGroupPlacesChildrenByTable) {
  // Padding of 10 and two gaps of 5 leave 300 - 20 - 10 = 270 for children that prefer 180.
  // Expanded, each takes a third of the surplus of 90, so 50, 60 and 70 become 80, 90 and 100.
  // Centred, the sizes stay and half the surplus goes in front: the first child starts at 10 + 45
  // = 55.
  const RowCase cases[] = {
      {"preferred sizes from the top left", {300, 100}, {10, 10, 10, 10}, 5, TextAnchor::UpperLeft, false, false,
       {{{10, 10, 50, 20}, {65, 10, 60, 20}, {130, 10, 70, 20}}}},
      {"expanded to share the surplus", {300, 100}, {10, 10, 10, 10}, 5, TextAnchor::UpperLeft, true, true,
       {{{10, 10, 80, 80}, {95, 10, 90, 80}, {190, 10, 100, 80}}}},
      {"centred in the surplus", {300, 100}, {10, 10, 10, 10}, 5, TextAnchor::MiddleCenter, false, false,
       {{{55, 40, 50, 20}, {110, 40, 60, 20}, {175, 40, 70, 20}}}},
      {"lower right, uneven padding", {300, 100}, {0, 20, 0, 30}, 0, TextAnchor::LowerRight, false, false,
       {{{100, 50, 50, 20}, {150, 50, 60, 20}, {210, 50, 70, 20}}}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* panel = Panel(c.panel);
    auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
    g->set_padding(c.padding);
    g->set_spacing(c.spacing);
    g->set_childAlignment(c.align);
    // Both expand flags are set in each row of the table, false included, so that no row leans on
    // the group's defaults.
    g->set_childForceExpandWidth(c.expandW);
    g->set_childForceExpandHeight(c.expandH);
    RectTransform* kids[] = {Child(panel, "a", 0, 50, 0, 20), Child(panel, "b", 0, 60, 0, 20),
                             Child(panel, "c", 0, 70, 0, 20)};
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    for (int i = 0; i < 3; ++i) ExpectPlaced(kids[i], c.want[static_cast<size_t>(i)]);
    // The preferred width comes from the content alone: padding, 50 + 60 + 70 and two gaps. It is
    // 210 for the first three rows, whatever the panel's width, the alignment or the expansion.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(panel),
                    static_cast<float>(c.padding.horizontal()) + 180 + 2 * c.spacing);
    Object::DestroyImmediate(panel->gameObject());
  }
}

// Short of the preferred total, every child moves the same fraction of the way from its minimum to
// its preferred width: (105 - 60) / (150 - 60) = 0.5, so 20 + 0.5 * 30 = 35. Height expansion is
// left at its default, which is why the children fill the 50 although they prefer 10.
TEST_F(LayoutTest, RowBetweenMinimumAndPreferredThenFlexible) {
  // 105 wide, minimum 60 and preferred 150 in total: halfway, 35 each.
  RectTransform* panel = Panel({105, 50});
  auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  g->set_childForceExpandWidth(false);
  RectTransform* kids[] = {Child(panel, "a", 20, 50, 0, 10), Child(panel, "b", 20, 50, 0, 10),
                           Child(panel, "c", 20, 50, 0, 10)};
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  for (int i = 0; i < 3; ++i) ExpectPlaced(kids[i], {35.0f * static_cast<float>(i), 0, 35, 50});
  // Room beyond the preferred sizes goes by flexible share (1 : 3).
  panel->set_sizeDelta({230, 50});
  // The preferred widths still total 150, so 230 leaves 80 to share: a gets 20 and becomes 70, c
  // gets 60 and becomes 110. The middle child keeps its flexible width of -1 and so stays at 50.
  kids[0]->GetComponent<LayoutElement>()->set_flexibleWidth(1);
  kids[2]->GetComponent<LayoutElement>()->set_flexibleWidth(3);
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  ExpectPlaced(kids[0], {0, 0, 70, 50});
  ExpectPlaced(kids[1], {70, 0, 50, 50});
  ExpectPlaced(kids[2], {120, 0, 110, 50});
}

TEST_F(LayoutTest, VerticalGroupReversedAndUncontrolledSizes) {
  RectTransform* panel = Panel({100, 300});
  auto* g = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  g->set_padding({10, 10, 10, 10});
  g->set_spacing(5);
  g->set_childForceExpandHeight(false);
  g->set_childForceExpandWidth(false);
  RectTransform* kids[] = {Child(panel, "a", 0, 30, 0, 50), Child(panel, "b", 0, 30, 0, 60),
                           Child(panel, "c", 0, 30, 0, 70)};
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  // Each top is the previous top plus that child's height and the gap: 10 + 50 + 5 = 65, then 65 +
  // 60 + 5 = 130.
  ExpectPlaced(kids[0], {10, 10, 30, 50});
  ExpectPlaced(kids[1], {10, 65, 30, 60});
  ExpectPlaced(kids[2], {10, 130, 30, 70});
  // Reversal changes the order of placement, not the order of the children in the tree: c comes
  // first at 10, b would follow at 85, and a lands at 85 + 60 + 5 = 150.
  g->set_reverseArrangement(true);
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  ExpectPlaced(kids[2], {10, 10, 30, 70});
  ExpectPlaced(kids[0], {10, 150, 30, 50});
  // Sizes it does not control stay the children's own, aligned in the column.
  g->set_reverseArrangement(false);
  g->set_childControlWidth(false);
  g->set_childControlHeight(false);
  g->set_childAlignment(TextAnchor::UpperCenter);
  // The earlier layouts wrote their own sizes into the children, so each is given 40 x 20 again
  // once control is off. The preferred 30 by 50, 60 and 70 no longer count: the tops step by 20 +
  // 5, and the left edge is 10 + (80 - 40) / 2 = 30.
  for (RectTransform* k : kids) k->set_sizeDelta({40, 20});
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  ExpectPlaced(kids[0], {30, 10, 40, 20});
  ExpectPlaced(kids[1], {30, 35, 40, 20});
  ExpectPlaced(kids[2], {30, 60, 40, 20});
}

// The two left-out children sit between a and b on purpose: if either were still counted, b would
// start at 100 instead of 50.
TEST_F(LayoutTest, IgnoredAndInactiveChildrenAreLeftOut) {
  RectTransform* panel = Panel({300, 40});
  auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  g->set_childForceExpandWidth(false);
  RectTransform* a = Child(panel, "a", 0, 50, 0, 10);
  RectTransform* skip = Child(panel, "skip", 0, 50, 0, 10);
  RectTransform* off = Child(panel, "off", 0, 50, 0, 10);
  RectTransform* b = Child(panel, "b", 0, 50, 0, 10);
  skip->GetComponent<LayoutElement>()->set_ignoreLayout(true);
  off->gameObject()->SetActive(false);
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  ExpectPlaced(a, {0, 0, 50, 40});
  ExpectPlaced(b, {50, 0, 50, 40});
}

struct GridCase {
  const char* what;
  GridLayoutGroup::Corner corner;
  GridLayoutGroup::Axis axis;
  GridLayoutGroup::Constraint constraint;
  // Zero stands for the flexible case, where the test leaves the group's constraint count
  // untouched.
  int count;
  TextAnchor align;
  std::array<Vector2, 5> want;  // left, top of each cell
};

TEST_F(LayoutTest, GridCellsByTable) {
  using G = GridLayoutGroup;
  // Cells of 50 x 40 with gaps of 10 and 5 step by 60 across and 45 down. The start corner only
  // sets the filling order inside the block; the alignment places the block itself. From the lower
  // right, the first cell is therefore at (120, 45), still within a block at the panel's top left.
  // In the flexible row five cells take 5 * 50 + 4 * 10 = 290 of 300, and centring puts 5 on each
  // side.
  const GridCase cases[] = {
      {"three columns from the top left", G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::FixedColumnCount, 3,
       TextAnchor::UpperLeft, {{{0, 0}, {60, 0}, {120, 0}, {0, 45}, {60, 45}}}},
      {"three columns from the lower right", G::Corner::LowerRight, G::Axis::Horizontal,
       G::Constraint::FixedColumnCount, 3, TextAnchor::UpperLeft, {{{120, 45}, {60, 45}, {0, 45}, {120, 0}, {60, 0}}}},
      {"two rows, column by column", G::Corner::UpperLeft, G::Axis::Vertical, G::Constraint::FixedRowCount, 2,
       TextAnchor::UpperLeft, {{{0, 0}, {0, 45}, {60, 0}, {60, 45}, {120, 0}}}},
      {"as many columns as fit (5 in 300), centred", G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::Flexible,
       0, TextAnchor::UpperCenter, {{{5, 0}, {65, 0}, {125, 0}, {185, 0}, {245, 0}}}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* panel = Panel({300, 200});
    auto* g = panel->gameObject()->AddComponent<GridLayoutGroup>();
    g->set_cellSize({50, 40});
    g->set_spacing({10, 5});
    g->set_startCorner(c.corner);
    g->set_startAxis(c.axis);
    g->set_constraint(c.constraint);
    if (c.count) g->set_constraintCount(c.count);
    g->set_childAlignment(c.align);
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(Rect("cell" + std::to_string(i), panel));
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    for (int i = 0; i < 5; ++i) ExpectPlaced(kids[static_cast<size_t>(i)], {c.want[static_cast<size_t>(i)].x, c.want[static_cast<size_t>(i)].y, 50, 40});
    Object::DestroyImmediate(panel->gameObject());
  }
}

// How many cells a flexible grid's line holds when the cell width plus the
// spacing is no step at all, or a step so small that the count leaves an int:
// one cell per line, or all in one line, never an undefined cast.
TEST_F(LayoutTest, GridCellsPerLineWithoutAUsableStep) {
  struct Case {
    const char* what;
    float cellWidth, spacingX;
    int rows;  // the group's minimum height is that many cells of 40 and gaps of 5
  };
  // The fit is counted with one gap added to the width, as the last cell needs none after it: (300
  // + 10) / 110 gives 2 whole cells, so five cells need 3 lines. With cells of 1e-30 the quotient
  // is about 3e32, far beyond an int, and all five share one line.
  const Case cases[] = {
      {"cells and spacing of zero", 0, 0, 5},
      {"spacing that cancels the cell", 20, -20, 5},
      {"spacing beyond the cell", 20, -30, 5},
      {"cells too small to count", 1e-30f, 0, 1},
      {"two cells to a line", 100, 10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* panel = Panel({300, 200});
    auto* g = panel->gameObject()->AddComponent<GridLayoutGroup>();
    g->set_cellSize({c.cellWidth, 40});
    g->set_spacing({c.spacingX, 5});
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(Rect("cell" + std::to_string(i), panel));
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    // The line count is read back from the height: five lines need 5 * 40 + 4 * 5 = 220, which is
    // more than the panel's 200, so the minimum follows the cells and not the panel.
    EXPECT_FLOAT_EQ(g->minHeight(), 45.0f * static_cast<float>(c.rows) - 5.0f);
    // Widths are degenerate in some rows, so only the height is compared. A NaN in a cell's
    // vertical position or height would fail here too, as it equals nothing.
    for (RectTransform* kid : kids) EXPECT_FLOAT_EQ(PlacedIn(kid).height, 40.0f);
    Object::DestroyImmediate(panel->gameObject());
  }
}

// The group and the fitter sit on the same object: the group reports sizes from its rows, and the
// fitter writes them to the rectangle. The axes use different modes to show that they are
// independent, so the height takes the preferred 30 per row and the width the minimum 80.
TEST_F(LayoutTest, ContentSizeFitterTakesTheGroupsSize) {
  RectTransform* root = Panel({400, 400});
  RectTransform* list = Rect("List", root);
  list->set_pivot({0.5f, 1});
  auto* g = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  g->set_padding({5, 5, 5, 5});
  g->set_spacing(10);
  auto* fit = list->gameObject()->AddComponent<ContentSizeFitter>();
  fit->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  fit->set_horizontalFit(ContentSizeFitter::FitMode::MinSize);
  for (int i = 0; i < 3; ++i) Child(list, "row" + std::to_string(i), 80, 120, 20, 30);
  LayoutRebuilder::ForceRebuildLayoutImmediate(list);
  EXPECT_FLOAT_EQ(list->rect().height, 5 + 3 * 30 + 2 * 10 + 5);
  EXPECT_FLOAT_EQ(list->rect().width, 5 + 80 + 5);
  // The flags are a bit mask, so this asks only that the height is marked as driven, whatever else
  // is set.
  EXPECT_TRUE(static_cast<int>(list->drivenProperties()) & static_cast<int>(DrivenTransformProperties::SizeDeltaY));
  // A row more, through the scheduler at the end of the frame.
  Child(list, "row3", 80, 120, 20, 30);
  // No immediate rebuild this time: the list is marked, and the frame run by Step does the layout.
  // Four rows and three gaps make 160.
  LayoutRebuilder::MarkLayoutForRebuild(list);
  player->Step(1.0f / 60);
  EXPECT_FLOAT_EQ(list->rect().height, 5 + 4 * 30 + 3 * 10 + 5);
}

// The ratio is width over height. The two parent modes ignore the start size and work from the 400
// x 400 panel: fitting gives 400 x 200, enveloping 800 x 400. The other two keep one side and
// derive the other, 300 / 1.5 = 200 and 120 * 0.5 = 60, so the 10 in their start sizes must be
// overwritten.
TEST_F(LayoutTest, AspectRatioFitterModes) {
  using M = AspectRatioFitter::AspectMode;
  struct Case {
    M mode;
    float ratio;
    Vector2 startSize;
    Vector2 want;
  } cases[] = {
      {M::FitInParent, 2, {10, 10}, {400, 200}},
      {M::EnvelopeParent, 2, {10, 10}, {800, 400}},
      {M::WidthControlsHeight, 1.5f, {300, 10}, {300, 200}},
      {M::HeightControlsWidth, 0.5f, {10, 120}, {60, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.mode));
    RectTransform* root = Panel({400, 400});
    RectTransform* r = Rect("Fitted", root);
    r->set_sizeDelta(c.startSize);
    auto* f = r->gameObject()->AddComponent<AspectRatioFitter>();
    f->set_aspectRatio(c.ratio);
    f->set_aspectMode(c.mode);
    LayoutRebuilder::ForceRebuildLayoutImmediate(r);
    EXPECT_NEAR(r->rect().width, c.want.x, 1e-3);
    EXPECT_NEAR(r->rect().height, c.want.y, 1e-3);
    Object::DestroyImmediate(root->gameObject());
  }
}

// No LayoutElement sits on the rows, so their sizes can come only from their own groups. Row 1 has
// two cells and one gap, 40 + 10 + 40 = 90, and its second cell starts at 50 measured inside the
// row, not the column.
TEST_F(LayoutTest, NestedGroupsUseTheInnerGroupsSizes) {
  // A column of two rows; each row's preferred width is the sum of its cells.
  RectTransform* col = Panel({500, 200});
  auto* v = col->gameObject()->AddComponent<VerticalLayoutGroup>();
  v->set_childForceExpandWidth(false);
  v->set_childForceExpandHeight(false);
  std::vector<RectTransform*> rows;
  for (int r = 0; r < 2; ++r) {
    RectTransform* row = Rect("row" + std::to_string(r), col);
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->set_spacing(10);
    h->set_childForceExpandWidth(false);
    h->set_childForceExpandHeight(false);  // else the rows would be flexible and share the column
    for (int i = 0; i <= r; ++i) Child(row, "cell", 0, 40, 0, 25);
    rows.push_back(row);
  }
  LayoutRebuilder::ForceRebuildLayoutImmediate(col);
  ExpectPlaced(rows[0], {0, 0, 40, 25});
  ExpectPlaced(rows[1], {0, 25, 90, 25});
  ExpectPlaced(rows[1]->GetChild(1) ? dynamic_cast<RectTransform*>(rows[1]->GetChild(1)) : nullptr, {50, 0, 40, 25});
}

// Text that wraps to the width it is given would report a preferred width
// from it; this one always wants 1 more than it has, so no layout settles.
class GreedyElement : public UIBehaviour, public ILayoutElement {
 public:
  // Counts the reads of the preferred width; the test takes it as the number of layout passes.
  int reads = 0;
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return -1; }
  // The interface makes this method const, so the counter is raised through a cast.
  float preferredWidth() const override {
    ++const_cast<GreedyElement*>(this)->reads;
    return rectTransform()->rect().width + 1;
  }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return -1; }
  float preferredHeight() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }
};

// The fitter sets the width to what the element asks for, and the element then asks for 1 more, so
// each pass widens the label by 1. Starting from 100, the final width shows how many passes wrote
// to it, and the read count must agree.
TEST_F(LayoutTest, UnsettledLayoutStopsAfterBoundedPassesAndNamesTheObjects) {
  RectTransform* root = Panel({400, 400});
  RectTransform* label = Rect("Label", root);
  auto* greedy = label->gameObject()->AddComponent<GreedyElement>();
  auto* fit = label->gameObject()->AddComponent<ContentSizeFitter>();
  std::vector<std::string> warnings;
  // The handler is in place before the fit mode is set and the frame runs, so the warning of that
  // first frame is caught.
  int token = Debug::AddLogHandler([&](const std::string& c, const std::string&, LogType t) {
    if (t == LogType::Warning) warnings.push_back(c);
  });
  fit->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  player->Step(1.0f / 60);
  EXPECT_EQ(greedy->reads, LayoutRebuilder::kMaxLayoutPasses);
  EXPECT_FLOAT_EQ(label->rect().width, 100 + LayoutRebuilder::kMaxLayoutPasses);
  // One warning for the whole frame, not one for each pass.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("did not settle"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("Panel/Label"), std::string::npos) << warnings[0];
  EXPECT_EQ(LayoutRebuilder::lastUnsettled(), std::vector<std::string>{"Panel/Label"});
  // It is not retried every frame on its own.
  player->Step(1.0f / 60);
  player->Step(1.0f / 60);
  // An unchanged count after two more frames shows that the layout was not run again for this
  // label.
  EXPECT_EQ(greedy->reads, LayoutRebuilder::kMaxLayoutPasses);
  Debug::RemoveLogHandler(token);
}

// The group's four steps are called by hand, in the order horizontal before vertical and sizes
// before placement, so that the child can be destroyed right after the group has gathered its
// children. At the end its list must hold b alone.
TEST_F(LayoutTest, DestroyedChildIsSkippedBetweenPasses) {
  RectTransform* panel = Panel({300, 40});
  auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  g->set_childForceExpandWidth(false);
  RectTransform* a = Child(panel, "a", 0, 50, 0, 10);
  RectTransform* b = Child(panel, "b", 0, 50, 0, 10);
  g->CalculateLayoutInputHorizontal();
  Object::DestroyImmediate(a->gameObject());
  g->SetLayoutHorizontal();  // would touch the destroyed child
  g->CalculateLayoutInputVertical();
  g->SetLayoutVertical();
  EXPECT_EQ(g->rectChildren().size(), 1u);
  (void)b;
}

}  // namespace
