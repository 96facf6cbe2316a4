#pragma once
// The spectrometer frame of the main window's instrument strip: a small remote control of the
// installed scanning spectrometer (two wavelength boxes, one or two photomultiplier HV boxes,
// HV on/off, automatic regulation and shutter), and the Device button that opens the installed
// instrument's full control panel. Values typed are checked and sent through the spectrometer
// drivers (spectro/spectrometer_services.h) and the ZEL-250 detector adaptor
// (daq/detector_adaptor.h).

#include <QFrame>
#include <array>
#include <cstdint>
#include <memory>

#include "daq/detector_adaptor.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class InstrumentPanel : public QFrame {
  Q_OBJECT
 public:
  explicit InstrumentPanel(QWidget* parent = nullptr);
  ~InstrumentPanel() override;

  // The detector adaptor the HV boxes and buttons drive (until one is handed: a plain adaptor of
  // the panel's own); it outlives the panel.
  void setDetectorAdaptor(daq::DetectorAdaptor& adaptor) { adaptor_ = &adaptor; }
  daq::DetectorAdaptor& detectorAdaptor() const { return *adaptor_; }

  // The panel that UpdateSpectrometerPanel refreshes: the last one made that still exists.
  static InstrumentPanel* current();

  // Shows the installed instrument's state. The rest of the program refreshes the current panel
  // through spectro/spectrometer_panel.h.
  void UpdateSpectrometerPanel();

  // Event handlers, as the controls' events run them.
  void TextWave_Enter(int index);
  void TextWave_LostFocus(int index);
  void TextHT_Enter();
  void TextHT_LostFocus();
  void TextHT_MouseDown();
  void TextHT2_Enter();
  void TextHT2_LostFocus();
  void TextHT2_MouseDown();
  void CommandHV_Click();
  void CommandRegHT_Click();
  void CommandRegHT2_Click();
  void Commandshutter_Click();

  // Controls (objectName = member name; the elements of TextWave are "TextWave_0" and
  // "TextWave_1").
  QLabel* Labelspectro;
  std::array<QLineEdit*, 2> TextWave{};
  QLabel* lEx0;  // "Ex"
  QLabel* lEX1;  // "nm"
  QLabel* lEm0;  // "Em"
  QLabel* lEm1;  // "nm"
  QLineEdit* TextHT;
  QLabel* Label_type_hv;
  QLineEdit* TextHT2;
  QLabel* Label_type_hv2;
  QPushButton* CommandHV;
  QPushButton* CommandRegHT;
  QPushButton* CommandRegHT2;
  QPushButton* Commandshutter;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Until the bench's adaptor is handed, one over a board that refuses every call.
  std::unique_ptr<platform::Board> absentBoard_ = platform::MakeAbsentBoard();
  daq::DetectorAdaptor ownAdaptor_{*absentBoard_};
  daq::DetectorAdaptor* adaptor_ = &ownAdaptor_;

  // Both restore rules of a protected HV box (0 PM1, 1 PM2).
  void restoreProtectedHV(int set);
  void showWavelength(int index);

  // A J-810 move went out unacknowledged and the instrument could not say where it stands: the
  // box shows no wavelength until a move is taken.
};

// The toolbar's Device button ("control"): opens the installed instrument's control panel,
// connecting it first when needed; an instrument that does not connect gets no panel.
void DeviceButtonClick();
// A mouse press on the Device button; with exactly Shift held it opens the detector adaptor's
// test window.
void DeviceButtonMouseDown(Qt::KeyboardModifiers modifiers);

}  // namespace app
