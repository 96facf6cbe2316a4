#pragma once
// The signal-type controls that every acquisition set-up dialog carries under fixed names
// (AcquisitionSetupForm), and the routines that fill, show and caption them for the installed
// detector, keep the channel boxes of a set consistent, turn them into a channel list and back,
// and name the Y unit of a channel.
//
// The routines work on the state of the controls (value, caption, visible, enabled, list
// entries), so they run without a display; a dialog copies that state to its widgets and back
// (acq/ui/setup_form_widgets.h). Arrays are indexed by set 1..2 or channel box 1..4; index 0 is
// unused. Texts are Windows-1252 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/numeric.h"
#include "daq/signal_conversion.h"
#include "data/plot_set.h"

namespace core {
struct Installation;
}

namespace spectro {
struct ChannelReferences;
}

namespace daq {

struct ControlState {
  bool Visible = true;
  bool Enabled = true;
  std::string Caption;
};

// Check box or option button.
struct CheckControl : ControlState {
  bool Value = false;
};

struct TextControl : ControlState {
  std::string Text;
};

// Drop-down or list box: entries with a 16-bit item data each, the selection (-1 none).
struct ListControl : ControlState {
  std::vector<std::string> Items;
  std::vector<std::int16_t> ItemData;
  int ListIndex = -1;

  void clear();
  void addItem(std::string text, std::int16_t data = 0);
  int count() const { return static_cast<int>(Items.size()); }
  // Item data of the selection; nothing without one.
  std::optional<std::int16_t> selectedData() const;
};

struct AcquisitionSetupForm {
  std::string Caption;  // the dialog's caption, title of its warnings
  std::array<ControlState, 3> SetFrame;
  std::array<ListControl, 3> ComboMode;
  ControlState CNFrame1;
  ControlState CNFrame2;
  std::array<CheckControl, 5> CN;
  std::array<CheckControl, 3> cRef;
  std::array<ControlState, 3> I0Frame;
  std::array<TextControl, 3> TextI0;
  std::array<TextControl, 3> Text2I0;
  std::array<ControlState, 3> LabelI0;
  std::array<ControlState, 3> Label2I0;
  std::array<ControlState, 3> RunI0;
  std::array<ControlState, 3> Framedisp;
  std::array<CheckControl, 3> Optd1;
  std::array<CheckControl, 3> Optd2;
  std::array<ControlState, 3> FrameCD;
  std::array<ListControl, 3> Listgaincd;
  std::array<ControlState, 3> FrameG;
  std::array<TextControl, 3> TextG;
  std::array<ControlState, 3> RunG;
  CheckControl Checkpmx10;
  CheckControl cTrigger;
};

// The controls as designed: their design texts, Checkpmx10 hidden, everything else shown.
AcquisitionSetupForm NewAcquisitionSetupForm();

// Fills and selects the two signal-type lists for the installed device (`installed`, with the
// detector sets the drivers found) and sets the
// reference, display-option, CD-range and trigger boxes from a set-up record's fields. A GainIndex
// of gCdCalibration outside 1..5 is brought into it (written back).
void FillModeCombos(AcquisitionSetupForm& form, SignalType mode1, SignalType mode2,
                    std::int16_t reference1, std::int16_t reference2, std::int16_t displaymode,
                    std::int16_t displaymode2, std::int16_t trigger,
                    const core::Installation& installed,
                    const spectro::DekSetPresence& detectorSets);

// Shows, hides, enables and captions set s's controls for its selected signal type, and fills
// its reference boxes from gChannelReferences.
void ShowSignalTypeControls(std::int16_t set, AcquisitionSetupForm& form,
                            const core::Installation& installed,
                            const spectro::DekSetPresence& detectorSets);

// Follows a change of a set's reference box (new value `value`).
void UpdateReferenceControls(bool value, const ListControl& comboMode, CheckControl& firstBox,
                             CheckControl& secondBox, ControlState& i0Frame,
                             const core::Installation& installed);

// The channel list (1-based, four entries) from the channel boxes. False, after the warning
// "There is no selected channel", when no channel results.
bool CollectSelectedChannels(AcquisitionSetupForm& form, std::array<std::int16_t, 5>& list,
                             std::int16_t& count, SignalType mode1, SignalType mode2,
                             std::int16_t displaymode, std::int16_t displaymode2,
                             const core::Installation& installed,
                             const spectro::DekSetPresence& detectorSets);

// Ticks the channel boxes of a stored input list (1-based, `count` entries); an entry with no
// box is skipped. With the J-810, set 1's tick is on the box its selected signal type reads.
void ShowSelectedChannels(AcquisitionSetupForm& form, std::span<const std::int16_t> list,
                          std::int16_t count, const core::Installation& installed);

// Y-unit text of a channel: `code` is a SignalType in the analysis, scan-kinetic, kinetics and
// chart-recorder windows (kinds 1, 2, 3, 5) and a spectrum measure code in the others. `place`
// is 1 for the set's first channel, 2 for its second.
std::string SignalUnitName(std::int16_t code, std::int16_t windowKind, std::int16_t reference,
                           std::int16_t secondFlag, std::int16_t displayOption, std::int16_t place);

// A value to select in FillComboFromList: nothing (empty or null), a text, or a number.
using ComboValue = std::variant<std::monostate, std::string, double>;

// Appends the ", "-separated pieces of `text` and selects entry `index` when it exists, else
// the first entry equal to `value`.
void FillComboFromList(ListControl& combo, std::string_view text, int index,
                       const ComboValue& value);

// Appends up to eleven (text, code) pairs, stopping at an empty text or code -1, and selects
// the last entry whose code is `wanted` (entry 0 when none).
void FillComboWithItemData(ListControl& combo, const std::array<std::string, 11>& texts,
                           const std::array<std::int16_t, 11>& codes, std::int16_t wanted);

// The reference levels typed in the two sets' boxes, stored by each set's signal mode: the
// first box is V0 (transmittance, absorbance) or CD0 (CD, with V0 in the second box); other
// modes keep the two zero levels. They are kept in single precision, through `narrow`, which
// refuses a box it cannot hold (the caller then keeps nothing).
void ReadReferenceLevels(const AcquisitionSetupForm& form, SignalType mode1, SignalType mode2,
                         spectro::ChannelReferences& refs, core::TypedSingles& narrow);
// The G factor's box, as a refusal names it.
inline constexpr const char* kGFactorBox = "G factor";
// A reference box of a set (its label as the form shows it) in single precision, through
// `narrow`: the G factor's, and each level's.
float TypedReferenceSingle(const TextControl& box, const std::string& label, int set,
                           core::TypedSingles& narrow);

// Run time as "dd-hh:mm:ss" and back.
std::string SecondsToDuration(std::int32_t seconds);
std::int32_t DurationToSeconds(std::string_view text);

// The Y unit of each acquired channel's header: channels[1..count] are display channels, 1 and 2
// measuring as channel set 1 (mode1, reference1, displaymode), 3 and 4 as set 2; the Peltier
// temperature channel is in "°C" when the controller is installed. Channels outside 1..4 are
// skipped.
void AssignChannelUnits(const std::array<std::int16_t, 5>& channels, std::int16_t count,
                        std::int16_t mode1, std::int16_t mode2, std::int16_t reference1,
                        std::int16_t reference2, std::int16_t windowKind, data::PlotSet& set,
                        std::int16_t displaymode, std::int16_t displaymode2,
                        const core::Installation& installed);

}  // namespace daq
