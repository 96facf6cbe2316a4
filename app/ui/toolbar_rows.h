#pragma once
// A toolbar's strip in two rows. One group of controls stays on the first row while that row has
// room for every control at its size, else it moves to the second row: the rest of the first row
// is never squeezed under it (a large font on a narrow screen).

#include <QObject>
#include <functional>

class QHBoxLayout;
class QLayoutItem;
class QWidget;

namespace app {

class ToolbarRows : public QObject {
 public:
  // Lays `strip`, a control of `bar`, out in two rows; the controls go on first().
  ToolbarRows(QWidget& bar, QWidget& strip);

  QHBoxLayout* first() const { return first_; }

  // The group that may move, on the first row already, and followed there by at least one item
  // (its place when it comes back). `width` is what it needs on the first row; by default its
  // minimum size.
  void setMovable(QWidget& group, std::function<int()> width = {});

  // Puts the group on the row the bar's width allows. The bar calls it when resized; a layout
  // request of the strip or the group calls it too.
  void fit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& bar_;
  QWidget& strip_;
  QHBoxLayout* first_;
  QHBoxLayout* second_;
  QWidget* group_ = nullptr;
  QLayoutItem* next_ = nullptr;  // the first row's item the group stands before
  std::function<int()> width_;
};

}  // namespace app
