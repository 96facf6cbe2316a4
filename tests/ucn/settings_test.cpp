// The controller's settings file: defaults, read order and checks, the three writers.

#include <gmock/gmock.h>

#include "comma_locale.h"
#include "titrator/titrator_startup.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"
#include "ucn_fixture.h"

namespace {

using fxtest::UcnTest;
using ::testing::HasSubstr;

// Drives the settings file through a full cycle: text is written to disk, startUp loads it into
// the ucn globals, the globals are checked or changed, and the Save functions write them back for
// a comparison of the text. State lives in globals, so a test that loads a second time calls
// ResetUcnState first; otherwise old values could pass for values read from the file. Faulty
// entries are replaced on reading, some silently and some with a message box, which the fixture
// records in boxes.
class UcnSettingsTest : public UcnTest {};

TEST_F(UcnSettingsTest, MissingFileGivesDefaults) {
  startUp();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ucn::gMixerModel, 1);
  EXPECT_EQ(ucn::gUcnType, 1);
  EXPECT_EQ(ucn::gUcnFirmwareVersion, 0);
  EXPECT_EQ(ucn::gMicrostepsPerTurn, 3200);
  EXPECT_EQ(ucn::gSpeedMaxDefault, 30);
  EXPECT_EQ(ucn::gUcnPortNumber, 2);
  EXPECT_EQ(ucn::gUcnReceiveTimeout, 30);
  EXPECT_EQ(ucn::gUcnSendTimeout, 30);
  EXPECT_EQ(ucn::gUcnBaudRate1, 19200);
  EXPECT_EQ(ucn::gUcnBaudRate2, 57600);
  EXPECT_FALSE(ucn::gProgramLoadFolder.empty());
  EXPECT_EQ(ucn::gProgramSaveFolder, "");
  EXPECT_EQ(ucn::gCustomSyringeCount, 0);
  EXPECT_EQ(ucn::gSyringeCount, 3);
  // Positions count from 1. Volume limit and travel start equal: 2 × 79577 = 159154, the figure
  // the writer test expects for Volume1.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ucn::gSyringeAtPosition[i], 0);
    EXPECT_EQ(ucn::gVolumeLimits[i], 2 * 79577) << i;  // type 0, doubled on a type-1 controller
    EXPECT_DOUBLE_EQ(ucn::gSyringeTravel[i], 2 * 79577);
  }
  // Speed limits are loaded for all five positions, although only three syringes are in use here.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(ucn::gSpeedMin[i], 6553);
    EXPECT_EQ(ucn::gSpeedMax[i], 30);
  }
  EXPECT_EQ(ucn::gSelectedCuvette, 0);
  EXPECT_EQ(ucn::gDelayLine1, 0);
  EXPECT_EQ(ucn::gDelayLine2, 0);
  EXPECT_EQ(ucn::gEjectionDelayLine, 1);
  EXPECT_FLOAT_EQ(ucn::gPulseDelayVolume, 4);
  EXPECT_EQ(ucn::gMaxFlowPulse, 250);
  EXPECT_EQ(ucn::gPulseDuration, 1000);
  EXPECT_EQ(ucn::gPulseVolMax, 500);
  EXPECT_EQ(ucn::gAutoPulse, -1);
  EXPECT_EQ(ucn::gAccSpeedLimit, 47);
  EXPECT_EQ(ucn::gAccSpeed, 56);
  EXPECT_EQ(ucn::gAccTime, 5000);
  EXPECT_EQ(ucn::gAlimOffEnabled, -1);
  EXPECT_EQ(ucn::gTacc60, 1667);
  EXPECT_EQ(ucn::gAccLim, 1000);
  // The flow limit is inversely proportional to the speed limit of 30 checked above: 0.0628319 ×
  // 1000 / 30 is about 2.094. A speed limit of 0 would have no valid result, which is one reason
  // the reader must refuse it.
  EXPECT_NEAR(ucn::gPositionMaxFlow[1], 0.0628319 * 1000 / 30, 1e-5);
  // Ratio-mode defaults.
  EXPECT_FLOAT_EQ(ucn::gMixingProgram.fluxMaxTotal, 15);
  EXPECT_FLOAT_EQ(ucn::gMixingProgram.ratios[3], 1);
  EXPECT_EQ(ucn::gMixingProgram.timeBeforeStop, 10);
  EXPECT_EQ(ucn::gMixingProgram.ratioDefaultsPending, -1);
}

