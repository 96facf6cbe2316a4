#pragma once
// The rules of the device installation dialog, apart from its window: one acquisition device
// at a time, the Peltier and stopped-flow boxes beside it, the two port lists, the refusals of
// OK and the mask that OK makes. The window (app/ui/install_device.h) shows this state and runs
// these rules on every click.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The acquisition boxes optdev(0..7).
enum DeviceBox : int {
  kBoxZel450 = 0,
  kBoxZel250 = 1,
  kBoxJ810Serial = 2,
  kBoxJ810Analog = 3,
  kBoxOrvex = 4,
  kBoxExternal = 5,
  kBoxZel200 = 6,
  kBoxConductimeter = 7,
};
inline constexpr int kDeviceBoxCount = 8;
// Entries of both port lists: "COM1" to "COM5".
inline constexpr int kPortEntryCount = 5;

inline constexpr const char* kSpectroFrameCaption = "Spectrometer communication";
inline constexpr const char* kAcquisitionFrameCaption = "Acquisition parameters";
inline constexpr const char* kNoBoardText = "No board detected";
inline constexpr const char* kBoardDriversText =
    "( To use the NI-6052E board, install first the NI-DAQ drivers )";

// What the dialog's controls show, and its three form-level integers.
struct InstallDeviceForm {
  std::array<bool, kDeviceBoxCount> optdev{};  // ticked
  bool Cpelt = false;
  bool CpeltEnabled = true;
  bool CuseSF = false;
  int CombocomIndex = -1;  // selected entry, -1 for none
  bool frameparamEnabled = true;
  std::string frameparamCaption = kSpectroFrameCaption;
  int CombocomsfIndex = -1;
  bool frameparamsfEnabled = true;
  std::string Label1 = kBoardDriversText;
  std::int32_t PreviousDevices = 0;  // the mask when the dialog opened
  std::int16_t SpectroPort = 0;      // 1 = COM1
  std::int16_t SFPort = 0;
};

// Opens the form on the installed devices: records the mask, shows the board detection (the
// board's name, or nothing when no board answered; sets gBoardPresent), takes the spectrometer
// port from the scan set-up and the controller port given, and ticks the boxes of the installed
// devices, each through its click rule, so that of two acquisition devices in the mask the later
// one in the order ZEL-450, ZEL-250, ZEL-200/M, conductimeter, J-810, ORVEX, external device
// stays ticked.
void OpenInstallDeviceForm(InstallDeviceForm& form, const std::optional<std::string>& boardName,
                           std::int16_t stoppedFlowPort);

// The click rule of optdev(index), run after the box's tick changed (by the user or the program).
void DeviceBoxClicked(InstallDeviceForm& form, int index);
// The program ticks a box: a box already ticked stays as it is and runs no rule.
void TickDeviceBox(InstallDeviceForm& form, int index);
// The click rule of CuseSF, run after its tick changed.
void StoppedFlowBoxClicked(InstallDeviceForm& form);
// An entry chosen in Combocom or Combocomsf (0-based; -1 for none changes nothing).
void SpectroPortChosen(InstallDeviceForm& form, int index);
void StoppedFlowPortChosen(InstallDeviceForm& form, int index);

// Why OK cannot go ahead: the message and its title.
struct InstallRefusal {
  std::string text;
  std::string title;
};
// The refusals of OK in their order, judged with gBoardPresent; nothing when OK may go ahead.
std::optional<InstallRefusal> CheckInstallChoice(const InstallDeviceForm& form);

// The mask and board use that the ticked boxes stand for.
struct InstallChoice {
  std::int32_t devices = 0;
  std::int16_t useBoard = 0;  // -1 / 0
};
InstallChoice ChoiceFromForm(const InstallDeviceForm& form);

// The question asked, after a change of devices, before a calibration offset is dropped; nothing
// when no offset counts for the new devices (an illumination offset always counts, a detection
// offset only with a ZEL-450 or a ZEL-250).
std::optional<std::string> CalibrationResetQuestion(std::int32_t devices);

}  // namespace app
