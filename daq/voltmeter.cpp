/*
 * Keeps the voltmeter panel's data up to date and guards the detectors' high voltage on the way. A
 * window calls active_VM to choose channels, modes and units; each VoltmeterTick then reads the
 * board or the J-810, writes gVoltmeterPanel and emits panelChanged for the view to redraw. Board
 * readings also drive the high voltage: a saturated detector is cut back, a regulated one is
 * stepped towards its target by AutoHVStep. State is shared through gVoltmeter, gVoltmeterPanel
 * and the drivers' HighVoltageState. update_VM_colors blanks the lines, so values, units and
 * labels have to be written after it.
 */
#include "daq/voltmeter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/live_reference.h"
#include "daq/mode_instruments.h"
#include "daq/setup_form.h"
#include "daq/voltmeter_events.h"
#include "graph/acquisition_window.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/window_registry.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "titrator/peltier.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace daq {
namespace {

constexpr double kSaturation = 9.99;  // V; +-9.99 itself is a value
// Target output in volts, the middle of the 4.9 to 5.1 band in which AutoHVStep leaves the high
// voltage alone.
constexpr double kRegulatedOutput = 5.0;

void notifyPanel() {
  emit Voltmeter().panelChanged();
}

bool isChannel(int c) {
  return c >= 1 && c <= kScopeMaxChannels;
}

std::string volts(double v) {
  return core::ShownNumber(v);
}

// Board input read on each voltmeter line (entries 1..4), in the saturation scan (1..8) and in
// the detector mapping (1..5).
std::array<std::int16_t, 9> inputMap(const core::Installation& installed,
                                     const spectro::DekSetPresence& dek) {
  // Slot 0 is unused. Entries 5 to 8 repeat input 1, so a scan over all eight meets that input
  // several times; boardDisplay has to allow for this.
  std::array<std::int16_t, 9> map{0, 1, 2, 3, 4, 1, 1, 1, 1};
  if (!installed.scanningSpectrometer()) return map;
  map = {0, 1, 6, 7, 8, 6, 1, 1, 1};
  if (dek.Dek250OnSet1) {
    map[1] = 4;
    map[2] = 6;
  }
  if (dek.Dek450OnSet1) {
    map[1] = 1;
    map[2] = 2;
  }
  if (dek.Dek250OnSet2) {
    map[3] = 3;
    map[4] = 8;
  }
  return map;
}

// Unit names of the adaptor inputs by its routing bits.
std::array<const char*, 4> adaptorInputNames(std::int16_t config) {
  // Only bits 1 and 6 count. Config 66 (64 + 2) sets both and gives Ext1, Ext2, Top, Ext3; config
  // 64 gives PMout, Diode, Top, Ext3. The case with both bits must be tested first, or the
  // single-bit tests would catch it.
  const bool bit1 = (config & 2) != 0;
  const bool bit6 = (config & 64) != 0;
  if (bit1 && bit6) return {"Ext1", "Ext2", "Top", "Ext3"};
  if (bit1) return {"Ext1", "Ext2", "PMout", "Ext3"};
  if (bit6) return {"PMout", "Diode", "Top", "Ext3"};
  return {"PMout", "Diode", "Ext1", "Ext2"};
}

void setLineLabels(const std::array<const char*, 4>& labels) {
  for (std::size_t i = 1; i <= 4; ++i) gVoltmeterPanel.Line[i].Label = labels[i - 1];
}

// Cuts a photomultiplier's HV to three quarters (once per tick), keeping the value before the
// first cut; `send` puts the new value on the detector.
template <typename Send>
void protect(spectro::HighVoltageState& hv, int pm, std::array<bool, 2>& stepped, Send&& send) {
  const auto n = static_cast<std::size_t>(pm);
  // Only the first cut saves the voltage. From 405 V the cuts give 303 and then 227, while saved
  // stays at 405; without the test it would be overwritten by an already reduced value.
  if (!hv.protectionActive[n]) hv.saved[n] = hv.volts[n];
  hv.protectionActive[n] = core::kTrue;
  // The new value has to be in hv before send() runs, because the senders passed in take no
  // voltage and work from the shared state.
  hv.volts[n] = std::floor(hv.volts[n] * 0.75);
  send();
  gVoltmeterPanel.HvText[n] = volts(hv.volts[n]);
  stepped[n] = true;
}

// Sends the voltage already stored in the drivers' state, so callers change volts[pm] first. Index
// 0 is detector set 1, index 1 is set 2.
void setHighVoltage(spectro::SpectrometerServices& drivers, int pm) {
  double hv = drivers.highVoltage().volts[static_cast<std::size_t>(pm)];
  if (pm == 0) {
    drivers.SetHighVoltageSet1(hv);
  } else {
    drivers.SetHighVoltageSet2(hv);
  }
}

void temperatureLabel() {
  // The literal is split after \xB0 because a hex escape takes every hex digit that follows, and
  // the C would be read as part of it.
  const std::string text = core::gEastAsianLocale ? "Temp (C) "
                                                  : "Temp (\xB0"
                                                    "C) ";
  const ucn::UcnTemperature& t = ucn::gUcnTemperature;
  if (t.Valid) {
    // Rounds to tenths with halves going to the even digit: 21.25 gives 212.5, then 212, and shows
    // as 21.2.
    const double rounded = core::RoundHalfEven(static_cast<double>(t.Celsius) * 10) / 10;
    gVoltmeterPanel.TempText = text + core::ShownNumber(static_cast<float>(rounded));
    gVoltmeterPanel.TempColor = kMeterTempColor;
  } else {
    gVoltmeterPanel.TempText = text + "---";
    gVoltmeterPanel.TempColor = kMeterNoTempColor;
  }
}

// The Peltier window shows the probe whatever window is active. With the panel off (a spectra
// window switches it off for its scans and leaves it so) the temperature input is still read,
// whenever no acquisition holds the board's analog input; an acquisition window that records
// the temperature input writes the reading itself meanwhile.
void peltierReading(const core::Installation& installed, platform::Board& board) {
  if (!installed.peltier || !installed.boardPresent) return;
  const bool adaptor = spectro::gZel250Connected || spectro::gFactoryTestOpen;
  if (installed.zel250 && !adaptor) return;
  // Reading a single point while a scan owns the analog input would disturb it, so any state but
  // Idle leaves the last temperature standing. A failed read does the same.
  if (board.analogInput().state() != platform::AnalogInput::State::Idle) return;
  InputValues x{};
  if (ReadBoardInputs(board.analogInputPoint(), x) < 0) return;
  titrator::gPeltierTemperature = titrator::PeltierVoltsToCelsius(
      static_cast<float>(x[static_cast<std::size_t>(TemperatureInputChannel(installed))]));
}

void j810Display(spectro::SpectrometerServices& j810) {
  // Both exits come before the panel is touched, so a busy serial line leaves the previous
  // readings on show.
  if (!j810.j810Connected() || core::gSerialBusy) return;
  VoltmeterState& vm = gVoltmeter;
  VoltmeterPanel& p = gVoltmeterPanel;
  p.UntickMillivolts = true;
  j810.ReadJ810Meters();
  update_VM_colors(false, vm.ChannelNb, vm.ChannelList);
  const double cd = spectro::gJ810Meters[0];
  const double dc = spectro::gJ810Meters[1];
  const double ht = spectro::gJ810Meters[2];
  auto text = [](double v) { return core::FormatSignificant(v, 4, false); };
  if (vm.Mode1 == kSignalCD) {
    // CD is computed only when the converted HT reaches 1 V, and shows 0 below that. A raw HT of
    // 8192 converts to 500 V, and a raw DC of 8192 to 0.5 V.
    p.Line[1].Value = ht / 16.384 >= 1 ? text(j810.ComputeJ810CD(cd, dc)) : "0";
    p.Line[2].Value = text(dc / 16384);
    p.Line[2].Unit = "DC(V)";
  } else {
    p.Line[1].Value = text(dc / 16384);
  }
  p.Line[3].Value = text(ht / 16.384);
  p.Line[3].Unit = "HT(V)";
  p.Line[1].Unit = vm.UnitLabels[1];
  for (std::size_t i = 2; i <= 4; ++i) {
    p.Line[i].TextColor = kMeterPlainTextColor;
    p.Line[i].BoxColor = kMeterPlainBoxColor;
  }
}

// Does one full tick on the board: read the inputs, protect or regulate the detectors, then fill
// the lines in physical units or in millivolts. The high-voltage part runs whichever display is
// chosen, so it must stay ahead of the early return of the physical-units branch.
void boardDisplay(ModeInstruments& instruments, const core::Installation& installed) {
  spectro::SpectrometerServices& drivers = instruments.spectrometers();
  DetectorAdaptor& zel250Adaptor = instruments.detectorAdaptor();
  // No detector is protected while the controller fires shots.
  const ucn::ShotController* shots = instruments.shotController();
  const bool shotMode = shots && shots->shotModeOn();
  VoltmeterState& vm = gVoltmeter;
  VoltmeterPanel& p = gVoltmeterPanel;
  const spectro::DekSetPresence dek = drivers.detectorSets();
  const spectro::DekControl& control = drivers.dekControl();
  spectro::HighVoltageState& hv = drivers.highVoltage();
  const bool zel450Family = installed.scanningSpectrometer();

  std::array<bool, 9> saturated{};
  std::array<std::int16_t, 5> conversionError{};
  const std::array<std::int16_t, 9> map = inputMap(installed, dek);
  // The lines are blanked before the read, so a missing adaptor or a failed read leaves them empty
  // instead of showing old values.
  update_VM_colors(false, vm.ChannelNb, vm.ChannelList);

  const bool adaptor = spectro::gZel250Connected || spectro::gFactoryTestOpen;
  if (installed.zel250 && !adaptor) return;
  InputValues x{};
  if (ReadBoardInputs(instruments.board().analogInputPoint(), x) < 0) return;

  // The DEK-450 reports its regulated HV as a hundredth on input 5.
  if (installed.zel450 && dek.Dek450OnSet1 && control.AutoHV) {
    // An input of 4.567 V shows as 456; the floor drops the fraction.
    p.HvText[0] = volts(std::floor(std::fabs(100 * x[5])));
  }

  // Saturation, protection and regulation.
  std::array<bool, 2> stepped{};
  // The scan goes by map entry k, not by input number, and saturated[] is indexed the same way, so
  // the display code below can look it up by line or channel. stepped[] is fresh on each tick and
  // limits every detector to one protective cut.
  for (std::size_t k = 1; k <= 8; ++k) {
    const int n = map[k];
    const double v = x[static_cast<std::size_t>(n)];
    saturated[k] = v < -kSaturation || v > kSaturation;
    // Shot mode suppresses only the cut. saturated[] is still set, so the line shows "Satur.", and
    // automatic regulation carries on.
    const bool protectNow = saturated[k] && !shotMode;
    if (zel450Family) {
      // Both DEK-450 outputs share high voltage 0, so either one saturating cuts it. Without
      // stepped, two saturated outputs, or input 1 coming round again in entries 6 to 8, would cut
      // it several times in one tick.
      if ((n == 1 || n == 2) && dek.Dek450OnSet1 && !control.AutoHV && !stepped[0]) {
        if (protectNow) protect(hv, 0, stepped, [&drivers] { setHighVoltage(drivers, 0); });
      }
      for (int pm = 0; pm <= 1; ++pm) {
        // These input numbers match the ones inputMap assigns to the DEK-250 sets (4 for set 1, 3
        // for set 2). A change in one place needs the same change in the other.
        const bool detector = pm == 0 ? (n == 4 && dek.Dek250OnSet1) : (n == 3 && dek.Dek250OnSet2);
        const auto s = static_cast<std::size_t>(pm);
        if (!detector || stepped[s]) continue;
        const bool regulated = pm == 0 ? control.Set1AutoHV : control.Set2AutoHV;
        if (regulated) {
          if (AutoHVStep(v, hv.volts[s], hv.lastRegulatedReading[s])) {
            setHighVoltage(drivers, pm);
            p.HvText[s] = volts(hv.volts[s]);
          }
        } else if (protectNow) {
          protect(hv, pm, stepped, [&drivers, pm] { setHighVoltage(drivers, pm); });
        }
        // The reading is kept in manual mode too, so regulation has a recent value to compare with
        // as soon as it is switched on.
        hv.lastRegulatedReading[s] = v;
      }
    }
    // The limit k <= 4 matters because entries 5 to 8 of the plain map also point at input 1.
    // Regulation does not set stepped, so without the limit it would step five times per tick.
    if (spectro::gZel250Connected && k <= 4 && n == 1 && !stepped[0]) {
      if (!hv.adaptorAutoHV) {
        // At 0 V there is nothing left to reduce, and a cut would only mark the protection as
        // active.
        if (protectNow && hv.volts[0] != 0) {
          protect(hv, 0, stepped, [&zel250Adaptor, &vm] {
            ApplyAdaptorSettings(zel250Adaptor, vm.WindowKind, 0, 1);
          });
        }
      } else if (AutoHVStep(v, hv.volts[0], hv.lastRegulatedReading[0])) {
        ApplyAdaptorSettings(zel250Adaptor, vm.WindowKind, 0, 1);
        p.HvText[0] = volts(hv.volts[0]);
      }
      hv.lastRegulatedReading[0] = v;
    }
  }

  // A protected HV box blinks.
  for (std::size_t s = 0; s < 2; ++s) {
    const bool blinking = (zel450Family || spectro::gZel250Connected) && hv.protectionActive[s];
    // Toggling the previous state makes the box alternate from tick to tick while protection is
    // active; once it ends, the flag goes to false at once.
    p.HvRed[s] = blinking && !p.HvRed[s];
  }

  // Board input 5, the reference diode, for the ZEL-450 control panel.
  if (installed.zel450) hv.refDiodeVoltage = std::fabs(x[6]);
  if (installed.peltier) {
    titrator::gPeltierTemperature = titrator::PeltierVoltsToCelsius(
        x[static_cast<std::size_t>(TemperatureInputChannel(installed))]);
  }

  const std::int16_t kind = vm.WindowKind;
  // Physical units apply only to window kinds in this range; for any other kind the code falls
  // through to the millivolt display even with the option on.
  if (core::gMeterPhysicalUnits && kind >= graph::kGlobalModeWindow &&
      kind <= graph::kDiodeArrayWindow) {
    // Physical units of the active window's acquisition mode.
    vm.InputVoltages = x;
    setLineLabels({"1", "2", "3", "4"});
    if (zel450Family) {
      std::array<std::int16_t, 9> signalCodes{};
      // Takes entries 0 to 5 of the map, so the signals sit at 1 to 5 as in the count passed on.
      // The call works on vm.InputVoltages, the copy made above, and the raw x stays as read.
      std::copy(map.begin(), map.begin() + 6, signalCodes.begin());
      drivers.MapSignalsToChannels(kind, vm.InputVoltages, signalCodes, 5, vm.Mode1, vm.Reference1,
                                   vm.Reference2);
    }
    for (int i = 1; i <= std::clamp<int>(vm.ChannelNb, 0, 4); ++i) {
      const int c = vm.ChannelList[static_cast<std::size_t>(i)];
      if (!isChannel(c)) continue;
      const auto ch = static_cast<std::size_t>(c);
      // Channels 1 and 2 belong to signal set 1, channels 3 and 4 to set 2; mode, reference, V0
      // and display mode all follow this choice.
      const bool first = c <= 2;
      if (kind == graph::kKineticsWindow || kind == graph::kGlobalModeWindow ||
          kind == graph::kChartWindow) {
        std::int16_t logError = 0;
        vm.ChannelValues[ch] = ConvertChannelSignal(
            vm.InputVoltages, static_cast<std::int16_t>(c), first ? vm.Mode1 : vm.Mode2,
            first ? vm.Reference1 : vm.Reference2, spectro::gChannelReferences.V0[first ? 1 : 2],
            conversionError[ch], 0, 0, logError, first ? vm.Displaymode : vm.Displaymode2,
            installed, dek);
      } else if (kind == graph::kSpectraWindow) {
        const CdCalibration& cd = gCdCalibration;
        // Keeps the gain index inside 1..kCdGainCount before it is used on the zero-based table:
        // an index of 0 is treated as 1 and reads entry 0.
        const int g = std::clamp<int>(cd.GainIndex, 1, kCdGainCount);
        vm.ChannelValues[1] = ConvertScanSignal(
            vm.InputVoltages[1], vm.InputVoltages[2], vm.Mode1, vm.Reference1, gMeterBaseLineValue,
            gMeterSubtractBlank, gMeterBlankValue, kCdConstant, cd.Etalonnage,
            kCdGains[static_cast<std::size_t>(g - 1)], cd.V1Offset, conversionError[1]);
      }
      MeterLine& line = p.Line[static_cast<std::size_t>(i)];
      // Saturation is tested first, so it hides a conversion error it may have caused. In both
      // cases the unit stays blank, as update_VM_colors left it.
      if (saturated[ch]) {
        line.Value = "Satur.";
      } else if (conversionError[ch]) {
        line.Value = "Bad Val.";
      } else {
        line.Value = core::ShownNumber(vm.ChannelValues[ch], "0.###");
        line.Unit = c == TemperatureSignalSlot() && installed.peltier ? "\xB0"
                                                                        "C"
                                                                      : vm.UnitLabels[ch];
      }
    }
    return;
  }

  // Millivolts.
  for (std::size_t i = 1; i <= 4; ++i) {
    MeterLine& line = p.Line[i];
    if (saturated[i]) {
      line.Value = "Satur.";
    } else {
      const double mv = core::RoundHalfEven(1000 * x[static_cast<std::size_t>(map[i])]);
      line.Value = std::to_string(static_cast<long long>(mv));
      line.Unit = " mV";
    }
  }
  // Replaces the " mV" just written by the name of the source routed to each input, so this has to
  // follow the loop above.
  if (adaptor) {
    const auto names = adaptorInputNames(zel250Adaptor.words().config);
    for (std::size_t i = 1; i <= 4; ++i) p.Line[i].Unit = names[i - 1];
  }
  if (zel450Family) {
    std::array<const char*, 4> labels{"Pm1", installed.zel450 ? "Ref" : "", "Ext1", "Ext2"};
    if (dek.Dek450OnSet1) {
      labels[0] = "V1";
      labels[1] = "V2";
    }
    if (dek.Dek250OnSet2) labels[2] = "Pm2";
    setLineLabels(labels);
  }
}

}  // namespace

