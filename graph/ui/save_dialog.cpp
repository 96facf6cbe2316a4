/*
 * Runs the save dialog from opening to Close. The constructor builds the widgets, wires them and
 * fills them from two globals, gSaveOptions and graph::gPlotExchange; later clicks and keys edit
 * those same globals, so the dialog keeps little state of its own. Traces are addressed by legend
 * position, counted from 1, and SlotOrder turns a position into a slot. Changes of selection go
 * through FilesName_MouseDown, which then recolours the labels and proposes a new name. OK_Click
 * turns the text of the name box into a full path, has the calling window write the file and, on
 * success, gives the traces that name.
 */
#include "graph/ui/save_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "data/file_dialog_helpers.h"
#include "data/file_dialog_rules.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/loaded_file.h"
#include "data/trace_arrays.h"
#include "data/ui/file_box_columns.h"
#include "data/ui/file_dialog_controls.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/load_dispatch.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/plot_legend.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/name_box.h"

namespace data {

namespace {

constexpr int kLabelWidth = 25;  // trace names and the folder panel

using core::Named;

// Strips spaces at both ends and no other white space. For "  a b " first is 2 and the last
// non-blank is at 4, so 3 characters from 2 remain: "a b". Text of blanks alone comes back empty,
// which OK_Click refuses.
std::string trimmedBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Gives the whole text when there is no slash, and an empty string when the slash is the last
// character; "/d/run.dat" gives "run.dat".
std::string namePartOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// OK_Click uses such a name as a filter for the file list, so a file whose name holds one of these
// characters cannot be saved from here.
bool isPattern(const std::string& name) {
  return name.find_first_of("*?;") != std::string::npos;
}

// Legend label i that the calling window built for its legend.
QLabel* callerLegendLabel(QWidget* caller, int i) {
  return caller ? graph::LegendLabelAt(*caller, i) : nullptr;
}

// The clamp keeps positions taken from the shared count inside FilesName, colors_ and Selected.
// After reject() the count is 0.
int plotCount() {
  return std::clamp<int>(graph::gPlotExchange.PlotCount, 0, data::kMaxSlots);
}

// Does no range check: position has to lie in 1..plotCount(). The entry found may still not be a
// slot number, hence the IsSlotNumber tests before a slot is indexed.
int slotAt(int position) {
  return graph::gPlotExchange.SlotOrder[static_cast<std::size_t>(position)];
}

}  // namespace

SaveFile::SaveFile(QObject* opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), caller_(opener) {
  setObjectName(QStringLiteral("SaveFile"));
  setWindowTitle(QStringLiteral(" Save File As"));
  // Read once, at opening. The rest of the dialog goes by threeD_, so a later change of Save3D
  // does not switch an open dialog.
  threeD_ = gSaveOptions.Save3D != 0;

  Filesnames = Named(new QLineEdit(QStringLiteral("*.*"), this), "Filesnames");
  File1 = Named(new FileListBox(this), "File1");
  File1->setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette grey = File1->palette();
  grey.setColor(QPalette::Text, Qt::darkGray);
  File1->setPalette(grey);
  path = Named(new QLabel(this), "path");
  Dir1 = Named(new FolderListBox(this), "Dir1");
  Drive1 = Named(new PlaceListBox(this), "Drive1");
  Combo1 = Named(new QComboBox(this), "Combo1");

  // The traces, one label each, stacked in the order of the legend; the hidden ones take no room.
  PanelFiles = Named(new QFrame(this), "PanelFiles");
  PanelFiles->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* traces = new QVBoxLayout(PanelFiles);
  traces->setContentsMargins(1, 1, 1, 1);
  traces->setSpacing(0);
  // Labels carry positions from 1, so FilesName[0] stays null and loops over the array must start
  // at 1.
  const std::vector<graph::LegendLabel*> labels = graph::CreateLegendLabels(*PanelFiles, 10);
  for (graph::LegendLabel* l : labels) {
    FilesName[static_cast<std::size_t>(l->position())] = l;
    traces->addWidget(l);
    connect(l, &graph::LegendLabel::clicked, this,
            [this](int p, int shift) { FilesName_MouseDown(p, shift); });
  }

  SaveAsTextCheck3D =
      Named(new QCheckBox(QStringLiteral("Save As &Text"), this), "SaveAsTextCheck3D");
  cForceXY = Named(new QCheckBox(QStringLiteral("&Force XY"), this), "cForceXY");
  SaveAreaCheck3D =
      Named(new QCheckBox(QStringLiteral("Save &Graph Area"), this), "SaveAreaCheck3D");

  OK = Named(new QPushButton(QStringLiteral("&Save"), this), "OK");
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("&Close"), this), "Cancel");
  // Out of sight: it takes the focus so that Up and Down move the selection of traces.
  FalseText = Named(new QLineEdit(this), "FalseText");
  FalseText->setGeometry(-200, -200, 20, 20);
  FalseText->installEventFilter(this);

  auto* row = new QHBoxLayout(this);
  // The dialog keeps to the size its layout asks for: the user cannot resize it, and it adapts
  // when trace labels are shown.
  row->setSizeConstraint(QLayout::SetFixedSize);
  const FileBoxColumns columns =
      AddFileBoxColumns(*row, {Filesnames, File1, Combo1, path, Dir1, Drive1});
  for (QWidget* option : {SaveAsTextCheck3D, cForceXY, SaveAreaCheck3D}) {
    columns.folders->addWidget(option);
  }
  auto* chosen = new QVBoxLayout;
  chosen->addWidget(new QLabel(QStringLiteral("Selected Files :"), this));
  chosen->addWidget(PanelFiles);
  chosen->addStretch(1);
  chosen->addWidget(OK);
  chosen->addWidget(Cancel);
  row->addLayout(chosen);

  // The handlers are connected before the controls get their first values, so a setChecked below
  // that changes a box also runs its handler and writes gSaveOptions.
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
  connect(SaveAsTextCheck3D, &QCheckBox::toggled, this,
          [this](bool on) { SaveAsTextCheck3D_Click(on); });
  // Options are stored as -1 for on and 0 for off. Some tests compare with -1 exactly, so another
  // nonzero value would not count as on everywhere.
  connect(cForceXY, &QCheckBox::toggled, this,
          [](bool on) { gSaveOptions.ForceXYAscii = on ? -1 : 0; });
  connect(SaveAreaCheck3D, &QCheckBox::toggled, this,
          [](bool on) { gSaveOptions.SaveGraphArea = on ? -1 : 0; });
  connect(Drive1, &PlaceListBox::placeChosen, this,
          [this] { ChangeDialogDrive(*Dir1, *Drive1, lastDrive_, caption()); });
  // A folder change runs in a chain: Dir1 passes its path to File1, and File1's own signal then
  // updates the path label and the drive box in folderChanged.
  connect(Dir1, &FolderListBox::pathChanged, this, [this] { File1->setPath(Dir1->path()); });
  connect(File1, &FileListBox::pathChanged, this, [this] { folderChanged(); });
  connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    // The name by its bytes: one that is not UTF-8 is saved over, not beside.
    const std::vector<std::string> chosen = File1->selectedNames();
    if (!chosen.empty()) platform::ShowFileName(*Filesnames, chosen.front());
  });
  // The first click of the pair has already put the name into the box through itemClicked, so
  // OK_Click finds it there.
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { OK_Click(); });
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

  // ----- Opening -----
  core::SetWindowTopmost(true, this);
  SaveOptions& options = gSaveOptions;
  graph::PlotExchange& ex = graph::gPlotExchange;
  std::string folderOfName, proposed;
  // When the name cannot be split, the whole of it serves as the proposal.
  if (!SplitPath(options.NameToSave, folderOfName, proposed)) proposed = options.NameToSave;
  dataSetName_ = options.NameToSave;

  // The folder of the file dialogs, whatever the trace's own folder; the home folder when it
  // cannot be shown.
  if (!pointAt(gFilePath)) pointAt(HomeFolder());

  const std::vector<std::string> types = SaveFileTypes(threeD_, gTempFiles.Letters);
  {
    // The first item added to an empty combo box becomes current and would signal it. Combo1_Click
    // would then store index 0 and lose the remembered filter.
    const QSignalBlocker quiet(Combo1);
    // The last type is held back and added further down, once the traces are set up. Writing i + 1
    // < size() avoids the wrap-around of size() - 1 on an empty list.
    for (std::size_t i = 0; i + 1 < types.size(); ++i)
      Combo1->addItem(platform::ShownText(types[i]));
  }
  QWidget* caller = qobject_cast<QWidget*>(caller_.data());
  if (!threeD_) {
    for (int i = 1; i <= plotCount(); ++i) {
      const int s = slotAt(i);
      graph::LegendLabel* l = FilesName[static_cast<std::size_t>(i)];
      const std::string name =
          graph::IsSlotNumber(s) ? ex.Slot[static_cast<std::size_t>(s)].FileName : "";
      l->setText(platform::ShownText(ShortenPath(name, kLabelWidth)));
      // The colours of the caller's legend, where the active trace is shown inverted.
      std::pair<std::int32_t, std::int32_t> c{
          graph::gTraceColors[static_cast<std::size_t>(graph::IsSlotNumber(s) ? s : 1)],
          graph::gPlotAreaColor};
      if (QLabel* theirs = callerLegendLabel(caller, i)) {
        c = {graph::LabelForeColor(*theirs), graph::LabelBackColor(*theirs)};
        // Undoes the inversion of the active trace, so that colors_ holds plain colours for all
        // positions. Without the swap showSelection would show that trace plain when selected and
        // inverted when not.
        if (s == ex.ActiveSlot) std::swap(c.first, c.second);
      }
      colors_[static_cast<std::size_t>(i)] = c;
      l->show();
    }
    SaveAsTextCheck3D->setText(QStringLiteral("Save As Text"));
    SaveAsTextCheck3D->setChecked(options.SaveAsAscii != 0);
  } else {
    setWindowTitle(QStringLiteral("Save 3D file As"));
    gSavePatternIndex = 0;
    FilesName[1]->setText(platform::ShownText(ShortenPath(options.NameToSave, kLabelWidth)));
    colors_[1] = {graph::gTraceColors[1], graph::gPlotAreaColor};
    FilesName[1]->show();
    SaveAsTextCheck3D->setText(QStringLiteral("Save 3D file As Text"));
    SaveAsTextCheck3D->setChecked(options.SaveAsAscii3D != 0);
  }
  {
    const QSignalBlocker quiet(Combo1);
    Combo1->addItem(platform::ShownText(types.back()));
    // The remembered index may come from a longer list: 5 with three entries becomes 2. The item
    // just added keeps the upper bound at 0 or more, as std::clamp needs.
    gSavePatternIndex =
        static_cast<std::int16_t>(std::clamp<int>(gSavePatternIndex, 0, Combo1->count() - 1));
    Combo1->setCurrentIndex(gSavePatternIndex);
  }
  // Called by hand because the signals were blocked, and because setCurrentIndex reports nothing
  // when the index stays the same. The filter is thus applied once in either case.
  Combo1_Click();

  if (threeD_) {
    cForceXY->hide();
    SaveAreaCheck3D->hide();
  } else {
    cForceXY->setChecked(options.SaveAsAscii == -1 && options.ForceXYAscii != 0);
    cForceXY->setEnabled(SaveAsTextCheck3D->isChecked());
    SaveAreaCheck3D->setChecked(options.SaveGraphArea != 0);
  }

  // Default selection: the active trace of an analysis window, every trace of another window.
  options.Selected.fill(0);
  // A 3-D data set counts as a single trace at position 1.
  const int count = threeD_ ? 1 : plotCount();
  if (graph::WindowKindOf(caller) == graph::kAnalysisWindow) {
    int p = threeD_ ? 1 : ex.ActivePosition;
    // An active position outside the legend falls back to the first trace, so the selection does
    // not start empty.
    if (p < 1 || p > count) p = 1;
    ex.ActivePosition = static_cast<std::int16_t>(p);
    options.Selected[static_cast<std::size_t>(p)] = -1;
    options.SelectedCount = 1;
    platform::ShowFileName(*Filesnames, JWStoFX(proposed, options.SaveAsAscii != 0));
  } else {
    for (int i = 1; i <= count; ++i) options.Selected[static_cast<std::size_t>(i)] = -1;
    options.SelectedCount = static_cast<std::int16_t>(count);
    if (ex.ActivePosition < 1 || ex.ActivePosition > count) ex.ActivePosition = 1;
    // Two or more traces make a multi-column file, whose options are fixed. This comes before the
    // name is shown, since ticking the text box rewrites the name box.
    if (count >= 2) lockMultiColumnOptions();
    // The proposal is the first trace's file name with the number of traces: "/d/run.dat" with 3
    // traces gives "run.dat_3".
    platform::ShowFileName(*Filesnames,
                           namePartOf(positionFileName(1)) + "_" + std::to_string(count));
  }
  // Has to come last, as it needs both colors_ and the Selected flags filled in.
  showSelection();
}

