// The logic of the acquisition set-up dialog: the period table, the time-base rows and their
// handlers, and the record that OK builds with its refusals.

#include "acq/acquisition_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "tests/daq/board_fixture.h"

namespace acq {
namespace {

using fxtest::MsgBoxAnswerer;

// The table runs in 1-2-5 steps, three entries to a decade, so an index can be worked out by hand:
// 0 is 10 us, 3 is 100 us, 6 is 1 ms, 9 is 10 ms, 12 is 100 ms, 15 is 1 s and 18 is 10 s. The
// other tests here use these bare indices.
TEST(SamplingPeriods, ListTextAndNearestEntry) {
  const std::string list = SamplingPeriodListText(false);
  // The micro sign is the single byte B5, not its two-byte UTF-8 form, which is why the prefix is
  // 13 characters long.
  EXPECT_EQ(list.substr(0, 13), " 10 \xB5s, 20 \xB5s");
  EXPECT_EQ(SamplingPeriodListText(true).substr(0, 14), " 10 us, 20 us,");
  ListControl combo;
  FillComboFromList(combo, list, -1, std::monostate{});
  ASSERT_EQ(combo.count(), kSamplingPeriodCount);
  // The blank that follows each comma in the list text must not reach the combo entry.
  EXPECT_EQ(combo.Items[6], "1 ms");
  EXPECT_EQ(combo.Items[18], "10 s");

  // By ratio, 0.003 is 1.5 times 2 ms while 5 ms is 1.67 times 0.003, so 2 ms wins. Positive
  // finite values beyond the table go to its nearer end. Zero, negative, NaN and infinite values
  // are no period at all and fall back to 10 ms, index 9; infinity therefore does not give the 10
  // s entry.
  const std::pair<float, int> cases[] = {
      {0.01f, 9},
      {0.00005f, 2},
      {10.0f, 18},   // table entries
      {0.0007f, 5},  // between 500 us and 1 ms: nearer 500 us
      {0.003f, 7},   // nearer 2 ms than 5 ms by ratio
      {1e-7f, 0},
      {100.0f, 18},  // beyond the ends
      {0.0f, 9},
      {-1.0f, 9},
      {std::numeric_limits<float>::quiet_NaN(), 9},
      {std::numeric_limits<float>::infinity(), 9},
  };
  for (const auto& [period, index] : cases) {
    EXPECT_EQ(NearestSamplingPeriodIndex(period), index) << period;
  }
}

// The dialog's state is held twice: rows is what the boxes show, work is the record being edited.
// The handlers take both, so the tests check that the two stay in step. Entries count from 1;
// element 0 of Period and Points is a filler.
class TimeBaseRowsTest : public ::testing::Test {
 protected:
  TimeBaseRowsTest() {
    work.TimeBasesNb = 1;
    work.Period = {0, 0.01f, 0.1f, 1.0f};
    // The first point lies at time 0, so 101 points at 10 ms span 100 intervals and end at 1 s.
    work.Points = {0, 101, 90, 90};
    LoadTimeBaseRows(rows, work);
  }
  TimeBaseRow& row(int i) { return rows.Row[static_cast<std::size_t>(i)]; }
  TimeBaseRows rows;
  ScopeSettings work;
};

TEST_F(TimeBaseRowsTest, DefaultRecordAndASecondRow) {
  EXPECT_EQ(row(1).PeriodIndex, 9);
  EXPECT_EQ(row(1).Start, "0");
  EXPECT_EQ(row(1).End, "1");
  EXPECT_EQ(row(1).Points, "101");
  EXPECT_FALSE(row(2).Visible);
  EXPECT_FALSE(row(3).Visible);

  CountOptionClick(rows, work, 2);
  EXPECT_EQ(work.TimeBasesNb, 2);
  EXPECT_TRUE(row(2).Visible);
  EXPECT_FALSE(row(3).Visible);
  EXPECT_EQ(row(2).Start, "1");
  // 9.955 is the 1 s start, plus 89 intervals of 0.1 s, plus 0.055 s between the two time bases,
  // which is the mean of their periods, 0.01 and 0.1 s.
  EXPECT_EQ(row(2).End, "9.955");
  EXPECT_EQ(row(2).Points, "90");
}

TEST_F(TimeBaseRowsTest, PointsAreKeptWithinTenAndEightThousand) {
  // Empty text counts as too few points. The fourteen-digit entry does not fit in 32 bits and must
  // still come out as the upper limit, not as a wrapped number.
  const std::pair<const char*, const char*> cases[] = {
      {"5", "10"}, {"9000", "8000"}, {"", "10"}, {"99999999999999", "8000"}, {"250", "250"}};
  for (const auto& [typed, kept] : cases) {
    row(1).Points = typed;
    CheckPointsEntry(rows, work, 1);
    EXPECT_EQ(row(1).Points, kept) << typed;
    // The corrected number has to reach the record as well as the box. The last case also leaves
    // 250 points in row 1 for the end time checked after the loop.
    EXPECT_EQ(work.Points[1], std::stoi(kept)) << typed;
  }
  EXPECT_EQ(row(1).End, "2.49");  // 250 points at 10 ms
}

TEST_F(TimeBaseRowsTest, ALaterRowNeverSamplesFaster) {
  CountOptionClick(rows, work, 3);
  row(2).PeriodIndex = 6;  // 1 ms after 10 ms
  // The handler corrects the row that was clicked, raising it to the period of the row before it;
  // row 1 stays as it was.
  PeriodClick(rows, work, 2);
  EXPECT_EQ(row(2).PeriodIndex, 9);
  EXPECT_FLOAT_EQ(work.Period[2], 0.01f);
  EXPECT_EQ(row(2).End, FormatEndTime(TotalAcquisitionTime(2, work)));
  // Row 1 slowed down: the change ripples to rows 2 and 3.
  row(1).PeriodIndex = 13;  // 200 ms
  PeriodClick(rows, work, 1);
  EXPECT_EQ(row(2).PeriodIndex, 13);
  EXPECT_EQ(row(3).PeriodIndex, 15);  // 1 s was already slower
  EXPECT_EQ(row(3).Start, row(2).End);
}

TEST_F(TimeBaseRowsTest, EndTimeGivesThePoints) {
  row(1).PeriodIndex = 6;  // 1 ms
  row(1).End = "0.5";
  // Only the row's index was changed, without PeriodClick, so the handler has to take the period
  // from the row: 0.5 s / 1 ms is 500 intervals, hence 501 points.
  EndTimeToPoints(rows, work, 1);
  EXPECT_EQ(row(1).Points, "501");
  EXPECT_EQ(row(1).End, "0.5");  // as typed

  // At or before the start: 10 points and a recomputed end time.
  row(1).End = "0";
  // The minimum of 10 points spans 9 intervals of 1 ms, which gives the 0.009 s written back over
  // the typed 0.
  EndTimeToPoints(rows, work, 1);
  EXPECT_EQ(row(1).Points, "10");
  EXPECT_EQ(row(1).End, "0.009");
  // Far beyond: 8000 points.
  row(1).End = "1e30";
  // The count must be limited before it becomes an integer, since 1e33 points fit in none. 8000
  // points span 7999 intervals of 1 ms, hence 7.999.
  EndTimeToPoints(rows, work, 1);
  EXPECT_EQ(row(1).Points, "8000");
  EXPECT_EQ(row(1).End, "7.999");
}

TEST(TimeBaseRowsLoad, APeriodOutsideTheTableTakesTheNearestEntry) {
  ScopeSettings work;
  work.TimeBasesNb = 7;  // beyond the three rows
  work.Period = {0, 0.0007f, 0.0f, 3.0f};
  work.Points = {0, 100, 100, 100};
  TimeBaseRows rows;
  LoadTimeBaseRows(rows, work);
  EXPECT_EQ(rows.Row[1].PeriodIndex, 5);
  // The snapped period is written back to the record too, so the record and the list agree before
  // anything is clicked.
  EXPECT_FLOAT_EQ(work.Period[1], 0.0005f);
  EXPECT_EQ(rows.Count, 3);
  // Row 2 had no usable period: 10 ms, which also keeps it no faster than row 1.
  EXPECT_EQ(rows.Row[2].PeriodIndex, 9);
  EXPECT_EQ(rows.Row[3].PeriodIndex, 16);  // 2 s
}

// ----- OK ----------------------------------------------------------------------------------------

class SetupOkTest : public fxtest::BoardFixture {
 public:
  SetupOkTest() { init(); }
  // Kept apart from the constructor so that table-driven tests can return to the same start
  // between cases. The installation and detector sets are reset before the mode combos, which are
  // filled from them.
  void init() {
    resetAll();
    installed = core::Installation{};
    installed.externalDevice = true;
    installed.boardPresent = true;
    installed.useBoard = true;
    detectorSets = spectro::DekSetPresence{};
    form = NewAcquisitionSetupForm();
    FillModeCombos(form, kSignalFluorescence, kSignalFluorescence, 0, 0, 1, 1, 0, installed,
                   detectorSets);
    // One channel has to be selected, or OK refuses the set-up before the case under test is
    // reached.
    form.CN[1].Value = true;
    work = ScopeSettings{};
    work.TimeBasesNb = 1;
    work.Period = {0, 0.01f, 0.1f, 1.0f};
    work.Points = {0, 101, 90, 90};
    rows = TimeBaseRows{};
    LoadTimeBaseRows(rows, work);
  }
  // Fills the rows directly, without PeriodClick or CheckPointsEntry, and leaves the periods and
  // points of work alone. The values a test gives therefore reach OK uncorrected, and OK must read
  // them from the rows. The count is set first so that the rows are in use.
  void setRows(std::initializer_list<std::pair<int, const char*>> r) {
    CountOptionClick(rows, work, static_cast<std::int16_t>(r.size()));
    int i = 0;
    for (const auto& [period, points] : r) {
      ++i;
      rows.Row[static_cast<std::size_t>(i)].PeriodIndex = period;
      rows.Row[static_cast<std::size_t>(i)].Points = points;
    }
  }
  SetupOkResult ok() {
    return BuildSetupFromForm(form, rows, work, false, installed, detectorSets);
  }

