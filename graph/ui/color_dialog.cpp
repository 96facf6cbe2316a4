/*
 * Shows the colour dialog and passes its input to a ColorDialogModel, which holds the selected
 * element and the colours being edited. A press on an element label or swatch arrives through the
 * event filter, a custom mix through the scroll bars; each changes the model first, and the
 * widgets are then repainted from it. Moving the bars from code would look like user input, so
 * settingScrollBars_ masks those signals. Edited colours stay in the model until Apply is pressed.
 */
#include "graph/ui/color_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "graph/graph_state.h"
#include "platform/ui/colors.h"

namespace graph {

namespace {

// 12632256 is 0xC0C0C0 and 14737632 is 0xE0E0E0. Their three bytes are equal, so the
// blue-green-red order makes no difference here.
constexpr std::int32_t kLabelBack = 12632256;     // light grey
constexpr std::int32_t kSelectedBack = 14737632;  // lighter grey

void SetBack(QWidget* w, std::int32_t c) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, platform::BgrToQColor(c));
  w->setPalette(palette);
  // Without this a child widget lets its parent's background show through, and the palette colour
  // would not appear.
  w->setAutoFillBackground(true);
}

QScrollBar* MakeScroll(QWidget* parent, const QString& name) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(name);
  // One byte per colour component.
  bar->setRange(0, 255);
  bar->setMinimumWidth(160);
  return bar;
}

}  // namespace

