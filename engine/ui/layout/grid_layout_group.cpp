/*
 * Lays children out in equal cells. The input passes turn the child count and the constraint into
 * column and row counts, and from those into the space to ask for. The horizontal layout pass
 * gives each child the cell size, and the vertical one places them on both axes once the group's
 * width and height are final. The passes build on each other: the child list comes from the
 * horizontal input pass, and a flexible grid needs its final width before it can count rows.
 */
#include "engine/ui/layout/grid_layout_group.h"

#include <climits>
#include <cmath>


namespace engine::ui {

namespace {
// Written so that a count per line of INT_MAX (cells of no size) cannot overflow.
int CeilDiv(int count, int per) { return per <= 0 ? count : count / per + (count % per != 0 ? 1 : 0); }
// Cells of `step` (cell size plus spacing) that fit in `room`, at least one.
// A step of zero or less, or a quotient that is not finite, gives one cell per
// line; one beyond an int stops there (the casts would be undefined).
int CellsThatFit(float room, float step) {
  // The small addition absorbs rounding: room for 299.9999 with a step of 100 still gives 3 cells
  // rather than 2.
  const float fit = step > 0 ? std::floor((room + 0.001f) / step) : 1.0f;
  if (!std::isfinite(fit) || fit < 1.0f) return 1;
  // As a float this constant is 2^31, one more than an int can hold, hence the comparison with >=.
  return fit >= 2147483647.0f ? INT_MAX : static_cast<int>(fit);
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  // The base call collects m_RectChildren, so it has to come before the count is read.
  LayoutGroup::CalculateLayoutInputHorizontal();
  int count = static_cast<int>(m_RectChildren.size());
  int minColumns = 0, preferredColumns = 0;
  if (m_Constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = m_ConstraintCount;
  } else if (m_Constraint == Constraint::FixedRowCount) {
    // Seven children in 2 fixed rows need 4 columns.
    minColumns = preferredColumns = CeilDiv(count, m_ConstraintCount);
  } else {
    minColumns = 1;
    // Prefers a roughly square grid: 10 children ask for 4 columns.
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  }
  float h = static_cast<float>(m_Padding.horizontal());
  // Columns have one gap fewer than their number, so one spacing is taken off: 3 columns of 100
  // with spacing 10 need 330 - 10 = 320, plus padding.
  SetLayoutInputForAxis(h + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
                        h + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int count = static_cast<int>(m_RectChildren.size());
  int minRows = 0;
  if (m_Constraint == Constraint::FixedColumnCount) {
    minRows = CeilDiv(count, m_ConstraintCount);
  } else if (m_Constraint == Constraint::FixedRowCount) {
    minRows = m_ConstraintCount;
  } else {
    // Reads the current width, so the horizontal layout pass must have set it already. One spacing
    // is added to the room because the last cell needs none after it: width 320 without padding
    // gives 330 / 110 = 3 columns.
    float width = ownRect() ? ownRect()->rect().width : 0;
    int cellCountX =
        CellsThatFit(width - static_cast<float>(m_Padding.horizontal()) + m_Spacing.x, m_CellSize.x + m_Spacing.x);
    minRows = CeilDiv(count, cellCountX);
  }
  float v = static_cast<float>(m_Padding.vertical());
  float minSpace = v + (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  Children children = ChildrenNow();
  using D = DrivenTransformProperties;
  // The horizontal pass only sizes the cells; the vertical one places them,
  // when both sizes are known.
  if (axis == 0) {
    for (RectTransform* rect : children) {
      m_Tracker.Add(this, rect, D::Anchors | D::AnchoredPosition | D::SizeDelta);
      // Fixes size and anchors but keeps the position, which the vertical pass replaces.
      rect->SetLayout({0, 1}, {0, 1}, rect->pivot(), rect->anchoredPosition(), m_CellSize);
    }
    return;
  }
  RectTransform* self = ownRect();
  if (!self) return;
  int count = static_cast<int>(children.size());
  float width = self->rect().width, height = self->rect().height;
  int cellCountX = 1, cellCountY = 1;
  if (m_Constraint == Constraint::FixedColumnCount) {
    cellCountX = m_ConstraintCount;
    if (count > cellCountX) cellCountY = CeilDiv(count, cellCountX);
  } else if (m_Constraint == Constraint::FixedRowCount) {
    cellCountY = m_ConstraintCount;
    if (count > cellCountY) cellCountX = CeilDiv(count, cellCountY);
  } else {
    auto fit = [](float room, float pad, float cell, float gap) {
      // Cells that take up no room all go on one line; the count is limited to the number of
      // children below.
      if (cell + gap <= 0) return INT_MAX;
      return CellsThatFit(room - pad + gap, cell + gap);
    };
    cellCountX = fit(width, static_cast<float>(m_Padding.horizontal()), m_CellSize.x, m_Spacing.x);
    cellCountY = fit(height, static_cast<float>(m_Padding.vertical()), m_CellSize.y, m_Spacing.y);
  }
  // The corner's number holds two choices: the remainder by 2 is 1 for right, the quotient is 1
  // for lower.
  int cornerX = static_cast<int>(m_StartCorner) % 2;
  int cornerY = static_cast<int>(m_StartCorner) / 2;
  int cellsPerMainAxis, actualCellCountX, actualCellCountY;
  // At least 1, since std::clamp needs an upper bound that is not below the lower one.
  int n = std::max(1, count);
  if (m_StartAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Counts the cells in use rather than those that would fit, so alignment works on the occupied
    // block: 2 children in room for 4 columns are centred as 2.
    actualCellCountX = std::clamp(cellCountX, 1, n);
    actualCellCountY = std::clamp(cellCountY, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = cellCountY;
    actualCellCountY = std::clamp(cellCountY, 1, n);
    actualCellCountX = std::clamp(cellCountX, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
  }
  Vector2 requiredSpace{static_cast<float>(actualCellCountX) * m_CellSize.x + static_cast<float>(actualCellCountX - 1) * m_Spacing.x,
                        static_cast<float>(actualCellCountY) * m_CellSize.y + static_cast<float>(actualCellCountY - 1) * m_Spacing.y};
  Vector2 startOffset{GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y)};
  for (int i = 0; i < count; ++i) {
    int posX, posY;
    if (m_StartAxis == Axis::Horizontal) {
      posX = i % cellsPerMainAxis;
      posY = i / cellsPerMainAxis;
    } else {
      posX = i / cellsPerMainAxis;
      posY = i % cellsPerMainAxis;
    }
    // Mirrors the index for a right or lower start: in 3 columns, column 0 becomes column 2.
    if (cornerX == 1) posX = actualCellCountX - 1 - posX;
    if (cornerY == 1) posY = actualCellCountY - 1 - posY;
    SetChildAlongAxis(children[static_cast<size_t>(i)], 0,
                      startOffset.x + (m_CellSize.x + m_Spacing.x) * static_cast<float>(posX), m_CellSize.x);
    SetChildAlongAxis(children[static_cast<size_t>(i)], 1,
                      startOffset.y + (m_CellSize.y + m_Spacing.y) * static_cast<float>(posY), m_CellSize.y);
  }
}

}  // namespace engine::ui
