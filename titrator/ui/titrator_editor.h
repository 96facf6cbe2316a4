#pragma once
// The titrator lines editor "Titrator": the titration lines in a grid with a floating edit
// box, the syringe totals, the steps configuration, the automatic sequence, the file commands
// and Ready, which checks the titration and opens the run window. The window shows the grid
// model of the titrator module; every edit goes through it. The lines are checked against the
// syringe controller the editor is handed (none: Ready refuses with a message).

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/unsaved_work.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QFrame;
class QGridLayout;
class QHBoxLayout;

namespace ucn {
class ShotController;
}

namespace titrator {

// What the editor asks of the desktop: its two file dialogs (a path chosen, empty on cancel),
// the run window that Ready opens and the printout of the lines. The program installs the
// standard ones at start-up (InstallTitratorEditorSeams, and the run window over its controller);
// tests install their own.
struct TitratorEditorSeams {
  std::function<std::string(const std::string& startFolder)> chooseFileToOpen;
  std::function<std::string(const std::string& startFolder)> chooseFileToSave;
  std::function<void()> openRunWindow;
  std::function<void(const std::vector<std::string>& lines)> print;
};
inline TitratorEditorSeams gEditorSeams;
void InstallTitratorEditorSeams();
// The standard printout: on the printer, or into a PDF file the user names when there is none.
void PrintLinesOnPrinterOrPdf(const std::vector<std::string>& lines);

class Titrator : public QWidget {
  Q_OBJECT
 public:
  // Over the program's syringe controller (null: none).
  explicit Titrator(ucn::ShotController* shots, QWidget* parent = nullptr);
  ~Titrator() override;

  QGroupBox* FrameLines;
  QFrame* pLines;
  QTableWidget* Grid1;
  QLineEdit* TextGrid1;
  QLabel* pVTot1;
  QLabel* pVTot2;
  QPushButton* Command3;  // Advanced settings
  QPushButton* Command5;  // Automatic sequence
  QPushButton* bShot;     // Ready
  QGroupBox* Framebut;
  QPushButton* bloadclassic;
  QPushButton* bnewclassic;
  QPushButton* bprintclassic;
  QPushButton* bsaveasclassic;
  QPushButton* bClose;
  QGroupBox* Frameadv;
  QRadioButton* Optionsamp;
  QRadioButton* Optiontit;
  QGroupBox* Framesamp;
  QGroupBox* Frametit;
  QLineEdit* sampleiniconc;
  QLineEdit* Samplefconc;
  QLineEdit* titiniconc;
  QLineEdit* titfconc;
  QLineEdit* titconc;
  QLineEdit* stepconc;
  QLineEdit* voltotitr;
  QPushButton* createseq;
  QPushButton* Command4;

  // The model shown again: cells, layout, sizes, caption, totals, sequence boxes.
  void showModel();
  // The model's selected line (SelectGridLine) scrolled into view and selected.
  void showSelection();
  // cSyr2As1 of the editor: the layout switched and the window resized.
  void setSyr2As1(bool oneColumn);
  void ShowModeFrame(bool sample);
  // Create Sequence: the lines made are new, not yet saved.
  void createseqClick();
  void ready();
  void closeEdit();
  // Before `command` replaces the lines ("load", "new lines"; empty: the window closes): changed
  // lines are asked about first. False when they stay.
  bool mayReplaceLines(std::string_view command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void resizeToGrid();
  // Lays the window out at once: its callers read its size straight away.
  void settle();
  // The width of a volume or time column: the designed width, or that of the widest heading.
  int headingWidth() const;
  // The width of the line numbers' column: the designed width, or that of "100".
  int lineColumnWidth() const;
  void showTotals();
  void openEditBox();
  void boxTextChanged(const QString& text);
  void gridKey(QKeyEvent* key);
  bool boxKey(QKeyEvent* key);
  void storeBoxes();
  void loadClick();
  // Makes the lines of the automatic sequence from its boxes; false when they refused, or when
  // `ask` and the user kept the lines there.
  bool createSequence(bool ask);
  QPointer<ucn::ShotController> shots_;
  bool updating_ = false;
  int colWidth_ = 0;
  QGridLayout* lines_ = nullptr;   // of FrameLines: the grid's panel and the totals
  QHBoxLayout* window_ = nullptr;  // the lines and the automatic-sequence frame
  // Lines changed since they were read, saved or made: "Save Titrator sequence lines before
  // exiting ?" at the close, "... before " + the command + " ?" before a command replaces them
  // (Yes runs Save As); false when the user cancels or Save As wrote nothing. Its close, the
  // program's exit, New, Load and Create Sequence ask it.
  platform::UnsavedWork unsavedWork_;
};

// The open editor, if any.
Titrator* TitratorWindow();
// The titrator branch of the program editor command: shown over the controller given when not
// loaded; else with isNew the lines are cleared; else restored and focused when minimised,
// minimised otherwise.
void ShowTitratorEditor(std::int16_t isNew, ucn::ShotController* shots);
// The titrator branch of the program Save As: the dialog, the file, then the caption. True when
// the lines were written; false when no file was chosen, or nothing written (the user kept
// another program's change, or the write failed and said why).
bool SaveTitratorAs();
// Prints the lines when the editor is loaded.
void PrintTitratorLines();
// Enables the editor's Ready (the mixing windows locked during shots and runs).
void EnableTitratorReady(bool enabled);
// A titrator file opened from the main window: the editor shown (over the controller given when
// it opens now), then the file read into it.
void OpenTitratorFile(const std::string& path, const std::string& name, ucn::ShotController* shots);
// Closes the editor without a question (the stopped-flow configuration's OK).
void UnloadTitratorEditor();

}  // namespace titrator
