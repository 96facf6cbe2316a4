/*
 * Lets the user pick data files, previews the first selected one and passes the selection on for
 * loading. A change of folder runs through signals from the folder list to the file list, and from
 * there to the path label, the drive box and LastDrive. Selecting files fills the name box and
 * keeps the exact names beside it, so that OK can tell a selection from typed text before it
 * imports Jasco files and dispatches the rest. The starting folder, file type and 2D or 3D choice
 * live in globals that outlast the dialog. A second, smaller dialog asks for another window when
 * the current one cannot take the files.
 */
#include "graph/ui/load_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/ui/clear_placement.h"
#include "graph/ui/main_window_link.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_dialog_helpers.h"
#include "data/file_dialog_rules.h"
#include "data/file_paths.h"
#include "data/file_probes.h"
#include "data/ui/file_box_columns.h"
#include "data/ui/file_dialog_controls.h"
#include "graph/load_dispatch.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/name_box.h"
#include "platform/units.h"

namespace data {

namespace {

using platform::TwipsToPixels;

constexpr int kPathWidth = 55;
// The comment box shows this many lines of a file's comment before it scrolls.
constexpr int kCommentLines = 6;

// The one place that knows the open dialog, shared by the constructor, the destructor and
// current(). It is a QPointer, so a destroyed dialog reads as null and not as a dangling address.
QPointer<LoadFile>& openDialog() {
  static QPointer<LoadFile> dialog;
  return dialog;
}

using core::Named;

// Texts of data files end their lines with CR LF; the boxes want LF alone.
QString shownText(const std::string& cp1252) {
  QString text = platform::FromCp1252(cp1252);
  // The pair has to go before the lone CR: "a\r\nb" becomes "a\nb" here, while the other order
  // would turn it into "a\n\nb" and show an empty line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The Jasco panel's caption labels and value labels, in reading order.
constexpr const char* kJascoCaptions[] = {"Sample name :",
                                          "Operator :",
                                          "Comment :",
                                          "[Spectra information]",
                                          "Measurement date :",
                                          "Data array type :",
                                          "Start :",
                                          "End :",
                                          "Data pitch :",
                                          "Data points :",
                                          "[Measurement information]",
                                          "Model :",
                                          "Serial No. :",
                                          "Band width :",
                                          "Response :",
                                          "Sensitivity :",
                                          "Accumulation :",
                                          "HT volt :",
                                          "Scanning speed :"};
// The order matters beyond the layout: clearJascoLabels empties the first kClearedValues entries,
// LabelSampleName to LabelModel, so inserting or moving a name changes which labels are emptied.
constexpr const char* kJascoValues[] = {
    "LabelSampleName",    "LabelOperator",    "LabelComment",      "LabelMeasurementDate",
    "LabelDataArrayType", "LabelStart",       "LabelEnd",          "LabelDataPitch",
    "LabelDataPoints",    "LabelModel",       "LabelSerialNo",     "LabelBandwidth",
    "LabelResponse",      "LabelSensitivity", "LabelAccumulation", "LabelHTVolt",
    "LabelSpeed"};
// Those that the preview empties when a file is not a Jasco file.
constexpr int kClearedValues = 10;

}  // namespace

// ----- LoadFile ----------------------------------------------------------------------------------

LoadFile::LoadFile(const std::string& caption, bool windowChoice, QObject* caller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), caller_(caller) {
  setObjectName(QStringLiteral("LoadFile"));
  setWindowTitle(platform::FromCp1252(caption));

  FilesNames = Named(new QLineEdit(QStringLiteral("*.*"), this), "FilesNames");
  File1 = Named(new FileListBox(this), "File1");
  Path = Named(new QLabel(this), "Path");
  Dir1 = Named(new FolderListBox(this), "Dir1");
  Drive1 = Named(new PlaceListBox(this), "Drive1");
  Combo1 = Named(new QComboBox(this), "Combo1");
  opt_2d = Named(new QRadioButton(QStringLiteral("2D file"), this), "opt_2d");
  Opt_3d = Named(new QRadioButton(QStringLiteral("3D file"), this), "Opt_3d");

  FrameWindowChoice =
      Named(new QGroupBox(QStringLiteral("Load Window"), this), "FrameWindowChoice");
  // Both buttons are children of the group box and not of the dialog. Qt makes radio buttons
  // exclusive among siblings, so this choice stays independent of the 2D and 3D pair.
  CurrentWindow =
      Named(new QRadioButton(QStringLiteral("C&urrent"), FrameWindowChoice), "CurrentWindow");
  NewWindow = Named(new QRadioButton(QStringLiteral("&New"), FrameWindowChoice), "NewWindow");
  auto* choice = new QVBoxLayout(FrameWindowChoice);
  choice->addWidget(CurrentWindow);
  choice->addWidget(NewWindow);
  // Checked even when the group is hidden, so a dialog without the window choice makes OK_Click
  // ask for loading into the current window.
  CurrentWindow->setChecked(true);
  FrameWindowChoice->setVisible(windowChoice);

  OK = Named(new QPushButton(QStringLiteral("OK"), this), "OK");
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel");

  Panelcomments = Named(new QPlainTextEdit(this), "Panelcomments");
  Panelcomments->setReadOnly(true);
  QPalette face = Panelcomments->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Panelcomments->setPalette(face);
  // Room for kCommentLines whole lines plus the frame and the document margin, each counted at top
  // and bottom. With a line spacing of 16, a frame of 1 and a margin of 4 this gives 96 + 2 + 8 =
  // 106 pixels.
  Panelcomments->setFixedHeight(Panelcomments->fontMetrics().lineSpacing() * kCommentLines +
                                2 * Panelcomments->frameWidth() +
                                2 * static_cast<int>(Panelcomments->document()->documentMargin()));

  // The Jasco header in place of the comment box: its text in one label, or caption and value
  // side by side.
  JascoPanel = Named(new QFrame(this), "JascoPanel");
  JascoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* jasco = new QGridLayout(JascoPanel);
  lCommentInfo0 =
      Named(new QLabel(QStringLiteral("[Comment information]"), JascoPanel), "lCommentInfo0");
  lCommentInfo0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  jasco->addWidget(lCommentInfo0, 0, 0, 1, 2);
  // Row 0 belongs to lCommentInfo0, so both loops increment before placing and start at row 1.
  int row = 0;
  for (const char* caption : kJascoCaptions) {
    auto* l = new QLabel(QString::fromLatin1(caption), JascoPanel);
    jasco->addWidget(l, ++row, 0);
    jascoLabels_.push_back(l);
  }
  row = 0;
  for (const char* name : kJascoValues) {
    QLabel* value = Named(new QLabel(JascoPanel), name);
    jasco->addWidget(value, ++row, 1);
    jascoValues_.push_back(value);
    // A value label goes into both lists: jascoValues_ keeps the order for clearing, while
    // jascoLabels_ lets the preview hide captions and values in one loop.
    jascoLabels_.push_back(value);
  }
  JascoPanel->hide();

  // At its layout's size where the screen has room; on a small screen its lists give up height
  // so that it fits under the main window's menus.
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* boxes = new QHBoxLayout;
  const FileBoxColumns columns =
      AddFileBoxColumns(*boxes, {FilesNames, File1, Combo1, Path, Dir1, Drive1});
  auto* dimensions = new QHBoxLayout;
  dimensions->addWidget(opt_2d);
  dimensions->addWidget(Opt_3d);
  columns.files->addLayout(dimensions);
  columns.folders->addWidget(FrameWindowChoice);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  boxes->addLayout(buttons);
  layout->addLayout(boxes);
  layout->addWidget(new QLabel(QStringLiteral("Comments :"), this));
  layout->addWidget(Panelcomments);
  layout->addWidget(JascoPanel);

  // A switch between the two buttons emits toggled twice, once for the button going off and once
  // for the one going on. Acting only on the latter fills the type list once per change.
  connect(opt_2d, &QRadioButton::toggled, this, [this](bool on) {
    if (on) fillFileTypes(false);
  });
  connect(Opt_3d, &QRadioButton::toggled, this, [this](bool on) {
    if (on) fillFileTypes(true);
  });
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
  connect(Drive1, &PlaceListBox::placeChosen, this, [this] { placeChosen(); });
  // First link of the folder chain: the file list takes the folder and then reports its own
  // pathChanged, which runs folderChanged. Code that moves Dir1 need not update the file list
  // itself.
  connect(Dir1, &FolderListBox::pathChanged, this, [this] { File1->setPath(Dir1->path()); });
  connect(File1, &FileListBox::pathChanged, this, [this] { folderChanged(); });
  connect(File1, &QListWidget::itemSelectionChanged, this, [this] { File1_Click(); });
  // The names the list gave are gone with its entries; the name box keeps its text.
  connect(File1, &FileListBox::refreshed, this, [this] {
    selectedNames_.clear();
    selectionText_.clear();
  });
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { OK_Click(); });
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

