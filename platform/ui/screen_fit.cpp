#include "platform/ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

class ScreenFitScroll : public QScrollArea {
 public:
  ScreenFitScroll(QWidget* content, int reservedHeight) : reserved_(reservedHeight) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(content);
    content->installEventFilter(this);
  }

  QSize sizeHint() const override {
    const QWidget* content = widget();
    QSize wanted = content ? content->sizeHint() : QSize();
    const QRect room = screenRoom();
    if (room.isEmpty()) return wanted;
    const int maxHeight = std::max(room.height() - reserved_, 100);
    const int maxWidth = std::max(room.width() - 40, 100);
    // A bar takes room beside the content it scrolls.
    if (wanted.height() > maxHeight) wanted.rwidth() += verticalScrollBar()->sizeHint().width();
    if (wanted.width() > maxWidth) wanted.rheight() += horizontalScrollBar()->sizeHint().height();
    return wanted.boundedTo(QSize(maxWidth, maxHeight));
  }
  QSize minimumSizeHint() const override { return sizeHint().boundedTo(QSize(200, 120)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The content grew or shrank (rows shown or hidden): the dialog's layout asks again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  QRect screenRoom() const {
    const QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
  }

  int reserved_;
};

}  // namespace

QScrollArea* ScrollWithinScreen(QWidget* content, int reservedHeight) {
  return new ScreenFitScroll(content, reservedHeight);
}

void ScrollContentWithinScreen(QWidget* window, int reservedHeight) {
  QLayout* layout = window->layout();
  if (!layout) return;
  // A layout set on another widget leaves its window, and the widgets it holds go with it.
  auto* content = new QWidget;
  content->setLayout(layout);
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ScrollWithinScreen(content, reservedHeight));
}

void WideEnoughFor(QLineEdit& box, int characters) {
  // The box's smallest size is its margins and frame round the widest character.
  box.setMaximumWidth(box.minimumSizeHint().width() +
                      box.fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0'))));
}

void SettleLayouts(QWidget& window) {
  // Children come after their parent in the list: backwards, every widget comes before those
  // around it.
  // Each widget's size, as its layout counts it, is asked again: a hint kept from before a
  // control was hidden would keep its room.
  const QList<QWidget*> inside = window.findChildren<QWidget*>();
  for (auto it = inside.crbegin(); it != inside.crend(); ++it) {
    if (QLayout* layout = (*it)->layout()) {
      layout->invalidate();
      layout->activate();
    }
    (*it)->updateGeometry();
  }
  if (QLayout* layout = window.layout()) {
    layout->invalidate();
    layout->activate();
  }
}

}  // namespace platform
