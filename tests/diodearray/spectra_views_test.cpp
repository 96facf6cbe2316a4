// Slices of the spectra matrix, the index rules of the "At" box and the step buttons, the 3-D
// axis ranges, the running average and the Save + names of the diode-array window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/data3d.h"
#include "data/data_state.h"
#include "data/loaded_file.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/spectra_saving.h"
#include "diodearray/spectra_views.h"
#include "graph/save_dispatch.h"
#include "msgbox_answerer.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using diodearray::DiodeArraySpectra;

// 4 pixels (400.0, 400.5, 401.0, 401.5 nm) x 5 spectra (0.01 .. 0.05 s); value = 10 p + t.
DiodeArraySpectra SmallSet() {
  DiodeArraySpectra s;
  s.Spectra.resize(4, 5);
  // Half-nanometre steps have an exact binary form, so the tests can compare these wavelengths
  // with EXPECT_EQ.
  for (int p = 0; p < 4; ++p) s.Spectra.Wavelengths[p] = 400.0 + 0.5 * p;
  for (int t = 0; t < 5; ++t) s.Spectra.Times[t] = 0.01 * (t + 1);
  // With t below 10 the value names its own cell: 34 can only be pixel 3, spectrum 4. A slice
  // taken along the wrong axis or from a neighbouring row shows up at once.
  for (int p = 0; p < 4; ++p)
    for (int t = 0; t < 5; ++t) s.Spectra.value(p, t) = 10 * p + t;
  s.SpectraPresent = 1;
  s.NothingAcquired = 0;
  return s;
}

// The two axes round differently: 0.029 s is nearer to 0.03 but gives the earlier 0.02 (index 1),
// while 400.96 nm gives the nearer 401.0 (index 2). Values beyond either end give the end point,
// so 9 s gives index 4 and 399 nm index 0.
TEST(DiodeArraySlices, TypedValuesSelectAnExistingPoint) {
  const DiodeArraySpectra s = SmallSet();
  struct Case {
    const char* text;
    // True reads the text as a time and picks a spectrum; false reads it as a wavelength and picks
    // a pixel.
    bool spectrum;
    std::int32_t index;
  } cases[] = {
      {"0", true, 0},         {"-3", true, 0},   {"0.029", true, 1},  // the earlier time
      {"0.03", true, 2},      {"9", true, 4},    {"abc", true, 0},    // not a number: 0
      {"0.0405xyz", true, 3}, {"399", false, 0}, {"400.74", false, 1},
      {"400.96", false, 2},   {"1e3", true, 4},  {"", false, 0},
  };
  // The slice stands elsewhere (0.5 s, 0.5 nm): every text is read as typed.
  for (const auto& c : cases) {
    // A new object for each text, so that a refusal noted for one case could not be taken for the
    // next one's.
    core::TypedSingles narrow;
    EXPECT_EQ(diodearray::SliceIndexForText(c.text, c.spectrum, s.Spectra, 0.5f, narrow), c.index)
        << c.text;
    EXPECT_FALSE(narrow.refused());
  }
  core::TypedSingles narrow;
  // An empty matrix has no point to select, so the answer is -1 and not the index 0 that
  // unreadable text gives.
  EXPECT_EQ(diodearray::SliceIndexForText("1", true, data::Data3D{}, 0.5f, narrow), -1);
}

