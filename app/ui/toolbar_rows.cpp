#include "app/ui/toolbar_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

ToolbarRows::ToolbarRows(QWidget& bar, QWidget& strip)
    : QObject(&strip), bar_(bar), strip_(strip), first_(new QHBoxLayout), second_(new QHBoxLayout) {
  auto* rows = new QVBoxLayout(&strip);
  rows->setContentsMargins(2, 1, 2, 1);
  rows->setSpacing(1);
  first_->setSpacing(3);
  second_->setSpacing(3);
  rows->addLayout(first_);
  rows->addLayout(second_);
  second_->addStretch(1);
  strip.installEventFilter(this);
}

void ToolbarRows::setMovable(QWidget& group, std::function<int()> width) {
  group_ = &group;
  next_ = first_->itemAt(first_->indexOf(&group) + 1);
  width_ = width ? std::move(width) : [&group] { return group.minimumSizeHint().width(); };
  group.installEventFilter(this);
}

bool ToolbarRows::eventFilter(QObject* watched, QEvent* event) {
  // A control shown or hidden, or a caption changed, asks the strip for a new layout.
  if (event->type() == QEvent::LayoutRequest) fit();
  return QObject::eventFilter(watched, event);
}

void ToolbarRows::fit() {
  const int room = bar_.layout() ? bar_.layout()->contentsRect().width() : 0;
  if (!group_ || room <= 0) return;
  const bool onFirst = first_->indexOf(group_) >= 0;
  // The first row without the group, then with it at the width it needs.
  int rest = first_->minimumSize().width();
  rest += onFirst ? -group_->minimumSizeHint().width() : first_->spacing();
  const QMargins margins = strip_.layout()->contentsMargins();
  const bool fits = rest + width_() + margins.left() + margins.right() <= room;
  if (fits == onFirst) return;
  if (fits) {
    second_->removeWidget(group_);
    first_->insertWidget(first_->indexOf(next_), group_);
  } else {
    first_->removeWidget(group_);
    second_->insertWidget(0, group_);
  }
}

}  // namespace app
