#include "graph/ui/graph_window_base.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"

namespace graph {

namespace {

constexpr int kBoxWidth = 56;
constexpr int kBoxHeight = 20;
constexpr int kButtonSize = 16;
constexpr int kLeftColumn = 60;
constexpr int kBottomRow = 26;

QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& text,
                        Qt::ArrowType arrow = Qt::NoArrow) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  if (arrow != Qt::NoArrow) b->setArrowType(arrow);
  b->setFocusPolicy(Qt::NoFocus);
  b->resize(kButtonSize, kButtonSize);
  return b;
}

QLineEdit* MakeBox(QWidget* parent, const QString& name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->resize(kBoxWidth, kBoxHeight);
  return box;
}

int ShiftState(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
         ((m & Qt::AltModifier) ? 4 : 0);
}

}  // namespace

GraphWindowBase::GraphWindowBase(std::int16_t mode, QWidget* parent)
    : QWidget(parent), mode_(mode) {
  ControlPanel = new QFrame(this);
  ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
  ControlPanel->setAutoFillBackground(true);
  ControlPanel->resize(120, 400);
  Frameleft = new QFrame(this);
  Frameleft->setObjectName(QStringLiteral("Frameleft"));
  Frameleft->setAutoFillBackground(true);
  Framebottom = new QFrame(this);
  Framebottom->setObjectName(QStringLiteral("Framebottom"));
  Framebottom->setAutoFillBackground(true);

  CWGraph1 = new GraphWidget(this);
  CWGraph1->setObjectName(QStringLiteral("CWGraph1"));

  TextXmin = MakeBox(this, QStringLiteral("TextXmin"));
  TextXmax = MakeBox(this, QStringLiteral("TextXmax"));
  TextYmin = MakeBox(this, QStringLiteral("TextYmin"));
  TextYmax = MakeBox(this, QStringLiteral("TextYmax"));
  xminminus = MakeButton(this, QStringLiteral("xminminus"), QStringLiteral("-"));
  xminplus = MakeButton(this, QStringLiteral("xminplus"), QStringLiteral("+"));
  xmaxminus = MakeButton(this, QStringLiteral("xmaxminus"), QStringLiteral("-"));
  xmaxplus = MakeButton(this, QStringLiteral("xmaxplus"), QStringLiteral("+"));
  yminminus = MakeButton(this, QStringLiteral("yminminus"), QStringLiteral("-"));
  yminplus = MakeButton(this, QStringLiteral("yminplus"), QStringLiteral("+"));
  ymaxminus = MakeButton(this, QStringLiteral("ymaxminus"), QStringLiteral("-"));
  ymaxplus = MakeButton(this, QStringLiteral("ymaxplus"), QStringLiteral("+"));
  Xshift1[1] = MakeButton(this, QStringLiteral("Xshift1_1"), QString(), Qt::LeftArrow);
  Xshift1[2] = MakeButton(this, QStringLiteral("Xshift1_2"), QString(), Qt::RightArrow);
  yshift1[1] = MakeButton(this, QStringLiteral("yshift1_1"), QString(), Qt::UpArrow);
  yshift1[2] = MakeButton(this, QStringLiteral("yshift1_2"), QString(), Qt::DownArrow);

  FalseText = new QLineEdit(this);
  FalseText->setObjectName(QStringLiteral("FalseText"));
  FalseText->setGeometry(-10, -10, 1, 1);  // out of sight, yet able to take the focus

  for (QLineEdit* box : {TextXmin, TextXmax, TextYmin, TextYmax, FalseText}) {
    box->installEventFilter(this);
  }

  auto& s = state_;
  auto step = [this, &s](QToolButton* button, QLineEdit* box, int direction, bool x) {
    connect(button, &QToolButton::clicked, this, [this, &s, box, direction, x] {
      if (x) {
        StepXLimit(*box, direction, *CWGraph1, *this, s.Current, s.Previous);
      } else {
        StepYLimit(*box, direction, *CWGraph1, *this, s.Current, s.Previous);
      }
    });
  };
  step(xminminus, TextXmin, 0, true);
  step(xminplus, TextXmin, 1, true);
  step(xmaxminus, TextXmax, 0, true);
  step(xmaxplus, TextXmax, 1, true);
  step(yminminus, TextYmin, 0, false);
  step(yminplus, TextYmin, 1, false);
  step(ymaxminus, TextYmax, 0, false);
  step(ymaxplus, TextYmax, 1, false);
  for (int index : {1, 2}) {
    connect(Xshift1[static_cast<size_t>(index)], &QToolButton::clicked, this,
            [this, &s, index] { ShiftXRange(*CWGraph1, *this, index, 1, s.Current, s.Previous); });
    connect(yshift1[static_cast<size_t>(index)], &QToolButton::clicked, this,
            [this, &s, index] { ShiftYRange(*CWGraph1, *this, index, 1, s.Current, s.Previous); });
  }
}