// A step past an end stops on it: 7 - 10 gives 0, and 11 + 10 with last index 20 gives 20. When k
// already stands at that end the result is -1, which tells "no move" apart from a move to index 0.
TEST(DiodeArraySlices, StepButtonsStopAtBothEnds) {
  struct Case {
    std::int32_t k, last;
    int step;
    std::int32_t expected;
  } cases[] = {
      {7, 20, -10, 0},  {0, 20, -1, -1}, {0, 20, -10, -1}, {5, 20, -1, 4},
      {11, 20, 10, 20}, {20, 20, 1, -1}, {20, 20, 10, -1}, {3, 20, 1, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(diodearray::StepSliceIndex(c.k, c.last, c.step), c.expected)
        << c.k << " step " << c.step;
}

// The slice arrays count from 1, so X[4] and Y[4] are the last of four points. The spectrum at
// index 2 (0.03 s) ends with value(3, 2) = 32, and the pixel at index 1 (400.5 nm) ends with
// value(1, 4) = 14.
TEST(DiodeArraySlices, SpectrumAndTimeSlicesWithTheirHeaders) {
  DiodeArraySpectra s = SmallSet();
  data::PlotSet set;
  // The caller supplies the Y unit in the set; the extraction carries it into the slice's header.
  set.YUnit = "UA";
  ASSERT_TRUE(diodearray::ExtractSliceData(s, 2, 2, true, set));
  const data::DataSet& spectrum = set.Slot[1];
  ASSERT_EQ(spectrum.PointCount, 4);
  EXPECT_EQ(spectrum.X[4], 401.5);
  EXPECT_EQ(spectrum.Y[4], 32);
  EXPECT_EQ(spectrum.FileName, "TimeSlice");
  EXPECT_EQ(spectrum.Header.Comment, "Diode array time slice : time = 0.03 s");
  EXPECT_EQ(spectrum.Header.XUnit, "nm");
  EXPECT_EQ(spectrum.Header.YUnit, "UA");
  EXPECT_FLOAT_EQ(spectrum.Header.LastX, 401.5f);
  EXPECT_EQ(set.XUnit, "nm");
  EXPECT_TRUE(set.Slot[5].FileName.empty());  // slot 5 only with the average shown

  // The same set is used again, so the wave slice has to replace the time slice's points, name,
  // comment and X unit in slot 1.
  ASSERT_TRUE(diodearray::ExtractSliceData(s, 1, 1, false, set));
  EXPECT_EQ(set.Slot[1].PointCount, 5);
  EXPECT_EQ(set.Slot[1].Y[5], 14);
  EXPECT_EQ(set.Slot[1].FileName, "Spectrum");
  EXPECT_EQ(set.Slot[1].Header.Comment, "Diode array wave slice : wavelength = 400.5 nm");
  EXPECT_EQ(set.XUnit, "s");

  // A band outside the matrix changes nothing.
  EXPECT_FALSE(diodearray::ExtractSliceData(s, 4, 4, false, set));
  // The pixel indexes end at 3, so 4 is refused and the five points of the previous slice remain.
  EXPECT_EQ(set.Slot[1].PointCount, 5);
}

TEST(DiodeArraySlices, AverageSliceUsesTheAveragesOwnShape) {
  DiodeArraySpectra s = SmallSet();
  ASSERT_TRUE(diodearray::AddToAverageMatrix(s));
  s.Spectra.resize(4, 3);  // a later run of fewer spectra
  // The axes are filled for the new shape. The spectra values are not, because the checks below
  // read point counts and the average's values.
  for (int p = 0; p < 4; ++p) s.Spectra.Wavelengths[p] = 400.0 + 0.5 * p;
  for (int t = 0; t < 3; ++t) s.Spectra.Times[t] = 0.01 * (t + 1);
  // -1 stands for "on", as in the other flags here; with it the extraction also fills slot 5.
  s.AverageShown = -1;
  // Set by hand although one run was added: the header comment takes its "3 Spectra" from this
  // field.
  s.AverageCount = 3;
  data::PlotSet set;
  ASSERT_TRUE(diodearray::ExtractSliceData(s, 2, 2, false, set));
  EXPECT_EQ(set.Slot[1].PointCount, 3);
  EXPECT_EQ(set.Slot[5].PointCount, 5);  // the average keeps its 5 spectra
  // value(2, 4) of the average, a spectrum that the shortened matrix no longer has.
  EXPECT_EQ(set.Slot[5].Y[5], 24);
  EXPECT_EQ(set.Slot[5].FileName, "SpectrumAvg");
  EXPECT_EQ(set.Slot[5].Header.Comment,
            "Diode array wave slice : wavelength = 401 nm\r\nAverage from 3 Spectra");
}

TEST(DiodeArrayAxes, InitialAndFittedRanges) {
  // gDad is shared by the whole program, so its pixel table is cleared before the test and again
  // after its use.
  diodearray::ResetDiodeArrayState();
  auto w = diodearray::InitialWavelengthAxis(false, 0, 255);
  EXPECT_EQ(w.min, 400);
  EXPECT_EQ(w.max, 600);
  diodearray::gDad.PixelWavelengths = {350.7f, 351.2f, 351.9f, 352.6f};
  // Both ends lose their fraction: pixel 1 at 351.2 nm gives 351, and pixel 3 at 352.6 nm gives
  // 352.
  w = diodearray::InitialWavelengthAxis(true, 1, 2);
  EXPECT_EQ(w.min, 351);
  EXPECT_EQ(w.max, 352);                               // the pixel after the last one read
  w = diodearray::InitialWavelengthAxis(true, 1, 50);  // beyond the table: its last pixel
  EXPECT_EQ(w.max, 352);
  diodearray::ResetDiodeArrayState();

  data::Data3D d;
  d.resize(2, 2);
  d.Wavelengths = {350.4, 749.6};
  d.Times = {0, 12};
  // The fitted axis takes 749.6 up to 750, unlike the initial axis above, which cut 352.6 to 352.
  EXPECT_EQ(diodearray::FittedWavelengthAxis(d).min, 350);
  EXPECT_EQ(diodearray::FittedWavelengthAxis(d).max, 750);
  EXPECT_EQ(diodearray::FittedTimeAxis(d).max, 12);
}

// The first set becomes the average as it is, 34 in the last cell. The second holds 44 there, and
// the mean of the two is 39.
TEST(DiodeArrayAverage, RunningMeanAndShapeRefusal) {
  DiodeArraySpectra s = SmallSet();
  ASSERT_TRUE(diodearray::AddToAverageMatrix(s));
  EXPECT_EQ(s.AverageCount, 1);
  EXPECT_EQ(s.Average.value(3, 4), 34);
  for (double& v : s.Spectra.Values) v += 10;
  ASSERT_TRUE(diodearray::AddToAverageMatrix(s));
  EXPECT_EQ(s.AverageCount, 2);
  EXPECT_EQ(s.Average.value(3, 4), 39);

  const auto before = s.Average.Values;
  // Seven spectra against the average's five: the set is refused before the count or a value
  // changes.
  s.Spectra.resize(4, 7);
  EXPECT_FALSE(diodearray::AddToAverageMatrix(s));
  EXPECT_EQ(s.AverageCount, 2);
  EXPECT_EQ(s.Average.Values, before);
}

// Gives the Save + tests a temporary folder, a counter at 7 and the overwrite question switched on
// (-1). The message boxes are answered and recorded by the test.
class DiodeArraySavePlus : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path();
    plus.Folder = folder.string();
    plus.Prefix = "Run";
    plus.Counter = 7;
    // -1 means that no average series has a number yet, so the next average save takes one from
    // the counter.
    plus.AverageNumber = -1;
    plus.ConfirmOverwrite = -1;
    // This option is global and one test below turns it on, so it is set back before each test of
    // the fixture.
    data::gSaveOptions.SaveAsAscii3D = 0;
  }
  fxtest::TempDir dir;
  std::filesystem::path folder;
  data::SavePlusSettings plus;
  fxtest::MsgBoxAnswerer boxes;
};

