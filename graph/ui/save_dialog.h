#pragma once
// The save dialog SaveFile (" Save File As") of every graph window: folder, name, format and the
// traces that go into the file (one trace file, or a multi-column file for several). Its Save
// button checks the name and hands it to the calling window's SaveExternal through
// gSaveOptions; it stays open for further saves until Close.

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "data/plot_set.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace graph {
class LegendLabel;
}

namespace data {

class FileListBox;
class FolderListBox;
class PlaceListBox;

class SaveFile : public QDialog {
  Q_OBJECT
 public:
  // Serves the traces described in gPlotExchange, or the 3-D data set named by NameToSave when
  // gSaveOptions.Save3D is set, for the caller: the window whose SaveExternal its OK calls.
  explicit SaveFile(QObject* caller = nullptr, QWidget* parent = nullptr);
  ~SaveFile() override;

  QLineEdit* Filesnames;
  FileListBox* File1;
  FolderListBox* Dir1;
  PlaceListBox* Drive1;
  QLabel* path;
  QComboBox* Combo1;
  QFrame* PanelFiles;
  std::array<graph::LegendLabel*, data::kMaxSlots + 1> FilesName{};  // 1..10
  QCheckBox* SaveAsTextCheck3D;
  QCheckBox* cForceXY;
  QCheckBox* SaveAreaCheck3D;
  QPushButton* OK;
  QPushButton* Cancel;
  QLineEdit* FalseText;

  void OK_Click();
  // Close (and Esc): the exchange is emptied.
  void Cancel_Click();
  void reject() override;
  void Combo1_Click();
  void SaveAsTextCheck3D_Click(bool value);
  // A press on the trace at legend position p; shift bits: 1 Shift, 2 Ctrl, 4 Alt.
  void FilesName_MouseDown(int p, int shift);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string caption() const;
  bool pointAt(const std::string& folder);
  // The full name behind legend position p: the trace's file, or the data set's.
  std::string positionFileName(int p) const;
  void applySelectionRules();
  void showSelection();
  // Several traces go into one multi-column file: always text with X per line, no area.
  void lockMultiColumnOptions();
  void folderChanged();

  QPointer<QObject> caller_;
  bool threeD_ = false;
  std::string lastDrive_;
  std::string dataSetName_;
  // Each label's own colours (text, background); a selected trace is shown inverted.
  std::array<std::pair<std::int32_t, std::int32_t>, data::kMaxSlots + 1> colors_{};
};

}  // namespace data
