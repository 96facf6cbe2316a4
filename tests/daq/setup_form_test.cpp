/*
 * Checks the logic behind the acquisition set-up dialog on plain control states: filling the
 * signal type and CD range lists, showing each detector set's controls, and turning ticked boxes
 * into a channel list. The dialog tests share one fixture whose load fills the lists and then
 * shows both sets, after which collect reads the boxes back. That order matters, because the
 * controls shown depend on the type selected in the list. Reference levels and the CD range live
 * in globals outside the form, so the tests set them themselves. The remaining tests cover helpers
 * for units, durations and list filling, which need no board.
 */
#include "daq/setup_form.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"

namespace {

using daq::AcquisitionSetupForm;
using Strings = std::vector<std::string>;

// Holds one form together with the installed devices and the detector sets, which a test changes
// before it calls load. Detector boxes are usually ticked before load as well, because showing a
// set can tick or lock its second box to follow the first.
class SetupFormTest : public fxtest::BoardFixture {
 protected:
  SetupFormTest() {
    form.Caption = "Acquisition Setup";
    // The CD range is a global numbered from 1, so it gets a known valid value before each test.
    daq::gCdCalibration.GainIndex = 1;
  }

  // The dialog's load: lists filled for the set-up, then each set shown for its type.
  void load(daq::SignalType mode1, daq::SignalType mode2, std::int16_t ref1 = 0,
            std::int16_t ref2 = 0, std::int16_t display1 = 1, std::int16_t display2 = 1) {
    // Kept for collect, which needs the same signal types and display options as the dialog was
    // loaded with. A test that skips load must set these members itself.
    mode1_ = mode1;
    mode2_ = mode2;
    display1_ = display1;
    display2_ = display2;
    // Filling comes first because ShowSignalTypeControls goes by the entry selected in the set's
    // list.
    daq::FillModeCombos(form, mode1, mode2, ref1, ref2, display1, display2, 0, installed, sets);
    daq::ShowSignalTypeControls(1, form, installed, sets);
    daq::ShowSignalTypeControls(2, form, installed, sets);
  }
  std::vector<std::int16_t> collect() {
    std::array<std::int16_t, 5> list{};
    // Starts at a value no successful call would leave, since the count is an output.
    std::int16_t count = -1;
    if (!daq::CollectSelectedChannels(form, list, count, mode1_, mode2_, display1_, display2_,
                                      installed, sets)) {
      return {};
    }
    // Entry 0 of the list is unused, so the result runs from entry 1 for count entries. When no
    // channel is ticked the call returns false and the result is empty.
    return {list.begin() + 1, list.begin() + 1 + count};
  }