// Clearing Save3D makes the next dialog open for traces unless its opener sets the flag again.
SaveFile::~SaveFile() {
  core::SetToolWindowsTopmost(core::kHwndTopmost);
  gSaveOptions.Save3D = 0;
}

std::string SaveFile::caption() const {
  return platform::ToCp1252(windowTitle());
}

// Selects the drive first and the folder on it second; false means that one of the steps failed.
// The drive box may have moved by then, so the caller should point it at another folder, as the
// constructor does with the home folder.
bool SaveFile::pointAt(const std::string& folder) {
  const std::string place = DriveOfFolder(folder, Drive1->drives());
  if (place.empty() || Drive1->setDrive(place) != kFileOk) return false;
  lastDrive_ = Drive1->drive();
  return Dir1->setPath(folder) == kFileOk;
}

// Keeps the label, the drive box and lastDrive_ in step with the folder of File1.
// ChangeDialogDrive is handed lastDrive_ when another place is chosen.
void SaveFile::folderChanged() {
  path->setText(platform::ShownText(ShortenPath(File1->path(), kLabelWidth)));
  Drive1->follow(File1->path());
  lastDrive_ = Drive1->drive();
}

// In 3-D mode p is ignored. For traces p must be a legend position in range; an entry that is no
// slot number gives an empty name.
std::string SaveFile::positionFileName(int p) const {
  if (threeD_) return dataSetName_;
  const int s = slotAt(p);
  return graph::IsSlotNumber(s) ? graph::gPlotExchange.Slot[static_cast<std::size_t>(s)].FileName
                                : std::string();
}

