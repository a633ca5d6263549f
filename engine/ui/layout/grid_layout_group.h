// A grid of equal cells filled row by row (or column by column) from one of
// the four corners; the number of columns or rows is free (as many as fit) or
// fixed by the constraint.
#pragma once
#include "engine/ui/layout/layout_group.h"

namespace engine::ui {

// Settings for the grid and its four layout passes. Setters go through the base class's Set, and
// both layout passes share SetCellsAlongAxis, which sizes on axis 0 and places on axis 1.
class GridLayoutGroup : public LayoutGroup {
 public:
  VDX_OBJECT_TYPE(GridLayoutGroup, LayoutGroup)
  enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  friend constexpr auto EnumNames(Corner) {
    using enum Corner;
    return MakeEnumNames<Corner>({{"UpperLeft", UpperLeft}, {"UpperRight", UpperRight}, {"LowerLeft", LowerLeft},
                                  {"LowerRight", LowerRight}});
  }
  enum class Axis : int { Horizontal = 0, Vertical = 1 };
  friend constexpr auto EnumNames(Axis) {
    using enum Axis;
    return MakeEnumNames<Axis>({{"Horizontal", Horizontal}, {"Vertical", Vertical}});
  }
  // Flexible takes the count from the room available; the fixed modes take one count from
  // m_ConstraintCount and work out the other from the number of children.
  enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  friend constexpr auto EnumNames(Constraint) {
    using enum Constraint;
    return MakeEnumNames<Constraint>(
        {{"Flexible", Flexible}, {"FixedColumnCount", FixedColumnCount}, {"FixedRowCount", FixedRowCount}});
  }

  Corner startCorner() const { return m_StartCorner; }
  void set_startCorner(Corner v) { Set(m_StartCorner, v); }
  Axis startAxis() const { return m_StartAxis; }
  void set_startAxis(Axis v) { Set(m_StartAxis, v); }
  Vector2 cellSize() const { return m_CellSize; }
  void set_cellSize(Vector2 v) { Set(m_CellSize, v); }
  Vector2 spacing() const { return m_Spacing; }
  void set_spacing(Vector2 v) { Set(m_Spacing, v); }
  Constraint constraint() const { return m_Constraint; }
  void set_constraint(Constraint v) { Set(m_Constraint, v); }
  int constraintCount() const { return m_ConstraintCount; }
  // At least 1.
  void set_constraintCount(int v) { Set(m_ConstraintCount, std::max(1, v)); }

  void CalculateLayoutInputHorizontal() override;
  // Needs the children gathered by the horizontal input pass, and for a flexible grid the width
  // set by the horizontal layout pass.
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }

  // The placing code does arithmetic on this enum's numbers, so they cannot be reordered freely.
  Corner m_StartCorner = Corner::UpperLeft;
  Axis m_StartAxis = Axis::Horizontal;
  Vector2 m_CellSize{100, 100};
  Vector2 m_Spacing{0, 0};
  Constraint m_Constraint = Constraint::Flexible;
  // Used only with a fixed constraint. It becomes a divisor when children are placed, so it must
  // stay at 1 or more, as the setter ensures.
  int m_ConstraintCount = 2;

 private:
  void SetCellsAlongAxis(int axis);
};

}  // namespace engine::ui
