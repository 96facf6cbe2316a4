#pragma once
// The phase-program editors: Prgstd for every mixer but the quench-flow models 13 and 14, and
// its twin prgk400 for those (lock row, ageing time, locked durations). One class serves both.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "core/numeric.h"

#include "platform/ui/unsaved_work.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QTableWidget;

namespace ucn {
class ShotController;
}

namespace programs {

class ProgramEditor : public QWidget {
  Q_OBJECT
 public:
  // quenchFlow: the prgk400 twin. Over the syringe controller the program hands it (null: none;
  // it may go before the window).
  ProgramEditor(bool quenchFlow, ucn::ShotController* shots, QWidget* parent = nullptr);
  ~ProgramEditor() override;

  // The open editor of either kind, if any.
  static ProgramEditor* instance();
  bool quenchFlow() const { return quenchFlow_; }

  // Fills both grids and the drive sequence from the program.
  void SetupProgramGrid();
  void InsertProgramPhase();
  void RemoveProgramPhase();
  // Read-outs (the texts come from programs/readouts).
  void ShowPhasePanel();
  void ShowTotalVolume();
  void ShowCuvetteDeadTime();
  void ShowDelayLineTimes();
  // prgk400: the delay-line volume changed; every locked phase follows.
  void update_pDeadTimeCuve(float dtime);
  // The controls shot mode locks. Locked, the editor moves clear of the main window's controls
  // and those of its windows, or steps behind the main window when no spot of the screen is
  // clear; unlocked, it comes back to its place and size before shot mode (where the user put it,
  // if the user moved it), within the screen, and no longer stays on top (leaveTopLayer).
  void enableEditing(bool enabled);
  // Out of the way behind the main window, out of the top-most layer; and back on top.
  void stepAside();
  void comeForward();
  // Out of the top-most layer; behind the main window where it lies over a graph.
  void leaveTopLayer();
  // Closed by the program, locked or not; the user closes it only while it is editable, by its
  // Close button or a window manager's close box.
  void closeFromProgram();
  bool steppedAside() const { return steppedAside_; }
  bool locked() const { return locked_; }
  // Placed on the screen: under the main window's toolbars where that covers no control nor
  // window shown beside the main window (nor `alsoClear`, global, when not empty), else at the
  // nearest spot that covers none, shrunk to its smallest size if that makes room. Locked, it
  // also leaves the graphs of the area's windows in sight; with no room beside them it goes to
  // the area's top right.
  void placeOnScreen(const QRect& alsoClear = {});
  // After a window of the main window's area became active (`opened` when it has just been
  // opened): a window just opened is what the user looks at next, so the editor, locked, leaves it
  // in sight, or steps behind the main window when it cannot; out of the top layer after shot
  // mode, it steps behind when it lies over it.
  void keepClearOfAreaWindows(QMdiSubWindow* opened);
  // After a window beside the main window (the temperature window) was shown or changed size:
  // where it now lies under the editor, the editor, unless the user moved it, takes the room left
  // beside it again, and stays in front where it is kept above the others.
  void keepClearOfWindowBeside(const QWidget* changed);
  // The program differs from the one last read, saved or started anew: closing or starting
  // a new one would lose something.
  bool programChanged() const;
  // What the program is now counts as unchanged.
  void keepProgramAsUnchanged();
  // A changed program: "Do you want to save program file ?", Yes saving it. False when the user
  // keeps it (Cancel, or a save that did not happen).
  bool askToSaveProgram();
  // The same question before another program takes this one's place.
  bool mayReplaceProgram() { return unsavedWork_.mayReplace("load"); }
  // Grid counts as the compiler sees them (header row and label column included).
  std::int16_t gridRows() const;
  std::int16_t gridCols() const;
  // Selects the cell of program row r, phase c (1-based), as the compiler's refusals do.
  void SetGridCell(int r, int c);
  // Saves through the Save As dialog; false when cancelled or the write failed.
  bool SaveProgramAs();
  void setFileTitle(const std::string& title);
  // The options changed: rows, captions and read-outs are rebuilt.
  void afterOptions();