// In 3-D mode the first two file types also decide the format: index 0 unticks the text box and
// index 1 ticks it. Other types leave it alone, and ticking the box does not change the type.
void SaveFile::Combo1_Click() {
  FileTypeList types(*Combo1);
  NameBoxText names(*Filesnames);
  ApplyFileTypePattern(types, names, *File1);
  gSavePatternIndex = static_cast<std::int16_t>(Combo1->currentIndex());
  if (threeD_) {
    if (gSavePatternIndex == 0) SaveAsTextCheck3D->setChecked(false);
    if (gSavePatternIndex == 1) SaveAsTextCheck3D->setChecked(true);
  }
}

// Runs on a real change of the box, by the user or by setChecked. For traces it carries "Force XY"
// along, whose own handler stores ForceXYAscii, and then switches the extension in the name box;
// in 3-D mode it just stores the option.
void SaveFile::SaveAsTextCheck3D_Click(bool value) {
  SaveOptions& options = gSaveOptions;
  if (threeD_) {
    options.SaveAsAscii3D = value ? -1 : 0;
    return;
  }
  options.SaveAsAscii = value ? -1 : 0;
  if (value) {
    cForceXY->setEnabled(true);
    cForceXY->setChecked(true);
  } else {
    cForceXY->setChecked(false);
    cForceXY->setEnabled(false);
  }
  platform::ShowFileName(*Filesnames,
                         SwitchTraceExtension(platform::FileNameIn(*Filesnames), value));
}

