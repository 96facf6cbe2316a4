// Simulation set-up, user formulas, resampling parameters, Tramsel import and export defaults.

#include "catalogue_fixture.h"

namespace {

using fxtest::CatalogueTest;

// Checks how settings travel between the profile file and the program's global parameter
// structures. A test either writes profile text, calls a read function and looks at the globals,
// or fills the globals, calls a write function and searches the file's bytes through has().
// Several tests do both, so that a value has to survive the round trip. The globals in fit, io and
// core are the only link between the calls, so each test sets what it depends on before it reads
// or writes.
class AnalysisSettingsTest : public CatalogueTest {
 protected:
  std::string profile() { return fxtest::ReadBytes(prof); }
  // The added line end anchors the match at its end only: "Noise=2, 0.25" does not match a line
  // going on with more digits, but a key may match as the tail of a longer key. An argument with
  // several lines also proves that the keys stand next to each other in that order.
  bool has(const std::string& line) { return profile().find(line + "\r\n") != std::string::npos; }
};

TEST_F(AnalysisSettingsTest, DefaultsOnMissingFile) {
  app::ReadSimulationSettings();
  app::ReadImportTramselSettings();
  app::InitExportDefaults();
  const auto& sim = fit::gSimulationParams;
  EXPECT_EQ(sim.Model, 'e');
  EXPECT_FLOAT_EQ(sim.Ampl[1], 1);
  EXPECT_FLOAT_EQ(sim.Ampl[2], 0);
  EXPECT_FLOAT_EQ(sim.Ampl[3], 0);
  EXPECT_FLOAT_EQ(sim.RateCte[1], 1);
  EXPECT_FLOAT_EQ(sim.RateCte[2], 0);
  EXPECT_FLOAT_EQ(sim.RateCte[3], 0);
  EXPECT_FLOAT_EQ(sim.FirstX, 0);
  EXPECT_FLOAT_EQ(sim.Points, 100);
  EXPECT_FLOAT_EQ(sim.XStep, 0.1f);
  EXPECT_FLOAT_EQ(sim.FlowTime, 0);
  EXPECT_EQ(sim.AddNoise, 0);
  EXPECT_EQ(sim.UnitY, "Volt");
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_DOUBLE_EQ(sim.FormulaParam[i], 1);
  // One empty formula, current, without parameters.
  EXPECT_EQ(fit::gFormulaCount, 0);
  EXPECT_EQ(fit::gCurrentFormula, 1);
  // Formulas are indexed from 1, so the single empty formula needs two elements, with element 0
  // unused. It exists although the count is 0.
  ASSERT_EQ(fit::gFormulas.size(), 2u);
  EXPECT_EQ(fit::gFormulas[1].NbParam, 0);
  EXPECT_EQ(fit::gFormulas[1].Formula, "");
  EXPECT_EQ(fit::gFormulaCode.RowCount, 0);
  const auto& proc = fit::gProcessingParams;
  EXPECT_EQ(proc.ReductionFactor, 1);
  EXPECT_FLOAT_EQ(proc.StopTime, 0);
  EXPECT_FLOAT_EQ(proc.DeadTime, 0);
  EXPECT_EQ(proc.PointsPerDecade, 10);
  EXPECT_EQ(proc.SmoothingPoints, 5);
  const auto& t = io::gTramselImportSettings;
  EXPECT_EQ(t.TimeSlice, -1);
  EXPECT_FLOAT_EQ(t.WaveStart, -1);
  EXPECT_FLOAT_EQ(t.BandWidth, -1);
  EXPECT_FLOAT_EQ(t.TimeStart, -1);
  EXPECT_FLOAT_EQ(t.TimeWindow, -1);
  const auto& d = io::gDicroprotParams;
  EXPECT_EQ(d.ProteinName, "Name");
  EXPECT_FLOAT_EQ(d.LightPathMm, 1);
  EXPECT_EQ(d.ResidueCount, 100);
  EXPECT_FLOAT_EQ(d.Concentration, 1);
  EXPECT_FLOAT_EQ(d.MolecularWeight, 10000);
  EXPECT_EQ(d.ConcentrationIsMgPerMl, -1);
}

// The lists know only "." as the decimal mark; the other numbers follow the locale.
TEST_F(AnalysisSettingsTest, ListsUseTheDotOnly) {
  // A list is split at a comma followed by a space, so "0,5, 2.5, 3" has three pieces: "0,5",
  // "2.5" and "3". They fill amplitude 1, rate 1 and amplitude 2 in turn, and nothing is left for
  // rate 2.
  writeProfile(
      "[Simulation]\r\nExponentials=0,5, 2.5, 3\r\nBaseLine=1.5, 2, 9\r\n"
      "SamplingParam=1, 200, 0.05\r\nNoise=1.5, 0.25\r\nFormulaParam3=0,5\r\n");
  app::ReadSimulationSettings();
  const auto& sim = fit::gSimulationParams;
  EXPECT_FLOAT_EQ(sim.Ampl[1], 0);  // "0,5" is read up to its comma
  EXPECT_FLOAT_EQ(sim.RateCte[1], 2.5f);
  EXPECT_FLOAT_EQ(sim.Ampl[2], 3);
  EXPECT_FLOAT_EQ(sim.RateCte[2], 0);  // a missing piece is 0
  EXPECT_FLOAT_EQ(sim.Slope, 1.5f);
  EXPECT_FLOAT_EQ(sim.Offset, 2);  // the rest "2, 9" read as one number
  EXPECT_FLOAT_EQ(sim.XStep, 0.05f);
  EXPECT_FLOAT_EQ(sim.FlowTime, 0);
  EXPECT_EQ(sim.AddNoise, 2);  // rounded, halves to the even neighbour
  EXPECT_FLOAT_EQ(sim.NoiseAmpl, 0.25f);
  // The same text "0,5" that stopped at its comma in the list above gives one half here, because
  // this key holds a single number.
  EXPECT_DOUBLE_EQ(sim.FormulaParam[3], 0.5);

  // With a comma as the separator, the lists must still be written with dots, as their commas
  // separate pieces, while the single number FormulaParam1 takes the comma.
  core::gDecimalSeparator = ",";
  fit::gSimulationParams.XStep = 0.001f;
  fit::gSimulationParams.FormulaParam[1] = 2.5;
  app::WriteSimulationSettings();
  // The file had three pieces here; the flow time, read as 0 for its missing piece, is now written
  // out as a fourth.
  EXPECT_TRUE(has("SamplingParam=1, 200, 0.001, 0"));
  EXPECT_TRUE(has("Noise=2, 0.25"));
  EXPECT_TRUE(has("FormulaParam1=2,5"));
}

// A piece beyond the range of a single keeps the default list's piece, as a setting that does not
// fit its type keeps its default: an X step of 1e39 or 1e400 became an infinity.
TEST_F(AnalysisSettingsTest, AListPieceBeyondSinglePrecisionKeepsTheDefault) {
  // A single ends near 3.4e38, so 1e39 is too large for it, and 1e400 is too large even for a
  // double. The fallback works piece by piece: in "2, 1e39, 3" only the rate returns to its
  // default of 1, and the amplitudes 2 and 3 on both sides are kept.
  writeProfile(
      "[Simulation]\r\nExponentials=2, 1e39, 3\r\nSamplingParam=1, 200, 1e400, -1e39\r\n"
      "Noise=1, 1e39\r\n");
  app::ReadSimulationSettings();
  const auto& sim = fit::gSimulationParams;
  EXPECT_FLOAT_EQ(sim.Ampl[1], 2);
  EXPECT_FLOAT_EQ(sim.RateCte[1], 1);
  EXPECT_FLOAT_EQ(sim.Ampl[2], 3);
  EXPECT_FLOAT_EQ(sim.FirstX, 1);
  EXPECT_FLOAT_EQ(sim.XStep, 0.1f);
  EXPECT_FLOAT_EQ(sim.FlowTime, 0);
  EXPECT_FLOAT_EQ(sim.NoiseAmpl, 0);
}

TEST_F(AnalysisSettingsTest, ModelTypeIsCaseSensitive) {
  // Text that is present but matches no known type gives 'u', as the lower-case spelling shows.
  // That differs from a missing key, which gives 'e'.
  for (auto [stored, model] : {std::pair{"SecondOrder", 'o'},
                               {"UserFunction", 'u'},
                               {"multiexponential", 'u'},
                               {"MultiExponential", 'e'}}) {
    writeProfile(std::string("[Simulation]\r\nType=") + stored + "\r\n");
    app::ReadSimulationSettings();
    EXPECT_EQ(fit::gSimulationParams.Model, model) << stored;
  }
  // A model letter without a stored name writes no Type line at all. The profile is emptied first,
  // because the loop above left a Type line in it that the search would find.
  fit::gSimulationParams.Model = 'x';
  writeProfile("");
  app::WriteSimulationSettings();
  EXPECT_EQ(profile().find("Type="), std::string::npos);
}

TEST_F(AnalysisSettingsTest, FormulaKeys) {
  fit::gFormulaCount = 2;
  fit::gCurrentFormula = 2;
  // Three elements for two formulas, since element 0 is unused. The parameter lists below follow
  // the same rule and start with a filler.
  fit::gFormulas.resize(3);
  fit::UserFormula& f = fit::gFormulas[2];
  f.Name = "Decay";
  f.Formula = "a * exp(-k * x) + b";
  f.Comments = "first\r\nsecond";
  f.NbParam = 3;
  f.ParamName = {"", "a", "k", "b"};
  f.ParamValue = {0, 1.5, 0.25, -3};
  f.ParamLocked = {0, 0, -1, 0};
  // A count other than 0 is set so that the check after the write can show that writing the
  // settings also clears it.
  fit::gCustomFitPrevious.Count = 3;
  app::WriteSimulationSettings();
  EXPECT_EQ(fit::gCustomFitPrevious.Count, 0);

  EXPECT_TRUE(has("[Formulas]\r\nNbFormulas=2\r\nCurFormula=2"));
  EXPECT_TRUE(has("Name2=Decay\r\nFormula2=a * exp(-k * x) + b"));
  // Four comment keys are written whatever the text holds, here two with text and two empty, which
  // is why the comment comes back with two more line breaks.
  EXPECT_TRUE(has("Comments2-1=first\r\nComments2-2=second\r\nComments2-3=\r\nComments2-4="));
  EXPECT_TRUE(has("NbParam2=3"));
  EXPECT_TRUE(has("ParamName2-1=a\r\nParamValue2-1=1.5\r\nParamLocked2-1=False"));
  EXPECT_TRUE(has("ParamName2-2=k\r\nParamValue2-2=0.25\r\nParamLocked2-2=True"));
  EXPECT_TRUE(has("ParamValue2-3=-3"));
  EXPECT_TRUE(has("Name1=\r\nFormula1="));

  restart();
  app::ReadSimulationSettings();
  ASSERT_EQ(fit::gFormulas.size(), 3u);
  const fit::UserFormula& r = fit::gFormulas[2];
  EXPECT_EQ(r.Name, "Decay");
  EXPECT_EQ(r.Formula, "a * exp(-k * x) + b");
  EXPECT_EQ(r.Comments, "first\r\nsecond\r\n\r\n");  // four lines, the last two empty
  EXPECT_EQ(r.NbParam, 3);
  ASSERT_EQ(r.ParamValue.size(), 4u);
  EXPECT_EQ(r.ParamName[3], "b");
  EXPECT_DOUBLE_EQ(r.ParamValue[2], 0.25);
  EXPECT_EQ(r.ParamLocked[2], -1);
  EXPECT_EQ(r.ParamLocked[1], 0);
  EXPECT_EQ(fit::gFormulas[1].NbParam, 0);
  // A formula without parameters gets empty lists, without even the unused element 0, so index 0
  // must not be read there.
  EXPECT_TRUE(fit::gFormulas[1].ParamName.empty());
}

TEST_F(AnalysisSettingsTest, CommentKeepsFourLines) {
  fit::gFormulaCount = 1;
  fit::gCurrentFormula = 1;
  fit::gFormulas.resize(2);
  // Six lines go in and the last two are dropped. Since line breaks are put only between the four
  // lines, the text read back ends with "4" and no break.
  fit::gFormulas[1].Comments = "1\r\n2\r\n3\r\n4\r\n5\r\n6";
  app::WriteSimulationSettings();
  EXPECT_TRUE(has("Comments1-4=4\r\nNbParam1=0"));
  EXPECT_EQ(profile().find("Comments1-5"), std::string::npos);
  EXPECT_EQ(profile().find("=5\r\n"), std::string::npos);
  app::ReadSimulationSettings();
  EXPECT_EQ(fit::gFormulas[1].Comments, "1\r\n2\r\n3\r\n4");
}

TEST_F(AnalysisSettingsTest, CurrentFormulaIsNotComparedWithTheCount) {
  // CurFormula is left out and reads as 0, although two formulas exist. The value stays 0 instead
  // of being moved to a valid formula, and no formula code is built, so code using the current
  // index must expect 0.
  writeProfile(
      "[Formulas]\r\nNbFormulas=2\r\nName1=one\r\nFormula1=x\r\nName2=two\r\n"
      "NbParam2=1\r\nParamName2-1=a\r\n");
  app::ReadSimulationSettings();
  EXPECT_EQ(fit::gFormulaCount, 2);
  EXPECT_EQ(fit::gCurrentFormula, 0);
  EXPECT_EQ(fit::gFormulas[1].Formula, "x");
  EXPECT_DOUBLE_EQ(fit::gFormulas[2].ParamValue[1], 1);  // missing value
  EXPECT_EQ(fit::gFormulaCode.RowCount, 0);
}

// A damaged or hand-edited count above 10 reads as 10 parameters: the fit window has ten rows.
TEST_F(AnalysisSettingsTest, ParameterCountAboveTenReadsAsTen) {
  std::string text =
      "[Formulas]\r\nNbFormulas=1\r\nCurFormula=1\r\nName1=many\r\nFormula1=p1*x\r\n"
      "NbParam1=11\r\n";
  for (int j = 1; j <= 11; ++j) {
    const std::string n = std::to_string(j);
    text += "ParamName1-" + n + "=p" + n + "\r\nParamValue1-" + n + "=" + n + "\r\n";
  }
  writeProfile(text);
  app::ReadSimulationSettings();
  const fit::UserFormula& f = fit::gFormulas[1];
  EXPECT_EQ(f.NbParam, 10);
  // Ten parameters plus the unused element 0 make 11; the eleventh parameter of the file is
  // dropped, and p10 is the last one kept.
  ASSERT_EQ(f.ParamName.size(), 11u);
  EXPECT_EQ(f.ParamName[10], "p10");
  EXPECT_DOUBLE_EQ(f.ParamValue[10], 10);
}

TEST_F(AnalysisSettingsTest, LockWordsAndNumbers) {
  // Any stored form of true ends up as -1, including the number 1, so a lock can be compared with
  // -1 whichever way the file spelled it.
  for (auto [stored, lock] :
       {std::pair{"True", -1}, {"-1", -1}, {"1", -1}, {"False", 0}, {"0", 0}}) {
    writeProfile(std::string("[Formulas]\r\nNbFormulas=1\r\nNbParam1=1\r\nParamLocked1-1=") +
                 stored + "\r\n");
    app::ReadSimulationSettings();
    EXPECT_EQ(fit::gFormulas[1].ParamLocked[1], lock) << stored;
  }
}

TEST_F(AnalysisSettingsTest, LongFormulaComesBackCut) {
  // The formula has 301 characters, the x and 300 plus signs. After one round trip 254 are left,
  // the x and 253 plus signs.
  const std::string longFormula = "x" + std::string(300, '+');
  fit::gFormulaCount = 1;
  fit::gCurrentFormula = 1;
  fit::gFormulas.resize(2);
  fit::gFormulas[1].Formula = longFormula;
  app::WriteSimulationSettings();
  app::ReadSimulationSettings();
  EXPECT_EQ(fit::gFormulas[1].Formula, longFormula.substr(0, 254));
}

// A line break in a formula's text would start a key of its own.
TEST_F(AnalysisSettingsTest, LineBreakInANameCannotAddAKey) {
  fit::gFormulaCount = 1;
  fit::gCurrentFormula = 1;
  fit::gFormulas.resize(2);
  // Both characters of the break turn into a space each, giving two spaces in the name, so the
  // forged count of 900 stays part of the name's value.
  fit::gFormulas[1].Name = "a\r\nNbFormulas=900";
  // A lone line feed does not separate comment lines; it becomes a space. The comment therefore
  // fills one of the four keys, and the other three come back empty.
  fit::gFormulas[1].Comments = "one\ntwo";
  app::WriteSimulationSettings();
  app::ReadSimulationSettings();
  EXPECT_EQ(fit::gFormulaCount, 1);
  EXPECT_EQ(fit::gFormulas[1].Name, "a  NbFormulas=900");
  EXPECT_EQ(fit::gFormulas[1].Comments, "one two\r\n\r\n\r\n");
}

TEST_F(AnalysisSettingsTest, TramselRoundTrip) {
  // The decimal comma is accepted on reading, but the value is written back with a dot. The three
  // keys left out of the file read as -1, and the write stores them all the same.
  writeProfile("[ImportTramsel]\r\nTimeSlice=0\r\nWaveStart=420,5\r\n");
  app::ReadImportTramselSettings();
  EXPECT_EQ(io::gTramselImportSettings.TimeSlice, 0);
  EXPECT_FLOAT_EQ(io::gTramselImportSettings.WaveStart, 420.5f);
  io::gTramselImportSettings.TimeWindow = 12.5f;
  app::WriteImportTramselSettings();
  EXPECT_TRUE(
      has("[ImportTramsel]\r\nTimeSlice=0\r\nWaveStart=420.5\r\nBandWidth=-1\r\n"
          "TimeStart=-1\r\nTimeWindow=12.5"));
}

}  // namespace
