/*
 * Shows the header of a chosen file and imports one slice of its data. A click in the picker reads
 * the header into File and the labels, and LoadedSource with HeaderValid records which file that
 * was and whether it was usable. OK reads the header only if the path has changed, then cuts a
 * time or wavelength slice out of File and passes the trace through the plot exchange to the
 * import window. Both kinds of slice share the same two text boxes, whose labels and values follow
 * the radio buttons.
 */
#include "io/ui/tramsel_import_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "io/import_exchange.h"
#include "io/io_state.h"
#include "io/ui/file_picker.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"

namespace io {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

void warn(const std::string& text, const std::string& title) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
}

}  // namespace

ImpTramsel::ImpTramsel(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImpTramsel"));
  setWindowTitle(QStringLiteral(" Import from Tramsel"));
  core::WaitCursorGuard wait;
  auto* layout = new QGridLayout(this);
  // The title must be set by now, because caption() takes its text from the window title.
  picker = new FilePicker(caption(), this);
  layout->addWidget(picker, 0, 0);

  fSlice = named(new QGroupBox(this), "fSlice");
  auto* slice = new QGridLayout(fSlice);
  OptTime = named(new QRadioButton(QStringLiteral("Time slice"), fSlice), "OptTime");
  OptWavelength =
      named(new QRadioButton(QStringLiteral("Wavelength slice"), fSlice), "OptWavelength");
  lFirst = named(new QLabel(fSlice), "lFirst");
  lWidth = named(new QLabel(fSlice), "lWidth");
  txtFirst = named(new QLineEdit(fSlice), "txtFirst");
  txtWidth = named(new QLineEdit(fSlice), "txtWidth");
  slice->addWidget(OptTime, 0, 0);
  slice->addWidget(OptWavelength, 0, 1);
  slice->addWidget(lFirst, 1, 0);
  slice->addWidget(txtFirst, 1, 1);
  slice->addWidget(lWidth, 2, 0);
  slice->addWidget(txtWidth, 2, 1);
  layout->addWidget(fSlice, 1, 0);
  for (QLineEdit* box : {txtFirst, txtWidth})
    platform::InstallKeyFilter(box, platform::kSignedNumberKeys);

  auto* header = new QGroupBox(this);
  auto* grid = new QGridLayout(header);
  int row = 0;
  // Each call fills the next grid row and moves the counter on, so the order of the calls below is
  // the order on screen. An empty caption makes the row read as a continuation of the one above.
  auto readout = [&](const char* caption, const char* name) {
    grid->addWidget(new QLabel(QString::fromLatin1(caption), header), row, 0);
    QLabel* l = named(new QLabel(header), name);
    grid->addWidget(l, row++, 1);
    return l;
  };
  lFormat = readout("Format :", "lFormat");
  lVersion = readout("Program version :", "lVersion");
  lCode = readout("Coding Mode :", "lCode");
  lNbBlocs = readout("Bloc Number :", "lNbBlocs");
  lNbdata = readout("Nb of data per bloc :", "lNbdata");
  lIDSpectro = readout("Spectrometer  ID :", "lIDSpectro");
  lCoeffCal[0] = readout("Calibration coefficents  :", "lCoeffCal_0");
  lCoeffCal[1] = readout("", "lCoeffCal_1");
  lCoeffCal[2] = readout("", "lCoeffCal_2");
  lWavelengthRange = readout("Wavelength range :", "lWavelengthRange");
  lNbTimebase = readout("Number of  timebases :", "lNbTimebase");
  for (int i = 0; i < kMaxTramselTimeBases; ++i) {
    const std::string name = "lTimeBase_" + std::to_string(i);
    lTimeBase[static_cast<std::size_t>(i)] = readout("", name.c_str());
  }
  lSpectroSN = readout("Spectro SN :", "lSpectroSN");
  lNormalization = readout("Normalization :", "lNormalization");
  lSpectrumType = readout("Spectrum type :", "lSpectrumType");
  layout->addWidget(header, 0, 1, 2, 1);

  bOK = named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  layout->addWidget(bOK, 2, 0);
  layout->addWidget(bCancel, 2, 1);

  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bOK, &QPushButton::clicked, this, [this] { bOK_Click(); });
  // The list also reports a single click as part of a double click, so the header has normally
  // been read by now; bOK_Click checks the path in any case.
  connect(picker, &FilePicker::fileDoubleClicked, this, [this] { bOK_Click(); });
  connect(picker, &FilePicker::fileClicked, this, [this](const std::string& name) {
    const std::string path = data::JoinPath(picker->folder(), name);
    // Clicking the same file again neither reads it nor repeats its message, and HeaderValid keeps
    // the earlier result, good or bad.
    if (path != LoadedSource) HeaderValid = ReadTramselHeader(path);
  });
  connect(OptTime, &QRadioButton::clicked, this, [this] { OptTime_Click(); });
  connect(OptWavelength, &QRadioButton::clicked, this, [this] { OptWavelength_Click(); });

  picker->setFileTypes({"Tramsel files (*.trb)", "All Files (*.*)"});
  clearHeaderLabels();
  // setChecked does not emit clicked, so the matching handler is called by hand to set the group
  // title, the labels and the starting values.
  if (gTramselImportSettings.TimeSlice != 0) {
    OptTime->setChecked(true);
    OptTime_Click();
  } else {
    OptWavelength->setChecked(true);
    OptWavelength_Click();
  }
  picker->openFolder(data::gFilePath);
}

std::string ImpTramsel::caption() const {
  return platform::ToCp1252(windowTitle());
}

