// The description of a run in each channel's header comment.

#include "acq/kinetics_run.h"

#include <gtest/gtest.h>

#include <functional>

#include "acq/acq_state.h"
#include "acq/signal_conversion.h"
#include "core/installed_devices.h"
#include "spectro/spectro_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

void ResetAll() {
  ResetAcqState();
  core::ResetInstalledDevices();
  spectro::ResetSpectroState();
  ucn::ResetUcnState();
}

TEST(KineticsHeaderCommentTest, DescribesInstrumentTimeBasesAndReferenceOfTheChannelsSet) {
  struct Case {
    const char* name;
    int channel;
    std::function<void(ScopeSettings&)> setUp;
    const char* expected;
  };
  const Case cases[] = {
      {"plain volts", 1, [](ScopeSettings&) {},
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts"},
      {"ZEL-250, absorbance against the photodiode", 2,
       [](ScopeSettings& s) {
         core::gZel250Installed = -1;
         s.Mode1 = kSignalAbsorbance;
         s.Reference1 = -1;
         spectro::gChannelReferences.V0[1] = 2.5f;
         gZel250Settings.PhotodiodeGain = 2;
         spectro::gHighVoltage[0] = 499.6;
         spectro::gScanSettings.SlitState = {1, 2};  // emission 5 nm, excitation 10 nm
         ucn::gUcnTemperature = {21.5f, -1};
       },
       "ZEL-250 Spectrometer\r\n"
       "Y Unit : Volts,  X Unit : s\r\n"
       "Excitation wavelength : 350 nm , Bandwidth : 10 nm\r\n"
       "Emission wavelength : 450 nm , Bandwidth : 5 nm\r\n"
       "HV= 500V  Temp=21.5 \xB0"
       "C , Diode gain = 5\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "V0 =  2.5"},
      {"set 2: anisotropy on channel 3, transmittance reference of set 2", 3,
       [](ScopeSettings& s) {
         s.Mode2 = kSignalAnisotropy;
         spectro::gChannelReferences.V0[2] = 4;
       },
       "Anisotropy (T-format)\r\n"
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts"},
      {"set 2 transmittance", 4,
       [](ScopeSettings& s) {
         s.Mode2 = kSignalTransmittance;
         spectro::gChannelReferences.V0[2] = 4;
       },
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "Channel 3/4 : V0 =  4"},
      {"CD range and calibration", 1,
       [](ScopeSettings& s) {
         s.Mode1 = kSignalCD;
         gCdCalibration.GainIndex = 3;
         gCdCalibration.Etalonnage = 1.5;
       },
       "Y Unit : Volts,  X Unit : s\r\n"
       "Timebase  1 =  .01 s   101 pts\r\n"
       "Timebase  2 =  .5 s   20 pts\r\n"
       "CD range (+/- mD ) = 100  CD Calibration =1.5"},
  };
  for (const Case& c : cases) {
    ResetAll();
    ScopeSettings s;
    s.TimeBasesNb = 2;
    s.Period = {0, 0.01f, 0.5f, 1};
    s.Points = {0, 101, 20, 90};
    c.setUp(s);
    data::DataSetHeader h;
    h.YUnit = "Volts";
    h.XUnit = "s";
    EXPECT_EQ(KineticsHeaderComment(c.channel, s, h, "350", "450"), c.expected) << c.name;
  }
  ResetAll();
}

}  // namespace
}  // namespace acq
