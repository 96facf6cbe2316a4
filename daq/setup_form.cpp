/*
 * Keeps the logic of the acquisition set-up dialogs on a record of control states.
 * NewAcquisitionSetupForm gives the starting captions, FillModeCombos fits lists and boxes to the
 * installed devices, and ShowSignalTypeControls then arranges each set for the type selected in
 * its list, so the lists must be filled first. CollectSelectedChannels turns ticked boxes into a
 * 1-based channel list, and ShowSelectedChannels ticks boxes from such a list. The CD range and
 * the levels shown come from gCdCalibration and spectro::gChannelReferences, which outlive the
 * form. The remaining functions name units, convert durations and read back typed levels.
 */
#include "daq/setup_form.h"

#include <algorithm>
#include <cstdio>

#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "graph/graph_window.h"
#include "platform/msgbox.h"
#include "spectro/spectro_state.h"

namespace daq {
namespace {

// The literal is split because C is a hexadecimal digit and would be read as part of the escape.
// The captions below split before 1 and 2 for the same reason.
constexpr const char* kDegreesCelsius =
    "\xB0"
    "C";

struct SignalEntry {
  const char* text;
  SignalType code;
};

constexpr SignalEntry kFluorescence{"Fluorescence/Volts", kSignalFluorescence};
constexpr SignalEntry kTransmittance{"Transmittance", kSignalTransmittance};
constexpr SignalEntry kAbsorbance{"Absorbance", kSignalAbsorbance};
constexpr SignalEntry kCD{"CD", kSignalCD};
constexpr SignalEntry kLD{"Linear Dichroism", kSignalLD};
// Both anisotropy entries carry the same code, and selection goes by code, so a list should offer
// just one of them.
constexpr SignalEntry kAnisotropyT{"Anisotropy-Fluorescence (T-format)", kSignalAnisotropy};
constexpr SignalEntry kAnisotropyEmfa{"Anisotropy-Fluorescence (EMFA)", kSignalAnisotropy};

// Replaces a list's entries by signal types and selects the wanted one (the first entry when
// the list lacks it).
void fillSignalList(ListControl& combo, std::initializer_list<SignalEntry> entries,
                    SignalType wanted) {
  std::array<std::string, 11> texts{};
  std::array<std::int16_t, 11> codes{};
  // A code of -1 ends the list in FillComboWithItemData, so the places after the last entry must
  // hold it.
  codes.fill(-1);
  std::size_t i = 0;
  for (const SignalEntry& e : entries) {
    texts[i] = e.text;
    codes[i] = e.code;
    ++i;
  }
  // Clearing also sets ListIndex to -1. Without that, an old index would survive when the wanted
  // type is not in the new list, and the first entry would not be chosen.
  combo.clear();
  FillComboWithItemData(combo, texts, codes, wanted);
}

std::string formatLevel(double v) {
  return core::ShownNumber(v, "0.###");
}

void show(ControlState& c, bool visible) {
  c.Visible = visible;
}

// The set's second box follows its first and cannot be changed on its own.
void followFirstBox(AcquisitionSetupForm& f, int s) {
  // Set s owns boxes 2s - 1 and 2s: 1 and 2 for set 1, 3 and 4 for set 2.
  f.CN[2 * s].Value = f.CN[2 * s - 1].Value;
  f.CN[2 * s].Enabled = false;
}

// The J-810 reads its CD on set 1's first box and its fluorescence on the second: the set's tick
// goes to the box its signal type reads, the other box is clear. A stored list and a switch of
// type then leave the tick where the user sees it, and OK records that channel.
void putJ810TickOn(AcquisitionSetupForm& f, int box) {
  // Read before either box is written, since the first assignment could already remove the tick
  // that the second one needs.
  const bool ticked = f.CN[1].Value || f.CN[2].Value;
  f.CN[1].Value = box == 1 && ticked;
  f.CN[2].Value = box == 2 && ticked;
}

// Pads to two digits with the sign in front, so -5 gives "-05". Longer numbers are not cut: 123
// stays "123".
std::string twoDigits(std::int32_t v) {
  char text[16];
  if (v < 0) {
    std::snprintf(text, sizeof text, "-%02d", -v);
  } else {
    std::snprintf(text, sizeof text, "%02d", v);
  }
  return text;
}

}  // namespace

void ListControl::clear() {
  Items.clear();
  ItemData.clear();
  ListIndex = -1;
}

// Items and ItemData grow together, so that one index serves both and selectedData can look up the
// code of the row shown.
void ListControl::addItem(std::string text, std::int16_t data) {
  Items.push_back(std::move(text));
  ItemData.push_back(data);
}

std::optional<std::int16_t> ListControl::selectedData() const {
  // Covers both the -1 of an empty selection and an index beyond the end of the list. Callers
  // supply their own fallback with value_or.
  if (ListIndex < 0 || ListIndex >= count()) return std::nullopt;
  return ItemData[static_cast<std::size_t>(ListIndex)];
}

AcquisitionSetupForm NewAcquisitionSetupForm() {
  AcquisitionSetupForm f;
  f.SetFrame[1].Caption =
      "Acquisition mode : set n\xB0"
      "1";
  f.SetFrame[2].Caption =
      "Acquisition mode : set n\xB0"
      "2";
  f.CNFrame1.Caption = "Channel";
  f.CNFrame2.Caption = "Channel";
  for (int i = 1; i <= 4; ++i) f.CN[i].Caption = std::to_string(i);
  for (int s = 1; s <= 2; ++s) {
    f.cRef[s].Caption = "Reference";
    f.I0Frame[s].Caption = "Get Reference";
    f.TextI0[s].Text = "0";
    f.Text2I0[s].Text = "0";
    f.LabelI0[s].Caption = "V0 (V)";
    f.Label2I0[s].Caption = "V2 (V)";
    // LiveReferenceSearch::press compares this caption with kLiveSearchFind to know that a search
    // may start, so the two texts must stay equal. The G button below depends on it too.
    f.RunI0[s].Caption = "&Find";
    f.Framedisp[s].Caption = "Display mode";
    f.Optd1[s].Caption = "A/F";
    f.Optd2[s].Caption = "Vv/Vh";
    f.FrameCD[s].Caption = "+/- mD Range";
    f.FrameG[s].Caption = "Get G Factor";
    f.TextG[s].Text = "0";
    f.RunG[s].Caption = "&Find";
  }
  f.Checkpmx10.Caption = "PM gain x 10";
  f.Checkpmx10.Visible = false;
  f.cTrigger.Caption = "&Trigger";
  return f;
}

// Fits the form to the devices. The device blocks are not exclusive: they run in order, and a
// later one refills the lists or replaces the captions of an earlier one, so their order decides
// the outcome when several devices are installed. The form should come fresh from
// NewAcquisitionSetupForm, because what no block sets keeps its earlier value.
void FillModeCombos(AcquisitionSetupForm& f, SignalType mode1, SignalType mode2,
                    std::int16_t reference1, std::int16_t reference2, std::int16_t displaymode,
                    std::int16_t displaymode2, std::int16_t trigger,
                    const core::Installation& installed,
                    const spectro::DekSetPresence& detectorSets) {
  const spectro::DekSetPresence& dek = detectorSets;
  if (installed.externalDevice) {
    fillSignalList(f.ComboMode[1], {kFluorescence, kTransmittance, kAbsorbance, kCD, kAnisotropyT},
                   mode1);
    fillSignalList(f.ComboMode[2], {kFluorescence, kTransmittance, kAbsorbance}, mode2);
    f.cRef[2].Value = reference2 != 0;
  }
  if (installed.zel250) {
    fillSignalList(f.ComboMode[1], {kFluorescence, kTransmittance, kAbsorbance}, mode1);
    fillSignalList(f.ComboMode[2], {kFluorescence, kAnisotropyT}, mode2);
    f.cRef[2].Value = false;
    f.cRef[1].Caption = "Reference diode";
    f.CNFrame1.Visible = true;
  }
  if (installed.scanningSpectrometer()) {
    // CD, LD and anisotropy are offered on set 1 only with the DEK-450 there, and the gain box
    // appears with them.
    if (dek.Dek450OnSet1) {
      fillSignalList(f.ComboMode[1],
                     {kFluorescence, kTransmittance, kAbsorbance, kCD, kAnisotropyEmfa, kLD},
                     mode1);
      f.Checkpmx10.Visible = true;
    } else {
      fillSignalList(f.ComboMode[1], {kFluorescence, kTransmittance, kAbsorbance}, mode1);
    }
    fillSignalList(f.ComboMode[2], {kFluorescence, kTransmittance, kAbsorbance}, mode2);
    f.CNFrame1.Visible = true;
    f.CN[1].Caption = "PM";
    f.CN[2].Caption = "Ref";
    // This box carries the reference, so it cannot be ticked by hand; its tick follows the
    // reference choice in ShowSignalTypeControls.
    f.CN[2].Enabled = false;
    f.cRef[1].Caption = "Reference diode";
    f.cRef[2].Value = reference2 != 0;
    if (dek.Dek450OnSet1)
      f.SetFrame[1].Caption =
          "Mode N\xB0"
          "1  : DEK-450";
    if (dek.Dek250OnSet1)
      f.SetFrame[1].Caption =
          "Mode N\xB0"
          "1  : DEK-250";
    if (dek.Dek250OnSet2) {
      f.SetFrame[2].Caption =
          "Mode N\xB0"
          "2  : DEK-250";
      f.cRef[2].Caption = "Reference diode";
      f.CN[3].Caption = "PM";
      f.CN[4].Caption = "Ref";
      f.CN[4].Enabled = false;
    } else {
      f.SetFrame[2].Caption =
          "mode N\xB0"
          "2  : External";
      f.CN[3].Caption = "Ext1";
      f.CN[4].Caption = "Ext2";
    }
  }
  if (installed.zel200) {
    f.cRef[1].Value = false;
    f.cRef[1].Enabled = false;
  }
  if (installed.j810) {
    fillSignalList(f.ComboMode[1], {kFluorescence, kCD}, mode1);
    fillSignalList(f.ComboMode[2], {kFluorescence}, mode2);
    f.cRef[2].Value = false;
    f.cRef[2].Enabled = false;
    f.cRef[1].Caption = "Reference diode";
    // Channels 3 and 4 need the acquisition board, so without one their boxes are blocked.
    if (!installed.boardPresent) {
      f.CN[3].Enabled = false;
      f.CN[4].Enabled = false;
    }
  }
  // With the Peltier controller, channel 4 reads its temperature, and a stored set-up ticks that
  // box for the temperature input it carries: the box says so (not the DEK-250's reference box).
  if (installed.peltier && !(installed.scanningSpectrometer() && dek.Dek250OnSet2)) {
    // The unit is appended, so this has to come after the blocks that assign the caption;
    // otherwise "Ext2" would replace the text and lose the unit.
    f.CN[4].Caption +=
        " (\xB0"
        "C)";
  }
  // Option 2 selects the second button and any other value the first, so exactly one of the pair
  // is on.
  f.Optd2[1].Value = displaymode == 2;
  f.Optd1[1].Value = !f.Optd2[1].Value;
  f.Optd2[2].Value = displaymode2 == 2;
  f.Optd1[2].Value = !f.Optd2[2].Value;
  f.cRef[1].Value = reference1 != 0;

  // CD range. An index outside the gain table would select nothing: bring it into 1..5.
  CdCalibration& cd = gCdCalibration;
  cd.GainIndex = std::clamp<std::int16_t>(cd.GainIndex, 1, kCdGainCount);
  for (int s = 1; s <= 2; ++s) f.Listgaincd[s].clear();
  for (int k = 0; k < kCdGainCount; ++k) {
    // List 1 takes the first four ranges and list 2 takes them all, so a row in either list is
    // GainIndex - 1.
    if (k < 4) f.Listgaincd[1].addItem(kCdGainLabels[static_cast<std::size_t>(k)]);
    f.Listgaincd[2].addItem(kCdGainLabels[static_cast<std::size_t>(k)]);
  }
  // Here the stored index itself is lowered, not just the row shown, so that the calibration
  // agrees with what set 1's list can offer. It has to happen before the rows are selected below.
  if (installed.zel450 && dek.Dek450OnSet1 && cd.GainIndex > 4) cd.GainIndex = 4;
  // Set 1 offers four ranges: the "10" range of index 5 shows as its nearest, "30".
  f.Listgaincd[1].ListIndex = std::min(cd.GainIndex - 1, f.Listgaincd[1].count() - 1);
  f.Listgaincd[2].ListIndex = cd.GainIndex - 1;

  f.cTrigger.Value = trigger != 0;
}

// Arranges one set's controls for the type selected in its list. Frames that only some types use
// are hidden first and shown again by the cases that need them. Captions, levels and ticks are
// rewritten as well, so calling it again after a change of type replaces what the previous type
// left in the controls it touches. A set other than 1 or 2 changes nothing.
void ShowSignalTypeControls(std::int16_t set, AcquisitionSetupForm& f,
                            const core::Installation& installed,
                            const spectro::DekSetPresence& detectorSets) {
  if (set != 1 && set != 2) return;
  const int s = set;
  // With nothing selected, -1 matches no case, and only the steps around the switch take effect.
  const SignalType t = f.ComboMode[s].selectedData().value_or(-1);
  const spectro::ChannelReferences& refs = spectro::gChannelReferences;
  if (s == 2) show(f.FrameCD[2], false);
  show(f.FrameG[s], false);

  switch (t) {
    case kSignalAnisotropy: {
      const std::int16_t format = AnisotropyFormat(installed, detectorSets);
      // Format 1 uses no factor, so the shared G is put back to 1 and a value kept from an earlier
      // search does not linger.
      if (format == 1) spectro::gChannelReferences.G = 1.0f;
      f.I0Frame[s].Visible = true;
      f.I0Frame[s].Enabled = true;
      f.I0Frame[s].Caption = "Background suppression";
      show(f.Label2I0[s], true);
      show(f.Text2I0[s], true);
      f.LabelI0[s].Caption = "Vv (V)";
      f.Label2I0[s].Caption = "Vh (V)";
      f.RunI0[s].Enabled = true;
      show(f.FrameCD[s], false);
      show(f.Framedisp[s], true);
      f.Optd1[s].Caption = "A/F";
      f.Optd2[s].Caption = "Vv/Vh";
      // Only format 2 has a factor to find, so its frame stays hidden otherwise.
      if (format == 2) {
        show(f.FrameG[s], true);
        f.TextG[s].Text = formatLevel(spectro::gChannelReferences.G);
      }
      f.TextI0[s].Text = formatLevel(refs.ZeroA[static_cast<std::size_t>(s)]);
      f.Text2I0[s].Text = formatLevel(refs.ZeroB[static_cast<std::size_t>(s)]);
      f.cRef[s].Visible = false;
      // The second box stands for the second level here and not for a reference, so the reference
      // tick is removed before the box is tied to the first.
      f.cRef[s].Value = false;
      followFirstBox(f, s);
      break;
    }
    case kSignalFluorescence:
      show(f.Framedisp[s], false);
      f.I0Frame[s].Visible = false;
      f.I0Frame[s].Enabled = false;
      f.RunI0[s].Enabled = false;
      f.TextI0[s].Text.clear();
      show(f.FrameCD[s], false);
      show(f.cRef[s], true);
      if (s == 1) {
        if (installed.zel250 || installed.scanningSpectrometer()) {
          f.CN[2].Enabled = false;
        } else if (installed.j810) {
          putJ810TickOn(f, 2);
          f.CN[1].Enabled = false;
          f.CN[2].Enabled = true;
          f.cRef[1].Visible = false;
          f.cRef[1].Value = false;
        } else {
          // Without a device that fixes its use, channel 2 is free for the user until the
          // reference claims it.
          f.CN[2].Enabled = !f.cRef[1].Value;
        }
        // The reference channel is recorded only together with its signal: with the reference
        // ticked but channel 1 clear, channel 2 is clear too. The J-810 is left out because
        // putJ810TickOn has already placed its tick.
        if (!installed.j810) f.CN[2].Value = f.cRef[1].Value && f.CN[1].Value;
      } else {
        if (installed.boardPresent && !f.cRef[2].Value) f.CN[4].Enabled = true;
        // Comes after the line above so that it wins: with the DEK-250 on set 2 this box is the
        // detector's reference and stays blocked.
        if (detectorSets.Dek250OnSet2) f.CN[4].Enabled = false;
      }
      break;
    case kSignalTransmittance:
    case kSignalAbsorbance:
      show(f.Framedisp[s], false);
      f.I0Frame[s].Visible = true;
      f.I0Frame[s].Enabled = true;
      f.I0Frame[s].Caption = "Get reference";
      f.RunI0[s].Enabled = true;
      show(f.Label2I0[s], false);
      show(f.Text2I0[s], false);
      f.LabelI0[s].Caption = "V0 (V)";
      f.TextI0[s].Text = formatLevel(refs.V0[static_cast<std::size_t>(s)]);
      show(f.FrameCD[s], false);
      show(f.cRef[s], true);
      f.CN[2 * s].Enabled = false;
      // The box mirrors the reference choice, as it does for fluorescence, but here it is blocked
      // even without a reference.
      f.CN[2 * s].Value = f.cRef[s].Value && f.CN[2 * s - 1].Value;
      break;
    case kSignalCD:
      // CD belongs to set 1 alone; for set 2 the case leaves the controls alone. LD below does the
      // same.
      if (s != 1) break;
      f.I0Frame[1].Visible = true;
      f.I0Frame[1].Enabled = true;
      f.I0Frame[1].Caption = "Autozero";
      show(f.Label2I0[1], true);
      show(f.Text2I0[1], true);
      f.LabelI0[1].Caption = "CD0";
      f.Label2I0[1].Caption = "V0";
      f.TextI0[1].Text = formatLevel(refs.CD0[1]);
      if (installed.j810) {
        f.Text2I0[1].Enabled = false;
        f.Text2I0[1].Text = "0";
        show(f.Framedisp[1], false);
        show(f.FrameCD[1], false);
        f.RunI0[1].Enabled = false;
        f.CN[1].Enabled = true;
        // Has to run before followFirstBox, which overwrites the second box: a tick left there by
        // fluorescence would be lost before it could move to the first.
        putJ810TickOn(f, 1);
      } else {
        show(f.Framedisp[1], true);
        f.Optd1[1].Caption = "CD";
        f.Optd2[1].Caption = "CD/Absorb.";
        f.Text2I0[1].Text = formatLevel(refs.V0[1]);
        f.RunI0[1].Enabled = true;
        show(f.FrameCD[1], true);
      }
      f.cRef[1].Visible = false;
      f.cRef[1].Value = false;
      followFirstBox(f, 1);
      // The J-810's second box is its fluorescence input, which its CD does not read: unticked,
      // so that a switch to fluorescence and back leaves the tick where the user put it.
      if (installed.j810) f.CN[2].Value = false;
      break;
    case kSignalLD:
      if (s != 1) break;
      show(f.Framedisp[1], true);
      f.Optd1[1].Caption = "LD";
      f.Optd2[1].Caption = "Vv/Vh";
      f.I0Frame[1].Visible = false;
      f.I0Frame[1].Enabled = false;
      show(f.FrameCD[1], false);
      f.cRef[1].Visible = false;
      f.cRef[1].Value = false;
      followFirstBox(f, 1);
      break;
    default:
      break;
  }

  if (s == 1 && installed.zel450 && detectorSets.Dek450OnSet1) {
    // For these three types box 2 carries a second signal instead of the reference. The other
    // captions are the ones FillModeCombos gave, so switching back restores them.
    const bool twoPm = t == kSignalCD || t == kSignalLD || t == kSignalAnisotropy;
    f.CN[1].Caption = twoPm ? "PM1" : "PM";
    f.CN[2].Caption = twoPm ? "PM2" : "Ref";
  }
  // Stays after the switch, because the cases for fluorescence, transmittance and absorbance show
  // the reference box again.
  if (installed.zel250) {
    f.cRef[2].Value = false;
    f.cRef[2].Visible = false;
  }
}

// Applies a change of the reference tick to the set's second box. With a reference, that box is
// blocked and copies the first, so both channels are recorded together or not at all. Types other
// than transmittance, absorbance and fluorescence are left alone, since their second box is not a
// reference.
void UpdateReferenceControls(bool value, const ListControl& comboMode, CheckControl& firstBox,
                             CheckControl& secondBox, ControlState& i0Frame,
                             const core::Installation& installed) {
  const SignalType t = comboMode.selectedData().value_or(-1);
  if (t == kSignalTransmittance || t == kSignalAbsorbance) {
    if (value) {
      secondBox.Enabled = false;
      secondBox.Value = firstBox.Value;
      i0Frame.Caption = "Get V0 (Ratio)";
    } else {
      // The box loses its tick but is not enabled: in these modes ShowSignalTypeControls keeps it
      // blocked with or without a reference.
      secondBox.Value = false;
      i0Frame.Caption = "Get V0 (Volt)";
    }
  } else if (t == kSignalFluorescence) {
    if (value) {
      secondBox.Enabled = false;
      secondBox.Value = firstBox.Value;
    } else if (!installed.zel250 && !installed.zel450) {
      // Channel 2 or 4 becomes free for a signal of its own, and its tick stays as it was. The two
      // devices excluded here keep the box for the reference, so for them it is cleared instead.
      secondBox.Enabled = true;
    } else {
      secondBox.Value = false;
    }
  }
}

// Turns the ticked boxes into list[1..count]. Some types need a second channel that the user
// cannot tick, so it is added from the type and the display option. Index 0 and the places beyond
// count are not written and may hold old values, so readers must stop at count.
bool CollectSelectedChannels(AcquisitionSetupForm& f, std::array<std::int16_t, 5>& list,
                             std::int16_t& count, SignalType mode1, SignalType mode2,
                             std::int16_t displaymode, std::int16_t displaymode2,
                             const core::Installation& installed,
                             const spectro::DekSetPresence& detectorSets) {
  count = 0;
  // Each channel once, four at most.
  auto append = [&](std::int16_t channel) {
    for (int i = 1; i <= count; ++i) {
      if (list[static_cast<std::size_t>(i)] == channel) return;
    }
    if (count < 4) list[static_cast<std::size_t>(++count)] = channel;
  };
  if (installed.scanningSpectrometer()) {
    const spectro::DekSetPresence& dek = detectorSets;
    if (f.CN[1].Value) append(1);
    // The second detector signal is needed for anisotropy in either display, but for CD and LD
    // only with display option 2. With CD, box 1 ticked and option 1 the list gets channel 1
    // alone; with option 2 it gets 1 and 2.
    if (f.CN[1].Value && dek.Dek450OnSet1 &&
        (mode1 == kSignalAnisotropy ||
         ((mode1 == kSignalCD || mode1 == kSignalLD) && displaymode == 2))) {
      append(2);
    }
    if (f.CN[3].Value) append(3);
    if (f.CN[4].Value && !dek.Dek250OnSet2 && (mode2 == kSignalAnisotropy || f.CN[4].Enabled)) {
      append(4);
    }
  } else {
    for (std::int16_t i = 1; i <= 4; ++i) {
      // A tick on a disabled box does not count. That matters for boxes that followFirstBox ticks
      // and disables: their channel enters through the rules below, right behind the first channel
      // of its set.
      if (f.CN[i].Enabled && f.CN[i].Value) append(i);
      if (i == 1 && (mode1 == kSignalAnisotropy || (mode1 == kSignalCD && displaymode == 2))) {
        append(2);
      }
      if (i == 3 && (mode2 == kSignalAnisotropy || (mode2 == kSignalCD && displaymode2 == 2))) {
        append(4);
      }
    }
  }
  // An empty selection is reported to the user here, so the caller only has to act on the false
  // result.
  if (count > 0) return true;
  platform::MsgBox("There is no selected channel", platform::MsgButtons::Ok,
                   platform::MsgIcon::Exclamation, f.Caption);
  return false;
}

void ShowSelectedChannels(AcquisitionSetupForm& f, std::span<const std::int16_t> list,
                          std::int16_t count, const core::Installation& installed) {
  for (int i = 1; i <= 4; ++i) f.CN[i].Value = false;
  // Index 0 is unused, so a span of n elements offers n - 1 entries. An empty span gives -1, and
  // the loop does not run.
  const int used = std::min<int>(count, static_cast<int>(list.size()) - 1);
  for (int k = 1; k <= used; ++k) {
    const std::int16_t entry = list[static_cast<std::size_t>(k)];
    int box = 0;
    if (installed.scanningSpectrometer()) {
      // Signal codes of the detector sets.
      switch (entry) {
        // Codes 1 and 4 both mean box 1, and 3 and 7 both mean box 3. A list of 4 and 7 therefore
        // ticks boxes 1 and 3, while codes such as 2 or 6 tick nothing.
        case 1:
        case 4:
          box = 1;
          break;
        case 3:
        case 7:
          box = 3;
          break;
        case 8:
          box = 4;
          break;
        default:
          break;
      }
    } else if (entry >= 1 && entry <= 4) {
      box = entry;
    }
    if (box != 0) f.CN[box].Value = true;
  }
  // Runs after the boxes are ticked, since putJ810TickOn moves whatever tick it finds: a list
  // holding only channel 2 ends up on box 1 when the type is CD.
  if (installed.j810) {
    const SignalType t = f.ComboMode[1].selectedData().value_or(-1);
    if (t == kSignalFluorescence) putJ810TickOn(f, 2);
    if (t == kSignalCD) putJ810TickOn(f, 1);
  }
}

// Names the unit of one curve. Window kinds 1, 2, 3 and 5 read the code as a signal type, the
// others as a measure code, so the same number may mean different things in the two tables. place
// tells the first curve of a set from the second, which matters for CD, LD and anisotropy. An
// unknown code gives an empty name.
std::string SignalUnitName(std::int16_t code, std::int16_t windowKind, std::int16_t reference,
                           std::int16_t secondFlag, std::int16_t displayOption,
                           std::int16_t place) {
  const bool first = place == 1;
  if (windowKind == 1 || windowKind == 2 || windowKind == 3 || windowKind == 5) {
    switch (code) {
      case kSignalFluorescence:
        return reference ? "Ratio" : "Volt";
      case kSignalTransmittance:
        return "T(%)";
      case kSignalAbsorbance:
        return "UA";
      case kSignalCD:
        // The second curve of a CD measurement is an absorbance, hence its different unit.
        return first ? "MilliDegree" : "UA";
      case kSignalLD:
        if (displayOption == 2) return first ? "LD (Vh)" : "LD (Vv)";
        return "LD (delta A)";
      case kSignalAnisotropy:
        if (displayOption == 2) return first ? "Anisotropy (Vh)" : "Anisotropy (Vv)";
        return first ? "Anisotropy" : "Fluorescence (Volt)";
      default:
        return "";
    }
  }
  switch (code) {
    case kMeasureRaw:
      // The name is in volts when both flags agree: with a secondFlag of 0, a reference of 0 gives
      // volts and 1 gives a ratio.
      return reference == secondFlag ? "Fluorescence (Volt)" : "Fluorescence (Ratio)";
    case kMeasureTransmittance:
      return "T(%)";
    case kMeasureAbsorbance:
      return "UA";
    case kMeasureCD:
      return "MilliDegree";
    case kMeasureAnisotropy:
      return "Anisotropy";
    case kMeasureLD:
      return "LD (delta A)";
    default:
      return "";
  }
}

// Appends the pieces of a text separated by ", " and then selects a row. A valid index takes
// precedence over value; if neither finds a row, the selection stays as it was. Existing entries
// are kept, so index counts from the start of the whole list.
void FillComboFromList(ListControl& combo, std::string_view text, int index,
                       const ComboValue& value) {
  if (text.empty()) return;
  std::string rest(text);
  std::string piece;
  // Each pass cuts one piece off rest, and the loop ends once nothing is left.
  while (!rest.empty()) {
    core::SplitAtSeparator(rest, piece, ", ");
    combo.addItem(piece);
  }
  if (index >= 0 && index < combo.count()) {
    combo.ListIndex = index;
    return;
  }
  if (std::holds_alternative<std::monostate>(value)) return;
  for (int i = 0; i < combo.count(); ++i) {
    const std::string& entry = combo.Items[static_cast<std::size_t>(i)];
    // Text must match the entry exactly, while a number is compared with the number the entry
    // begins with, so a unit behind it does not matter.
    const bool equal = std::holds_alternative<std::string>(value)
                           ? entry == std::get<std::string>(value)
                           : core::ParseNumberPrefix(entry) == std::get<double>(value);
    if (equal) {
      combo.ListIndex = i;
      return;
    }
  }
}

// Adds entries up to the first empty text or code of -1, and selects the one whose code is wanted.
// If several entries share that code, the last one wins.
void FillComboWithItemData(ListControl& combo, const std::array<std::string, 11>& texts,
                           const std::array<std::int16_t, 11>& codes, std::int16_t wanted) {
  int selected = -1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty() || codes[i] == -1) break;
    combo.addItem(texts[i], codes[i]);
    if (codes[i] == wanted) selected = combo.count() - 1;
  }
  if (selected >= 0) {
    combo.ListIndex = selected;
  } else if (combo.ListIndex < 0 && combo.count() > 0) {
    combo.ListIndex = 0;
  }
}