  core::Installation installed;
  spectro::DekSetPresence detectorSets;
  AcquisitionSetupForm form;
  TimeBaseRows rows;
  ScopeSettings work;
};

TEST_F(SetupOkTest, BuildsTheRecordWithoutChangingAnyGlobal) {
  form.ComboMode[1].ListIndex = 2;  // absorbance
  form.TextI0[1].Text = "3.5";
  form.CN[3].Value = true;
  form.cRef[2].Value = true;
  installed.peltier = true;
  setRows({{9, "100"}, {12, "50"}});
  const ScopeSettings before = gScopeSettings;
  const SetupOkResult r = ok();
  ASSERT_TRUE(r.Commit);
  EXPECT_FALSE(r.Refusal);
  const ScopeSettings& s = r.Commit->Settings;
  EXPECT_EQ(s.Mode1, kSignalAbsorbance);
  EXPECT_EQ(s.ChannelCount, 2);
  // Selected channels are packed from entry 1 in the order of their boxes: boxes 1 and 3 become
  // entries 1 and 2.
  EXPECT_EQ(s.Channels[1], 1);
  EXPECT_EQ(s.Channels[2], 3);
  EXPECT_EQ(s.Chsetnb, 2);
  // The temperature input counts among the sampled inputs but not among the selected channels, so
  // ChCount is 3 while ChannelCount stays 2.
  EXPECT_EQ(s.ChCount, 3);  // the temperature input appended
  EXPECT_EQ(s.Ch[3], 4);
  EXPECT_EQ(s.TimeBasesNb, 2);
  EXPECT_FLOAT_EQ(s.Period[2], 0.1f);
  EXPECT_EQ(s.Points[2], 50);
  EXPECT_EQ(s.Reference2, core::kTrue);
  EXPECT_FLOAT_EQ(r.Commit->References.V0[1], 3.5f);
  EXPECT_EQ(gScopeSettings.TimeBasesNb, before.TimeBasesNb);
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.V0[1], 0);
}

TEST_F(SetupOkTest, RefusalsOfTheTimeBases) {
  struct Case {
    const char* what;
    std::function<void(SetupOkTest&)> set;
    std::string text;  // empty: accepted
    bool warning;
  };
  // Adds three channels to the one init() selects.
  auto three = [](SetupOkTest& t) {
    t.form.CN[2].Value = true;
    t.form.CN[3].Value = true;
    t.form.CN[4].Value = true;  // four inputs
  };
  // The cases sit on both sides of each limit. A total of 9000 points is refused though each row
  // is within its own limit, while exactly 8000 passes. With four inputs 20 us is refused and 50
  // us passes. For the J-810 without a board, 200 us is refused and 500 us passes.
  const Case cases[] = {
      {"three rows of 3000",
       [](SetupOkTest& t) {
         t.setRows({{9, "3000"}, {9, "3000"}, {9, "3000"}});
       },
       "Too many sampling points", true},
      {"2000 + 3000 + 3000",
       [](SetupOkTest& t) {
         t.setRows({{9, "2000"}, {9, "3000"}, {9, "3000"}});
       },
       "", false},
      {"10 us with four inputs",
       [three](SetupOkTest& t) {
         three(t);
         t.setRows({{0, "100"}});
       },
       "Only 2 channels available with high speed acquisition", false},
      {"20 us with four inputs",
       [three](SetupOkTest& t) {
         three(t);
         t.setRows({{1, "100"}});
       },
       "Only 2 channels available with high speed acquisition", false},
      {"50 us with four inputs",
       [three](SetupOkTest& t) {
         three(t);
         t.setRows({{2, "100"}});
       },
       "", false},
      {"J-810 serial at 200 us",
       [](SetupOkTest& t) {
         t.installed.j810 = true;
         t.installed.boardPresent = false;
         t.setRows({{4, "100"}});
       },
       "J-810 acquisition period must be at least 500us.", false},
      {"J-810 serial at 500 us",
       [](SetupOkTest& t) {
         t.installed.j810 = true;
         t.installed.boardPresent = false;
         t.setRows({{5, "100"}});
       },
       "", false},
  };
  for (const Case& c : cases) {
    // A case changes the form and the installation as well as the rows, so each one starts afresh.
    init();
    c.set(*this);
    const SetupOkResult r = ok();
    if (c.text.empty()) {
      EXPECT_TRUE(r.Commit) << c.what;
      EXPECT_FALSE(r.Refusal) << c.what;
    } else {
      EXPECT_FALSE(r.Commit) << c.what;
      ASSERT_TRUE(r.Refusal) << c.what;
      EXPECT_EQ(r.Refusal->Text, c.text) << c.what;
      EXPECT_EQ(r.Refusal->Warning, c.warning) << c.what;
    }
  }
}

// A fast first time base and slow later ones make the board sample every time base at the fast
// period: a scan count beyond 32 bits, or a buffer beyond the board layer's bound, is refused.
TEST_F(SetupOkTest, ASetUpTheBoardCannotCountOrBufferIsRefused) {
  // The points total exactly 8000, so the limit on points does not refuse this first. 7980 points
  // of 10 s are 79800 s, and at 10 us that exceeds the 4.29e9 a 32-bit count can hold.
  setRows({{0, "10"}, {0, "10"}, {18, "7980"}});  // 10 us, then 10 s: 7.98e9 scans
  SetupOkResult r = ok();
  ASSERT_TRUE(r.Refusal);
  EXPECT_NE(r.Refusal->Text.find("more than the board can count"), std::string::npos);
  EXPECT_TRUE(r.Refusal->Warning);

  // This count fits in 32 bits, so only the buffer's size can refuse it. The accepted set-up below
  // differs in its second period alone, which makes the scans ten times fewer.
  setRows({{3, "10"}, {15, "7990"}});  // 100 us, then 1 s: 8e7 scans, a 2.5 GB buffer
  r = ok();
  ASSERT_TRUE(r.Refusal);
  EXPECT_NE(r.Refusal->Text.find("MB"), std::string::npos);

  setRows({{3, "10"}, {12, "7990"}});  // 100 us, then 100 ms: fits
  EXPECT_TRUE(ok().Commit);
}

TEST_F(SetupOkTest, NoChannelIsRefusedWithTheWarning) {
  MsgBoxAnswerer answers;
  form.CN[1].Value = false;
  const SetupOkResult r = ok();
  EXPECT_FALSE(r.Commit);
  // This refusal is shown in a message box while the record is being built, so the result carries
  // neither a record nor a refusal. A caller must take that pair as refused and already told.
  EXPECT_FALSE(r.Refusal);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"There is no selected channel"});
}