// Keeps one rule: at least one trace stays selected, and the active one is among them. Shift, Ctrl
// and Alt act alike. Example with position 1 active: a plain press on 2 selects 2 alone; Ctrl on 3
// gives 2 and 3 with 2 still active; Ctrl on 2 then drops it, and 3 becomes active with a count of
// 1.
void SaveFile::FilesName_MouseDown(int p, int shift) {
  const int count = threeD_ ? 1 : plotCount();
  if (p < 1 || p > count) return;
  SaveOptions& options = gSaveOptions;
  graph::PlotExchange& ex = graph::gPlotExchange;
  auto selected = [&options](int i) -> std::int16_t& {
    return options.Selected[static_cast<std::size_t>(i)];
  };
  // A plain press clears the flags over the whole array, not just the positions in use, so no old
  // flag survives.
  if ((shift & 7) == 0) {
    for (int i = 1; i <= data::kMaxSlots; ++i) selected(i) = i == p ? -1 : 0;
    options.SelectedCount = 1;
    ex.ActivePosition = static_cast<std::int16_t>(p);
    ex.ActiveSlot = static_cast<std::int16_t>(slotAt(p));
  } else if (options.SelectedCount <= 1) {
    if (p != ex.ActivePosition) {
      selected(p) = -1;
      options.SelectedCount = 2;
    }
  } else if (selected(p) != 0) {
    selected(p) = 0;
    --options.SelectedCount;
    // The active trace was dropped, so the lowest position still selected takes over. There is
    // one, because this branch starts with two or more.
    if (p == ex.ActivePosition) {
      for (int i = 1; i <= count; ++i) {
        if (selected(i) != 0) {
          ex.ActivePosition = static_cast<std::int16_t>(i);
          ex.ActiveSlot = static_cast<std::int16_t>(slotAt(i));
          break;
        }
      }
    }
  } else {
    selected(p) = -1;
    ++options.SelectedCount;
  }
  showSelection();
  applySelectionRules();
}

