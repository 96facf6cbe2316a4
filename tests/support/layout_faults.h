#pragma once
// Window tests: what a user sees of a window's placement. Three faults: a child widget that
// reaches outside its parent (its outer part is not drawn), two visible controls over one another,
// and a caption (label, button, box, group title, grid heading) wider than its control (cut).
//
// Controls (buttons, boxes, labels, graphs) are leaves: their own inner widgets are theirs to
// place. Plain frames and widgets without children are drawings (boxes, lines) that may lie under
// other controls on purpose; they are checked against their parent only.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fxtest {

namespace layout_detail {

inline QString NameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

inline std::string Describe(const QWidget* w) {
  const QRect r = w->geometry();
  return QStringLiteral("%1 (%2,%3 %4 x %5)")
      .arg(NameOf(w))
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height())
      .toStdString();
}

// The nearest Qt class of the widget's class (a class of ours derives from one).
inline QLatin1String QtClassOf(const QWidget* w) {
  for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
    const char* name = m->className();
    if (name[0] == 'Q' && std::strchr(name, ':') == nullptr) return QLatin1String(name);
  }
  return QLatin1String("QWidget");
}

// A widget whose children the check goes into: one that only holds other widgets.
inline bool IsContainer(const QWidget* w) {
  const QLatin1String c = QtClassOf(w);
  return c == QLatin1String("QWidget") || c == QLatin1String("QFrame") ||
         c == QLatin1String("QGroupBox") || c == QLatin1String("QDialog") ||
         c == QLatin1String("QMainWindow") || c == QLatin1String("QStackedWidget") ||
         c == QLatin1String("QMdiSubWindow") || c == QLatin1String("QTabWidget") ||
         c == QLatin1String("QToolBar");
}

// A drawing: a plain frame or widget with no widget inside.
inline bool IsDrawing(const QWidget* w) {
  const QLatin1String c = QtClassOf(w);
  if (c != QLatin1String("QWidget") && c != QLatin1String("QFrame")) return false;
  return w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// Widgets that stand apart from the placement: pop-ups, drag outlines, grips.
inline bool IsApart(const QWidget* w) {
  return w->isWindow() || qobject_cast<const QMenu*>(w) || qobject_cast<const QRubberBand*>(w) ||
         qobject_cast<const QSizeGrip*>(w);
}

// The width of the text's widest line, without its mnemonic marks.
inline int TextWidth(const QWidget* w, const QString& text) {
  QString plain = text;
  plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  const QFontMetrics metrics(w->font());
  int width = 0;
  for (const QString& line : plain.split(QLatin1Char('\n')))
    width = std::max(width, metrics.horizontalAdvance(line));
  return width;
}

// The captions of the control that are wider than the room it gives them.
inline void CutCaptions(const QWidget* w, std::vector<std::string>& out) {
  auto cut = [&](const QString& text, int need, int room) {
    if (text.isEmpty() || need <= room) return;
    out.push_back(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                      .arg(NameOf(w), text)
                      .arg(need)
                      .arg(room)
                      .toStdString());
  };
  QStyle* style = w->style();
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText ||
        Qt::mightBeRichText(label->text()))
      return;
    const int room =
        label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    cut(label->text(), TextWidth(w, label->text()), room);
  } else if (auto* radio = qobject_cast<const QRadioButton*>(w)) {
    cut(radio->text(), radio->sizeHint().width(), radio->width());
  } else if (auto* check = qobject_cast<const QCheckBox*>(w)) {
    cut(check->text(), check->sizeHint().width(), check->width());
  } else if (auto* button = qobject_cast<const QPushButton*>(w)) {
    if (!button->icon().isNull()) return;
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const int room = button->width() - 2 * frame - style->pixelMetric(QStyle::PM_ButtonMargin);
    cut(button->text(), TextWidth(w, button->text()), room);
  } else if (auto* tool = qobject_cast<const QToolButton*>(w)) {
    if (tool->arrowType() != Qt::NoArrow || !tool->icon().isNull()) return;
    cut(tool->text(), TextWidth(w, tool->text()), tool->width() - 4);
  } else if (auto* box = qobject_cast<const QLineEdit*>(w)) {
    if (box->echoMode() != QLineEdit::Normal) return;
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect inside = style->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    // The edit keeps a further two pixels at each side.
    const int room = inside.width() - margins.left() - margins.right() - 4;
    cut(box->text(), TextWidth(w, box->text()), room);
  } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    cut(group->title(), title.x() + TextWidth(w, group->title()), group->width());
  } else if (auto* grid = qobject_cast<const QTableWidget*>(w)) {
    const QHeaderView* header = grid->horizontalHeader();
    if (!header->isVisible()) return;
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->horizontalHeaderItem(c);
      if (!item || header->isSectionHidden(c)) continue;
      // A heading over the selection or the current cell is drawn bold.
      QFont font = header->font();
      if (header->highlightSections()) font.setBold(true);
      const int need = QFontMetrics(font).horizontalAdvance(item->text()) + 2 * margin;
      cut(item->text(), need, header->sectionSize(c));
    }
  }
}

