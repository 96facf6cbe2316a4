#pragma once
// The " Import from Tramsel" dialog: a Tramsel file's header read-outs and the choice of one
// time slice or wavelength slice, imported into a new analysis window.

#include <QDialog>
#include <array>
#include <string>

#include "io/tramsel_file.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace io {

class FilePicker;

class ImpTramsel : public QDialog {
  Q_OBJECT
 public:
  explicit ImpTramsel(QWidget* parent = nullptr);

  FilePicker* picker;
  QGroupBox* fSlice;
  QRadioButton* OptTime;
  QRadioButton* OptWavelength;
  QLabel* lFirst;
  QLabel* lWidth;
  QLineEdit* txtFirst;
  QLineEdit* txtWidth;
  QLabel *lFormat, *lVersion, *lCode, *lNbBlocs, *lNbdata, *lIDSpectro;
  std::array<QLabel*, 3> lCoeffCal;
  QLabel *lWavelengthRange, *lNbTimebase;
  std::array<QLabel*, kMaxTramselTimeBases> lTimeBase;
  QLabel *lSpectroSN, *lNormalization, *lSpectrumType;
  QPushButton* bOK;
  QPushButton* bCancel;

  std::string LoadedSource;
  std::int16_t HeaderValid = 0;
  TramselFile File;

  // Reads the header of path into the read-outs; -1 when it is a valid Tramsel file.
  std::int16_t ReadTramselHeader(const std::string& path);
  void bOK_Click();

 private:
  void clearHeaderLabels();
  void OptTime_Click();
  void OptWavelength_Click();
  std::string caption() const;
};

// Shows the dialog modally (the main window's and the graph windows' Tramsel items).
void ShowTramselImport();

}  // namespace io