GraphWindowBase::~GraphWindowBase() = default;

void GraphWindowBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutWindow();
}

void GraphWindowBase::layoutWindow() {
  const int w = width(), h = height();
  ControlPanel->setGeometry(0, 0, ControlPanel->width(), h + 1);
  const int p = ControlPanel->isVisibleTo(this) ? ControlPanel->width() : 0;
  state_.PanelWidth = static_cast<std::int16_t>(p);
  const int left = p + kLeftColumn;
  const int bottom = h - kBottomRow;

  Frameleft->setGeometry(p, 0, kLeftColumn, h);
  ymaxplus->move(p + 22, 4);
  TextYmax->move(p + 2, 22);
  ymaxminus->move(p + 22, 44);
  yshift1[2]->move(p + 22, 66);
  yminminus->move(p + 22, bottom - 22);
  TextYmin->move(p + 2, bottom - 44);
  yminplus->move(p + 22, bottom - 62);
  yshift1[1]->move(p + 22, bottom - 84);

  Framebottom->setGeometry(left, bottom, w - left, kBottomRow);
  const int row = bottom + 3;
  xminminus->move(left + 4, row + 2);
  TextXmin->move(left + 22, row);
  xminplus->move(left + 80, row + 2);
  Xshift1[2]->move(left + 104, row + 2);
  xmaxplus->move(w - 20, row + 2);
  TextXmax->move(w - 78, row);
  xmaxminus->move(w - 96, row + 2);
  Xshift1[1]->move(w - 120, row + 2);

  CWGraph1->setGeometry(left, 0, std::max(0, w - left), std::max(0, bottom));
}

bool GraphWindowBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == FalseText) return graphKeyDown(key->key(), ShiftState(key->modifiers()));
  if (watched == TextXmin) return limitBoxKey(QStringLiteral("Xmin"), key);
  if (watched == TextXmax) return limitBoxKey(QStringLiteral("Xmax"), key);
  if (watched == TextYmin) return limitBoxKey(QStringLiteral("Ymin"), key);
  if (watched == TextYmax) return limitBoxKey(QStringLiteral("Ymax"), key);
  return QWidget::eventFilter(watched, event);
}

bool GraphWindowBase::limitBoxKey(const QString& name, QKeyEvent* event) {
  int key;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    key = 13;
  } else if (event->key() == Qt::Key_Backspace) {
    key = 8;
  } else if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    return false;  // shortcuts (copy, paste, select all) work as in any text box
  } else if (event->text().size() == 1 && event->text()[0].unicode() >= 32) {
    key = event->text()[0].unicode();
  } else {
    return false;  // moving keys, Delete: no character typed
  }
  const bool x = name.startsWith(QLatin1Char('X'));
  AxisLimitKeyPress(key, name, x ? *TextXmin : *TextYmin, x ? *TextXmax : *TextYmax, *CWGraph1,
                    state_.Current, *this, state_.Previous);
  return key == 0;
}

}  // namespace graph
