/*
 * Keeps the installation dialog's rules as functions on a plain form structure. Opening resets the
 * form and ticks the boxes of the installed devices through the same click rules that user clicks
 * run; choosing a port updates both the list entry and the stored port. The check for OK reads the
 * form without changing it, and ChoiceFromForm turns the ticks into a device mask. Opening also
 * writes the shared board flag and may correct the shared spectrometer port.
 */
#include "app/device_installation.h"

#include "core/installed_devices.h"
#include "core/numeric.h"
#include "spectro/spectro_state.h"

namespace app {
namespace {

constexpr const char* kBoardNeededTail =
    "\r\nYou must install NI-6052E board and NI-DAQ drivers first.";

// The list entry of a port; ports outside the list select nothing.
int portEntry(std::int16_t port) {
  // COM1 is entry 0 and COM5 entry 4; port 0 or 7 gives -1.
  return port >= 1 && port <= kPortEntryCount ? port - 1 : -1;
}

bool anyTicked(const InstallDeviceForm& form, std::initializer_list<int> boxes) {
  for (int i : boxes) {
    if (form.optdev[static_cast<std::size_t>(i)]) return true;
  }
  return false;
}

}  // namespace

void OpenInstallDeviceForm(InstallDeviceForm& form, const std::optional<std::string>& boardName,
                           std::int16_t stoppedFlowPort) {
  form = InstallDeviceForm{};
  form.PreviousDevices = core::gInstalledDevices;

  if (boardName) {
    form.Label1 = *boardName + " board detected";
    core::gBoardPresent = -1;
  } else {
    form.Label1 = kNoBoardText;
    core::gBoardPresent = 0;
  }

  // A negative port can only come from a damaged settings file: it is taken as COM1 before the
  // list shows it, so that the dialog never saves it back. Other ports outside the list are kept
  // until the user chooses an entry.
  if (spectro::gScanSettings.ComNumber < 0) spectro::gScanSettings.ComNumber = 1;
  form.CombocomIndex = -1;
  form.SpectroPort = spectro::gScanSettings.ComNumber;
  form.frameparamEnabled = false;

  form.CombocomsfIndex = -1;
  form.SFPort = stoppedFlowPort < 0 ? std::int16_t{1} : stoppedFlowPort;
  form.frameparamsfEnabled = false;
  // Stays off unless a box ticked below enables it through its click rule, which each device but
  // the ORVEX does.
  form.CpeltEnabled = false;

  if (core::gZel450Installed) TickDeviceBox(form, kBoxZel450);
  if (core::gZel250Installed) TickDeviceBox(form, kBoxZel250);
  if (core::gZel200Installed) TickDeviceBox(form, kBoxZel200);
  if (core::gConductimeterInstalled) TickDeviceBox(form, kBoxConductimeter);
  // One device has two boxes, and the saved board use tells which of them to tick.
  if (core::gJ810Installed) TickDeviceBox(form, core::gUseBoard ? kBoxJ810Analog : kBoxJ810Serial);
  if (core::gOrvexInstalled) TickDeviceBox(form, kBoxOrvex);
  if (core::gExternalDeviceInstalled) TickDeviceBox(form, kBoxExternal);
  if (core::gPeltierInstalled) form.Cpelt = true;
  if (core::gStoppedFlowInstalled && !form.CuseSF) {
    form.CuseSF = true;
    StoppedFlowBoxClicked(form);
  }
}

void DeviceBoxClicked(InstallDeviceForm& form, int index) {
  if (index < 0 || index >= kDeviceBoxCount) return;
  const bool ticked = form.optdev[static_cast<std::size_t>(index)];
  if (ticked) {
    // The other boxes are cleared directly, without their own click rule, so the frame state set
    // below depends on this box alone.
    for (int j = 0; j < kDeviceBoxCount; ++j) {
      if (j != index) form.optdev[static_cast<std::size_t>(j)] = false;
    }
    // The ORVEX excludes the Peltier, so that tick is dropped too. Unticking a device leaves the
    // Peltier box as it was; CheckInstallChoice then refuses a Peltier left without a device.
    if (index == kBoxOrvex) {
      form.Cpelt = false;
      form.CpeltEnabled = false;
    } else {
      form.CpeltEnabled = true;
    }
  }
  if (ticked && (index == kBoxZel250 || index == kBoxJ810Serial || index == kBoxJ810Analog)) {
    // SpectroPort is kept while the list shows nothing, so ticking one of these devices again
    // brings the earlier port back.
    form.CombocomIndex = portEntry(form.SpectroPort);
    form.frameparamEnabled = true;
    form.frameparamCaption = index == kBoxZel250 ? "ZEL-250 parameters" : "J-810 parameters";
  } else {
    form.CombocomIndex = -1;
    form.frameparamEnabled = false;
    form.frameparamCaption = kAcquisitionFrameCaption;
  }
}

void TickDeviceBox(InstallDeviceForm& form, int index) {
  if (index < 0 || index >= kDeviceBoxCount) return;
  auto& box = form.optdev[static_cast<std::size_t>(index)];
  if (box) return;
  // The tick must be set before the rule runs, as the rule reads it from the form.
  box = true;
  DeviceBoxClicked(form, index);
}

void StoppedFlowBoxClicked(InstallDeviceForm& form) {
  form.CombocomsfIndex = form.CuseSF ? portEntry(form.SFPort) : -1;
  form.frameparamsfEnabled = form.CuseSF;
}

void SpectroPortChosen(InstallDeviceForm& form, int index) {
  if (index < 0 || index >= kPortEntryCount) return;
  form.CombocomIndex = index;
  form.SpectroPort = static_cast<std::int16_t>(index + 1);
}

void StoppedFlowPortChosen(InstallDeviceForm& form, int index) {
  if (index < 0 || index >= kPortEntryCount) return;
  form.CombocomsfIndex = index;
  form.SFPort = static_cast<std::int16_t>(index + 1);
}

std::optional<InstallRefusal> CheckInstallChoice(const InstallDeviceForm& form) {
  // Compares the stored ports, not the list entries, so two equal ports outside the list, both
  // shown as -1, still clash.
  if (anyTicked(form, {kBoxZel250, kBoxJ810Serial, kBoxJ810Analog}) && form.CuseSF &&
      form.SFPort == form.SpectroPort) {
    return InstallRefusal{"Impossible to use the same port for acquisition and stopped flow device",
                          "Error"};
  }
  // The ORVEX, the conductimeter and the serial J-810 are absent here: they need no board.
  if (anyTicked(form, {kBoxZel450, kBoxZel250, kBoxJ810Analog, kBoxExternal, kBoxZel200}) &&
      !core::gBoardPresent) {
    return InstallRefusal{
        std::string("Impossible to install selected device without acquisition board") +
            kBoardNeededTail,
        " Error"};
  }
  if (form.Cpelt) {
    bool anyDevice = false;
    for (bool b : form.optdev) anyDevice = anyDevice || b;
    if (!anyDevice) {
      return InstallRefusal{"Impossible to install peltier controller without acquisition device",
                            " Error"};
    }
    if (!core::gBoardPresent) {
      return InstallRefusal{
          std::string("Impossible to install peltier controller without acquisition board") +
              kBoardNeededTail,
          " Error"};
    }
  }
  return std::nullopt;
}

InstallChoice ChoiceFromForm(const InstallDeviceForm& form) {
  InstallChoice c;
  // Adding works as setting bits only while no constant is added twice. Both J-810 boxes add the
  // same one, so the single-box rule kept by DeviceBoxClicked matters here.
  const auto& box = form.optdev;
  // In this order: the board use of the last device decided wins (only one box can be ticked).
  if (box[kBoxZel450]) c.devices += core::kZel450Device, c.useBoard = -1;
  if (box[kBoxZel200]) c.devices += core::kZel200Device, c.useBoard = -1;
  if (box[kBoxOrvex]) c.devices += core::kOrvexDevice;
  if (box[kBoxZel250]) c.devices += core::kZel250Device, c.useBoard = -1;
  if (box[kBoxJ810Serial]) c.devices += core::kJ810Device;
  if (box[kBoxJ810Analog]) c.devices += core::kJ810Device, c.useBoard = -1;
  if (box[kBoxConductimeter]) c.devices += core::kConductimeterDevice, c.useBoard = 0;
  if (box[kBoxExternal]) c.devices += core::kExternalDevice, c.useBoard = -1;
  if (form.Cpelt) c.devices += core::kPeltierDevice;
  if (form.CuseSF) c.devices += core::kStoppedFlowDevice;
  return c;
}

std::optional<std::string> CalibrationResetQuestion(std::int32_t devices) {
  const float illumination = spectro::gCalibrationOffset[0];
  const float detection = spectro::gCalibrationOffset[1];
  const bool detectionCounts = (devices & (core::kZel450Device | core::kZel250Device)) != 0;
  // With illumination 0 and detection 1.5, a ZEL-250 brings up the question and an ORVEX alone
  // does not. A non-zero illumination is enough to ask, and the text then shows both offsets, even
  // a detection offset that does not count.
  if (illumination == 0 && !(detection != 0 && detectionCounts)) return std::nullopt;
  return "Do you want to reset the previous calibration ?  ( Illumination : " +
         core::ShownNumber(illumination) + " nm    Detection : " + core::ShownNumber(detection) +
         " nm )";
}

}  // namespace app