// The mode decides where a box's value goes. In CD the first box is the CD offset and the second
// is V0, whereas in absorbance the first box is V0. In fluorescence the two boxes are the zeros A
// and B. The gain list counts from 0 and the stored index from 1.
TEST_F(SetupOkTest, ReferencesAndGainIndexByMode) {
  form.ComboMode[1].ListIndex = 3;  // CD
  form.TextI0[1].Text = "0.25";
  form.Text2I0[1].Text = "4";
  form.ComboMode[2].ListIndex = 0;  // fluorescence: offsets
  form.TextI0[2].Text = "0.1";
  form.Text2I0[2].Text = "0.2";
  form.Listgaincd[1].ListIndex = 2;
  const SetupOkResult r = ok();
  ASSERT_TRUE(r.Commit);
  const spectro::ChannelReferences& refs = r.Commit->References;
  EXPECT_FLOAT_EQ(refs.CD0[1], 0.25f);
  EXPECT_FLOAT_EQ(refs.V0[1], 4);
  EXPECT_FLOAT_EQ(refs.ZeroA[2], 0.1f);
  EXPECT_FLOAT_EQ(refs.ZeroB[2], 0.2f);
  EXPECT_EQ(r.Commit->GainIndex, 3);
}

// A reference level or G factor single precision cannot hold is refused, naming its box and its
// set, and nothing is built: 1e39 V was kept as an infinity, 1e-50 V as 0.
TEST_F(SetupOkTest, AReferenceSinglePrecisionCannotHoldIsRefused) {
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  const std::string tooSmall = " is too small for single precision, which would keep it as 0.";
  // Finds the combo row by its signal type, so the cases do not depend on the order of the modes.
  // A mode that is not offered gives a row past the end, which the check of selectedData() in the
  // loop catches.
  const auto modeRow = [&](SignalType type) {
    const auto& data = form.ComboMode[1].ItemData;
    return static_cast<int>(std::find(data.begin(), data.end(), type) - data.begin());
  };
  // Both numbers are ordinary in double precision: 1e39 lies above the single-precision maximum of
  // about 3.4e38, and 1e-50 below its smallest nonzero value of about 1.4e-45. The refusal quotes
  // the text as typed.
  const struct {
    const char* what;
    SignalType mode;
    std::function<void(AcquisitionSetupForm&)> type;
    std::string text;
  } cases[] = {
      {"absorbance V0", kSignalAbsorbance,
       [](AcquisitionSetupForm& f) { f.TextI0[1].Text = "1e39"; },
       "The value 1e39 of V0 (V) of set 1" + beyond},
      {"CD V0", kSignalCD, [](AcquisitionSetupForm& f) { f.Text2I0[1].Text = "1e-50"; },
       "The value 1e-50 of V2 (V) of set 1" + tooSmall},
      {"anisotropy G", kSignalAnisotropy, [](AcquisitionSetupForm& f) { f.TextG[1].Text = "1e39"; },
       "The value 1e39 of G factor of set 1" + beyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    init();
    form.ComboMode[1].ListIndex = modeRow(c.mode);
    ASSERT_EQ(form.ComboMode[1].selectedData(), c.mode);
    c.type(form);
    const SetupOkResult r = ok();
    EXPECT_FALSE(r.Commit);
    ASSERT_TRUE(r.Refusal);
    EXPECT_EQ(r.Refusal->Text, c.text);
  }
}

TEST(DeviceFlagsTest, GainIndexIsKeptToTheRangesOfTheDetector) {
  core::Installation installed;
  spectro::DekSetPresence sets;
  EXPECT_EQ(OfferedGainIndex(0, installed, sets), 1);
  EXPECT_EQ(OfferedGainIndex(5, installed, sets), 5);
  EXPECT_EQ(OfferedGainIndex(9, installed, sets), 5);
  // The ZEL-450 alone leaves five ranges. The limit drops to 4 once set 1 also holds a DEK-450,
  // and an index of 5 is then lowered to 4.
  installed.zel450 = true;
  EXPECT_EQ(OfferedGainIndex(5, installed, sets), 5);  // no DEK-450 on set 1
  sets.Dek450OnSet1 = core::kTrue;
  EXPECT_EQ(OfferedGainIndex(5, installed, sets), 4);
}

}  // namespace
}  // namespace acq
