#pragma once
// The " Peltier Controller" window: the set-point by hand, the measured temperature, and
// temperature sequences edited ten rows at a time, built as ramps, played on a 1 s clock,
// saved, loaded and printed.

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <array>
#include <string>
#include <string_view>

#include "core/numeric.h"
#include "platform/ui/unsaved_work.h"
#include "titrator/temperature_sequence.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPagedPaintDevice;
class QPushButton;

namespace titrator {

class TempReg : public QMainWindow {
  Q_OBJECT
 public:
  // Its set-points leave through link.
  explicit TempReg(PeltierLink& link, QWidget* parent = nullptr);
  ~TempReg() override;

  QLineEdit* tref;
  QLabel* tmeas;
  QPushButton* brun;
  QPushButton* bpause;
  QPushButton* bstop;
  QLabel* Labelstate;
  QLabel* labelph;
  QGroupBox* Framesq;
  std::array<QLineEdit*, kEditorRows> phnb{};
  std::array<QLineEdit*, kEditorRows> time{};
  std::array<QLineEdit*, kEditorRows> Temper{};
  QPushButton* uptotop;
  QPushButton* downtobottom;
  QGroupBox* FrameCreate;
  QLineEdit *tstart, *tstop, *tstep, *tdur;
  QPushButton* Commandok;
  QPushButton* Command1;
  QMenu *mFile, *mEdit, *msequence;
  QAction *mLoad, *mSave, *mSaveAs, *mPrint, *mClose, *mInsertPhase, *mRemovePhase, *mNew, *mcreate,
      *mdisp;
  QTimer Timer1;

  TemperatureSequence Sequence;

  // The 1 s clock (Timer1 calls it; tests call it directly).
  void tick();
  void tref_Enter();
  void brun_Click();
  void bpause_Click();
  void bstop_Click();
  void Commandok_Click();
  void ShowSequenceRows();
  // Save, Save As, Load and Print; the file dialogs can be replaced for tests. Save and Save As
  // are true when the file was written; a write that failed has said why.
  bool mSave_Click();
  bool SaveSequenceAs();
  bool ITLoadFile();
  // The sequence's print-out on a printer or a PDF writer; false when nothing was printed.
  bool PrintSequence(QPagedPaintDevice& device);
  // Asks for a file name (empty: cancelled).
  std::function<std::string(bool save)> chooseFile;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PeltierLink& link_;
  // An unsaved sequence, before the window closes (`replacing` empty: "Save sequence before
  // exiting ?", Yes running Save As) or before a command puts another in its place ("Save
  // previous sequence before " + replacing + " ?", Yes running Save); Cancel keeps it. False when
  // the sequence stays: Cancel, or a Yes that wrote no file (no file chosen, the user kept
  // another program's change, the write failed). Its close, the program's exit, New, Load and
  // Create ask it through unsavedWork_.
  bool askToSaveSequence(std::string_view replacing);
  platform::UnsavedWork unsavedWork_{
      [this](std::string_view replacing) { return askToSaveSequence(replacing); }};
  void buildMenus();
  void buildControls();
  void HighlightRunningPhase(bool on);
  // A box's number into single precision, through the narrowing every typed single takes.
  float typedSingle(const QLineEdit* box, std::string_view name, core::TypedSingles& narrow) const;
  // Says why a box was refused, if one was: true then.
  bool refused(const core::TypedSingles& narrow);
  void StoreTemperatureCell(int r);
  void StoreDurationCell(int r);
  // Every box holds what Enter would have stored: a value still being typed when the sequence is
  // asked about (a frame close sends no focus change) is part of it.
  void StoreTypedCells();
  void lockEditing(bool running);
  void showMessage(const SequenceMessage& m);
  void setSequenceCaption(const std::string& prefix, const std::string& path);
  std::string askFile(bool save);
  void showSetPoint(const QString& shown);

  // What the window last wrote into the set-point box and into each row's duration and
  // temperature boxes: a box still holding it keeps the value it shows rounded (to the hundredth
  // or the tenth), which read back would be another.
  QString setPointShown_;
  std::array<QString, kEditorRows> durationShown_{}, temperatureShown_{};
};

// Opens the window over link, or brings the open one to the front; returns it.
TempReg* ShowPeltierWindow(PeltierLink& link);

}  // namespace titrator
