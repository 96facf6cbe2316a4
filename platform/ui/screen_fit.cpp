#include "platform/ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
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
    const int maxWidth = std::max(room.width() - kFrameSides, 100);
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

class SidewaysScroll : public QScrollArea {
 public:
  explicit SidewaysScroll(QWidget* row) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWidget(row);
    row->installEventFilter(this);
  }

  QSize sizeHint() const override {
    const QWidget* row = widget();
    return row ? row->sizeHint() : QSize();
  }
  QSize minimumSizeHint() const override {
    const QWidget* row = widget();
    if (!row) return {};
    return QSize(std::min(row->sizeHint().width(), 100), row->sizeHint().height());
  }

 protected:
  // Cut, the row keeps its height and the bar comes under it.
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    const QWidget* row = widget();
    const int height = row ? row->sizeHint().height() : 0;
    const int bar = width() < (row ? row->minimumSizeHint().width() : 0)
                        ? horizontalScrollBar()->sizeHint().height()
                        : 0;
    if (maximumHeight() != height + bar) setFixedHeight(height + bar);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

QScrollArea* ScrollSideways(QWidget* row) {
  return new SidewaysScroll(row);
}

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

int TextBoxWidthFor(const QLineEdit& box, const QString& widest) {
  // The frame and padding the style puts round the text, measured on a probe width.
  constexpr int kProbe = 200;
  const QStyle* style = box.style();
  QStyleOptionFrame frame;
  frame.initFrom(&box);
  frame.rect = QRect(0, 0, kProbe, std::max(box.height(), 1));
  frame.lineWidth = box.hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box) : 0;
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
  const QMargins margins = box.textMargins();
  const int caret = std::max(1, style->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &box));
  const int text = box.fontMetrics().horizontalAdvance(widest);
  // The edit keeps two pixels at each side of its text.
  return text + 1 + caret + 2 * 2 + margins.left() + margins.right() + kProbe - contents.width() +
         2;
}

void WideEnoughFor(QLineEdit& box, const QString& widest) {
  box.setFixedWidth(TextBoxWidthFor(box, widest));
}

void WideEnoughFor(QLineEdit& box, int digits) {
  WideEnoughFor(box, QString(std::max(digits, 1), QLatin1Char('0')));
}

void WideEnoughFor(QPushButton& button, int designed) {
  const QStyle* style = button.style();
  const int padding = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button) +
                      style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
  QString caption = button.text();
  caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));  // mnemonic marks
  int text = 0;
  for (const QString& line : caption.split(QLatin1Char('\n')))
    text = std::max(text, button.fontMetrics().horizontalAdvance(line));
  button.setFixedWidth(std::max(designed, text + padding));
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