// Each field is what the larger unit leaves over: 93784 s is 1 day, 2 hours, 3 minutes and 4
// seconds, written "01-02:03:04".
std::string SecondsToDuration(std::int32_t seconds) {
  const std::int32_t days = seconds / 86400;
  const std::int32_t hours = (seconds % 86400) / 3600;
  const std::int32_t minutes = (seconds % 3600) / 60;
  const std::int32_t secs = seconds % 60;
  return twoDigits(days) + "-" + twoDigits(hours) + ":" + twoDigits(minutes) + ":" +
         twoDigits(secs);
}

std::int32_t DurationToSeconds(std::string_view text) {
  std::string t(text.substr(0, std::min<std::size_t>(text.size(), 11)));
  // Padding to the full 11 characters keeps each substr start inside the string, as a start beyond
  // the end would throw.
  t.resize(11, ' ');
  auto field = [&](std::size_t start) {
    return static_cast<std::int32_t>(
        core::RoundHalfEven(core::ParseNumberPrefix(t.substr(start, 2))));
  };
  // The fields sit at fixed places and the separators are not checked, so the days must take
  // exactly two characters. "01-02:03:04" gives 86400 + 7200 + 180 + 4 = 93784.
  return field(0) * 86400 + field(3) * 3600 + field(6) * 60 + field(9);
}