// The second argument chooses the average and the third marks an automatic save. File names take
// the prefix in lower case and the counter in three digits: "Run" and 7 give run_007.dat.
TEST_F(DiodeArraySavePlus, CounterAverageSeriesAndNames) {
  DiodeArraySpectra s = SmallSet();
  ASSERT_TRUE(diodearray::AddToAverageMatrix(s));
  using diodearray::SaveResult;
  ASSERT_EQ(diodearray::SavePlusSpectra(s, false, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(s.DataName, (folder / "run_007.dat").string());
  EXPECT_EQ(plus.Counter, 8);
  EXPECT_EQ(s.DataSaved, -1);
  // The first average save takes number 8 for its series and moves the counter to 9. The next one
  // finds the series numbered, writes to the same file without asking and leaves the counter
  // alone.
  ASSERT_EQ(diodearray::SavePlusSpectra(s, true, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(s.AverageName, (folder / "run_avg_008.dat").string());
  EXPECT_EQ(plus.Counter, 9);
  ASSERT_EQ(diodearray::SavePlusSpectra(s, true, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(plus.Counter, 9);  // the series rewrites its own file

  data::gSaveOptions.SaveAsAscii3D = -1;
  // Ends the series, so the following save takes a new number, here 999, the highest with three
  // digits; the counter then goes round to 0.
  plus.AverageNumber = -1;
  plus.Counter = 999;
  ASSERT_EQ(diodearray::SavePlusSpectra(s, true, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(s.AverageName, (folder / "run_avg_999.fx3a").string());
  EXPECT_EQ(plus.Counter, 0);

  data::Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(s.AverageName, back, t, v));
  EXPECT_EQ(back.timeCount(), 5u);
  // The value has been through a text file, hence a tolerance in place of equality.
  EXPECT_NEAR(back.value(3, 4), 34, 1e-6);
  EXPECT_EQ(v, "UA");

  // Before any run: a beep and no file.
  DiodeArraySpectra empty;
  EXPECT_EQ(diodearray::SavePlusSpectra(empty, false, false, "s", "UA", plus),
            diodearray::SaveResult::Nothing);
  EXPECT_TRUE(boxes.shown().empty());
}

// Save + by the user, the overwrite question on, over a numbered file another save left: the
// question first; No keeps that file, saves nothing and moves the counter on, Yes replaces it.
TEST_F(DiodeArraySavePlus, SavePlusAsksBeforeItReplacesANumberedFile) {
  DiodeArraySpectra s = SmallSet();
  s.DataName = "Spectrum";
  const std::string taken = (folder / "run_007.dat").string();
  fxtest::WriteBytes(taken, "x");
  using diodearray::SaveResult;
  boxes.answer(platform::MsgResult::No);
  EXPECT_EQ(diodearray::SavePlusSpectra(s, false, false, "s", "UA", plus), SaveResult::Nothing);
  ASSERT_EQ(boxes.shown().size(), 1u);
  // The question names the file it asks about.
  EXPECT_EQ(boxes.shown()[0].text, taken + "\r\n" + graph::kSavePlusOverwriteText);
  EXPECT_EQ(boxes.shown()[0].title, " ORVEX Diode Array");
  EXPECT_EQ(fxtest::ReadBytes(taken), "x");
  EXPECT_EQ(s.DataName, "Spectrum");
  EXPECT_EQ(s.DataSaved, 0);
  // The refused number is passed over, so the next save goes to 008, which is free, and asks
  // nothing.
  EXPECT_EQ(plus.Counter, 8);
  ASSERT_EQ(diodearray::SavePlusSpectra(s, false, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(s.DataName, (folder / "run_008.dat").string());

  plus.Counter = 7;
  boxes.answer(platform::MsgResult::Yes);
  ASSERT_EQ(diodearray::SavePlusSpectra(s, false, false, "s", "UA", plus), SaveResult::Saved);
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(s.DataName, taken);
  EXPECT_NE(fxtest::ReadBytes(taken), "x");
  EXPECT_EQ(plus.Counter, 8);
}

// With the question off, an automatic save looks for the first free number: 7 and 8 are taken, so
// it uses 9 and leaves the counter at 10.
TEST_F(DiodeArraySavePlus, AutomaticSavesSkipNamesInUse) {
  DiodeArraySpectra s = SmallSet();
  plus.ConfirmOverwrite = 0;
  for (int n : {7, 8})
    std::ofstream(folder / diodearray::SavePlusSpectraName("Run", n, false, false)) << "x";
  ASSERT_EQ(diodearray::SavePlusSpectra(s, false, true, "s", "UA", plus),
            diodearray::SaveResult::Saved);
  EXPECT_EQ(s.DataName, (folder / "run_009.dat").string());
  EXPECT_EQ(plus.Counter, 10);
  std::ifstream kept(folder / "run_007.dat");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "x");

  // Takes all the numbers from 0 to 999, so the search finds none free and must end with a message
  // instead of going round for ever.
  for (int n = 0; n < 1000; ++n)
    std::ofstream(folder / diodearray::SavePlusSpectraName("Run", n, false, false)) << "x";
  s.DataName = "Spectrum";
  s.DataSaved = 0;
  EXPECT_EQ(diodearray::SavePlusSpectra(s, false, true, "s", "UA", plus),
            diodearray::SaveResult::Failed);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, diodearray::kSavePlusNamesTakenMessage);
  EXPECT_EQ(s.DataName, "Spectrum");
  EXPECT_EQ(s.DataSaved, 0);
}

// Another program takes the name as the automatic save's file is about to take it: that file
// stays as it is, and the spectra go to the next free number.
std::string gNameToTake;
void TakeTheNameAtItsRename(platform::SafeWriteStep step) {
  if (step != platform::SafeWriteStep::BeforeRename || gNameToTake.empty()) return;
  std::ofstream(gNameToTake) << "another program's";
  // Cleared after one use, so the save's second try, under number 8, meets no rival.
  gNameToTake.clear();
}

TEST_F(DiodeArraySavePlus, AutomaticSavesReplaceNoNameTakenMeanwhile) {
  DiodeArraySpectra s = SmallSet();
  plus.ConfirmOverwrite = 0;
  const std::filesystem::path taken = folder / "run_007.dat";
  gNameToTake = taken.string();
  // The name is still free when the save chooses it; the step function creates the file just
  // before the rename.
  platform::testing::SetStepFunction(TakeTheNameAtItsRename);
  const diodearray::SaveResult saved = diodearray::SavePlusSpectra(s, false, true, "s", "UA", plus);
  // Removed before the ASSERT, which would leave the test on a failure with the function still
  // installed for later tests.
  platform::testing::SetStepFunction(nullptr);
  ASSERT_EQ(saved, diodearray::SaveResult::Saved);
  EXPECT_TRUE(boxes.shown().empty());
  std::ifstream kept(taken);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "another program's");
  EXPECT_EQ(s.DataName, (folder / "run_008.dat").string());
  EXPECT_EQ(plus.Counter, 9);
  data::Data3D back;
  std::string t, v;
  EXPECT_TRUE(data::Read3DFile(s.DataName, back, t, v));
}

// The folder does not exist and the save does not create it. A failed write leaves the counter at
// 7, so a later try uses the same number.
TEST_F(DiodeArraySavePlus, FailedWriteKeepsNameAndSavedFlag) {
  DiodeArraySpectra s = SmallSet();
  s.DataName = "Spectrum";
  s.DataSaved = 0;
  plus.Folder = (folder / "missing" / "deeper").string();
  EXPECT_EQ(diodearray::SavePlusSpectra(s, false, false, "s", "UA", plus),
            diodearray::SaveResult::Failed);
  EXPECT_EQ(s.DataName, "Spectrum");
  EXPECT_EQ(s.DataSaved, 0);
  EXPECT_EQ(plus.Counter, 7);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_FALSE(diodearray::SaveShownSet(s, (folder / "no" / "x.dat").string(), "s", "UA", true));
  EXPECT_EQ(s.DataName, "Spectrum");
}

// Another program writes over the file the set was saved to (the same length, its time put
// back): Save over it asks first, a No keeps the other program's bytes, a Yes writes the set, and
// the next save, over the program's own file, asks nothing.
TEST_F(DiodeArraySavePlus, ASaveOverItsFileAnotherProgramChangedAsksFirst) {
  DiodeArraySpectra s = SmallSet();
  const std::string path = (folder / "set.dat").string();
  ASSERT_TRUE(diodearray::SaveShownSet(s, path, "s", "UA", true));
  std::string other = fxtest::ReadBytes(path);
  // Flips one bit of the last byte. With length and file time unchanged, the difference lies in
  // the content alone.
  other.back() = static_cast<char>(other.back() ^ 1);
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  boxes.answer(platform::MsgResult::No);
  EXPECT_FALSE(diodearray::SaveShownSet(s, path, "s", "UA", false));
  EXPECT_EQ(fxtest::ReadBytes(path), other);
  boxes.answer(platform::MsgResult::Yes);
  EXPECT_TRUE(diodearray::SaveShownSet(s, path, "s", "UA", false));
  EXPECT_TRUE(diodearray::SaveShownSet(s, path, "s", "UA", false));
  const std::string question = data::ChangedOnDiskQuestion(path);
  // Two questions for four saves: the first save and the one after the Yes asked nothing.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{question, question}));
  EXPECT_NE(fxtest::ReadBytes(path), other);
}

}  // namespace