inline void Walk(const QWidget* parent, std::vector<std::string>& out) {
  std::vector<const QWidget*> shown;
  for (const QWidget* c : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (IsApart(c) || !c->isVisibleTo(parent) || c->size().isEmpty()) continue;
    shown.push_back(c);
  }
  // Scroll areas and the MDI area show a part of a larger plane: their children may reach out.
  const bool clips = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) ||
                     qobject_cast<const QMdiArea*>(parent);
  const QRect inside = parent->rect();
  for (const QWidget* c : shown) {
    if (!clips && !inside.contains(c->geometry()))
      out.push_back(Describe(c) + " outside " + Describe(parent));
    CutCaptions(c, out);
    if (IsContainer(c)) Walk(c, out);
  }
  if (qobject_cast<const QMdiArea*>(parent)) return;  // its windows may lie over one another
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (IsDrawing(shown[i])) continue;
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      if (IsDrawing(shown[j])) continue;
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        out.push_back(Describe(shown[i]) + " over " + Describe(shown[j]));
    }
  }
}

}  // namespace layout_detail

// Every placement fault of the window's visible widgets, one line each ("name (x,y w x h)
// outside ...", "... over ...", "name: \"caption\" needs n px, has m"). The window should be shown
// (or laid out) at the size to check.
inline std::vector<std::string> LayoutFaults(const QWidget& window) {
  std::vector<std::string> out;
  layout_detail::CutCaptions(&window, out);
  layout_detail::Walk(&window, out);
  return out;
}

// A graph window's side panel one pixel taller than the client area below its top, wherever the
// window stands (a window of the main window's area that is not maximised stands off its corner).
inline bool PanelOnePixelLower(const std::string& fault) {
  static const QRegularExpression line(QStringLiteral(
      R"(^ControlPanel \(\d+,(\d+) \d+ x (\d+)\) outside \w+ \(-?\d+,-?\d+ \d+ x (\d+)\)$)"));
  const QRegularExpressionMatch m = line.match(QString::fromStdString(fault));
  return m.hasMatch() && m.captured(1).toInt() + m.captured(2).toInt() == m.captured(3).toInt() + 1;
}

// The faults of LayoutFaults but those the windows hold on purpose: the graph windows' focus box
// lies out of sight, and their side panel is one pixel taller than the client area, so that its
// lower border stays hidden.
inline std::vector<std::string> UnintendedLayoutFaults(const QWidget& window) {
  std::vector<std::string> out;
  for (const std::string& fault : LayoutFaults(window)) {
    const bool focusBox =
        fault.rfind("FalseText (", 0) == 0 && fault.find(" outside ") != std::string::npos;
    if (!focusBox && !PanelOnePixelLower(fault)) out.push_back(fault);
  }
  return out;
}

}  // namespace fxtest
