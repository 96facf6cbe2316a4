#pragma once
// A toolbar's controls in as many rows as the room allows. The controls keep their order and
// their size: where a row has no room for the next control, it goes to the next row, so no
// caption is ever squeezed (a large font on a narrow screen). One group of controls may be
// movable: it stays in its place while one row holds every control, else it takes a row of its
// own under the others, which are then not squeezed under it.

#include <QObject>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLayoutItem;
class QVBoxLayout;
class QWidget;

namespace app {

class ToolbarRows : public QObject {
 public:
  // Lays `strip`, a control of `bar`, out in rows as wide as the bar's contents; the controls
  // go on first().
  ToolbarRows(QWidget& bar, QWidget& strip);
  // Lays `strip` out in rows as wide as `room` tells (a frame inside a strip of rows).
  ToolbarRows(QWidget& strip, std::function<int()> room);
  ~ToolbarRows() override;

  // The first row: the controls, spacings and the closing stretch go there, in their order,
  // before the first fit().
  QHBoxLayout* first() const { return first_; }

  // The group that may move, on the first row already, and followed there by at least one item.
  // `width` is what it needs on the first row; by default its minimum size.
  void setMovable(QWidget& group, std::function<int()> width = {});

  // Puts `widget`, a child of the strip, directly after `anchor` in the order of the controls.
  void insertAfter(QWidget& anchor, QWidget& widget);

  // The width a row may take inside the strip's margins.
  int room() const;

  // Puts each control on the row the room allows. The bar calls it when resized; a layout
  // request of the strip or the group calls it too.
  void fit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();
  // The row of each item in order; -1 for a spacing that would open a row.
  std::vector<int> placement(int room) const;
  int widthOf(QLayoutItem* item) const;

  std::function<int()> outer_;  // the width given to the strip
  QVBoxLayout* rows_;
  QHBoxLayout* first_;
  std::vector<QHBoxLayout*> lines_;  // the rows in use, first_ first
  std::vector<QLayoutItem*> items_;  // the controls and spacings in their order, once taken
  std::vector<int> placed_;          // the row of each item as laid out, -1 for none
  bool dirty_ = false;               // an item has no row yet
  QWidget* group_ = nullptr;
  std::function<int()> width_;
  bool taken_ = false;
};

}  // namespace app
