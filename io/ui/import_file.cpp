/*
 * Turns a text file or the clipboard text into rows, previews them and hands the kept ones on as a
 * trace. The source is read into Rows, the scroll bar picks which rows the labels show, and clicks
 * on the labels change Cuts. A change of separator or layout reads the source again and drops the
 * cuts, as both belong to one reading. OK builds the trace from Rows and Cuts, puts it in the plot
 * exchange and then opens the import window, which is the order that gives the window something to
 * find.
 */
#include "io/ui/import_file.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "io/ui/file_picker.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/screen_fit.h"

namespace io {

namespace {

template <class W>
W* named(W* w, const std::string& name) {
  w->setObjectName(QString::fromStdString(name));
  return w;
}

const char* const kUnitsY[] = {"Volt",        "T(%)",         "UA",        "Ratio",
                               "MilliDegree", "Polarization", "Anisotropy"};

}  // namespace

ImportFile::ImportFile(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImportFile"));
  setWindowTitle(QStringLiteral(" Import From Text File"));
  core::WaitCursorGuard wait;
  auto* layout = new QGridLayout(this);
  // The window title has to be set before this, as caption() reads it. The picker keeps its own
  // copy, so its messages retain this title even when the window is renamed for the clipboard
  // further down.
  pTextFile = named(new FilePicker(caption(), this), "pTextFile");
  layout->addWidget(pTextFile, 0, 0, 1, 2);

  fparam = named(new QGroupBox(this), "fparam");
  auto* p = new QGridLayout(fparam);
  ComboSepCol = named(new QComboBox(fparam), "ComboSepCol");
  ComboSepCol->setEditable(true);
  XYOption = named(new QRadioButton(QStringLiteral("X-Y"), fparam), "XYOption");
  YOption = named(new QRadioButton(QStringLiteral("Y"), fparam), "YOption");
  ComboUnitX = named(new QComboBox(fparam), "ComboUnitX");
  ComboUnitY = named(new QComboBox(fparam), "ComboUnitY");
  LabelX0 = named(new QLabel(QStringLiteral("First X"), fparam), "LabelX0");
  TextX0 = named(new QLineEdit(QStringLiteral("0"), fparam), "TextX0");
  LabeldX = named(new QLabel(QStringLiteral("X Step"), fparam), "LabeldX");
  TextdX = named(new QLineEdit(QStringLiteral("0.1"), fparam), "TextdX");
  p->addWidget(new QLabel(QStringLiteral("Separator"), fparam), 0, 0);
  p->addWidget(ComboSepCol, 0, 1);
  p->addWidget(XYOption, 1, 0);
  p->addWidget(YOption, 1, 1);
  p->addWidget(new QLabel(QStringLiteral("X unit"), fparam), 2, 0);
  p->addWidget(ComboUnitX, 2, 1);
  p->addWidget(new QLabel(QStringLiteral("Y unit"), fparam), 3, 0);
  p->addWidget(ComboUnitY, 3, 1);
  p->addWidget(LabelX0, 4, 0);
  p->addWidget(TextX0, 4, 1);
  p->addWidget(LabeldX, 5, 0);
  p->addWidget(TextdX, 5, 1);
  layout->addWidget(fparam, 1, 0);
  for (QLineEdit* box : {TextX0, TextdX})
    platform::InstallKeyFilter(box, platform::kSignedNumberKeys);

  fData = named(new QWidget(this), "fData");
  auto* d = new QGridLayout(fData);
  // Index 0 is the title row, so labels 1 to kPreviewRows hold data and the label number can be
  // used directly in the row arithmetic of ShowPreviewRows.
  for (int i = 0; i <= kPreviewRows; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    lIndex[k] = named(new QLabel(fData), "lIndex_" + std::to_string(i));
    lX[k] = named(new QLabel(fData), "lX_" + std::to_string(i));
    lY[k] = named(new QLabel(fData), "lY_" + std::to_string(i));
    for (QLabel* l : {lIndex[k], lX[k], lY[k]}) {
      // A label does not paint its Window colour by itself; without this the colours set by
      // ColourCutRows would not show.
      l->setAutoFillBackground(true);
      l->installEventFilter(this);
    }
    d->addWidget(lIndex[k], i, 0);
    d->addWidget(lX[k], i, 1);
    d->addWidget(lY[k], i, 2);
  }
  lX[0]->setText(QStringLiteral("X"));
  lY[0]->setText(QStringLiteral("Y"));
  VScroll1 = named(new QScrollBar(Qt::Vertical, fData), "VScroll1");
  VScroll1->setRange(1, 1);
  d->addWidget(VScroll1, 0, 3, kPreviewRows + 1, 1);
  layout->addWidget(fData, 1, 1);

  bOK = named(new QPushButton(QStringLiteral("&OK"), this), "bOK");
  bCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel");
  layout->addWidget(bOK, 2, 0);
  layout->addWidget(bCancel, 2, 1);

  // Lists, first entries chosen.
  pTextFile->setFileTypes({"Text files (*.txt)", "Fluxora Ascii files (*.fxa)", "All Files (*.*)"});
  ComboUnitX->addItems({QStringLiteral("s"), QStringLiteral("nm")});
  fillUnitsY();
  ComboSepCol->addItems({QStringLiteral("Tab"), QStringLiteral("Space"), QStringLiteral(":"),
                         QStringLiteral(";"), QStringLiteral(",")});
  // setChecked does not emit clicked, so the handlers connected below would not run for this first
  // choice and applyLayout is called by hand.
  YOption->setChecked(true);
  applyLayout();

  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bOK, &QPushButton::clicked, this, [this] { bOK_Click(); });
  connect(pTextFile, &FilePicker::fileClicked, this, [this](const std::string&) {
    ReadTextFileLines();
    ShowPreviewRows();
  });
  // Until FormReady is set at the end of construction a change here reads nothing, so filling the
  // boxes cannot start a reading or bring up its messages.
  auto reread = [this] {
    if (!FormReady) return;
    readSource();
    ShowPreviewRows();
  };
  connect(ComboSepCol, &QComboBox::currentTextChanged, this, reread);
  connect(XYOption, &QRadioButton::clicked, this, [this, reread] {
    // The boxes are enabled or disabled first, then the source is split again, since the layout
    // decides how a line is divided into X and Y.
    applyLayout();
    reread();
  });
  connect(YOption, &QRadioButton::clicked, this, [this, reread] {
    applyLayout();
    reread();
  });
  // The activated signal comes even when the same entry is picked again, so any choice of an X
  // unit puts the Y unit back to its first entry.
  connect(ComboUnitX, &QComboBox::activated, this, [this] { fillUnitsY(); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this] { ShowPreviewRows(); });