  // Opening.
  core::WaitCursorGuard hourglass;
  core::PlaceClearOfControls(this, graph::MainMdiArea(), QPoint(TwipsToPixels(1605), TwipsToPixels(1305)));
  gLoadDialogOpen = -1;
  openDialog() = this;
  // Neither button is checked until now, so setChecked emits toggled and thereby fills Combo1
  // through fillFileTypes. This works only because the connections above are already made.
  if (gLoadDialog3D == -1) {
    Opt_3d->setChecked(true);
  } else {
    opt_2d->setChecked(true);
  }
  // A folder to fall back on when the one asked for cannot be shown.
  Dir1->setPath(HomeFolder());
  FolderPanelText panel(*Path);
  InitDialogFolder(*File1, *Dir1, *Drive1, panel, gFilePath, LastDrive);
  core::SetWindowTopmost(true, this);
}

LoadFile::~LoadFile() {
  gLoadDialogOpen = 0;
  // Cleared only while it still points to this dialog, so that a newer one which has taken the
  // place stays reachable through current().
  if (openDialog() == this) openDialog() = nullptr;
}

LoadFile* LoadFile::current() {
  return openDialog();
}

std::string LoadFile::caption() const {
  return platform::ToCp1252(windowTitle());
}

void LoadFile::fillFileTypes(bool threeD) {
  {
    // Without the blocker, clear() and the first addItem() would each run Combo1_Click, which
    // writes the current index to gLoadPatternIndex. The remembered type would become -1 and then
    // 0 before it could be restored below.
    const QSignalBlocker quiet(Combo1);
    Combo1->clear();
    for (const std::string& entry : LoadFileTypes(threeD, gTempFiles.Letters))
      Combo1->addItem(platform::ShownText(entry));
    if (threeD) {
      // The index is shared by both lists, so going to 3D and back leaves the 2D list at its first
      // entry. For 2D the clamp turns a stored 9 into 5 and a stored -1 into 0.
      gLoadPatternIndex = 0;
    } else {
      // A value from the profile beyond the list takes its last entry.
      gLoadPatternIndex = static_cast<std::int16_t>(std::clamp<int>(gLoadPatternIndex, 0, 5));
    }
    Combo1->setCurrentIndex(gLoadPatternIndex);
  }
  // Called by hand because the signals were blocked. It is needed even when the index is the same
  // as before, since the same index can stand for another pattern in the new list.
  Combo1_Click();
  // Remembered for the next opening, where the constructor picks the button from it.
  gLoadDialog3D = threeD ? -1 : 0;
}

void LoadFile::Combo1_Click() {
  FileTypeList types(*Combo1);
  NameBoxText names(*FilesNames);
  ApplyFileTypePattern(types, names, *File1);
  gLoadPatternIndex = static_cast<std::int16_t>(Combo1->currentIndex());
}

void LoadFile::placeChosen() {
  ChangeDialogDrive(*Dir1, *Drive1, LastDrive, caption());
}

void LoadFile::folderChanged() {
  Path->setText(platform::ShownText(ShortenPath(File1->path(), kPathWidth)));
  Drive1->follow(File1->path());
  // Read after follow(), so that LastDrive goes with the folder now shown and not with the
  // previous one.
  LastDrive = Drive1->drive();
}

void LoadFile::File1_Click() {
  // Back to the plain comment box first, so that a Jasco panel left from the previous selection
  // does not stay beside the new file's comment.
  Panelcomments->show();
  JascoPanel->hide();
  FilesNames->clear();
  SelectedFilePath.clear();
  selectedNames_ = File1->selectedNames();
  selectionText_.clear();
  if (selectedNames_.empty()) {
    Panelcomments->clear();
    return;
  }
  QStringList shown;
  for (const std::string& name : selectedNames_) shown << platform::ShownText(name);
  // The joined text is for display and for comparison in OK_Click; it cannot be split back into
  // names. "a b.dat" and "c.dat" show as "a b.dat c.dat", which is why selectedNames_ is kept as
  // well.
  selectionText_ = shown.join(QLatin1Char(' '));
  FilesNames->setText(selectionText_);

  // With several files selected, only the first in the list's order is previewed.
  SelectedFilePath = JoinPath(File1->path(), selectedNames_.front());
  std::string comment;
  std::int16_t error = 0;
  if (ReadFileComment(SelectedFilePath, comment, error)) {
    Panelcomments->setPlainText(shownText(comment));
  } else {
    Panelcomments->clear();
    // Tried only when no ordinary comment could be read. The result can be ignored: if the file is
    // not a Jasco file either, the comment box is already shown and empty.
    ShowJascoPreview(SelectedFilePath);
  }
}

void LoadFile::clearJascoLabels() {
  for (int i = 0; i < kClearedValues; ++i) jascoValues_[static_cast<std::size_t>(i)]->clear();
}

bool LoadFile::ShowJascoPreview(const std::string& path) {
  const std::optional<std::string> text = platform::CallSeam(
      "graph::gForeignFileReaders.previewJasco", graph::gForeignFileReaders.previewJasco, path);
  // No text means there is nothing to preview. The value labels are emptied and the visible panels
  // stay as the caller set them.
  if (!text) {
    clearJascoLabels();
    return false;
  }
  JascoPanel->show();
  Panelcomments->hide();
  // The whole header arrives as one text and goes into lCommentInfo0, so the separate captions and
  // values would only take up room. lCommentInfo0 is not in jascoLabels_ and escapes this loop.
  for (QLabel* l : jascoLabels_) l->hide();
  lCommentInfo0->show();
  lCommentInfo0->setText(shownText(*text));
  return true;
}

void LoadFile::OK_Click() {
  const std::string title = caption();
  // Taken once at the start, because the steps below may rewrite the name box while the error
  // message at the end still needs what the user entered.
  const QString typed = FilesNames->text();
  // Stored before any check, so the folder is remembered even when this click loads nothing.
  gFilePath = File1->path();

  // The names come from the file list itself while the box shows its selection, so that a name
  // holding blanks stays one name; a typed text is one name, or a pattern.
  std::vector<std::string> names;
  // Both tests are needed. If the user edits the text after selecting, the edited text wins; if
  // the list was refreshed, its names are gone and the text left in the box counts as typed.
  if (!selectedNames_.empty() && typed == selectionText_) {
    names = selectedNames_;
  } else {
    const std::string text = platform::ShownBytes(typed.trimmed());
    if (text.find_first_of("*?") != std::string::npos) {
      // A pattern, with the folder it may name.
      FileTypeList types(*Combo1);
      NameBoxText nameBox(*FilesNames);
      ResolveTypedFileName(text, nameBox, *File1, *Dir1, *Drive1, types, title);
      // A pattern only filters the list: nothing is loaded and the dialog stays open for a choice.
      return;
    }
    // A name typed as the list shows it names that file, whatever bytes the disk holds for it.
    if (!text.empty())
      names.push_back(text.find('/') == std::string::npos
                          ? platform::ListedNameTyped(text, File1->names())
                          : text);
  }
  if (names.empty()) {
    platform::MsgBox(kNoFileSelectedText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     title);
    return;
  }

  // Jasco files are converted by the import, each into a window of its own.
  for (const std::string& jasco : TakeOutJascoFiles(names)) {
    // The Jasco names have all left the list before the first pass, so the box shows just the
    // files still to be loaded, each with a blank before it.
    QString rest;
    for (const std::string& name : names) rest += QLatin1Char(' ') + platform::ShownText(name);
    FilesNames->setText(rest);
    platform::CallSeam("graph::gForeignFileReaders.importJasco",
                       graph::gForeignFileReaders.importJasco, JoinPath(gFilePath, jasco));
  }
  if (names.empty()) {
    accept();
    return;
  }

  const bool threeD = Opt_3d->isChecked();
  const std::string first = names.front();
  FileTypeList types(*Combo1);
  NameBoxText nameBox(*FilesNames);
  const std::int16_t loadIntoCurrent = CurrentWindow->isChecked() ? -1 : 0;
  // Only the first name is resolved, and its result decides for the whole selection. Any result
  // other than 1 or 2 loads nothing and leaves the dialog open.
  switch (ResolveTypedFileName(first, nameBox, *File1, *Dir1, *Drive1, types, title)) {
    case 1:
      // The name lies in the folder of the list, so all the names go along with gFilePath as their
      // common folder.
      SelectedFilePath = JoinPath(gFilePath, first);
      graph::DispatchLoadCommand(title, FileSelection{gFilePath, names, threeD}, loadIntoCurrent,
                                 caller_, gLoadInNewWindow);
      core::gDialogResult = 0;
      break;
    case 2: {
      SelectedFilePath = first;
      std::string folder, name;
      if (SplitPath(first, folder, name)) {
        // The name brought its own folder, which becomes the remembered one; only this single file
        // is loaded.
        gFilePath = folder;
        graph::DispatchLoadCommand(title, FileSelection{folder, {name}, threeD}, loadIntoCurrent,
                                   caller_, gLoadInNewWindow);
        core::gDialogResult = 0;
      } else {
        platform::MsgBox("Can not load " + platform::ShownBytes(typed) + " file",
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
      }
      break;
    }
    default:
      break;
  }
}

void LoadFile::Cancel_Click() {
  reject();
}

// Cancel, the Escape key and closing the dialog all end here, since QDialog routes them through
// this virtual. The -1 therefore marks every cancelled dialog, against the 0 set after a load.
void LoadFile::reject() {
  core::gDialogResult = -1;
  QDialog::reject();
}

// ----- LoadFileErr -------------------------------------------------------------------------------

LoadFileErr::LoadFileErr(const std::vector<std::string>& captions, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("LoadFileErr"));
  setWindowTitle(QStringLiteral(" Load File Error"));
  Label1 = Named(new QLabel(QStringLiteral("Selected file(s) can not be loaded in current "
                                           "window. Choose another window :"),
                            this),
                 "Label1");
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(340);
  OpenedWindows = Named(new QRadioButton(QStringLiteral("Opened Window"), this), "OpenedWindows");
  List1 = Named(new QListWidget(this), "List1");
  List1->setMinimumSize(220, 110);
  // Row order must stay the order of captions, because OK_Click reports the choice as a position
  // in this list.
  for (const std::string& c : captions) List1->addItem(platform::FromCp1252(c));
  NewWindow = Named(new QRadioButton(QStringLiteral("New Analysis Window"), this), "NewWindow");
  OK = Named(new QPushButton(QStringLiteral("&OK"), this), "OK");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Cancel");
  // The list stands indented under its option, the buttons beside its top; the border is fixed.
  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->setColumnMinimumWidth(0, 12);
  grid->addWidget(Label1, 0, 0, 1, 3);
  grid->addWidget(OpenedWindows, 1, 0, 1, 2);
  grid->addWidget(List1, 2, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  buttons->addStretch();
  grid->addLayout(buttons, 2, 2);
  grid->addWidget(NewWindow, 3, 0, 1, 2);
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  // Cancelling leaves gDialogResult and gChosenAnalysisWindow untouched, so only the dialog's own
  // result code tells it from OK.
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

  core::PlaceClearOfControls(this, graph::MainMdiArea(), QPoint(TwipsToPixels(2670), TwipsToPixels(2655)));
  // The tool windows give up their topmost place for as long as this dialog lives, so that they do
  // not cover it; the destructor gives it back.
  core::SetToolWindowsTopmost(core::kHwndNotTopmost);
}

LoadFileErr::~LoadFileErr() {
  core::SetToolWindowsTopmost(core::kHwndTopmost);
}

void LoadFileErr::OK_Click() {
  core::gDialogResult = 0;
  int row = -1;
  // The current item can exist without being selected, as it also tracks the keyboard focus, so
  // both are checked before a row counts as chosen.
  if (QListWidgetItem* item = List1->currentItem(); item && item->isSelected())
    row = List1->row(item);
  // -1 asks for a new window, otherwise the value is the row counted from 1: the third row gives
  // 3, and no selection gives -1 + 1 = 0.
  gChosenAnalysisWindow =
      NewWindow->isChecked() ? std::int16_t{-1} : static_cast<std::int16_t>(row + 1);
  accept();
}

}  // namespace data