void AssignChannelUnits(const std::array<std::int16_t, 5>& channels, std::int16_t count,
                        std::int16_t mode1, std::int16_t mode2, std::int16_t reference1,
                        std::int16_t reference2, std::int16_t windowKind, data::PlotSet& set,
                        std::int16_t displaymode, std::int16_t displaymode2,
                        const core::Installation& installed) {
  for (int i = 1; i <= std::clamp<int>(count, 0, 4); ++i) {
    const std::int16_t c = channels[static_cast<std::size_t>(i)];
    // The channel number doubles as the slot index, so a number outside 1..4 is skipped before it
    // is used.
    if (c < 1 || c > 4) continue;
    std::string& unit = set.Slot[static_cast<std::size_t>(c)].Header.YUnit;
    if (c <= 2) {
      unit = SignalUnitName(mode1, graph::kKineticsWindow, reference1, 0, displaymode,
                            static_cast<std::int16_t>(c));
    } else {
      // Channels 3 and 4 are places 1 and 2 of set 2, so channel 4 passes 4 - 2 = 2.
      unit = SignalUnitName(mode2, windowKind, reference2, 0, displaymode2,
                            static_cast<std::int16_t>(c - 2));
    }
    // Comes last because the temperature replaces whatever unit the set's mode has just given this
    // slot.
    if (c == TemperatureSignalSlot() && installed.peltier) unit = kDegreesCelsius;
  }
}

