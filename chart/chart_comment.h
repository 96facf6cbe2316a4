#pragma once
// The sample comment that a chart run writes into the header of every signal: the spectrometer
// in use and its settings, as lines separated by CR LF.

#include <cstdint>
#include <string>

namespace chart {

// What the comment quotes, gathered by the window from the spectrometer state.
struct SampleCommentInput {
  bool Zel250 = false;
  bool Zel450 = false;
  // ZEL-250
  std::int16_t ExcitationSlit = 0;  // slit choice indexes
  std::int16_t EmissionSlit = 0;
  std::string ExcitationWave;  // TextWave(0), TextWave(1) as shown
  std::string EmissionWave;
  double HighVoltage = 0;  // PM1
  bool Reference1 = false;
  std::int16_t DiodeGainIndex = 0;
  float Period = 0;
  std::int32_t Points = 0;
  std::int16_t Mode1 = 0;
  std::int16_t Mode2 = 0;
  float V0Set1 = 0;
  float V0Set2 = 0;
  // ZEL-450
  double ExcitationNm = 0;
  double EmissionNm = 0;
  // Where each stepper stands is known (false after a board failure stopped it part-way, until
  // a reference search): an unknown one is said so, with no wavelength.
  bool ExcitationKnown = true;
  bool EmissionKnown = true;
  bool EmissionMono = false;
  std::string HighVoltageLocale;  // PM1 high voltage in the locale's number form
};

// The plain number form: a blank before a value that is not negative, "." as the mark, no 0
// before it, at most `digits` significant digits, " 1E-05" below 0.0001.
std::string PlainNumber(double value, int digits = 15);

// Empty without a ZEL-250 or ZEL-450; the ZEL-450 text when both are installed. No CR LF after
// the last line.
std::string BuildSampleComment(const SampleCommentInput& in);

}  // namespace chart
