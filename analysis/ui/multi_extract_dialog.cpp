/*
 * Lets the user pick 2 to 10 wavelengths or times of a 3D data set and has the calling window
 * extract a plot for each. The axes are copied from the caller on opening, and the choice lives in
 * the shared gExtract, so it outlasts the dialog. Values can be typed, stepped along the axis or
 * spread between two limits, but all of that changes only the box texts. OK turns the texts into
 * axis positions in gExtract and then calls the caller's mextract. gExtract.Kinetics is -1 for
 * kinetics, picked by wavelength, and 0 for spectra, picked by time.
 */
#include "analysis/ui/multi_extract_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/analysis_state.h"
#include "analysis/data3d_slices.h"
#include "analysis/ui/analysis_window.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "graph/ui/window_menus.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

using graph::Named;

QString Shown(double v) {
  return QString::fromStdString(core::ShownNumber(v, "0.###"));
}

// A box's number into single precision, through the narrowing every typed single takes: `name`
// names the box in a refusal.
float BoxValue(core::TypedSingles& narrow, const QLineEdit* box, std::string_view name) {
  const std::string typed = box->text().toStdString();
  return narrow(core::TextToNumber(typed), name, typed);
}

// Names a box in a refusal message, as "plot 3" for the third.
std::string PlotBox(int i) {
  return "plot " + std::to_string(i);
}

}  // namespace

