#pragma once
// The " Export File" dialog: the active CD spectrum of an analysis window written as a
// Dicroprot file, with the protein's parameters.

#include <QDialog>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace graph {
class GraphWindow;
}

namespace io {

class FilePicker;

class Export : public QDialog {
  Q_OBJECT
 public:
  // source: the window whose active trace is exported (GetExportParam).
  explicit Export(graph::GraphWindow* source, QWidget* parent = nullptr);

  FilePicker* picker;  // name box "Filesnames", file list with the pattern "*.dic"
  QGroupBox* Framedicroprot;
  QLineEdit* Tname;
  QLineEdit* Tpath;
  QLineEdit* Tresidu;
  QLineEdit* Tconc;
  QRadioButton* Optmgml;
  QRadioButton* Optum;
  QLabel* Labelmolec;
  QLineEdit* Tmolec;
  QPushButton* OK;
  QPushButton* Cancel;

  void OK_Click();

 private:
  std::string caption() const;
  void showMolecularWeight(bool on);
  graph::GraphWindow* source_;
};

}  // namespace io