void ImpTramsel::clearHeaderLabels() {
  for (QLabel* l : {lFormat, lVersion, lCode, lNbBlocs, lNbdata, lIDSpectro, lWavelengthRange,
                    lNbTimebase, lSpectroSN, lNormalization, lSpectrumType}) {
    l->clear();
  }
  for (QLabel* l : lCoeffCal) l->clear();
  for (QLabel* l : lTimeBase) l->clear();
}

// Returns -1 for a valid file and 0 otherwise, the value callers store in HeaderValid. An Error
// result shows its message; any other invalid result just clears the labels, and bOK_Click tells
// the user if the file is then chosen.
std::int16_t ImpTramsel::ReadTramselHeader(const std::string& path) {
  core::WaitCursorGuard wait;
  // Recorded before the read and kept on failure, so LoadedSource names the last file tried, not
  // the last good one. HeaderValid has to be checked along with it.
  LoadedSource = path;
  std::string error;
  // The io:: prefix is needed because the member function of the same name hides the free one
  // inside this class.
  const TramselRead r = io::ReadTramselHeader(path, File, error);
  if (r == TramselRead::Error) {
    clearHeaderLabels();
    warn(error, caption());
    return 0;
  }
  if (r != TramselRead::Valid) {
    clearHeaderLabels();
    return 0;
  }
  const TramselHeaderTexts& t = File.Texts;
  // The file pads its text fields with NULs, which a label would draw as glyphs.
  auto show = [](QLabel* l, std::string text) {
    // NULs are removed wherever they stand, not just at the end: the bytes A, NUL, B, NUL become
    // AB. The text is taken by value, so the strings in File stay unchanged.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    l->setText(platform::FromCp1252(text));
  };
  show(lFormat, t.lFormat);
  show(lVersion, t.lVersion);
  show(lCode, t.lCode);
  show(lNbBlocs, t.lNbBlocs);
  show(lNbdata, t.lNbdata);
  show(lIDSpectro, t.lIDSpectro);
  for (std::size_t i = 0; i < 3; ++i) show(lCoeffCal[i], t.lCoeffCal[i]);
  show(lWavelengthRange, t.lWavelengthRange);
  show(lNbTimebase, t.lNbTimebase);
  for (int i = 0; i < kMaxTramselTimeBases; ++i) {
    QLabel* l = lTimeBase[static_cast<std::size_t>(i)];
    show(l, t.lTimeBase[static_cast<std::size_t>(i)]);
    // With a TimeBaseCount of 2, labels 0 and 1 are shown and the rest hidden. Visibility is set
    // on every valid read, so a file with more time bases brings hidden labels back.
    l->setVisible(i < File.TimeBaseCount);
  }
  show(lSpectroSN, t.lSpectroSN);
  show(lNormalization, t.lNormalization);
  show(lSpectrumType, t.lSpectrumType);
  return -1;
}

// The boxes are refilled from the shared settings, so a number typed for the other kind of slice
// is not carried over as a wavelength. Text typed but not held in the settings is lost on a
// switch.
void ImpTramsel::OptTime_Click() {
  fSlice->setTitle(QStringLiteral("Time Slice (enter wavelengths in nm)"));
  lFirst->setText(QStringLiteral("Wavelength of the slice"));
  lWidth->setText(QStringLiteral("Bandwidth"));
  txtFirst->setText(QString::fromStdString(TramselSettingText(gTramselImportSettings.WaveStart)));
  txtWidth->setText(QString::fromStdString(TramselSettingText(gTramselImportSettings.BandWidth)));
}

// Counterpart of OptTime_Click for the same two boxes, which now stand for times in ms; bOK_Click
// tells the meanings apart by the state of OptTime.
void ImpTramsel::OptWavelength_Click() {
  fSlice->setTitle(QStringLiteral("Wavelength Slice (enter times in ms)"));
  lFirst->setText(QStringLiteral("Time of the slice"));
  lWidth->setText(QStringLiteral("Time window"));
  txtFirst->setText(QString::fromStdString(TramselSettingText(gTramselImportSettings.TimeStart)));
  txtWidth->setText(QString::fromStdString(TramselSettingText(gTramselImportSettings.TimeWindow)));
}

void ImpTramsel::bOK_Click() {
  std::string path;
  if (picker->resolve(path) == 0) return;
  // The folder is stored as soon as the name resolves, so it is remembered even when the file or
  // the slice is refused below.
  data::gFilePath = picker->folder();
  // Covers a name that was typed, where no click has read the header. Without it the slice would
  // be cut from the file held before.
  if (path != LoadedSource) HeaderValid = ReadTramselHeader(path);
  if (HeaderValid != -1) {
    warn(kNotTramselText, caption());
    return;
  }
  const std::string first = core::WithDotMark(platform::ToCp1252(txtFirst->text()));
  const std::string width = core::WithDotMark(platform::ToCp1252(txtWidth->text()));
  // Declared outside the block so that the result outlives the wait cursor, which is gone before a
  // message box can appear.
  TramselSliceResult r;
  {
    core::WaitCursorGuard wait;
    r = OptTime->isChecked() ? TramselTimeSlice(File, first, width, gTramselImportSettings)
                             : TramselWavelengthSlice(File, first, width, gTramselImportSettings);
  }
  if (!r.ok) {
    // A result may bring its own title; an empty one falls back to the dialog's. The dialog stays
    // open for another try.
    warn(r.message, r.title.empty() ? caption() : r.title);
    return;
  }
  std::vector<ImportedTrace> traces;
  traces.push_back(std::move(r.trace));
  // The trace has to be in the exchange before OpenImportWindow runs. It is moved there, so
  // r.trace must not be used afterwards.
  PutInPlotExchange(std::move(traces));
  accept();
  OpenImportWindow();
}

void ShowTramselImport() {
  ImpTramsel dialog;
  dialog.exec();
}

}  // namespace io