// Two things are checked: the order of the keys in a newly created file, and that loading this
// file and saving again changes no byte. The second catches a value that is altered a little on
// each start and exit.
TEST_F(UcnSettingsTest, StartAndExitWritesKeysInOrderAndReadsBackTheSame) {
  startUp();
  ucn::SaveUcnPaths();
  ucn::SaveUcnSettings();
  const std::string first = ini();
  // The order of the writers: paths first, then the settings in their own order.
  const char* order[] = {"[UcnFiles]",
                         "LoadPath=",
                         "SavePath=",
                         "PrintSequence=0",
                         "[UcnPort]",
                         "Number=2",
                         "TimeOutR=30",
                         "TimeOutS=30",
                         "Baudrate1=19200",
                         "Baudrate2=57600",
                         "[UcnDevice]",
                         "UCNType=1",
                         "UCNVersionCPU=0",
                         "Index=1",
                         "FreezeQuench=0",
                         "SequenceMode=1",
                         "HardStop=0",
                         "ManualHardStop=0",
                         "KeepHSclosed=0",
                         "UseSynchroOut=0",
                         "ManualSpeed=4",
                         "[UcnCuve]",
                         "Index=0",
                         "UseQLXMixer=0",
                         "[UcnSyringes]",
                         "n\xB0"
                         "1=0",
                         "n\xB0"
                         "3=0",
                         "[UcnLimits]",
                         "SpeedMin1=6553",
                         "SpeedMax1=30",
                         "Volume1=159154",
                         "Volume3=159154",
                         "OverheatingProtection=-1",
                         "AutoAcceleration=-1",
                         "HardStopLead=0",
                         "MaxPhaseTime=60000",
                         "TimeOpenHardStop=1000",
                         "[UcnDelaylines]",
                         "line1=0",
                         "line2=0",
                         "Ejection=1",
                         "[UcnCustomSyringe]",
                         "number=0",
                         "[UcnAcceleration]",
                         "AccSpeedLimit=47",
                         "AccSpeed=56",
                         "AccTime=5000"};
  // Each search starts where the previous key was found, so a key that stands too early is not
  // seen. This also tells apart names used in two sections, such as Index under [UcnDevice] and
  // again under [UcnCuve].
  std::size_t at = 0;
  for (const char* key : order) {
    const auto found = first.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " after offset " << at << "\n" << first;
    at = found;
  }
  EXPECT_EQ(first.find("SpeedMin4"), std::string::npos) << "positions above the syringe count";
  EXPECT_EQ(first.find("UcnPulse"), std::string::npos) << "pulse keys are not written at exit";
  EXPECT_EQ(first.find("UCNlimits"), std::string::npos);

  // Without this reset the globals would still hold the first run's values, and equal files would
  // prove nothing about reading.
  ucn::ResetUcnState();
  startUp();
  ucn::SaveUcnPaths();
  ucn::SaveUcnSettings();
  EXPECT_EQ(ini(), first);
}