M3Dextract::M3Dextract(Graph1& caller, QWidget* parent) : QDialog(parent), caller_(caller) {
  setObjectName(QStringLiteral("M3Dextract"));
  setWindowTitle(QStringLiteral(" Multi plot selection"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
  auto* top = new QVBoxLayout(this);

  auto* extract = Named(new QGroupBox(QStringLiteral("Extract"), this), "Extract");
  auto* ex = new QHBoxLayout(extract);
  Commandpm = Named(new QPushButton(QStringLiteral("-"), extract), "Commandpm");
  textnb = Named(new QLineEdit(extract), "textnb");
  textnb->setReadOnly(true);
  Commandpp = Named(new QPushButton(QStringLiteral("+"), extract), "Commandpp");
  Optionkinetics = Named(new QRadioButton(QStringLiteral("kinetics"), extract), "Optionkinetics");
  Optionspectrum = Named(new QRadioButton(QStringLiteral("spectrum"), extract), "Optionspectrum");
  for (QWidget* w : std::initializer_list<QWidget*>{Commandpm, textnb, Commandpp}) ex->addWidget(w);
  ex->addWidget(Named(new QLabel(QStringLiteral("plots"), extract), "Label1"));
  ex->addWidget(Optionkinetics);
  ex->addWidget(Optionspectrum);
  top->addWidget(extract);

  auto* frame1 = Named(new QGroupBox(QStringLiteral("Autoselect "), this), "Frame1");
  auto* auto1 = new QHBoxLayout(frame1);
  auto1->addWidget(Named(new QLabel(QStringLiteral("Select plots"), frame1), "Label2"));
  auto1->addWidget(Named(new QLabel(QStringLiteral("From : "), frame1), "Label3"));
  Textfrom = Named(new QLineEdit(frame1), "Textfrom");
  auto1->addWidget(Textfrom);
  auto1->addWidget(Named(new QLabel(QStringLiteral("To : "), frame1), "Label4"));
  Textto = Named(new QLineEdit(frame1), "Textto");
  auto1->addWidget(Textto);
  auto* spread = new QWidget(frame1);  // its own group of option buttons
  auto* sp = new QVBoxLayout(spread);
  Optionlinear = Named(new QRadioButton(QStringLiteral("Linear"), spread), "Optionlinear");
  Optlog = Named(new QRadioButton(QStringLiteral("Log"), spread), "Optlog");
  Optionlinear->setChecked(true);
  sp->addWidget(Optionlinear);
  sp->addWidget(Optlog);
  auto1->addWidget(spread);
  Command1 = Named(new QPushButton(QStringLiteral("Display"), frame1), "Command1");
  auto1->addWidget(Command1);
  top->addWidget(frame1);

  Framekine = Named(new QGroupBox(QStringLiteral("Selected wavelengths"), this), "Framekine");
  auto* grid = new QGridLayout(Framekine);
  for (int i = 1; i <= 10; ++i) {
    QLineEdit* box = new QLineEdit(Framekine);
    box->setObjectName(QStringLiteral("Textx_%1").arg(i));
    // QLineEdit has no clicked signal, so the selected box is followed through its events in
    // eventFilter.
    box->installEventFilter(this);
    // Five boxes to a row: box 7 lands in row 1, column 1. Ten boxes fill rows 0 and 1, which
    // leaves row 2 for the step buttons.
    grid->addWidget(box, (i - 1) / 5, (i - 1) % 5);
    Textx[static_cast<std::size_t>(i)] = box;
  }
  d2left1 = Named(new QPushButton(QStringLiteral("<"), Framekine), "d2left1");
  d2left1->setToolTip(QStringLiteral("Decrease selected value"));
  d2right1 = Named(new QPushButton(QStringLiteral(">"), Framekine), "d2right1");
  d2right1->setToolTip(QStringLiteral("Increase selected value"));
  grid->addWidget(d2left1, 2, 0);
  grid->addWidget(d2right1, 2, 1);
  top->addWidget(Framekine);

  auto* buttons = new QHBoxLayout;
  bok = Named(new QPushButton(QStringLiteral("OK"), this), "bok");
  Command2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Command2");
  buttons->addWidget(bok);
  buttons->addWidget(Command2);
  top->addLayout(buttons);

  connect(Optionkinetics, &QRadioButton::clicked, this, &M3Dextract::Optionkinetics_Click);
  connect(Optionspectrum, &QRadioButton::clicked, this, &M3Dextract::Optionspectrum_Click);
  connect(Commandpp, &QPushButton::clicked, this, &M3Dextract::Commandpp_Click);
  connect(Commandpm, &QPushButton::clicked, this, &M3Dextract::Commandpm_Click);
  connect(d2left1, &QPushButton::clicked, this, [this] { Step(-1); });
  connect(d2right1, &QPushButton::clicked, this, [this] { Step(1); });
  connect(Command1, &QPushButton::clicked, this, &M3Dextract::Command1_Click);
  connect(bok, &QPushButton::clicked, this, &M3Dextract::bok_Click);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

  // Opening: the caller's axes and the kept choice.
  data::Data3D set;
  caller_.Get_3D_Data(set);
  ExtractWaves = set.Wavelengths;
  ExtractTimes = set.Times;
  // The kept choice is prepared against the axes of this data set before the option handlers below
  // read its limits and indices.
  PrepareExtractChoice(gExtract, ExtractWaves, ExtractTimes);
  // Selects the first box, so that the step buttons have one to work on before the user clicks
  // any.
  Textx_Click(1);
  if (gExtract.Kinetics == -1) {
    // setChecked does not send clicked, so the handler has to be called as well to fill the boxes
    // and the title.
    Optionkinetics->setChecked(true);
    Optionkinetics_Click();
  } else {
    Optionspectrum->setChecked(true);
    Optionspectrum_Click();
  }
  showCount();
}

// Boxes above the count are hidden but keep their texts, so a box brought back by the plus button
// already shows a value.
void M3Dextract::showCount() {
  textnb->setText(QString::number(gExtract.Count));
  for (int i = 1; i <= 10; ++i) Textx[static_cast<std::size_t>(i)]->setVisible(i <= gExtract.Count);
}

// Refills the limits and all ten boxes from gExtract. Values typed but not yet confirmed with OK
// are replaced, as only OK stores the picks.
void M3Dextract::Optionkinetics_Click() {
  gExtract.Kinetics = -1;
  Textfrom->setText(Shown(gExtract.FromWave));
  Textto->setText(Shown(gExtract.ToWave));
  for (int i = 1; i <= 10; ++i) {
    const auto w = static_cast<std::size_t>(gExtract.WaveIndex[static_cast<std::size_t>(i)]);
    // An index outside the axis shows 0. A negative one becomes huge in the cast to size_t and is
    // caught by the same test.
    const double v = w < ExtractWaves.size() ? ExtractWaves[w] : 0;
    // Wavelengths are rounded to one decimal: 532.27 becomes 5322.7, then 5323, and shows as
    // 532.3. Times are shown without this step.
    Textx[static_cast<std::size_t>(i)]->setText(Shown(std::nearbyint(v * 10) / 10));
  }
  Framekine->setTitle(QStringLiteral("Selected wavelengths"));
}

// The counterpart for times. Each kind has its own limits and indices in gExtract, so switching
// back and forth loses neither set.
void M3Dextract::Optionspectrum_Click() {
  gExtract.Kinetics = 0;
  Textfrom->setText(Shown(gExtract.FromTime));
  Textto->setText(Shown(gExtract.ToTime));
  for (int i = 1; i <= 10; ++i) {
    const auto t = static_cast<std::size_t>(gExtract.TimeIndex[static_cast<std::size_t>(i)]);
    Textx[static_cast<std::size_t>(i)]->setText(
        Shown(t < ExtractTimes.size() ? ExtractTimes[t] : 0));
  }
  Framekine->setTitle(QStringLiteral("Selected times"));
}

void M3Dextract::Commandpp_Click() {
  // Ten is the number of boxes there are.
  if (gExtract.Count >= 10) return;
  ++gExtract.Count;
  showCount();
}

void M3Dextract::Commandpm_Click() {
  // At least two plots are kept.
  if (gExtract.Count <= 2) return;
  --gExtract.Count;
  showCount();
}

// SelectedBox is the box that the step buttons change, and the yellow background marks it. All ten
// are restyled, which clears the earlier mark.
void M3Dextract::Textx_Click(int Index) {
  if (Index < 1 || Index > 10) return;
  SelectedBox = Index;
  for (int i = 1; i <= 10; ++i) {
    Textx[static_cast<std::size_t>(i)]->setStyleSheet(
        i == Index ? QStringLiteral("background-color: rgb(255, 255, 192);")
                   : QStringLiteral("background-color: white;"));
  }
}

bool M3Dextract::eventFilter(QObject* watched, QEvent* event) {
  // FocusIn covers a box reached with the Tab key and the mouse press one that is clicked. The
  // event still goes on to the box, since the base class decides the result.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    for (int i = 1; i <= 10; ++i) {
      if (watched == Textx[static_cast<std::size_t>(i)]) Textx_Click(i);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Moves the selected box along the axis of the present kind, starting from the number it shows.
// Only the text changes; gExtract gets the new pick on OK.
void M3Dextract::Step(int direction) {
  const bool kinetics = gExtract.Kinetics == -1;
  QLineEdit* box = Textx[static_cast<std::size_t>(SelectedBox)];
  core::TypedSingles narrow;
  const float at = BoxValue(narrow, box, PlotBox(SelectedBox));
  if (refused(narrow)) return;
  const auto v = SteppedSelection(kinetics ? ExtractWaves : ExtractTimes, at, direction, kinetics);
  // No value means that there is nothing to step to, and the box keeps its text.
  if (v) box->setText(Shown(*v));
}

// Shows the refusal gathered by the reads so far and returns true when the caller must stop.
// Several boxes can thus be read in a row and asked about once.
bool M3Dextract::refused(const core::TypedSingles& narrow) {
  if (!narrow.refused()) return false;
  core::ShowMessage(narrow.refusal(), core::kMsgOkOnly, platform::ToCp1252(windowTitle()));
  return true;
}

// Spreads the visible boxes between the two limits, linearly or logarithmically. The limits are
// stored only after both checks pass, so a refused entry does not replace the kept ones.
void M3Dextract::Command1_Click() {
  core::TypedSingles narrow;
  const float from = BoxValue(narrow, Textfrom, "From"), to = BoxValue(narrow, Textto, "To");
  if (refused(narrow)) return;
  const bool kinetics = gExtract.Kinetics == -1;
  if (const auto refusal = CheckSelectionLimits(from, to, kinetics, ExtractWaves, ExtractTimes)) {
    core::ShowMessage(*refusal, core::kMsgOkOnly, platform::ToCp1252(windowTitle()));
    return;
  }
  if (kinetics) {
    gExtract.FromWave = from;
    gExtract.ToWave = to;
  } else {
    gExtract.FromTime = from;
    gExtract.ToTime = to;
  }
  const std::vector<float> values =
      SpreadSelection(from, to, gExtract.Count, Optionlinear->isChecked());
  // The spread values are counted from 1 like the boxes, so element 0 is not used.
  for (int i = 1; i <= gExtract.Count; ++i)
    Textx[static_cast<std::size_t>(i)]->setText(Shown(values[static_cast<std::size_t>(i)]));
}

void M3Dextract::bok_Click() {
  const bool kinetics = gExtract.Kinetics == -1;
  // Every box is read before any plot is chosen: one single precision cannot hold chooses none.
  core::TypedSingles narrow;
  // One element more than the count, because boxes start at 1: for 3 plots the vector has 4
  // elements. The max keeps the size positive even for a negative count.
  std::vector<float> typed(static_cast<std::size_t>(std::max<int>(gExtract.Count, 0)) + 1, 0.0f);
  for (int i = 1; i <= gExtract.Count; ++i)
    typed[static_cast<std::size_t>(i)] =
        BoxValue(narrow, Textx[static_cast<std::size_t>(i)], PlotBox(i));
  if (refused(narrow)) return;
  // Only the visible boxes are stored. Indices above the count keep their earlier values.
  for (int i = 1; i <= gExtract.Count; ++i) {
    const float v = typed[static_cast<std::size_t>(i)];
    if (kinetics) {
      gExtract.WaveIndex[static_cast<std::size_t>(i)] = SelectionIndex(ExtractWaves, v, true);
    } else {
      gExtract.TimeIndex[static_cast<std::size_t>(i)] = SelectionIndex(ExtractTimes, v, false);
    }
  }
  std::int16_t kind = gExtract.Kinetics;
  // Only the kind is passed, while the picked positions stay in gExtract, so they have to be
  // stored before this call.
  caller_.mextract(kind);
  accept();
}

}  // namespace analysis