// Going back from several traces to one enables the options again but does not bring back their
// earlier ticks: text stays on and the graph area stays off until the user changes them.
void SaveFile::applySelectionRules() {
  const SaveOptions& options = gSaveOptions;
  const int active = graph::gPlotExchange.ActivePosition;
  std::string proposed;
  if (options.SelectedCount <= 1) {
    proposed = JWStoFX(positionFileName(active), options.SaveAsAscii != 0);
    SaveAsTextCheck3D->setEnabled(true);
    SaveAreaCheck3D->setEnabled(true);
    cForceXY->setEnabled(options.SaveAsAscii == -1);
  } else {
    // A multi-column file is always text.
    proposed = positionFileName(active) + "_" + std::to_string(options.SelectedCount);
    lockMultiColumnOptions();
  }
  // The folder part is dropped, so the file goes to the folder shown in the list rather than to
  // the trace's own.
  platform::ShowFileName(*Filesnames, namePartOf(proposed));
  // Puts the focus back on the hidden field, so the arrow keys go on moving the selection after a
  // mouse press.
  core::SafeSetFocus(FalseText);
}

// The order matters: ticking the text box runs SaveAsTextCheck3D_Click, which enables cForceXY, so
// cForceXY has to be disabled after that. The ticks also reach gSaveOptions through the handlers.
void SaveFile::lockMultiColumnOptions() {
  SaveAsTextCheck3D->setChecked(true);
  SaveAsTextCheck3D->setEnabled(false);
  cForceXY->setChecked(true);
  cForceXY->setEnabled(false);
  SaveAreaCheck3D->setChecked(false);
  SaveAreaCheck3D->setEnabled(false);
}

// Goes through all the labels, hidden ones included, so FilesName must be filled from 1 to
// kMaxSlots.
void SaveFile::showSelection() {
  for (int i = 1; i <= data::kMaxSlots; ++i) {
    const auto [fore, back] = colors_[static_cast<std::size_t>(i)];
    if (gSaveOptions.Selected[static_cast<std::size_t>(i)] != 0) {
      graph::SetLabelColors(FilesName[static_cast<std::size_t>(i)], back, fore);
    } else {
      graph::SetLabelColors(FilesName[static_cast<std::size_t>(i)], fore, back);
    }
  }
}