  core::Installation installed;
  spectro::DekSetPresence sets;  // as the drivers found them
  AcquisitionSetupForm form = daq::NewAcquisitionSetupForm();
  daq::SignalType mode1_ = 0;
  daq::SignalType mode2_ = 0;
  std::int16_t display1_ = 1;
  std::int16_t display2_ = 1;
};

// The device decides which signal types each set offers and in what order, and the code stored
// beside each entry is not its position: with the external device CD is entry 3 but code 4. Code
// must therefore go by the stored code and not by the list index.
TEST_F(SetupFormTest, SignalTypeListsFollowTheInstalledDevice) {
  struct Case {
    const char* device;
    std::int32_t mask;
    bool dek450;
    Strings set1;
    std::vector<std::int16_t> codes1;
    Strings set2;
  };
  const Strings three = {"Fluorescence/Volts", "Transmittance", "Absorbance"};
  const Case cases[] = {
      {"external",
       core::kExternalDevice,
       false,
       {"Fluorescence/Volts", "Transmittance", "Absorbance", "CD",
        "Anisotropy-Fluorescence (T-format)"},
       {0, 1, 2, 4, 8},
       three},
      {"ZEL-250",
       core::kZel250Device,
       false,
       three,
       {0, 1, 2},
       {"Fluorescence/Volts", "Anisotropy-Fluorescence (T-format)"}},
      {"ZEL-450 with a DEK-450",
       core::kZel450Device,
       true,
       {"Fluorescence/Volts", "Transmittance", "Absorbance", "CD", "Anisotropy-Fluorescence (EMFA)",
        "Linear Dichroism"},
       {0, 1, 2, 4, 8, 5},
       three},
      {"ZEL-200 without it", core::kZel200Device, false, three, {0, 1, 2}, three},
      {"J-810",
       core::kJ810Device,
       false,
       {"Fluorescence/Volts", "CD"},
       {0, 4},
       {"Fluorescence/Volts"}},
  };
  for (const Case& c : cases) {
    // Clears what the previous device left behind; the new form and device set-up below then start
    // each case afresh.
    resetAll();
    form = daq::NewAcquisitionSetupForm();
    installed = fxtest::InstallationOf(c.mask);
    sets.Dek450OnSet1 = c.dek450 ? -1 : 0;
    daq::FillModeCombos(form, 2, 0, 0, 0, 1, 1, 0, installed, sets);
    EXPECT_EQ(form.ComboMode[1].Items, c.set1) << c.device;
    EXPECT_EQ(form.ComboMode[1].ItemData, c.codes1) << c.device;
    EXPECT_EQ(form.ComboMode[2].Items, c.set2) << c.device;
    // Absorbance, code 2, is asked for in each case. The J-810 list does not offer it, so the
    // selection falls back to fluorescence, code 0.
    EXPECT_EQ(form.ComboMode[1].selectedData(), c.mask == core::kJ810Device ? 0 : 2) << c.device;
    EXPECT_EQ(form.Checkpmx10.Visible, c.dek450) << c.device;
  }
  // Filling again replaces the entries; a stored CD set-up shown with a device that offers no
  // CD falls back to fluorescence.
  installed = fxtest::InstallationOf(core::kZel250Device);
  // The form still holds the two J-810 entries, so a count of 3 afterwards shows that filling
  // replaces them. The -1 in the trigger argument is what ticks cTrigger.
  daq::FillModeCombos(form, daq::kSignalCD, daq::kSignalAnisotropy, 0, 0, 1, 1, -1, installed,
                      sets);
  EXPECT_EQ(form.ComboMode[1].count(), 3);
  EXPECT_EQ(form.ComboMode[1].ListIndex, 0);
  EXPECT_EQ(form.ComboMode[2].selectedData(), daq::kSignalAnisotropy);
  EXPECT_TRUE(form.cTrigger.Value);
}

// GainIndex counts from 1 and the lists from 0, so range 3 selects entry 2. An index of 0 is
// raised to 1 and one of 12 is lowered to 5. Range 5 does not exist in set 1's four entries, so
// that list shows its last entry, 3, while set 2 shows entry 4. With a DEK-450 the index itself is
// lowered to 4.
TEST_F(SetupFormTest, CdRangeListsKeepTheGainIndexWithinTheirEntries) {
  struct Case {
    std::int32_t mask;
    bool dek450;
    std::int16_t gainIn;
    std::int16_t gainOut;
    int list1;
    int list2;
  };
  const Case cases[] = {
      {core::kExternalDevice, false, 0, 1, 0, 0},  {core::kExternalDevice, false, 3, 3, 2, 2},
      {core::kExternalDevice, false, 5, 5, 3, 4},  // set 1 offers four ranges
      {core::kExternalDevice, false, 12, 5, 3, 4}, {core::kZel450Device, true, 5, 4, 3, 3},
      {core::kZel450Device, false, 5, 5, 3, 4},
  };
  for (const Case& c : cases) {
    installed = fxtest::InstallationOf(c.mask);
    sets.Dek450OnSet1 = c.dek450 ? -1 : 0;
    daq::gCdCalibration.GainIndex = c.gainIn;
    daq::FillModeCombos(form, 4, 0, 0, 0, 1, 1, 0, installed, sets);
    // The form is reused for all cases, so an exact match also shows that the ranges do not pile
    // up from one filling to the next.
    EXPECT_EQ(form.Listgaincd[1].Items, (Strings{"1000", "300", "100", "30"}));
    EXPECT_EQ(form.Listgaincd[2].count(), 5);
    EXPECT_EQ(daq::gCdCalibration.GainIndex, c.gainOut) << c.gainIn;
    EXPECT_EQ(form.Listgaincd[1].ListIndex, c.list1) << c.gainIn;
    EXPECT_EQ(form.Listgaincd[2].ListIndex, c.list2) << c.gainIn;
  }
}

TEST_F(SetupFormTest, ExternalDeviceAnisotropyAcquiresBothDetectorsOfTheSet) {
  installed.externalDevice = true;
  // Ticked before load, so that the second box has a state to follow.
  form.CN[1].Value = true;
  load(daq::kSignalAnisotropy, daq::kSignalFluorescence);
  EXPECT_FALSE(form.CN[2].Enabled);
  EXPECT_TRUE(form.CN[2].Value) << "the second box follows the first";
  EXPECT_FALSE(form.cRef[1].Visible);
  EXPECT_TRUE(form.FrameG[1].Visible) << "T-format: the G factor is asked";
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{1, 2}));
  form.CN[3].Value = true;
  // Channel 3 belongs to set 2, which measures fluorescence without a reference, so it adds itself
  // and not channel 4.
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{1, 2, 3}));
}

