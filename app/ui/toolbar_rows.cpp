#include "app/ui/toolbar_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace app {
namespace {

constexpr int kControlSpacing = 3;

// The width a layout gives a control at least: its minimum size, else what its size policy lets
// it shrink to.
int LeastWidth(const QWidget& w) {
  if (w.minimumWidth() > 0) return w.minimumWidth();
  const bool shrinks = (w.sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag) != 0;
  return shrinks ? w.minimumSizeHint().width()
                 : std::max(w.sizeHint().width(), w.minimumSizeHint().width());
}

}  // namespace

ToolbarRows::ToolbarRows(QWidget& bar, QWidget& strip)
    : ToolbarRows(strip,
                  [&bar] { return bar.layout() ? bar.layout()->contentsRect().width() : 0; }) {}

ToolbarRows::ToolbarRows(QWidget& strip, std::function<int()> room)
    : QObject(&strip),
      outer_(std::move(room)),
      rows_(new QVBoxLayout(&strip)),
      first_(new QHBoxLayout) {
  rows_->setContentsMargins(2, 1, 2, 1);
  rows_->setSpacing(1);
  first_->setSpacing(kControlSpacing);
  rows_->addLayout(first_);
  lines_.push_back(first_);
  strip.installEventFilter(this);
}

ToolbarRows::~ToolbarRows() {
  // The items no row holds are this object's own.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (placed_[i] < 0) delete items_[i];
  }
}

void ToolbarRows::setMovable(QWidget& group, std::function<int()> width) {
  group_ = &group;
  width_ = width ? std::move(width) : [&group] { return LeastWidth(group); };
  group.installEventFilter(this);
}

void ToolbarRows::insertAfter(QWidget& anchor, QWidget& widget) {
  if (!taken_) {
    first_->insertWidget(first_->indexOf(&anchor) + 1, &widget);
    return;
  }
  auto at = std::find_if(items_.begin(), items_.end(),
                         [&anchor](QLayoutItem* item) { return item->widget() == &anchor; });
  if (at != items_.end()) ++at;
  const auto index = at - items_.begin();
  items_.insert(at, new QWidgetItem(&widget));
  placed_.insert(placed_.begin() + index, -1);  // in no row yet
  dirty_ = true;
  fit();
}

int ToolbarRows::room() const {
  const QMargins margins = rows_->contentsMargins();
  return outer_() - margins.left() - margins.right();
}

bool ToolbarRows::eventFilter(QObject* watched, QEvent* event) {
  // A control shown or hidden, or a caption changed, asks the strip for a new layout.
  if (event->type() == QEvent::LayoutRequest) fit();
  return QObject::eventFilter(watched, event);
}

int ToolbarRows::widthOf(QLayoutItem* item) const {
  if (QWidget* w = item->widget()) return w == group_ ? width_() : LeastWidth(*w);
  return item->sizeHint().width();
}

std::vector<int> ToolbarRows::placement(int room) const {
  const std::size_t n = items_.size();
  std::vector<int> row(n, 0);
  const auto hidden = [](QLayoutItem* item) {
    return item->widget() && item->widget()->isHidden();
  };
  // One row while it holds every control with the group in its place.
  int whole = 0;
  bool any = false;
  for (QLayoutItem* item : items_) {
    if (hidden(item)) continue;
    whole += (any ? kControlSpacing : 0) + widthOf(item);
    any = true;
  }
  if (whole <= room) return row;

  // Else the others in order, each on the first row with room for it, and the group under them.
  int line = 0;
  int used = 0;
  std::size_t groupAt = n;
  for (std::size_t i = 0; i < n; ++i) {
    QLayoutItem* item = items_[i];
    if (group_ && item->widget() == group_) {
      groupAt = i;
      continue;
    }
    if (hidden(item)) {
      row[i] = line;  // in its place when it shows; its layout request fits the rows again
      continue;
    }
    const int width = widthOf(item);
    const bool spacing = item->widget() == nullptr;
    if (used > 0 && used + kControlSpacing + width > room) {
      if (spacing) {
        row[i] = -1;  // no spacing at a row's end or start
        continue;
      }
      ++line;
      used = 0;
    }
    if (spacing && used == 0) {
      row[i] = -1;
      continue;
    }
    row[i] = line;
    used += (used > 0 ? kControlSpacing : 0) + width;
  }
  if (groupAt < n) row[groupAt] = group_->isHidden() || used == 0 ? line : line + 1;
  return row;
}

void ToolbarRows::fit() {
  if (room() <= 0) return;
  if (!taken_) {
    // The controls leave the first row for a list of their own, in their order; the closing
    // stretch goes, each row gets one.
    while (first_->count() > 0) {
      QLayoutItem* item = first_->takeAt(0);
      if (!item->widget() && (item->expandingDirections() & Qt::Horizontal)) {
        delete item;
        continue;
      }
      items_.push_back(item);
      placed_.push_back(-1);
    }
    taken_ = true;
    dirty_ = true;
  }
  std::vector<int> wanted = placement(room());
  if (!dirty_ && wanted == placed_) return;
  dirty_ = false;
  placed_ = std::move(wanted);
  layOut();
}

void ToolbarRows::layOut() {
  for (QHBoxLayout* line : lines_) {
    while (line->count() > 0) {
      QLayoutItem* item = line->takeAt(0);
      if (std::find(items_.begin(), items_.end(), item) == items_.end()) delete item;
    }
  }
  const int needed = 1 + *std::max_element(placed_.begin(), placed_.end());
  while (static_cast<int>(lines_.size()) < needed) {
    auto* line = new QHBoxLayout;
    line->setSpacing(kControlSpacing);
    rows_->addLayout(line);
    lines_.push_back(line);
  }
  while (static_cast<int>(lines_.size()) > std::max(needed, 1)) {
    QHBoxLayout* line = lines_.back();
    lines_.pop_back();
    rows_->removeItem(line);
    delete line;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (placed_[i] >= 0) lines_[static_cast<std::size_t>(placed_[i])]->addItem(items_[i]);
  }
  for (QHBoxLayout* line : lines_) line->addStretch(1);
}

}  // namespace app