// Section names match regardless of case, and existing lines stay where they are. New keys go
// below the ones already in the section, so each hand-written block must still be found in one
// piece, down to the spaces before the comment.
TEST_F(UcnSettingsTest, HandSetKeysAndOtherSectionsSurviveWrites) {
  const std::string hand =
      "[Other]\r\nfoo=bar  ; kept\r\n"
      "[UCNlimits]\r\nAlimOffEnabled=0\r\nTacc60=2000\r\nUnknown=x\r\n"
      "[UcnDevice]\r\nIndex=0\r\nMyKey=7\r\n";
  writeIni(hand);
  startUp();
  EXPECT_EQ(ucn::gAlimOffEnabled, 0);
  EXPECT_EQ(ucn::gTacc60, 2000);
  ucn::SaveUcnPaths();
  ucn::SaveUcnSettings();
  ucn::SaveUcnPulseSettings();
  const std::string after = ini();
  // [UcnLimits] and [UCNlimits] are one section: the writers add their keys to it.
  EXPECT_THAT(after, HasSubstr("[Other]\r\nfoo=bar  ; kept\r\n[UCNlimits]\r\nAlimOffEnabled=0\r\n"
                               "Tacc60=2000\r\nUnknown=x\r\n"));
  EXPECT_THAT(after, HasSubstr("[UcnDevice]\r\nIndex=0\r\nMyKey=7\r\n"));
  EXPECT_EQ(after.find("[UcnLimits]"), std::string::npos);
}

// Bad values are handled in two ways. Some are pulled to the nearest limit (AccTime 20000 to
// 10000, Volume1 -5 to 0), others fall back to the default (ManualSpeed 9 to 4, SpeedMax1 0 to
// 30). A key that is present without a usable number reads 0 and not its default, as Baudrate1
// shows.
TEST_F(UcnSettingsTest, ChecksOnRead) {
  writeIni(
      "[UcnDevice]\r\nIndex=8\r\nFreezeQuench=0\r\nManualSpeed=9\r\nHardStop=1\r\n"
      "[UcnCuve]\r\nIndex=9\r\n"
      "[UcnAcceleration]\r\nAccSpeedLimit=200\r\nAccSpeed=10\r\nAccTime=20000\r\n"
      "[UcnDelaylines]\r\nEjection=0\r\n"
      "[UcnLimits]\r\nHardStopLead=2,5\r\nSpeedMax1=0\r\nSpeedMin2=-4\r\nVolume1=-5\r\n"
      "Volume2=999999999\r\n"
      "[UcnPort]\r\nTimeOutR=\r\nNumber=99999\r\nBaudrate1=garbage\r\n");
  startUp();
  EXPECT_EQ(ucn::gMixerModel, 8);
  EXPECT_EQ(ucn::gFreezeQuench, -1) << "model 8 forces freeze-quench";
  EXPECT_EQ(ucn::gHardStop, -1) << "any non-zero value is True";
  EXPECT_EQ(ucn::gManualSpeed, 4);
  EXPECT_EQ(ucn::gSelectedCuvette, 0);
  EXPECT_EQ(ucn::gAccSpeedLimit, 100);
  EXPECT_EQ(ucn::gAccSpeed, 30);
  EXPECT_EQ(ucn::gAccTime, 10000);
  EXPECT_EQ(ucn::gEjectionDelayLine, 1);
  EXPECT_FLOAT_EQ(ucn::gHardStopLead, 2.5f);
  EXPECT_EQ(ucn::gSpeedMax[1], 30);
  EXPECT_EQ(ucn::gSpeedMin[2], 6553);
  EXPECT_EQ(ucn::gVolumeLimits[1], 0);
  EXPECT_EQ(ucn::gVolumeLimits[2], 2 * 79577) << "clamped to the travel of type 0";
  EXPECT_EQ(ucn::gUcnReceiveTimeout, 0) << "present but empty reads 0";
  EXPECT_EQ(ucn::gUcnPortNumber, 32767) << "clamped to the Integer range";
  EXPECT_EQ(ucn::gUcnBaudRate1, 0);
  EXPECT_TRUE(boxes.shown().empty());
  // The corrected values are what gets saved, so the out-of-range entries are gone from the file
  // after one start and exit.
  ucn::SaveUcnSettings();
  EXPECT_THAT(ini(), HasSubstr("AccTime=10000"));
  EXPECT_THAT(ini(), HasSubstr("AccSpeed=30"));
}

