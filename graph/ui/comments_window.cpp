#include "graph/ui/comments_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/ui/clear_placement.h"
#include "core/ui/dialog_helpers.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_registry.h"
#include "platform/process_reset.h"
#include "platform/text_codec.h"
#include "platform/ui/deleted_when_closed.h"
#include "platform/units.h"

namespace graph {

namespace {

// Below the lowest control: 100 twips; below the configuration text in the panel: 75 twips.
constexpr int kWindowMargin = platform::TwipsToPixels(100);
constexpr int kPanelMargin = platform::TwipsToPixels(75);

// The form that stands in for the trace-data layer's Comments window: the same controls in the
// same arrangement.
class CommentsStandIn : public QWidget {
 public:
  explicit CommentsStandIn(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Comments"));
    setWindowTitle(QStringLiteral("Comments"));

    auto* text1 = new QPlainTextEdit(this);
    text1->setObjectName(QStringLiteral("Text1"));
    SetHeightInLines(*text1, 5);
    auto* hvx = new QPushButton(QStringLiteral("HVX info"), this);
    hvx->setObjectName(QStringLiteral("HVX"));
    auto* valid = new QPushButton(QStringLiteral("Valid"), this);
    valid->setObjectName(QStringLiteral("Valid"));

    auto* panel = new QGroupBox(QStringLiteral("Stopped flow info"), this);
    panel->setObjectName(QStringLiteral("HVXPanel"));
    auto* label1 = new QLabel(panel);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* text2 = new QPlainTextEdit(panel);
    text2->setObjectName(QStringLiteral("Text2"));
    text2->setReadOnly(true);
    SetHeightInLines(*text2, 3);
    auto* label3 = new QLabel(QStringLiteral("Configuration"), panel);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* text3 = new QLineEdit(panel);
    text3->setObjectName(QStringLiteral("Text3"));
    text3->setReadOnly(true);
    ArrangeCommentsForm(*this, *text1, {hvx, nullptr, valid}, *panel,
                        {{nullptr, label1}, {nullptr, text2}, {label3, text3}});
    panel->hide();

    connect(hvx, &QPushButton::clicked, this, [panel] { SizeCommentsWindow(panel->isHidden()); });
    connect(valid, &QPushButton::clicked, this, [] {
      if (GraphWindow* w = graph::WindowAt(core::gActiveWindowMode, core::gActiveWindowIndex)) {
        w->CommentsOK();
      }
    });
    core::SetToolWindow(core::ToolWindow::Comments, this);
  }
  ~CommentsStandIn() override {
    if (core::ToolWindowOf(core::ToolWindow::Comments) == this) {
      core::SetToolWindow(core::ToolWindow::Comments, nullptr);
    }
  }
};

CommentsWindowFactory& Factory() {
  static CommentsWindowFactory factory;
  return factory;
}

const bool kFactoryRegistered =
    platform::RegisterHookSlot<Factory>("graph comments window factory", platform::kResetGraph);

template <typename T = QWidget>
T* Control(const char* name) {
  QWidget* w = CommentsWindow();
  return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Text of a text box or label, whichever property it offers.
void SetControlText(QWidget* control, const std::string& text) {
  if (!control) return;
  const QString value = platform::FromCp1252(text);
  if (control->metaObject()->indexOfProperty("plainText") >= 0) {
    control->setProperty("plainText", value);
  } else {
    control->setProperty("text", value);
  }
}

QString ControlText(const QWidget* control) {
  if (!control) return QString();
  if (control->metaObject()->indexOfProperty("plainText") >= 0) {
    return control->property("plainText").toString();
  }
  return control->property("text").toString();
}

// Fits a laid-out widget to its contents at once, shown or hidden, and places its controls.
void FitToContents(QWidget& w) {
  QLayout* layout = w.layout();
  layout->invalidate();
  w.resize(w.sizeHint().expandedTo(w.minimumSizeHint()));
  layout->activate();
}

const data::DataSetHeader* HeaderOf(const data::PlotSet& set, int k) {
  return IsSlotNumber(k) ? &set.Slot[static_cast<std::size_t>(k)].Header : nullptr;
}

}  // namespace

void ArrangeCommentsForm(QWidget& form, QWidget& comment, std::initializer_list<QWidget*> buttons,
                         QGroupBox& panel, std::initializer_list<CommentsPanelRow> rows) {
  auto* column = new QVBoxLayout(&form);
  const QMargins margins = column->contentsMargins();
  column->setContentsMargins(margins.left(), margins.top(), margins.right(), kWindowMargin);
  // A fixed border: the window follows its contents as the panel comes and goes.
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->addWidget(&comment);
  auto* row = new QHBoxLayout;
  for (QWidget* button : buttons) {
    if (button) {
      row->addWidget(button);
    } else {
      row->addStretch();
    }
  }
  column->addLayout(row);
  column->addWidget(&panel);

  auto* grid = new QGridLayout(&panel);
  grid->setVerticalSpacing(0);
  // The frame's own border counts in the 75 twips under the last row.
  panel.ensurePolished();
  const QMargins inner = grid->contentsMargins();
  grid->setContentsMargins(inner.left(), inner.top(), inner.right(),
                           std::max(0, kPanelMargin - panel.contentsMargins().bottom()));
  int r = 0;
  for (const CommentsPanelRow& line : rows) {
    if (line.caption) {
      grid->addWidget(line.caption, r, 0, Qt::AlignTop);
      grid->addWidget(line.box, r, 1);
    } else {
      grid->addWidget(line.box, r, 0, 1, 2);
    }
    ++r;
  }
  grid->setColumnStretch(1, 1);
}

void SetHeightInLines(QPlainTextEdit& box, int lines) {
  const int margin = static_cast<int>(std::ceil(box.document()->documentMargin()));
  box.setFixedHeight(lines * box.fontMetrics().lineSpacing() + 2 * (box.frameWidth() + margin));
}

CommentsWindowFactory SetCommentsWindowFactory(CommentsWindowFactory factory) {
  CommentsWindowFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

QWidget* CommentsWindow() {
  return core::ToolWindowOf(core::ToolWindow::Comments);
}

bool CommentsWindowOpen() {
  return CommentsWindow() != nullptr;
}

QWidget* LoadCommentsWindow() {
  if (QWidget* w = CommentsWindow()) return w;
  QWidget* w = Factory() ? Factory()() : new CommentsStandIn(MainWindow());
  if (!w) return nullptr;
  // Whichever form it is, closing it (by the user or by UnloadCommentsWindow) deletes it.
  platform::DeleteWhenClosed(*w);
  if (CommentsWindow() != w) core::SetToolWindow(core::ToolWindow::Comments, w);
  return w;
}

void UnloadCommentsWindow() {
  QWidget* w = CommentsWindow();
  if (!w) return;
  core::SetToolWindow(core::ToolWindow::Comments, nullptr);
  // Closed as the user closes it, and gone when nothing is being delivered to it any more.
  w->close();
}

std::string CommentsText() {
  return platform::ToCp1252(ControlText(Control("Text1")));
}

void SetCommentsText(const std::string& text) {
  SetControlText(Control("Text1"), text);
}

void ToggleCommentsWindow(int k, int plotCount, const data::PlotSet& set, QWidget* FalseText) {
  if (CommentsWindowOpen()) {
    UnloadCommentsWindow();
  } else if (plotCount >= 1 && plotCount <= data::kMaxSlots) {
    QWidget* w = LoadCommentsWindow();
    if (w) {
      w->hide();
      FillCommentsWindow(k, set);
      SizeCommentsWindow(false);
      // Beside the main window's right edge, a quarter down; kept above it, it leaves the
      // menus and the windows' controls uncovered where it can.
      if (QWidget* main = MainWindow()) {
        const QRect outer = main->frameGeometry();
        const int width = core::ComingFrame(w).width();
        core::PlaceClearOfControls(w, MainMdiArea(),
                                   QPoint(static_cast<int>((outer.width() - width) / 1.2),
                                          (outer.y() + outer.height()) / 4));
      }
      core::SetWindowTopmost(true, w);
      w->show();
    }
  }
  core::SafeSetFocus(FalseText);
}

void FillCommentsWindow(int k, const data::PlotSet& set) {
  const data::DataSetHeader* h = HeaderOf(set, k);
  SetControlText(Control("Text1"), h ? h->Comment : std::string());
  auto* hvx = Control("HVX");
  if (h && !h->SfTitle.empty()) {
    SetControlText(Control("Label1"), h->SfTitle);
    SetControlText(Control("Text2"), h->SfSequence);
    SetControlText(Control("Text3"), h->SfConfig);
    // The panel's rows lie under one another: the panel, and the window round it when it is
    // shown, only need fitting to the new texts.
    QWidget* panel = Control("HVXPanel");
    if (panel && panel->layout()) {
      FitToContents(*panel);
      QWidget* w = CommentsWindow();
      if (!panel->isHidden() && w->layout()) FitToContents(*w);
    }
    if (hvx) hvx->setEnabled(true);
  } else if (hvx) {
    hvx->setEnabled(false);
  }
}

void SizeCommentsWindow(bool show) {
  QWidget* w = CommentsWindow();
  if (!w) return;
  if (QWidget* panel = Control("HVXPanel")) panel->setVisible(show);
  // The layout keeps the margin under the lowest control shown.
  if (w->layout()) FitToContents(*w);
}

void SwitchCommentsToPlot(int oldSlot, int newSlot, data::PlotSet& set) {
  if (!CommentsWindowOpen()) return;
  if (oldSlot != newSlot && IsSlotNumber(oldSlot)) {
    set.Slot[static_cast<std::size_t>(oldSlot)].Header.Comment = CommentsText();
  }
  FillCommentsWindow(newSlot, set);
  const data::DataSetHeader* h = HeaderOf(set, newSlot);
  QWidget* panel = Control("HVXPanel");
  if ((!h || h->SfTitle.empty()) && panel && !panel->isHidden()) SizeCommentsWindow(false);
}

}  // namespace graph