// Makes one regulation step on HV from the present reading V and the one before. False means V is
// within 4.9 to 5.1 and nothing needs sending; true asks the caller to send HV, even when a
// reading still on the move left it unchanged.
bool AutoHVStep(double V, double& HV, double previousV) {
  if (V >= 4.9 && V <= 5.1) return false;
  // Below 10 V a proportional step would hardly move, and from 0 it never would, so regulation
  // starts again from 50 V.
  if (HV < 10) {
    HV = 50;
    return true;
  }
  // The two ends of the range use fixed steps because a reading there says little about the true
  // signal: no signal adds 50 V, near saturation takes a quarter off, so 800 becomes 600.
  if (V < 0.1) {
    HV += 50;
  } else if (V > 9.9) {
    HV *= 0.75;
  } else if (0.9 * previousV < V && V < 1.1 * previousV) {
    // Reached only when V is within 10 percent of the last reading, that is, settled. The output
    // is taken to grow as HV to the power 6.5: at 2.5 V and 400 V the ratio is 0.5, its root about
    // 0.899, and the new HV 445. V is at least 0.1 here, so the power is never taken of zero or a
    // negative number.
    HV = core::RoundHalfEven(HV / std::pow(V / kRegulatedOutput, 1 / 6.5));
  }
  // Holds the result to 0..1000 V: 980 plus 50 ends at 1000.
  HV = std::clamp(HV, 0.0, 1000.0);
  return true;
}

