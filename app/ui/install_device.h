#pragma once
// The device installation dialog (Install > "&Device..."): one acquisition device at a time,
// the stopped flow and the Peltier controller beside it, and the serial ports of the
// spectrometer and of the syringe controller. OK saves the choice, brings the main window's
// device menus up to date and, when the devices changed, initialises the new instruments. It
// resets the board and starts its instruments anew, so it is refused while a run holds the right
// to acquire, and holds the right itself from the board's reset to the end of the starts. The
// reset goes under the monochromators too: OK waits for a move under way and is refused, with the
// mover's message, while a run has them claimed.

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/device_installation.h"
#include "platform/acquisition_right.h"
#include "spectro/monochromator_motion.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace app {

class InstallDevice : public QDialog {
  Q_OBJECT
 public:
  // Asks whether a board answers: its name, or nothing.
  using BoardDetector = std::function<std::optional<std::string>()>;

  // Without a detector the acquisition board itself is asked (acq/board_detection.h).
  explicit InstallDevice(QWidget* parent = nullptr, BoardDetector detectBoard = {});

  const InstallDeviceForm& form() const { return form_; }

  // Controls (objectName = member name; the elements of optdev are "optdev_0" ... "optdev_7").
  QGroupBox* Frame1;
  std::array<QCheckBox*, kDeviceBoxCount> optdev{};
  QGroupBox* frameparam;
  QLabel* Labelser;
  QComboBox* Combocom;
  QGroupBox* Frame4;
  QCheckBox* CuseSF;
  QGroupBox* frameparamsf;
  QComboBox* Combocomsf;
  QGroupBox* Frameacc;
  QCheckBox* Cpelt;
  QGroupBox* frame2;
  QLabel* Label1;
  QPushButton* OK;
  QPushButton* Cancel;

 private:
  void Form_Load(const BoardDetector& detectBoard);
  void optdev_Click(int index);
  void CuseSF_Click();
  void OK_Click();
  // OK once the monochromators stand: the choice saved, the board and the new instruments set up.
  void applyChoice();
  void done(int result) override;
  // The instruments chosen anew: calibration, start-up settings, initialisation, set-ups. The
  // starts run inside `drive`, the move that keeps the monochromators still, which ends before
  // the set-up panels open.
  // `outsideRuns` holds the right to acquire until the set-up panels, which take it themselves.
  void initialiseNewDevices(std::int32_t devices,
                            std::optional<spectro::MonochromatorMotion::Move>& drive,
                            platform::AcquisitionHold& outsideRuns);
  // The board's right taken for the change of devices; refused with a message under a run.
  static platform::AcquisitionHold takeBoardOutsideRuns();
  static bool mayChangeDevices();
  // The controls from form_.
  void showForm();

  InstallDeviceForm form_;
  // OK waits for the monochromators to stand; OK or Cancel has closed the dialog.
  bool okWaits_ = false;
  bool closed_ = false;
};

}  // namespace app
