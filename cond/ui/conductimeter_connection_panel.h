#pragma once
// The conductimeter's connection panel Setupcond ("QTR-200 Control"): the library version, the
// address and channel, Connect, Disconnect and Load Firmware, and the states of the link and
// of the channel. The first time it opens without a connection, with the conductimeter installed,
// it reads the settings, connects and loads the firmware by itself. It keeps no state of its own:
// everything lives in gConductimetrySettings and the two state globals.

#include <QDialog>

#include "core/installed_devices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace cond {

class Setupcond : public QDialog {
  Q_OBJECT
 public:
  // Builds the controls and runs the load (which may connect and load the firmware) for the
  // instruments `installed` now.
  explicit Setupcond(const core::Installation& installed, QWidget* parent = nullptr);

  QLineEdit* Textipadress;
  QLineEdit* Textchannel;
  QToolButton* chup;
  QToolButton* chdown;
  QPushButton* bconnect;
  QPushButton* Command3;  // "Disconnect"
  QPushButton* bloadf;    // "Load Firmware"
  QPushButton* Command1;  // "OK"
  QLabel* Labeldll;
  QLabel* Labelconnect;
  QLabel* Labelloaded;
  QLabel* Label1;
  QLabel* Label2;

  void ShowConnectionState();
  void EnableConnectionButtons(bool enabled);
  void LoadPotentiostatFirmware();
  void bconnect_Click();
  void Command3_Click();
  void chup_Click();
  void chdown_Click();

 private:
  void Form_Load(const core::Installation& installed);
};

// Shows the panel modally over the active window (the main window's Device button) for the
// instruments `installed` now.
void ShowSetupcondDialog(const core::Installation& installed);

}  // namespace cond