void active_VM(const core::Installation& installed, std::int16_t windowKind) {
  if (!core::HasMeterDevice(installed)) return;
  VoltmeterState& vm = gVoltmeter;
  // Stored before the colours are updated, since update_VM_colors reads the window kind from
  // gVoltmeter to decide between trace and plain colours.
  vm.WindowKind = windowKind;
  auto fromList = [&vm](const auto& channels, int count) {
    vm.ChannelNb = 0;
    for (int i = 1; i <= count && i < static_cast<int>(channels.size()); ++i) {
      const int c = channels[static_cast<std::size_t>(i)];
      // The panel has four lines for the four channels; computed signals have no line.
      if (!isChannel(c) || vm.ChannelNb >= 4) continue;
      vm.ChannelList[static_cast<std::size_t>(++vm.ChannelNb)] = static_cast<std::int16_t>(c);
    }
  };
  switch (windowKind) {
    case graph::kKineticsWindow:
    case graph::kGlobalModeWindow: {
      const ScopeSettings& s = gScopeSettings;
      fromList(s.Channels, s.ChannelCount);
      vm.Mode1 = s.Mode1;
      vm.Mode2 = s.Mode2;
      vm.Reference1 = s.Reference1;
      vm.Reference2 = s.Reference2;
      vm.Displaymode = s.Displaymode;
      vm.Displaymode2 = s.Displaymode2;
      break;
    }
    case graph::kSpectraWindow: {
      vm.ChannelNb = 1;
      vm.ChannelList[1] = 1;
      vm.Mode1 = spectro::gScanSettings.Mode;
      vm.Reference1 = spectro::gScanSettings.Reference;
      vm.Displaymode = 1;
      vm.Displaymode2 = 1;
      // The spectra window may not be open, or may be of another class; then the base line and
      // blank values used by the meter stay as they are.
      if (graph::GraphWindow* w = graph::WindowAt(graph::kSpectraWindow, 1)) {
        if (auto* spectra = dynamic_cast<graph::AcquisitionWindow*>(w)) spectra->bUpdateVMData();
      }
      break;
    }
    case graph::kChartWindow: {
      const ChartSettings& c = gChartSettings;
      fromList(c.Channels, c.ChannelsCount);
      vm.Mode1 = c.Mode1;
      vm.Mode2 = c.Mode2;
      vm.Reference1 = c.Reference1;
      vm.Reference2 = c.Reference2;
      vm.Displaymode = c.Displaymode;
      vm.Displaymode2 = c.Displaymode2;
      break;
    }
    default:
      vm.ChannelNb = 4;
      vm.ChannelList = {0, 1, 2, 3, 4};
      break;
  }
  const std::int16_t kind = windowKind;
  // Pass 1 fills labels 1 and 3, pass 2 fills 2 and 4. Labels 1 and 2 so follow the mode of set 1,
  // and 3 and 4 that of set 2, matching the channel numbers used by boardDisplay.
  for (int place = 1; place <= 2; ++place) {
    const auto p = static_cast<std::int16_t>(place);
    vm.UnitLabels[static_cast<std::size_t>(place)] =
        graph::ShortYUnitLabel(
            SignalUnitName(vm.Mode1, kind, vm.Reference1, core::kFalse, vm.Displaymode, p), 0) +
        " ";
    vm.UnitLabels[static_cast<std::size_t>(place + 2)] =
        graph::ShortYUnitLabel(
            SignalUnitName(vm.Mode2, kind, vm.Reference2, core::kFalse, vm.Displaymode2, p), 0) +
        " ";
  }
  update_VM_colors(false, vm.ChannelNb, vm.ChannelList);
  gVoltmeterActive = core::kTrue;
  notifyPanel();
}