color::color(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("color"));
  setWindowTitle(QStringLiteral(" Colors settings"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* top = new QHBoxLayout(this);

  // Preview: the frame colour around the plot area holding the trace, baseline and grid lines.
  Framebord = new QFrame(this);
  Framebord->setObjectName(QStringLiteral("Framebord"));
  Framebord->setMinimumSize(170, 250);
  auto* border = new QVBoxLayout(Framebord);
  border->setContentsMargins(15, 15, 15, 15);
  Framebg = new QFrame(Framebord);
  Framebg->setObjectName(QStringLiteral("Framebg"));
  border->addWidget(Framebg);
  // The ten trace lines evenly spaced, then the baseline and the grid line further down.
  auto* lines = new QVBoxLayout(Framebg);
  lines->setContentsMargins(10, 12, 10, 0);
  lines->setSpacing(0);
  // With layout spacing 0 the gaps alone set the positions. Trace lines start every 13 + 3 = 16
  // pixels from the top margin of 12, the tenth at 156; the baseline follows at 159 + 21 = 180 and
  // the grid line at 183 + 17 = 200.
  auto addLine = [&](const QString& name, int gapAbove, int thickness) {
    auto* line = new QFrame(Framebg);
    line->setObjectName(name);
    line->setFixedHeight(thickness);
    lines->addSpacing(gapAbove);
    lines->addWidget(line);
    return line;
  };
  for (int i = 0; i < 10; ++i)
    Line1[static_cast<size_t>(i)] = addLine(QStringLiteral("Line1_%1").arg(i), i == 0 ? 0 : 13, 3);
  Linebase = addLine(QStringLiteral("Linebase"), 21, 3);
  Linegrid = addLine(QStringLiteral("Linegrid"), 17, 1);
  lines->addStretch();
  top->addWidget(Framebord);

  // Element labels.
  auto* objects = new QGroupBox(QStringLiteral("Select object"), this);
  auto* objectsLayout = new QVBoxLayout(objects);
  // Stores the label under its element code, the index by which eventFilter() and
  // highlightSelectedObject() find it. Every code below kElementCount needs a label, since the
  // highlighting dereferences them all.
  auto addLabel = [&](int code, const QString& name, const QString& text) {
    auto* label = new QLabel(text, objects);
    label->setObjectName(name);
    label->setMargin(2);
    label->installEventFilter(this);
    objectsLayout->addWidget(label);
    elementLabels_[static_cast<size_t>(code)] = label;
  };
  addLabel(ColorDialogModel::kPlotArea, QStringLiteral("Labelbg"), QStringLiteral("Back Color"));
  for (int n = 1; n <= 10; ++n) {
    // Codes and captions count from 1 but object names from 0: code 1 is lplot_0 with the text
    // "Plot 1".
    addLabel(n, QStringLiteral("lplot_%1").arg(n - 1), QStringLiteral("Plot %1").arg(n));
  }
  addLabel(ColorDialogModel::kBaseLine, QStringLiteral("Labelbase"), QStringLiteral("Baseline"));
  addLabel(ColorDialogModel::kGrid, QStringLiteral("Labelgrid"), QStringLiteral("Grid "));
  addLabel(ColorDialogModel::kBorder, QStringLiteral("Labelborder"), QStringLiteral("Border"));
  top->addWidget(objects);

  auto* right = new QVBoxLayout;
  auto* swatches = new QGroupBox(QStringLiteral("Select color"), this);
  auto* grid = new QGridLayout(swatches);
  for (int n = 0; n < 40; ++n) {
    auto* swatch = new QLabel(swatches);
    swatch->setObjectName(QStringLiteral("lcolor_%1").arg(n));
    swatch->setFixedSize(20, 20);
    swatch->setFrameShape(QFrame::Box);
    SetBack(swatch, PaletteColor(n));
    // A QLabel has no clicked signal, so presses are caught by the dialog's event filter.
    swatch->installEventFilter(this);
    // Eight swatches to a row: number 13 lands in row 1, column 5.
    grid->addWidget(swatch, n / 8, n % 8);
    lcolor[static_cast<size_t>(n)] = swatch;
  }
  right->addWidget(swatches);

  auto* custom = new QGroupBox(QStringLiteral("Custom"), this);
  auto* customLayout = new QGridLayout(custom);
  HScrollred = MakeScroll(custom, QStringLiteral("HScrollred"));
  HScrollgreen = MakeScroll(custom, QStringLiteral("HScrollgreen"));
  HScrollblue = MakeScroll(custom, QStringLiteral("HScrollblue"));
  int row = 0;
  for (auto [bar, text] : {std::pair{HScrollred, "Red"}, std::pair{HScrollgreen, "Green"},
                           std::pair{HScrollblue, "Blue"}}) {
    customLayout->addWidget(new QLabel(QString::fromLatin1(text), custom), row, 0);
    customLayout->addWidget(bar, row, 1);
    // All three bars share one slot, which reads the complete mix whichever bar moved.
    connect(bar, &QScrollBar::valueChanged, this, &color::scrollChanged);
    ++row;
  }
  right->addWidget(custom);

  auto* buttons = new QHBoxLayout;
  auto makeButton = [&](const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(text);
    // Push buttons in a QDialog are auto-default, so Enter would otherwise press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* defaults = makeButton(QStringLiteral("Default"));
  QPushButton* apply = makeButton(QStringLiteral("Apply"));
  QPushButton* exit = makeButton(QStringLiteral("Exit"));
  right->addLayout(buttons);
  right->addStretch();
  top->addLayout(right);

  connect(apply, &QPushButton::clicked, this, [this] { model_.apply(); });
  // Defaults can alter every colour, the selected one included, so both the previews and the
  // scroll bars are brought up to date.
  connect(defaults, &QPushButton::clicked, this, [this] {
    model_.restoreDefaults();
    refreshPreviews();
    highlightSelectedObject();
  });
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  // The model is loaded once all widgets exist, because the two calls after it paint every one of
  // them from its values.
  model_.load();
  refreshPreviews();
  highlightSelectedObject();
}

void color::refreshPreviews() {
  SetBack(Framebord, model_.preview(ColorDialogModel::kBorder));
  SetBack(Framebg, model_.preview(ColorDialogModel::kPlotArea));
  // Trace codes run from 1 to 10 and Line1 from 0 to 9, hence n - 1.
  for (int n = 1; n <= 10; ++n) SetBack(Line1[static_cast<size_t>(n - 1)], model_.preview(n));
  SetBack(Linebase, model_.preview(ColorDialogModel::kBaseLine));
  SetBack(Linegrid, model_.preview(ColorDialogModel::kGrid));
  for (int n = 1; n <= 10; ++n)
    elementLabels_[static_cast<size_t>(n)]->setText(QStringLiteral("Plot %1").arg(n));
}

// Paints all labels, not just the new one, so that the previous selection loses its highlight. The
// scroll bars then follow to the selected element's colour.
void color::highlightSelectedObject() {
  for (int code = 0; code < ColorDialogModel::kElementCount; ++code) {
    SetBack(elementLabels_[static_cast<size_t>(code)],
            code == model_.selectedObject() ? kSelectedBack : kLabelBack);
  }
  showSelectedColor();
}

void color::showSelectedColor() {
  const auto rgb = model_.selectedRgb();
  // setValue() emits valueChanged at once. Unmasked, going from (10, 20, 30) to (200, 100, 50)
  // would first write the mix (200, 20, 30) into the model.
  settingScrollBars_ = true;
  HScrollred->setValue(rgb[0]);
  HScrollgreen->setValue(rgb[1]);
  HScrollblue->setValue(rgb[2]);
  settingScrollBars_ = false;
}

// Acts on user movement only. The bars already show the new mix, so just the previews need
// repainting.
void color::scrollChanged() {
  if (settingScrollBars_) return;
  model_.setRgb(HScrollred->value(), HScrollgreen->value(), HScrollblue->value());
  refreshPreviews();
}

bool color::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int code = 0; code < ColorDialogModel::kElementCount; ++code) {
      if (watched == elementLabels_[static_cast<size_t>(code)]) {
        // Selecting changes no colour, so the highlight and the bars are updated but not the
        // previews.
        model_.select(code);
        highlightSelectedObject();
        return true;
      }
    }
    for (int n = 0; n < 40; ++n) {
      if (watched == lcolor[static_cast<size_t>(n)]) {
        // The index is the number given to PaletteColor() when the swatch was painted. The
        // selection stays, so the labels need no new highlight.
        model_.pickSwatch(n);
        refreshPreviews();
        showSelectedColor();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowColorDialog(QWidget* parent) {
  // The dialog and its model live only for this call; exec() returns once the dialog is closed.
  color dialog(parent);
  dialog.exec();
}

}  // namespace graph