// Up and Down wrap around: with 3 traces, Up from 1 goes to 3 and Down from 3 goes to 1. They act
// as plain presses, so a multiple selection shrinks to one trace. Other keys are swallowed, which
// keeps text out of the hidden field.
bool SaveFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FalseText && event->type() == QEvent::KeyPress) {
    const int count = threeD_ ? 1 : plotCount();
    const int active = graph::gPlotExchange.ActivePosition;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (count >= 1 && key == Qt::Key_Up) {
      FilesName_MouseDown(active <= 1 ? count : active - 1, 0);
    } else if (count >= 1 && key == Qt::Key_Down) {
      FilesName_MouseDown(active >= count ? 1 : active + 1, 0);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      return false;  // the default and cancel buttons
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Leaves early at the first obstacle with the dialog still open, so the user can correct the name
// and press Save again.
void SaveFile::OK_Click() {
  const std::string title = caption();
  SaveOptions& options = gSaveOptions;
  graph::PlotExchange& ex = graph::gPlotExchange;
  const auto warn = [&title](const std::string& text) {
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
  };

  std::string typed = trimmedBlanks(platform::FileNameIn(*Filesnames));
  // A name typed as the list shows it names that file, whatever bytes the disk holds for it.
  if (typed.find('/') == std::string::npos)
    typed = platform::ListedNameTyped(typed, File1->names());
  if (typed.empty()) return warn(kFileSyntaxErrorText);
  // Checked before the name is used at all; a non-empty answer is the reason for the refusal and
  // is shown as it stands.
  if (!threeD_ && options.SelectedCount >= 2) {
    const std::string refused = CheckMultiYSelection(ex, options.Selected);
    if (!refused.empty()) {
      platform::MsgBox(refused);
      return;
    }
  }
  if (isPattern(typed)) {
    File1->setPattern(typed);
    return;
  }
  // Remembered even if the save fails later; the next save dialog opens in this folder.
  gFilePath = File1->path();
  const std::string name = CompleteSaveName(typed, threeD_, SaveAsTextCheck3D->isChecked());
  // An absolute name ignores the folder shown: "run2" goes into gFilePath, "/d/run2" stays where
  // it says.
  const std::string target = IsAbsolutePath(name) ? name : JoinPath(gFilePath, name);
  // The writer's own reason: a missing folder, a folder closed to this user, a read-only disk.
  if (const int refused = CreateFileError(target); refused != 0)
    return warn(CannotCreateFileText(target, refused));

  std::int16_t error = kFileOk;
  // A file that opens and one that does not exist both lead on to the save. Another error drops to
  // the messages at the end.
  const bool exists = CanOpenForInput(target, error);
  if (exists || error == kErrFileNotFound) {
    // Only the file the user agreed to replace, as it was when asked; a name that was free only
    // while it still is.
    platform::MayReplace replaces;
    const bool go = MayReplaceNamedFile(
        target, title,
        [&] {
          return platform::MsgBox(graph::RewriteQuestion(target), platform::MsgButtons::YesNo,
                                  platform::MsgIcon::Question, title) == platform::MsgResult::Yes;
        },
        replaces);
    if (!go) return;
    // Must be set before SaveExternal, which receives no name as an argument.
    options.NameToSave = target;
    // A save refused or failed has said so: the names shown stay those of the files the traces
    // are in (a file another program put there meanwhile is not the traces').
    bool saved = false;
    {
      core::WaitCursorGuard hourglass;
      // caller_ turns null when the window is destroyed. Then, or if the caller is no GraphWindow,
      // saved stays false and the traces keep their names.
      if (auto* window = dynamic_cast<graph::GraphWindow*>(caller_.data()))
        saved = window->SaveExternal(replaces);
    }
    if (!saved) {
      File1->refresh();
      return;
    }
    const QString shortName = platform::ShownText(ShortenPath(target, kLabelWidth));
    // The slot's FileName changes along with the label, so later proposals start from the new
    // file. After a multi-column save the selected traces share one name.
    const auto rename = [&](int p) {
      FilesName[static_cast<std::size_t>(p)]->setText(shortName);
      const int s = slotAt(p);
      if (graph::IsSlotNumber(s)) ex.Slot[static_cast<std::size_t>(s)].FileName = target;
    };
    if (threeD_) {
      FilesName[1]->setText(shortName);
      dataSetName_ = target;
    } else if (options.SelectedCount <= 1) {
      rename(ex.ActivePosition);
    } else {
      for (int i = 1; i <= plotCount(); ++i) {
        if (options.Selected[static_cast<std::size_t>(i)] != 0) rename(i);
      }
    }
    platform::ShowFileName(*Filesnames, target);
    File1->refresh();
    return;
  }
  // Errors other than the two about the form of the name are reported as they are. For those two
  // the text gets a second reading, as a filter for the list, before it is called a bad name.
  if (error != kErrBadFileName && error != kErrNotFullPath) return warn(FileErrorText(error));
  const std::string text = platform::FileNameIn(*Filesnames);
  if (ClassifyFileName(text) == 1) {
    File1->setPattern(text);
  } else {
    warn(kBadFileNameText);
  }
}

void SaveFile::Cancel_Click() {
  reject();
}

// The Close button, Esc and closing the window all end here, so the count is reset on each of
// these ways out.
void SaveFile::reject() {
  graph::gPlotExchange.PlotCount = 0;
  QDialog::reject();
}

}  // namespace data