TEST_F(UcnSettingsTest, BadMixerAndSyringeIndexesAreReported) {
  // The strings are split after \xB0 because a hex escape takes in all hex digits that follow it;
  // "\xB01" would be read as one character.
  writeIni(
      "[UcnDevice]\r\nIndex=15\r\n[UcnCustomSyringe]\r\nnumber=3\r\n"
      "[UcnSyringes]\r\nn\xB0"
      "1=-1\r\nn\xB0"
      "2=20\r\nn\xB0"
      "3=19\r\n");
  startUp();
  // The device box comes first, then one box for each bad syringe position. Index 19 passes
  // without a box: with three custom types it is the highest valid index, so 20 is one too many.
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[0].text, "Invalid device index (set to default) !");
  EXPECT_EQ(boxes.shown()[0].title, "Error ! ");
  EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(boxes.shown()[1].text, "Invalid syringe index (set to default) !");
  EXPECT_EQ(boxes.shown()[1].icon, platform::MsgIcon::None);
  EXPECT_EQ(boxes.shown()[2].text, "Invalid syringe index (set to default) !");
  EXPECT_EQ(ucn::gMixerModel, 1);
  EXPECT_EQ(ucn::gSyringeAtPosition[1], 0);
  EXPECT_EQ(ucn::gSyringeAtPosition[2], 0);
  EXPECT_EQ(ucn::gSyringeAtPosition[3], 19);

  // A fourth custom type makes 20 a valid index.
  boxes.clear();
  // The file names only the number of custom types, so the description and travel checked below
  // are the program's defaults for the fourth one.
  writeIni(
      "[UcnCustomSyringe]\r\nnumber=4\r\n[UcnSyringes]\r\nn\xB0"
      "2=20\r\n");
  ucn::ResetUcnState();
  startUp();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ucn::gSyringeAtPosition[2], 20);
  EXPECT_EQ(ucn::gSyringeTypes[20].description, "4 ml");
  EXPECT_DOUBLE_EQ(ucn::gSyringeTravel[2], 22320) << "custom travel is never doubled";
}

// The catalogue has ten custom places, numbered from 0, so Diameter10 is already past the last
// one. The count is limited to 0 to 10 before it can serve as a loop bound or extend the range of
// valid syringe indexes.
TEST_F(UcnSettingsTest, CustomSyringeCountIsKeptInsideTheCatalogue) {
  writeIni("[UcnCustomSyringe]\r\nnumber=500\r\nDiameter10=5\r\n");
  startUp();
  EXPECT_EQ(ucn::gCustomSyringeCount, 10);
  writeIni("[UcnCustomSyringe]\r\nnumber=-3\r\n");
  ucn::ResetUcnState();
  startUp();
  EXPECT_EQ(ucn::gCustomSyringeCount, 0);
}

// Defaults depend on the mixer model, so the model must be known before the other keys are read.
// Model 6 gives position 5 a tenfold SpeedMin, 65530 instead of 6553; model 5 turns both delay
// lines to 1, and the pulse delay volume then appears in two of its mixer volumes.
TEST_F(UcnSettingsTest, ModelDependentDefaults) {
  writeIni("[UcnDevice]\r\nIndex=6\r\n");
  startUp();
  EXPECT_EQ(ucn::gSpeedMin[4], 6553);
  EXPECT_EQ(ucn::gSpeedMin[5], 65530);
  writeIni("[UcnDevice]\r\nIndex=5\r\n[UcnPulse]\r\nVoldelay=7.5\r\n");
  ucn::ResetUcnState();
  startUp();
  EXPECT_EQ(ucn::gDelayLine1, 1);
  EXPECT_EQ(ucn::gDelayLine2, 1);
  EXPECT_FLOAT_EQ(ucn::gMixerVolumes.own[1][13], 7.5f);
  EXPECT_FLOAT_EQ(ucn::gMixerVolumes.own[1][14], 7.5f);
}