// In CD mode the two boxes stand for two photomultipliers, and the second is acquired just for
// display option 2. The same set-up loaded with option 1 gives channel 1 alone, even though
// nothing else was changed.
TEST_F(SetupFormTest, Dek450CdTakesTheSecondPhotomultiplierOnlyInTheSecondDisplay) {
  installed.zel450 = true;
  sets.Dek450OnSet1 = core::kTrue;
  form.CN[1].Value = true;
  load(daq::kSignalCD, daq::kSignalFluorescence, 0, 0, 2);
  EXPECT_EQ(form.CN[1].Caption, "PM1");
  EXPECT_EQ(form.CN[2].Caption, "PM2");
  EXPECT_TRUE(form.FrameCD[1].Visible);
  EXPECT_EQ(form.Optd2[1].Caption, "CD/Absorb.");
  EXPECT_TRUE(form.Optd2[1].Value);
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{1, 2}));
  load(daq::kSignalCD, daq::kSignalFluorescence, 0, 0, 1);
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{1}));
  load(daq::kSignalAbsorbance, daq::kSignalFluorescence);
  // The captions follow the signal type: the box that was the second photomultiplier in CD mode
  // becomes the reference in absorbance mode.
  EXPECT_EQ(form.CN[1].Caption, "PM");
  EXPECT_EQ(form.CN[2].Caption, "Ref");
}

TEST_F(SetupFormTest, Zel450SetTwoReferenceBoxFollowsButIsNotAcquired) {
  installed.zel450 = true;
  form.CN[3].Value = true;
  load(daq::kSignalFluorescence, daq::kSignalTransmittance, 0, -1);
  // The literal is split because a hex escape takes in all hex digits that follow it; joined, the
  // 2 would become part of the escape.
  EXPECT_EQ(form.SetFrame[2].Caption,
            "mode N\xB0"
            "2  : External");
  // The box shows that the reference is in use but cannot be changed by the user, and being ticked
  // does not put channel 4 in the list.
  EXPECT_TRUE(form.CN[4].Value);
  EXPECT_FALSE(form.CN[4].Enabled);
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{3}));
}

TEST_F(SetupFormTest, NoChannelGivesTheWarningAndNoList) {
  installed.externalDevice = true;
  load(daq::kSignalFluorescence, daq::kSignalFluorescence);
  // Has to exist before the call, so that the warning is answered and recorded instead of waiting
  // for a user.
  fxtest::MsgBoxAnswerer answers;
  std::array<std::int16_t, 5> list{};
  // Begins at 7 to show that a refused selection also sets the count to 0.
  std::int16_t count = 7;
  EXPECT_FALSE(daq::CollectSelectedChannels(form, list, count, 0, 0, 1, 1, installed, sets));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(answers.texts(), Strings{"There is no selected channel"});
  EXPECT_EQ(answers.shown()[0].title, "Acquisition Setup");
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
}