  if (clipboard()) {
    ReadClipboardLines();
    if (Rows.LineCount == 0) {
      // A constructor cannot refuse to show the dialog, so the caller has to ask closedAtLoad()
      // before exec(). Returning here also skips the topmost call below, and the destructor tests
      // the same flag to keep the two calls paired.
      closedAtLoad_ = true;
      return;
    }
    ShowPreviewRows();
    setWindowTitle(QStringLiteral("Import from Clipboard"));
    pTextFile->hide();
  }
  core::SetToolWindowsTopmost(-2);
  FormReady = true;
  pTextFile->openFolder(data::gFilePath);
  // On a small screen the whole window scrolls.
  platform::ScrollContentWithinScreen(this, platform::kTitleBarAndFrame);
}

ImportFile::~ImportFile() {
  if (!closedAtLoad_) core::SetToolWindowsTopmost(-1);
}

std::string ImportFile::caption() const {
  return platform::ToCp1252(windowTitle());
}

void ImportFile::warn(const std::string& text) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
}

bool ImportFile::clipboard() const {
  return data::gImportFromClipboard != 0;
}

char ImportFile::separator() const {
  return ColumnSeparator(platform::ToCp1252(ComboSepCol->currentText()));
}

ImportLayout ImportFile::layout() const {
  return XYOption->isChecked() ? ImportLayout::XY : ImportLayout::YOnly;
}

void ImportFile::fillUnitsY() {
  ComboUnitY->clear();
  for (const char* u : kUnitsY) ComboUnitY->addItem(QString::fromLatin1(u));
  ComboUnitY->setCurrentIndex(0);
}

// Y-only text carries no X values, so the first X and the step are open for typing while the
// separator is disabled and the X column, title included, is hidden. X-Y reverses all of this.
void ImportFile::applyLayout() {
  const bool xy = XYOption->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{LabelX0, TextX0, LabeldX, TextdX})
    w->setEnabled(!xy);
  ComboSepCol->setEnabled(xy);
  for (QLabel* l : lX) l->setVisible(xy);
}

void ImportFile::readSource() {
  if (clipboard()) {
    ReadClipboardLines();
  } else {
    ReadTextFileLines();
  }
}

void ImportFile::ReadTextFileLines() {
  // Both are emptied before anything can fail, so a name that cannot be opened leaves no rows of
  // the previous file to import, and old cuts are not applied to new rows.
  Cuts = CutRows{};
  Rows = ImportRows{};
  const std::string name = pTextFile->nameText();
  if (name.empty()) return;
  std::string path;
  std::int16_t error = 0;
  // An absolute name that opens is used as it stands; anything else is tried inside the picker's
  // folder, and if that fails too the method returns without a message.
  if (data::IsAbsolutePath(name) && data::CanOpenForInput(name, error)) {
    path = name;
  } else {
    const std::string joined = data::JoinPath(pTextFile->folder(), name);
    if (!data::CanOpenForInput(joined, error)) return;
    path = joined;
  }
  core::WaitCursorGuard wait;
  if (!ReadTextFileRows(path, layout(), separator(), Rows)) return;
  // Set only after a successful read, for bOK_Click to tell whether the resolved path is the one
  // already read.
  LoadedSource = path;
  // The value is the row shown on the first preview line. With 40 rows it runs from 1 to 40, and
  // at 40 the other 14 lines are blank. The lower bound of 1 keeps the range valid when there are
  // no rows.
  VScroll1->setRange(1, std::max<int>(1, Rows.LineCount));
  VScroll1->setValue(1);
  // The warning comes after the rows are stored, so the part that was read stays available for
  // preview and import.
  if (Rows.Truncated) warn(kFileNotWholeText);
}