// The writer finds an existing key regardless of case and keeps the spelling in the file. Two
// spellings side by side would leave it open which value the next start takes.
TEST_F(UcnSettingsTest, PulseWriterUpdatesAHandWrittenAutoPulseKey) {
  writeIni("[UcnPulse]\r\nAutoPulse=0\r\n");
  startUp();
  EXPECT_EQ(ucn::gAutoPulse, 0);
  ucn::gAutoPulse = -1;
  ucn::SaveUcnPulseSettings();
  const std::string text = ini();
  EXPECT_THAT(text, HasSubstr("AutoPulse=-1"));
  EXPECT_EQ(text.find("Autopulse"), std::string::npos) << "no second key";
}

// Reading covers all five positions, but writing stops at the syringe count, two for model 0. The
// entries for positions 4 and 5 therefore survive untouched, and no SpeedMin3 is added.
TEST_F(UcnSettingsTest, TwoSyringeModelKeepsKeysOfHigherPositions) {
  writeIni("[UcnDevice]\r\nIndex=0\r\n[UcnLimits]\r\nSpeedMin4=7000\r\nSpeedMax5=44\r\n");
  startUp();
  EXPECT_EQ(ucn::gSpeedMin[4], 7000);
  EXPECT_EQ(ucn::gSpeedMax[5], 44);
  ucn::SaveUcnSettings();
  const std::string text = ini();
  EXPECT_THAT(text, HasSubstr("SpeedMin4=7000"));
  EXPECT_THAT(text, HasSubstr("SpeedMax5=44"));
  EXPECT_EQ(text.find("SpeedMin3"), std::string::npos);
}

TEST_F(UcnSettingsTest, SinglesUseTheLocaleMarkAndReadEither) {
  startUp();
  core::gDecimalSeparator = ",";
  ucn::gHardStopLead = 2.5f;
  ucn::SaveUcnSettings();
  EXPECT_THAT(ini(), HasSubstr("HardStopLead=2,5"));
  // The mark is set back to a point before loading, so the 2.5 below shows that a comma is
  // accepted whatever the current mark is.
  core::gDecimalSeparator = ".";
  ucn::ResetUcnState();
  startUp();
  EXPECT_FLOAT_EQ(ucn::gHardStopLead, 2.5f);
}

// Qt sets the C library's locale from the user's environment: a German one must not garble
// the numbers written (a custom syringe of 7.3 mm was stored as "7,," and read back as 7).
TEST_F(UcnSettingsTest, ACommaLocaleWritesTheBytesOfTheCLocale) {
  // Both runs load the same text and change the same values. The path is switched only after
  // loading, so each save goes to a file of its own and the two results can be compared byte by
  // byte.
  auto save = [this](const std::string& name) {
    writeIni(
        "[UcnCustomSyringe]\r\nnumber=1\r\nID0=custom\r\nDiameter0=7.3\r\n"
        "ScrewPitch0=0.5\r\nVolume0=1000\r\n");
    ucn::ResetUcnState();
    startUp();
    ucn::gHardStopLead = 2.25f;
    ucn::gPulseDelayVolume = 0.125f;
    core::gUcnSettingsPath = dir.file(name);
    ucn::SaveUcnSettings();
    return ini();
  };
  // This reference must be saved before the CommaLocale object below exists; otherwise both files
  // would be written under the same locale and would agree even if wrong.
  const std::string plain = save("c.ini");
  fxtest::CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  const std::string german = save("comma.ini");
  EXPECT_EQ(german, plain);
  EXPECT_THAT(german, HasSubstr("Diameter0=7.3\r\n"));
  EXPECT_THAT(german, HasSubstr("HardStopLead=2.25\r\n"));
  // The comma locale is still in force here, so reading is tested under it as well as writing. The
  // first custom type sits directly after the built-in ones.
  ucn::ResetUcnState();
  startUp();
  EXPECT_FLOAT_EQ(ucn::gSyringeTypes[ucn::kBuiltinSyringeCount].diameter, 7.3f);
}