TEST_F(SetupFormTest, ChannelListNamesEachChannelOnce) {
  // A CD set-up on set 2 read from a profile, with every box ticked: four channels, each once.
  installed.externalDevice = true;
  for (int i = 1; i <= 4; ++i) form.CN[i].Value = true;
  // The types are set directly, without load, so that no control logic changes the ticked boxes
  // first. Both the boxes and the signal types ask for second channels here, and the list must
  // still not repeat a channel.
  mode1_ = daq::kSignalAnisotropy;
  mode2_ = daq::kSignalCD;
  display2_ = 2;
  EXPECT_EQ(collect(), (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST_F(SetupFormTest, FluorescenceReferenceBoxDrivesTheSecondChannel) {
  installed.externalDevice = true;
  form.CN[1].Value = true;
  load(daq::kSignalFluorescence, daq::kSignalFluorescence);
  EXPECT_TRUE(form.CN[2].Enabled);
  EXPECT_FALSE(form.CN[2].Value);
  EXPECT_FALSE(form.I0Frame[1].Visible);
  // Ticking the reference takes over the second detector: its box is ticked and locked. Unticking
  // the reference frees the box again.
  daq::UpdateReferenceControls(true, form.ComboMode[1], form.CN[1], form.CN[2], form.I0Frame[1],
                               installed);
  EXPECT_FALSE(form.CN[2].Enabled);
  EXPECT_TRUE(form.CN[2].Value);
  daq::UpdateReferenceControls(false, form.ComboMode[1], form.CN[1], form.CN[2], form.I0Frame[1],
                               installed);
  EXPECT_TRUE(form.CN[2].Enabled);

  // With the ZEL-250 the reference is its diode: the box is unticked, not freed.
  installed.zel250 = true;
  // Ticked by hand first, so that the call has something to untick.
  form.CN[2].Value = true;
  daq::UpdateReferenceControls(false, form.ComboMode[1], form.CN[1], form.CN[2], form.I0Frame[1],
                               installed);
  EXPECT_FALSE(form.CN[2].Value);
}

TEST_F(SetupFormTest, ReferenceLevelsAreShownForTheSignalType) {
  installed.externalDevice = true;
  // Entry 0 is unused and entries 1 and 2 belong to the two sets. The value has five decimals to
  // show that the box rounds to three, giving 2.346.
  spectro::gChannelReferences.V0 = {0, 2.34567f, 1.0f};
  spectro::gChannelReferences.CD0 = {0, -0.5f, 0};
  spectro::gChannelReferences.ZeroA = {0, 0, 0.125f};
  spectro::gChannelReferences.ZeroB = {0, 0, 0.0004f};
  spectro::gChannelReferences.G = 1.5f;
  // The reference is on for set 1, written as -1, the value used for true in these arguments.
  load(daq::kSignalTransmittance, daq::kSignalAbsorbance, -1, 0);
  EXPECT_EQ(form.TextI0[1].Text, "2.346");
  EXPECT_EQ(form.LabelI0[1].Caption, "V0 (V)");
  EXPECT_FALSE(form.Text2I0[1].Visible);
  daq::UpdateReferenceControls(true, form.ComboMode[1], form.CN[1], form.CN[2], form.I0Frame[1],
                               installed);
  EXPECT_EQ(form.I0Frame[1].Caption, "Get V0 (Ratio)");
  daq::UpdateReferenceControls(false, form.ComboMode[1], form.CN[1], form.CN[2], form.I0Frame[1],
                               installed);
  EXPECT_EQ(form.I0Frame[1].Caption, "Get V0 (Volt)");

  // Entry 3 of the external device's list is CD. The first box now shows CD0, and V0 moves to the
  // second box, so 2.346 appears there.
  form.ComboMode[1].ListIndex = 3;  // CD
  daq::ShowSignalTypeControls(1, form, installed, sets);
  EXPECT_EQ(form.I0Frame[1].Caption, "Autozero");
  EXPECT_EQ(form.TextI0[1].Text, "-0.5");
  EXPECT_EQ(form.Text2I0[1].Text, "2.346");

  form.ComboMode[1].ListIndex = 4;  // anisotropy, T-format
  daq::ShowSignalTypeControls(1, form, installed, sets);
  EXPECT_EQ(form.TextG[1].Text, "1.5");
  EXPECT_EQ(form.I0Frame[1].Caption, "Background suppression");

  // With a DEK-450 the anisotropy is in EMFA form: no G factor, G back to 1.
  installed = fxtest::InstallationOf(core::kZel450Device);
  sets.Dek450OnSet1 = core::kTrue;
  daq::FillModeCombos(form, daq::kSignalAnisotropy, 0, 0, 0, 1, 1, 0, installed, sets);
  daq::ShowSignalTypeControls(1, form, installed, sets);
  EXPECT_FALSE(form.FrameG[1].Visible);
  // G is a global and was 1.5 above, so leaving it would carry a factor into a mode that shows no
  // box for it.
  EXPECT_EQ(spectro::gChannelReferences.G, 1.0f);
}

TEST_F(SetupFormTest, StoredInputListTicksItsBoxes) {
  installed.zel450 = true;
  // With the ZEL-450 these are input numbers and not channels: the list contains 2, yet box 2
  // stays clear, and boxes 1 and 4 are the ones ticked.
  const std::array<std::int16_t, 9> codes = {0, 4, 8, 6, 2};
  daq::ShowSelectedChannels(form, codes, 4, installed);
  EXPECT_TRUE(form.CN[1].Value);
  EXPECT_FALSE(form.CN[2].Value);
  EXPECT_FALSE(form.CN[3].Value);
  EXPECT_TRUE(form.CN[4].Value);

  // Without the ZEL-450 the entries are the channels themselves; one without a box is skipped.
  installed.zel450 = false;
  const std::array<std::int16_t, 9> inputs = {0, 2, 8, 3};
  daq::ShowSelectedChannels(form, inputs, 3, installed);
  // Box 1 was ticked by the previous call, so showing a list also clears the boxes it does not
  // name.
  EXPECT_FALSE(form.CN[1].Value);
  EXPECT_TRUE(form.CN[2].Value);
  EXPECT_TRUE(form.CN[3].Value);
  EXPECT_FALSE(form.CN[4].Value);
  // A count larger than the list reads no further than the list.
  daq::ShowSelectedChannels(form, inputs, 40, installed);
  EXPECT_TRUE(form.CN[3].Value);
}

// The kind decides how the code is read: for kind 3 code 4 is CD, but for kind 4 CD is code 3, and
// for kind 6 code 4 is anisotropy. A code without a meaning for its kind gives an empty name.
// Display 2 splits linear dichroism and anisotropy into Vh for place 1 and Vv for place 2.
TEST(SignalUnitName, NamesTheUnitOfEachSignal) {
  struct Case {
    std::int16_t code;
    std::int16_t kind;
    std::int16_t reference;
    std::int16_t second;
    std::int16_t display;
    std::int16_t place;
    const char* expected;
  };
  const Case cases[] = {
      {0, 3, -1, 0, 1, 1, "Ratio"},
      {0, 3, 0, 0, 1, 1, "Volt"},
      {1, 5, 0, 0, 2, 2, "T(%)"},
      {2, 1, 0, 0, 1, 1, "UA"},
      {4, 3, 0, 0, 1, 1, "MilliDegree"},
      {4, 3, 0, 0, 2, 2, "UA"},
      {5, 3, 0, 0, 1, 2, "LD (delta A)"},
      {5, 3, 0, 0, 2, 1, "LD (Vh)"},
      {5, 2, 0, 0, 2, 2, "LD (Vv)"},
      {8, 3, 0, 0, 1, 1, "Anisotropy"},
      {8, 3, 0, 0, 1, 2, "Fluorescence (Volt)"},
      {8, 3, 0, 0, 2, 1, "Anisotropy (Vh)"},
      {8, 3, 0, 0, 2, 2, "Anisotropy (Vv)"},
      {3, 3, 0, 0, 1, 1, ""},
      {0, 4, -1, -1, 1, 1, "Fluorescence (Volt)"},
      {0, 4, -1, 0, 1, 1, "Fluorescence (Ratio)"},
      {3, 4, 0, 0, 1, 1, "MilliDegree"},
      {4, 6, 0, 0, 1, 1, "Anisotropy"},
      {5, 4, 0, 0, 1, 1, "LD (delta A)"},
      {8, 4, 0, 0, 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(daq::SignalUnitName(c.code, c.kind, c.reference, c.second, c.display, c.place),
              c.expected)
        << c.code << " kind " << c.kind << " display " << c.display << " place " << c.place;
  }
}

TEST(RunTimeText, SecondsAndDurationTextBothWays) {
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit.
  EXPECT_EQ(daq::SecondsToDuration(90061), "01-01:01:01");
  EXPECT_EQ(daq::SecondsToDuration(0), "00-00:00:00");
  // The day field is at least two digits wide and grows when needed.
  EXPECT_EQ(daq::SecondsToDuration(100 * 86400 + 59), "100-00:00:59");
  EXPECT_EQ(daq::DurationToSeconds("01-01:01:01"), 90061);
  // Text that ends early counts the absent fields as 0, so this is two days: 2 x 86400.
  EXPECT_EQ(daq::DurationToSeconds("2"), 172800);
  EXPECT_EQ(daq::DurationToSeconds(""), 0);
  EXPECT_EQ(daq::DurationToSeconds("00/02/03x45 and more"), 2 * 3600 + 3 * 60 + 45)
      << "the separators are not examined";
}

TEST(ComboFilling, ItemDataListsStopAtTheirEnd) {
  daq::ListControl combo;
  std::array<std::string, 11> texts = {"A", "B", "", "D"};
  std::array<std::int16_t, 11> codes = {0, 1, 2, 3};
  // The empty third text ends the list, so D is not added. No entry has code 5, and the selection
  // falls back to entry 0.
  daq::FillComboWithItemData(combo, texts, codes, 5);
  EXPECT_EQ(combo.Items, (Strings{"A", "B"}));
  EXPECT_EQ(combo.ListIndex, 0);
  // Eleven pairs without an end give eleven entries; the last entry of the wanted code wins.
  daq::ListControl full;
  std::array<std::string, 11> all;
  std::array<std::int16_t, 11> fullCodes{};
  for (int i = 0; i < 11; ++i) {
    all[i] = "T" + std::to_string(i);
    fullCodes[i] = static_cast<std::int16_t>(i % 3);
  }
  daq::FillComboWithItemData(full, all, fullCodes, 2);
  EXPECT_EQ(full.count(), 11);
  // Code 2 is stored at entries 2, 5 and 8.
  EXPECT_EQ(full.ListIndex, 8);
}

TEST(ComboFilling, ListTextIsSplitAndAnEntrySelected) {
  const std::string periods =
      " 10 \xB5s, 20 \xB5s, 50 \xB5s, 100 \xB5s, 200 \xB5s, 500 \xB5s, 1 ms, 2 ms, 5 ms, 10 ms, "
      "20 ms, 50 ms, 100 ms, 200 ms, 500 ms, 1 s, 2 s, 5 s, 10 s";
  struct Case {
    int index;
    daq::ComboValue value;
    int selected;
  };
  // A usable index wins over the value. Index 99 is past the 19 entries, so the text decides and
  // finds 1 s at entry 15. A number is matched against the number in the entry, and 100 stops at
  // 100 us, entry 3, before reaching 100 ms at entry 12. With no match nothing is selected.
  const Case cases[] = {
      {-1, std::monostate{}, -1},   {2, std::string("1 s"), 2},
      {99, std::string("1 s"), 15}, {-1, 100.0, 3},
      {-1, std::string("3 s"), -1}, {-1, 7.0, -1},
  };
  for (const Case& c : cases) {
    daq::ListControl combo;
    daq::FillComboFromList(combo, periods, c.index, c.value);
    ASSERT_EQ(combo.count(), 19);
    EXPECT_EQ(combo.Items[0], " 10 \xB5s");
    EXPECT_EQ(combo.Items[18], "10 s");
    EXPECT_EQ(combo.ListIndex, c.selected) << c.index;
  }
  daq::ListControl combo;
  combo.addItem("kept");
  // An empty text adds no entry, and filling appends to what the list already holds, so a caller
  // that wants a fresh list must clear it first.
  daq::FillComboFromList(combo, "", 0, std::monostate{});
  daq::FillComboFromList(combo, "a, b", -1, std::monostate{});
  EXPECT_EQ(combo.Items, (Strings{"kept", "a", "b"}));
}

TEST(ChannelUnitsTest, EachChannelTakesTheUnitOfItsSet) {
  struct Case {
    const char* name;
    std::array<std::int16_t, 5> channels;
    std::int16_t count, mode1, mode2, reference1, peltier;
    std::array<const char*, 5> units;  // by slot 1..4
  };
  // Units go to the slot numbered like the channel, not by place in the list: channels 3 and 1
  // give slot 1 the unit of set 1 and slot 3 that of set 2. With CD on set 2, channel 4 carries
  // the temperature if a Peltier is present and absorbance otherwise. Slots that are not acquired
  // keep an empty unit, and channel 7 is skipped.
  const Case cases[] = {
      {"CD set 2 with the Peltier",
       {0, 1, 2, 4, 0},
       3,
       2,
       4,
       0,
       -1,
       {"", "UA", "UA", "",
        "\xB0"
        "C"}},
      {"CD set 2 without it", {0, 1, 2, 4, 0}, 3, 2, 4, 0, 0, {"", "UA", "UA", "", "UA"}},
      {"fluorescence with reference",
       {0, 3, 1, 0, 0},
       2,
       0,
       4,
       -1,
       0,
       {"", "Ratio", "", "MilliDegree", ""}},
      {"channel out of range", {0, 7, 2, 0, 0}, 2, 1, 0, 0, 0, {"", "", "T(%)", "", ""}},
  };
  for (const Case& c : cases) {
    core::Installation installed;
    installed.peltier = c.peltier != 0;
    // A new set for each case, so that a unit left by an earlier case cannot hide a slot that
    // should stay empty.
    data::PlotSet set;
    daq::AssignChannelUnits(c.channels, c.count, c.mode1, c.mode2, c.reference1, 0,
                            graph::kKineticsWindow, set, 1, 1, installed);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(set.Slot[k].Header.YUnit, c.units[k]) << c.name << k;
  }
}

}  // namespace