  QTableWidget* Grid1;
  QLineEdit* TextGrid1;
  QTableWidget* SyringesGrid;
  QLineEdit* DriveSeq;
  QPushButton *binsert, *bremove, *bnewclassic, *bloadclassic, *bsaveasclassic, *bComments,
      *bprintclassic, *boption, *bClose, *bSingleShot, *bMultipleShots;
  QLabel *Panelphase, *Panelvolume, *Panelflow, *pDeadTimeCuve;
  std::array<QLabel*, 6> PanelVolTot{};
  QLabel *lDL1 = nullptr, *lDL2 = nullptr, *lEDL = nullptr;
  QLabel *pDeadTimeDL2 = nullptr, *pDeadTimeedl = nullptr;
  QLabel* pDeadTimeDL1Label = nullptr;   // Prgstd: ageing time in delay line 1
  QLineEdit* pDeadTimeDL1Box = nullptr;  // prgk400: the ageing-time box
  QGroupBox *FrameDriveSeq, *fAgeingTime, *FrameDeadTime;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int row() const;  // program row of the current cell (1-based), 0 when none
  int col() const;  // phase of the current cell (1-based), 0 when none
  void setCellText(int r, int c, const std::string& text);
  void gridKeyPress(int key);
  void gridKeyDown(int key);
  void gridDoubleClick();
  bool textGridKey(QKeyEvent* key);
  void closeEdit();
  void textGridChanged();
  void singleOrMultiple(bool single);
  void loadClicked();
  void newClicked();
  void ageingChanged();
  void updateLockedPhaseTime(int p);
  // The ageing time typed, in single precision through `narrow`.
  float typedAgeing(core::TypedSingles& narrow) const;
  void setRowsAndCaptions();
  void fitGridsToRows();
  void syringeContentChanged(int row);
  std::string currentProgramText() const;

  // The program's file text as last read, saved or started anew.
  std::string unchangedText_;
  // What its close and the program's exit ask about.
  platform::UnsavedWork unsavedWork_{[this](std::string_view) { return askToSaveProgram(); }};
  bool quenchFlow_ = false;
  QPointer<ucn::ShotController> shots_;
  // Whether the frame lies over a graph of the main window's area.
  bool coversGraphs() const;
  // The least width that shows its row of buttons whole.
  int buttonRowWidth() const;

  // Back from shot mode, inside the screen however large it was.
  void restoreAfterShotMode();

  bool locked_ = false;
  bool steppedAside_ = false;
  QRect beforeShotMode_;  // its place and size before shot mode placed it, while locked
  bool closedByProgram_ = false;
  bool filling_ = true;
  int editLeftCol_ = 0;
};

// Opens the editor of the current mode, or restores or minimises the open one; isNew resets the
// program (asking first to save a modified one).
void ShowProgramEditor(std::int16_t isNew, ucn::ShotController* shots);
// Reads a program file into the program and opens the matching editor; reports its own errors.
// A file that reads well takes the place of a changed program only after the question of the
// window that shows it (MayReplaceOpenProgram).
void ReadProgramFile(const std::string& path, const std::string& title, ucn::ShotController* shots);
// Before another program (a new one, one read from a file) takes the place of the program the
// open phase editor or ratio window shows: a changed one is asked about first ("Do you want to
// save program file ?"). False when it stays.
bool MayReplaceOpenProgram();
// The main window's mixer, cuvette and delay-line labels.
void ShowMixerCaptions();
// Shot mode: the open editors' editing controls.
void EnableProgramEditors(bool enabled);
// Grid counts of the open phase editor, for the shot description.
bool OpenProgramEditorGrid(std::int16_t& rows, std::int16_t& cols);
// Closes the open phase editors without asking (the configuration changed under them).
void CloseProgramEditors(bool prgstd, bool prgk400);
// Before the configuration dialog's OK closes the windows built for the old configuration (the
// phase editor Prgstd, the ratio window, the titrator's editor): each asks about its changed work
// as its own close does. False when the user keeps it.
bool MayCloseForNewConfiguration();
// The Comments dialog CommentUCN, modal.
void ShowCommentsDialog(QWidget* parent);

// File dialogs of the editors; tests replace them. Empty result: cancelled.
struct ProgramFileDialogs {
  std::string (*open)(QWidget* parent, const std::string& filter,
                      const std::string& folder) = nullptr;
  std::string (*save)(QWidget* parent, const std::string& filter,
                      const std::string& folder) = nullptr;
};
inline ProgramFileDialogs gProgramFileDialogs;
// The program file to load, or to save as, of the phase editor and the ratio window: the
// platform's dialog, or gProgramFileDialogs' where set. `filter`: ProgramFileFilter. The path
// is the bytes of its names; empty when cancelled.
std::string ChooseProgramFileToLoad(QWidget* parent, const std::string& filter,
                                    const std::string& folder);
std::string ChooseProgramFileToSave(QWidget* parent, const std::string& filter,
                                    const std::string& folder);

}  // namespace programs