// Empties the readings and stops the meter part of the tick. Line labels and colours stay, and
// VoltmeterTick goes on with the Peltier temperature alone.
void inactive_VM() {
  for (std::size_t i = 1; i <= 4; ++i) {
    gVoltmeterPanel.Line[i].Value.clear();
    gVoltmeterPanel.Line[i].Unit.clear();
  }
  gVoltmeterActive = core::kFalse;
  notifyPanel();
}

// Resets all four lines for the next readings: colours first, then empty values and units and the
// labels "1" to "4". forcecurdev asks for trace colours even when physical units are off, but the
// window kind must still be in range.
void update_VM_colors(bool forcecurdev, std::int16_t ChannelNb,
                      const std::array<std::int16_t, 5>& ChannelList) {
  VoltmeterPanel& p = gVoltmeterPanel;
  const std::int16_t kind = gVoltmeter.WindowKind;
  const bool coloured = (forcecurdev || core::gMeterPhysicalUnits) &&
                        kind >= graph::kGlobalModeWindow && kind <= graph::kDiodeArrayWindow;
  if (coloured) {
    for (std::size_t i = 1; i <= 4; ++i) p.Line[i].BoxColor = graph::gPlotAreaColor;
    for (int i = 1; i <= std::clamp<int>(ChannelNb, 0, 4); ++i) {
      const int c = ChannelList[static_cast<std::size_t>(i)];
      // Here the limit is the number of data slots, since the trace colours cover those; a line
      // whose channel falls outside keeps its earlier text colour.
      if (c < 1 || c > data::kMaxSlots) continue;
      p.Line[static_cast<std::size_t>(i)].TextColor =
          graph::gTraceColors[static_cast<std::size_t>(c)];
    }
  } else {
    for (std::size_t i = 1; i <= 4; ++i) {
      p.Line[i].TextColor = kMeterPlainTextColor;
      p.Line[i].BoxColor = kMeterPlainBoxColor;
    }
  }
  for (std::size_t i = 1; i <= 4; ++i) {
    p.Line[i].Value.clear();
    p.Line[i].Unit.clear();
    p.Line[i].Label = std::to_string(i);
  }
  notifyPanel();
}

// Runs one timer tick. HvText is emptied first, so a voltage appears there only when this tick has
// changed or read it.
void VoltmeterTick(ModeInstruments& instruments) {
  const core::Installation installed = instruments.installation();
  VoltmeterPanel& p = gVoltmeterPanel;
  p.HvText = {};
  p.UntickMillivolts = false;
  if (ucn::ShotController* shots = instruments.shotController()) shots->requestTemperature();
  temperatureLabel();
  if (gVoltmeterActive) {
    // While an acquisition holds the board (a run between its right and its start, the motor
    // measurement between two moves) the meters keep their last reading.
    if (instruments.acquisitionRight().held()) {
    } else if (installed.boardPresent) {
      boardDisplay(instruments, installed);
    } else {
      j810Display(instruments.spectrometers());
    }
  } else {
    // Needed only here, because boardDisplay updates the Peltier temperature itself while the
    // panel is on.
    peltierReading(installed, instruments.board());
  }
  notifyPanel();
}

// A function-local static is built at first use, so connecting to the signal does not depend on
// the order in which globals in other files are initialised.
VoltmeterEvents& Voltmeter() {
  static VoltmeterEvents events;
  return events;
}

}  // namespace daq