TEST_F(UcnSettingsTest, UnwritableFileIsReportedOnceAndLeftIntact) {
  writeIni("[UcnPort]\r\nNumber=3\r\n");
  startUp();
  // The folder does not exist, so the save fails. Many keys are written in one save, yet the user
  // must see a single box and not one per key.
  core::gUcnSettingsPath = dir.file("missing-folder/fxucn.ini");
  ucn::SaveUcnSettings();
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_THAT(boxes.shown()[0].text, HasSubstr("could not be written"));
}

TEST_F(UcnSettingsTest, GarbageFilesStartWithCheckedValues) {
  // The first text needs an explicit length because it begins with a NUL, where a plain C string
  // would end. The others hold numbers beyond the range of a double or a float, and one that is
  // not a number.
  const std::string cases[] = {
      std::string("\0\x01\xff[\r\n=\r\n[UcnDevice\r\nIndex", 20),
      "[UcnDevice]\r\nIndex=1e400\r\nUCNType=-1e400\r\n[UcnSyringes]\r\nn\xB0"
      "1=nan\r\n",
      "[UcnLimits]\r\nSpeedMax1=" + std::string(300, '9') + "\r\n",
      "[UcnCustomSyringe]\r\nnumber=10\r\nDiameter3=-1e300\r\nScrewPitch3=1e300\r\n",
  };
  for (const std::string& text : cases) {
    writeIni(text);
    ucn::ResetUcnState();
    startUp();
    // Only ranges are checked, not exact values. The model and syringe numbers select table
    // entries and the speeds must be positive, so these bounds have to hold whatever the file
    // contains.
    EXPECT_GE(ucn::gMixerModel, 0);
    EXPECT_LT(ucn::gMixerModel, ucn::kMixerModelCount);
    for (int i = 1; i <= ucn::gSyringeCount; ++i) {
      EXPECT_GE(ucn::gSyringeAtPosition[i], 0);
      EXPECT_GT(ucn::gSpeedMax[i], 0);
      EXPECT_GT(ucn::gSpeedMin[i], 0);
    }
  }
}

TEST_F(UcnSettingsTest, TitratorSettings) {
  titrator::ResetTitratorState();
  writeIni("[Titrator]\r\nUseTitrator=1\r\nPushFlowRate=12,5\r\n[UcnDevice]\r\nIndex=13\r\n");
  startUp();
  // This has to follow startUp, since the mixer model decides whether the titrator mode is
  // allowed: the same UseTitrator=1 gives 0 with model 13 and -1 with the default model.
  titrator::ReadTitratorSettings();
  EXPECT_EQ(titrator::gTitratorMode, 0) << "model 13 allows no titrator";
  EXPECT_FLOAT_EQ(titrator::gPushFlowRate, 12.5f);
  EXPECT_FLOAT_EQ(titrator::gPullFlowRate, 100);
  EXPECT_EQ(titrator::SequenceButtonCaption(), "Mixing Sequence");

  writeIni("[Titrator]\r\nUseTitrator=1\r\n");
  ucn::ResetUcnState();
  startUp();
  titrator::ReadTitratorSettings();
  EXPECT_EQ(titrator::gTitratorMode, -1);
  EXPECT_EQ(titrator::SequenceButtonCaption(), "Titrator");
  titrator::gPullFlowRate = 50;
  titrator::SaveTitratorSettings();
  // The file said 1, but True is stored as -1. PushFlowRate is 100 and not the earlier 12.5,
  // because a missing key puts the default back on reading.
  EXPECT_THAT(ini(), HasSubstr("UseTitrator=-1\r\nPushFlowRate=100\r\nPullFlowRate=50\r\n"));
}

}  // namespace
