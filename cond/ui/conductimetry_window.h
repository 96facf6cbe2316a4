#pragma once
// The conductimetry measurement window condspectrum (" Conductimetry measurement"): the Vorlex
// kinetics values, stored by OK for the kinetics window's next Run, and the impedance spectrum,
// started at once by "Get Spectrum". It reaches the kinetics window that opened it only through
// the caller it was given (RunZpot, StopProtocol, clearavg).

#include <QDialog>
#include <cstdint>

#include "cond/measurement_values.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace graph {
class GraphWindow;
}  // namespace graph

namespace cond {

class condspectrum : public QDialog {
  Q_OBJECT
 public:
  // caller: the kinetics window whose set-up this is.
  explicit condspectrum(QWidget* parent = nullptr, graph::GraphWindow* caller = nullptr);

  QGroupBox* Frame3;
  QRadioButton* Optionki;
  QRadioButton* Optionsp;
  // Kinetics (Vorlex).
  QGroupBox* Frame2;
  QLineEdit* Textksinfreq;
  QLineEdit* TextksinAmp;
  QLineEdit* Textkrepeat;
  QLineEdit* Textkfft;
  QToolButton* ffdown;
  QToolButton* ffup;
  QCheckBox* Checkknsc;
  QComboBox* Listkirange;
  QComboBox* Listkbandwidth;
  QGroupBox* Frameadki;
  QLineEdit* Textkdc;
  QCheckBox* Checkkvsoc;
  QGroupBox* Frame4;
  QCheckBox* Checkkscm;
  QLineEdit* Textkscm;
  // Impedance spectrum.
  QGroupBox* Frame1;
  QLineEdit* Textinitfreq;
  QLineEdit* Textfinfreq;
  QCheckBox* Checkloglin;
  QLineEdit* Textnbpoints;
  QLineEdit* Textamplitude;
  QLineEdit* Textaverage;
  QComboBox* ListIrange;
  QComboBox* Listbandwidth;
  QGroupBox* Frameadsp;
  QLineEdit* Textsetewe;
  QLineEdit* Textte;
  QCheckBox* Checkvsoc;
  QPushButton* Commandstart;
  QPushButton* Commandstopsp;
  // Outside the frames.
  QPushButton* Commandok;
  QPushButton* Command1;  // "mess"
  QLabel* Labelmess;

  std::int16_t FftExponent = 2;  // Textkfft shows 2^n, n in 2..12

  void Optionki_Click();
  void Optionsp_Click();
  void ffup_Click();
  void ffdown_Click();
  void Commandstart_Click();
  void Commandstopsp_Click();
  void Commandok_Click();
  void Command1_Click();

  ZpotInputs zpotInputs() const;
  VorlexInputs vorlexInputs() const;

 private:
  void Form_Load();
  graph::GraphWindow* caller_ = nullptr;
};

// Shows the window modally over the active window for the kinetics window that asked (its
// set-up command).
void ShowCondSpectrumDialog(graph::GraphWindow& caller);

}  // namespace cond
