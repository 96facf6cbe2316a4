// The conductimetry settings file, the parameter tables handed to the library, the range
// names and the technique file names.

#include <gtest/gtest.h>

#include <cstring>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "tests/app/catalogue_fixture.h"

namespace cond {
namespace {

// Takes the conductimetry settings from fxcond.ini into the global gConductimetrySettings, back to
// the file, and on into the parameter entries handed to the potentiostat library. The fixture
// tests load and save in a temporary settings folder. The plain tests after them check the range
// names, the technique paths and the protocol tables without that fixture, so they set the global
// state they need and clear it again themselves. Order matters throughout: a load overwrites the
// whole shared structure, and the tables must be filled after the settings are assigned.
class CondSettingsTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override { CatalogueTest::SetUp(); }
  void TearDown() override { CatalogueTest::TearDown(); }
  std::string ini() const { return dir.file("fxcond.ini"); }
};

TEST_F(CondSettingsTest, NoFileGivesTheDefaultsAndLinkStateZero) {
  // Starts from 2, the failed state, so the 0 expected below can only come from the load itself.
  gConductimeterConnected = 2;
  LoadConductimetrySettings();
  const ConductimetrySettings& s = gConductimetrySettings;
  EXPECT_EQ(gConductimeterConnected, 0);
  EXPECT_EQ(s.SettingsPath, ini());
  EXPECT_EQ(s.IP, "192.168.1.10");
  EXPECT_EQ(s.Channel, 0);
  EXPECT_FLOAT_EQ(s.ZpotInitFreq, 100000);
  EXPECT_FLOAT_EQ(s.ZpotFinalFreq, 10);
  EXPECT_FLOAT_EQ(s.ZpotAmplitude, 10);
  EXPECT_EQ(s.ZpotAverage, 1);
  EXPECT_EQ(s.ZpotBandwidth, 4);
  EXPECT_EQ(s.ZpotIrange, 0);
  EXPECT_EQ(s.ZpotLinearSpacing, 0);
  EXPECT_EQ(s.Zpotnbpoints, 50);
  EXPECT_FLOAT_EQ(s.VorlexSinFreq, 10000);
  EXPECT_FLOAT_EQ(s.VorlexSinAmplitude, 100);
  EXPECT_EQ(s.Vorlexrepeat, 100);
  EXPECT_EQ(s.VorlexFFT, 16);
  EXPECT_EQ(s.VorlexIrange, 3);
  EXPECT_EQ(s.VorlexNSC, 0);
  EXPECT_EQ(s.Vorlexbandwidth, 4);
  EXPECT_EQ(s.scm_display, 0);
  EXPECT_EQ(s.scm_k, 1);
  // The default is a Windows path; TechniqueFilePath later keeps only its file name and looks for
  // that in the settings folder.
  EXPECT_EQ(s.zpot_file, "C:\\fxqtr\\eisp.ecc");
  EXPECT_EQ(s.vorlex_file, "C:\\fxqtr\\vorlex_eis.ecc");
  // The protocol values that are not saved stay zero.
  EXPECT_EQ(s.VorlexTs, 0.0f);
  EXPECT_EQ(s.ZpotZautorg, 0);
}

TEST_F(CondSettingsTest, SaveWritesTheTwentyOneKeysInOrderAndTheyReadBackEqual) {
  // The load puts the defaults in place first. Each of the twenty-one values assigned below
  // differs from its default, so a key lost in either direction shows up as a default after the
  // reload.
  LoadConductimetrySettings();
  ConductimetrySettings& s = gConductimetrySettings;
  s.IP = "10.1.2.3";
  s.Channel = 7;
  // The fractional values here (12345.5, 0.25, 7.5, 0.5) are exact in binary, which lets the
  // reloaded floats be compared with EXPECT_EQ.
  s.ZpotInitFreq = 12345.5f;
  s.ZpotFinalFreq = 0.25f;
  s.ZpotAmplitude = 7.5f;
  s.ZpotAverage = 3;
  s.ZpotBandwidth = 6;
  s.ZpotIrange = 12;  // a spectrum started with the automatic range
  s.ZpotLinearSpacing = 1;
  s.Zpotnbpoints = 999;
  s.VorlexSinFreq = 2000;
  s.VorlexSinAmplitude = 0.5f;
  s.Vorlexrepeat = 8000;
  s.VorlexFFT = 4096;
  s.VorlexIrange = 10;
  s.VorlexNSC = 1;
  s.Vorlexbandwidth = 0;
  s.scm_display = 1;
  s.scm_k = 100;
  s.zpot_file = "/data/eis.ecc";
  s.vorlex_file = "D:\\x\\v.ecc";
  // A copy, not a reference: s names the global itself, which the reset and the reload below
  // overwrite.
  const ConductimetrySettings saved = s;
  SaveConductimetrySettings();

  std::vector<std::string> keys;
  // The [CMI] line holds no '=' and is passed over, so the list contains key names alone, in file
  // order.
  for (const std::string& line : fxtest::FileLines(fxtest::ReadBytes(ini()), "\r\n"))
    if (auto eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
  const std::vector<std::string> order = {"IP",
                                          "Channel",
                                          "ZpotInitFreq",
                                          "ZpotFinalFreq",
                                          "ZpotAmplitude",
                                          "ZpotAverage",
                                          "ZpotBandwidth",
                                          "ZpotIrange",
                                          "ZpotLinearSpacing",
                                          "Zpotnbpoints",
                                          "VorlexSinFreq",
                                          "VorlexSinAmplitude",
                                          "Vorlexrepeat",
                                          "VorlexFFT",
                                          "VorlexIrange",
                                          "VorlexNSC",
                                          "Vorlexbandwidth",
                                          "scm_display",
                                          "scm_k",
                                          "zpot_file",
                                          "vorlex_file"};
  // Comparing whole vectors catches a missing, extra, repeated or misplaced key in one step.
  EXPECT_EQ(keys, order);
  EXPECT_EQ(core::ReadIniText("CMI", "ZpotIrange", "", ini()), "12");

  // Clears the values in memory, so the equalities below prove what the file held and not what was
  // left over.
  ResetCondState();
  LoadConductimetrySettings();
  const ConductimetrySettings& r = gConductimetrySettings;
  EXPECT_EQ(r.IP, saved.IP);
  EXPECT_EQ(r.Channel, saved.Channel);
  EXPECT_EQ(r.ZpotInitFreq, saved.ZpotInitFreq);
  EXPECT_EQ(r.ZpotFinalFreq, saved.ZpotFinalFreq);
  EXPECT_EQ(r.ZpotAmplitude, saved.ZpotAmplitude);
  EXPECT_EQ(r.ZpotAverage, saved.ZpotAverage);
  EXPECT_EQ(r.ZpotBandwidth, saved.ZpotBandwidth);
  EXPECT_EQ(r.ZpotIrange, 12);
  EXPECT_EQ(r.ZpotLinearSpacing, 1);
  EXPECT_EQ(r.Zpotnbpoints, 999);
  EXPECT_EQ(r.VorlexSinFreq, saved.VorlexSinFreq);
  EXPECT_EQ(r.VorlexSinAmplitude, saved.VorlexSinAmplitude);
  EXPECT_EQ(r.Vorlexrepeat, 8000);
  EXPECT_EQ(r.VorlexFFT, 4096);
  EXPECT_EQ(r.VorlexIrange, 10);
  EXPECT_EQ(r.VorlexNSC, 1);
  EXPECT_EQ(r.Vorlexbandwidth, 0);
  EXPECT_EQ(r.scm_display, 1);
  EXPECT_EQ(r.scm_k, 100);
  EXPECT_EQ(r.zpot_file, saved.zpot_file);
  EXPECT_EQ(r.vorlex_file, saved.vorlex_file);
}

TEST_F(CondSettingsTest, AddressIsTrimmedAndAChannelOutsideTheInstrumentReadsAsZero) {
  fxtest::WriteBytes(ini(), "[CMI]\r\nIP=  127.0.0.1  \r\nChannel=9\r\n");
  LoadConductimetrySettings();
  EXPECT_EQ(gConductimetrySettings.IP, "127.0.0.1");
  // Channel 9 falls back to 0 and is not clamped to the nearest valid channel.
  EXPECT_EQ(gConductimetrySettings.Channel, 0);
  // A channel inside the range comes through unchanged, which shows that the 0 above came from the
  // range rule.
  fxtest::WriteBytes(ini(), "[CMI]\r\nChannel=5\r\n");
  LoadConductimetrySettings();
  EXPECT_EQ(gConductimetrySettings.Channel, 5);
}

TEST(CurrentRangeName, NamesEveryCode) {
  // Codes 0 and 12 share one name because StoreZpotInputs writes 12 for the automatic range. Codes
  // without a range give an empty name. The micro sign is the single byte B5, and its literal is
  // split before the "A" because a hex escape would otherwise take that letter as another digit.
  const std::pair<int, std::string> cases[] = {{0, "auto range"},
                                               {1, "1nA"},
                                               {3, "100nA"},
                                               {4,
                                                "1\xB5"
                                                "A"},
                                               {6,
                                                "100\xB5"
                                                "A"},
                                               {7, "1mA"},
                                               {10, "1A"},
                                               {11, ""},
                                               {12, "auto range"},
                                               {13, ""},
                                               {-1, ""}};
  for (const auto& [code, name] : cases) EXPECT_EQ(CurrentRangeName(code), name) << code;
}

TEST(TechniqueFilePath, WindowsPathsAndBareNamesLieInTheSettingsFolder) {
  core::gSettingsFolder = "/srv/FXSYS";
  // Everything up to the last backslash or drive colon is dropped, so "d:vorlex_eis.ecc" becomes
  // vorlex_eis.ecc in the settings folder. A path starting with a forward slash is kept whole.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\fxqtr\\eisp.ecc", "/srv/FXSYS/eisp.ecc"},
      {"d:vorlex_eis.ecc", "/srv/FXSYS/vorlex_eis.ecc"},
      {"\\share\\x.ecc", "/srv/FXSYS/x.ecc"},
      {"eisp.ecc", "/srv/FXSYS/eisp.ecc"},
      {"/opt/tech/eisp.ecc", "/opt/tech/eisp.ecc"},
  };
  for (const auto& [stored, path] : cases) EXPECT_EQ(TechniqueFilePath(stored), path) << stored;
  // The folder is a global, so it is emptied for the tests that run after this one.
  core::gSettingsFolder.clear();
}

TEST(ProtocolTables, EntriesFollowTheTablesWithBlankPaddedNamesAndVariants) {
  ResetCondState();
  ConductimetrySettings& s = gConductimetrySettings;
  s.Zpotnbpoints = 77;
  s.ZpotInitFreq = 1500.5f;
  s.ZpotZautorg = -1;
  s.VorlexFFT = 256;
  // Copies the settings into the global tables; a value assigned after this call would not reach
  // the entries built below.
  FillZpotParams();
  FillVorlexParams();
  const std::vector<ProtocolParam> z = ToProtocolParams(gZpotParams.data(), kZpotParamCount);
  const std::vector<ProtocolParam> v = ToProtocolParams(gVorlexParams.data(), kVorlexParamCount);
  ASSERT_EQ(z.size(), 16u);
  ASSERT_EQ(v.size(), 12u);
  // The order is part of what is tested, and the checks further down rely on it: index 5 is z.fi,
  // 8 is z.ns and 14 is 1_zautorg.
  const char* zNames[] = {"1_OCi",   "1_Ei",     "1_Ts",      "1_dIr_lim", "1_dTr", "z.fi",
                          "1_sweep", "z.ff",     "z.ns",      "z.ampl",    "z.nr",  "1_ir",
                          "1_bw",    "1_nstcor", "1_zautorg", "2_bw"};
  for (int i = 0; i < 16; ++i) {
    // Takes all 256 characters by explicit length, since the name is padded with blanks and not
    // ended by a zero.
    const std::string name(z[i].Name, 256);
    EXPECT_EQ(name.substr(0, std::strlen(zNames[i])), zNames[i]);
    // Finding nothing but blanks after the name also rules out a zero byte in the padding.
    EXPECT_EQ(name.find_first_not_of(' ', std::strlen(zNames[i])), std::string::npos) << i;
  }
  // Value holds raw bytes whose meaning depends on VarType, so the number is copied out with
  // memcpy and not read through a cast pointer.
  auto i32 = [](const ProtocolParam& p) {
    std::int32_t x;
    std::memcpy(&x, p.Value, 4);
    return x;
  };
  EXPECT_EQ(z[8].VarType, 3);  // long
  EXPECT_EQ(i32(z[8]), 77);
  EXPECT_EQ(z[5].VarType, 4);  // single
  float f;
  std::memcpy(&f, z[5].Value, 4);
  EXPECT_EQ(f, 1500.5f);
  EXPECT_EQ(i32(z[14]), -1);
  EXPECT_EQ(std::string(v[11].Name, 6), "z.nfft");
  EXPECT_EQ(v[11].VarType, 2);  // integer
  std::int16_t fft;
  // An integer entry is two bytes wide, unlike the four of a long or a single, so only two are
  // copied.
  std::memcpy(&fft, v[11].Value, 2);
  EXPECT_EQ(fft, 256);
  ResetCondState();
}

}  // namespace
}  // namespace cond