void ImportFile::ReadClipboardLines() {
  Cuts = CutRows{};
  Rows = ImportRows{};
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) {
    warn("Clipboard does not have text format");
    return;
  }
  // The text is converted to the code page first, so the emptiness test and the splitting work on
  // the same bytes.
  const std::string text = platform::ToCp1252(mime->text());
  if (text.empty()) {
    warn("Clipboard is empty");
    return;
  }
  core::WaitCursorGuard wait;
  Rows = SplitImportText(text, layout(), separator(), false);
  VScroll1->setRange(1, std::max<int>(1, Rows.LineCount));
  VScroll1->setValue(1);
  if (Rows.Truncated) warn(TooManyRowsText());
}

void ImportFile::ShowPreviewRows() {
  if (Rows.LineCount == 0) return;
  const int v = VScroll1->value();
  const bool xy = layout() == ImportLayout::XY;
  for (int k = 1; k <= kPreviewRows; ++k) {
    const int row = v + k - 1;
    const std::size_t i = static_cast<std::size_t>(k);
    lIndex[i]->setText(QString::number(row));
    // Guards the indexing below: lines past the last row still get a number but empty texts. X is
    // read in the X-Y layout alone.
    const bool held = row <= Rows.LineCount;
    const std::size_t r = static_cast<std::size_t>(row);
    lX[i]->setText(held && xy ? platform::FromCp1252(Rows.X[r]) : QString());
    lY[i]->setText(held ? platform::FromCp1252(Rows.Y[r]) : QString());
  }
  ColourCutRows();
}

void ImportFile::ColourCutRows() {
  const int v = VScroll1->value();
  for (int k = 1; k <= kPreviewRows; ++k) {
    const bool cut = IsRowCut(Cuts, v + k - 1);
    for (QLabel* l : {lX[static_cast<std::size_t>(k)], lY[static_cast<std::size_t>(k)]}) {
      QPalette pal = l->palette();
      pal.setColor(QPalette::Window, cut ? Qt::blue : Qt::white);
      l->setPalette(pal);
    }
  }
}

// ClickCutRow gets the label index and the scroll position separately, as it needs both to find
// the row. False means the click was refused, which is told to the user; the colours are redrawn
// either way.
void ImportFile::lIndex_MouseUp(int index, bool leftButton) {
  if (Rows.LineCount <= 0) return;
  if (!ClickCutRow(Cuts, Rows.LineCount, index, VScroll1->value(), leftButton)) warn(kCrossCutText);
  ColourCutRows();
}

bool ImportFile::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (int i = 0; i <= kPreviewRows; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      // Any of the three labels on a line counts as a click on that line. Returning true ends the
      // event here, so the label itself does not handle it.
      if (watched == lIndex[k] || watched == lX[k] || watched == lY[k]) {
        lIndex_MouseUp(i, mouse->button() == Qt::LeftButton);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ImportFile::bOK_Click() {
  if (!clipboard()) {
    std::string path;
    // Result 0 means there is no file to read, for example after the boxes moved to another
    // folder, so the dialog stays open.
    if (pTextFile->resolve(path) == 0) return;
    // A name can be typed without clicking the list, and then the rows on show belong to another
    // file. Reading again clears the cuts; when the paths match, the rows and the cuts made on
    // them are kept.
    if (path != LoadedSource) {
      ReadTextFileLines();
      ShowPreviewRows();
    }
  }
  // Stored before the trace is built, so the folder is remembered even if the import is then
  // refused.
  data::gFilePath = pTextFile->folder();
  TextImportRequest request;
  request.Layout = layout();
  request.Separator = separator();
  request.Clipboard = clipboard();
  request.UnitX = platform::ToCp1252(ComboUnitX->currentText());
  request.UnitY = platform::ToCp1252(ComboUnitY->currentText());
  request.FirstXText = core::WithDotMark(platform::ToCp1252(TextX0->text()));
  request.StepXText = core::WithDotMark(platform::ToCp1252(TextdX->text()));
  request.FileNameText = pTextFile->nameText();
  TextImportResult r = BuildTextImport(Rows, Cuts, request);
  // The dialog stays open after a refusal, with the rows and cuts as they were, so the fields can
  // be corrected.
  if (!r.ok) {
    warn(r.message);
    return;
  }
  // Imported, with the fields that held no number told.
  if (!r.notice.empty()) warn(r.notice);
  std::vector<ImportedTrace> traces;
  traces.push_back(std::move(r.trace));
  PutInPlotExchange(std::move(traces));
  // This hides the dialog, but exec() returns only after this slot has finished, so the import
  // window is opened while the dialog object still exists.
  accept();
  OpenImportWindow();
}

}  // namespace io
