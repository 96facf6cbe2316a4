// The comments of the ZEL-250 and ZEL-450 spectra, byte for byte.

#include "spectra/spectrum_comments.h"

#include <gtest/gtest.h>

namespace spectra {
namespace {

// The monochromator that is not fixed scans. Index 0 is excitation and index 1 emission in
// Wavelengths.
CommentInputs Inputs(std::int16_t mode, std::int16_t fixed, std::int16_t reference) {
  CommentInputs in;
  in.Setup.Mode = mode;
  in.Setup.FixedMonochromator = fixed;
  in.Setup.ScannigMonochromator = fixed == 0 ? 1 : 0;
  in.Setup.Reference = reference;
  in.Setup.SlitState = {2, 1};  // emission 10 nm, excitation 5 nm
  in.Setup.Speed = {5, 3};
  in.Wavelengths = {350, 420.5f};
  in.HighVoltage = 650.4;
  in.PhotodiodeGain = 6;
  in.StepDuration = 1;
  return in;
}

// The speed is taken at the scanning monochromator's index: an emission scan reads code 3, 1000
// nm/min, and an excitation scan code 5, 250 nm/min. The diode gain appears only when the
// reference is on. Absorbance drops the emission and correction lines, and anisotropy the
// excitation wavelength as well.
TEST(SpectrumComments, Zel250ForEachMode) {
  struct Case {
    const char* what;
    CommentInputs in;
    const char* text;
  } cases[] = {
      {"emission scan", Inputs(0, 0, 0),
       "Excitation wavelength =  350 nm  Excitation Bandwidth = 5 nm\r\n"
       "Emission Bandwidth = 10 nm\r\nCorrection = none\r\n"
       "Scan speed = 1000 nm/min\r\nHV(ZEL) =  650 V"},
      {"excitation scan with the diode", Inputs(0, 1, -1),
       "Excitation Bandwidth = 5 nm\r\nEmission wavelength =  420.5 nm  Emission Bandwidth = "
       "10 nm\r\nCorrection = diode\r\nScan speed = 250 nm/min\r\nHV(ZEL) =  650 V"
       "  Diode gain = 100"},
      {"absorbance", Inputs(2, 0, 0),
       "Excitation wavelength =  350 nm  Excitation Bandwidth = 5 nm\r\n"
       "Scan speed = 1000 nm/min\r\nHV(ZEL) =  650 V"},
      {"anisotropy", Inputs(4, 0, 0),
       "Excitation Bandwidth = 5 nm\r\nScan speed = 1000 nm/min\r\nHV(ZEL) =  650 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Zel250SpectrumComment(c.in), c.text);
  }
}

TEST(SpectrumComments, HighVoltageRoundsHalfToEvenAndTemperatureUsesAPoint) {
  CommentInputs in = Inputs(2, 0, 0);
  // Monochromator 1 scans here, so the unknown index 9 is the one read; its line stays, empty.
  in.Setup.Speed = {0, 9};  // no speed text for an unknown index
  in.HighVoltage = 650.5;
  EXPECT_EQ(Zel250SpectrumComment(in),
            "Excitation wavelength =  350 nm  Excitation Bandwidth = 5 nm\r\n\r\nHV(ZEL) =  650 V");
  in.HighVoltage = 651.5;
  in.TemperatureValid = true;
  in.Temperature = 21.5f;
  // The first 60 characters are the excitation line. The literal is split because a C right after
  // \xB0 would be read as another hex digit.
  EXPECT_EQ(Zel250SpectrumComment(in).substr(60),
            "\r\n\r\nHV(ZEL) =  652 V  Temp=21.5 \xB0"
            "C");
}

TEST(SpectrumComments, Zel450) {
  CommentInputs in = Inputs(2, 0, 0);
  in.HighVoltage = 0;
  in.TemperatureValid = true;
  in.Temperature = 21.5f;
  EXPECT_EQ(Zel450SpectrumComment(in),
            "Acq duration = 1 s\r\nHV =  0 V  Temp=21.5 \xB0"
            "C");

  in = Inputs(0, 1, -1);
  in.StepDuration = 0.05f;
  EXPECT_EQ(Zel450SpectrumComment(in),
            "Correction = Ref. diode\r\nAcq duration = 0.05 s\r\nHV =  650 V");
  // Without this flag the fixed emission wavelength is left out, as in the comment just checked.
  in.EmissionMonoPresent = -1;
  EXPECT_EQ(Zel450SpectrumComment(in),
            "Emission wavelength =  420.5 nm\r\nCorrection = Ref. diode\r\n"
            "Acq duration = 0.05 s\r\nHV =  650 V");
  in.Setup.FixedMonochromator = 0;
  in.Setup.Reference = 0;
  // A wavelength below 1 is written without its leading zero, unlike the duration of 0.05 above.
  in.Wavelengths[0] = 0.5f;
  EXPECT_EQ(Zel450SpectrumComment(in).substr(0, 32), "Excitation wavelength =  .5 nm\r\n");
}

}  // namespace
}  // namespace spectra
