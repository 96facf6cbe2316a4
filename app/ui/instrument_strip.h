#pragma once
// The instrument strip at the top of the main window (Panel3D1): the voltmeter frame, the
// spectrometer frame and the status-message area of the spectrometer drivers. Which of them show
// and where follows the installed devices (LayoutMainPanel, app/ui/device_menus.h).

#include <QFrame>
#include <array>

#include "core/status_message.h"

class QCheckBox;
class QLabel;

namespace app {

class InstrumentPanel;

class InstrumentStrip : public QFrame, public core::StatusMessageView {
  Q_OBJECT
 public:
  // The strip shows the main window's status message while it exists.
  explicit InstrumentStrip(QWidget* parent = nullptr);
  ~InstrumentStrip() override;

  void showMessage(const std::string& text) override;
  void hideMessage() override;
  void setFrameVisible(core::StatusFrame frame, bool visible) override;
  // Places the rows and takes the strip's height at once, for callers that go on without
  // returning to the event loop (a status message is painted straight away).
  void placeRows();

  // Controls (objectName = member name; array elements are "LabelMeasure_1" ... "_4").
  QFrame* Framevolt;
  QCheckBox* Checkvm;                     // "mV"
  std::array<QLabel*, 5> LabelMeasure{};  // 1..4
  std::array<QLabel*, 5> LabelUnit{};     // 1..4
  std::array<QFrame*, 5> ShapeMeasure{};  // 1..4
  std::array<QLabel*, 4> Label1{};        // line labels 0..3 ("Label1_0" ...)
  QLabel* Labeltemp;                      // the syringe controller's temperature
  InstrumentPanel* Framespectro;
  QLabel* Label_message;
  QFrame* Shape1;
};

}  // namespace app