float TypedReferenceSingle(const TextControl& box, const std::string& label, int set,
                           core::TypedSingles& narrow) {
  // The label and set number, as in "V0 (V) of set 1", go along with the typed text so that narrow
  // knows which box the value came from.
  return narrow(core::TypedValue(box.Text), label + " of set " + std::to_string(set), box.Text);
}

void ReadReferenceLevels(const AcquisitionSetupForm& form, SignalType mode1, SignalType mode2,
                         spectro::ChannelReferences& refs, core::TypedSingles& narrow) {
  for (int set = 1; set <= 2; ++set) {
    const auto k = static_cast<std::size_t>(set);
    // Only the boxes the set's mode keeps are read.
    auto first = [&] {
      return TypedReferenceSingle(form.TextI0[k], form.LabelI0[k].Caption, set, narrow);
    };
    // Both reads are lambdas so that a box the mode does not use never reaches narrow.
    auto second = [&] {
      return TypedReferenceSingle(form.Text2I0[k], form.Label2I0[k].Caption, set, narrow);
    };
    // The captions passed on are those ShowSignalTypeControls last wrote, so the modes given here
    // should be the ones selected in the form. The same first box holds V0, CD0 or ZeroA depending
    // on the mode, and levels of the other kinds keep their values in refs.
    switch (set == 1 ? mode1 : mode2) {
      case kSignalTransmittance:
      case kSignalAbsorbance:
        refs.V0[k] = first();
        break;
      case kSignalCD:
        refs.CD0[k] = first();
        refs.V0[k] = second();
        break;
      default:
        refs.ZeroA[k] = first();
        refs.ZeroB[k] = second();
        break;
    }
  }
}

}  // namespace daq
