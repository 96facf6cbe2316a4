// Hardware description: the identification record, its texts, day numbers, pixel wavelengths
// and the firmware version.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/orvex/frame.h"
#include "libs/orvex/tables.h"

namespace orvex {

namespace {

// Indexed by ConverterKind, 0 to 7; kinds 0 and 1 share a name. MakeDetectorStr tests the range
// with fixed numbers, so a change in the length of these tables needs a change there too.
const char* const kConverterName[] = {"ADC1-100kHz", "ADC1-100kHz", "ADC2-416kHz", "ADC2-500kHz",
                                      "ADC4-100kHz", "ADC4-200kHz", "ADC4-500kHz", "ADC4-1MHz"};
// Indexed by bit position in DioBoards, not by the value of the mask.
const char* const kDioBoard[] = {"Internal port (8 lines)", "External I/O board A (8 lines)",
                                 "External I/O board B (8 lines)", "Power output board (8 lines)",
                                 "Internal port (16 lines)"};
const char* const kDac[] = {"N/A (no DAC)", "2x12-Bit DAC (-10V...+10V)",
                            "4x12-Bit DAC (-10V...+10V)", "4x12-Bit DAC (0...+10V)",
                            "4x12-Bit DAC (-10...0V)"};
const char* const kCalibration[] = {"f(Pixel#)", "f(Lambda)"};

uint16_t get16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Assembling the bits by shifts makes the result independent of the host's byte order, and memcpy
// copes with doubles at unaligned offsets such as 36.
double getF64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Text field of MakeDetectorStr at `offset`, running to the next field.
struct Field {
  int offset, size;
};
// The fields adjoin without gaps. The space from 272 to 463 belongs to the eight 24-byte
// coefficient fields, and the last field ends at 496 + 196 = 692, the size of the buffer.
constexpr Field kTypeField{0, 32}, kPixelsField{32, 32}, kConverterField{64, 32}, kDioField{96, 32},
    kDacField{128, 32}, kFormField{160, 16}, kNumber1Field{176, 16}, kNumber2Field{192, 16},
    kDate1Field{208, 16}, kDate2Field{224, 16}, kRangeField{240, 32}, kLambdaField{464, 32},
    kIdentField{496, 196};

}  // namespace

}  // namespace orvex

using namespace orvex;

extern "C" {

// Sends command 48, then reads a length, a 256-byte block and the status word. The record is
// filled only after all of these arrived, so a failure leaves it unchanged. A null info still
// reads the whole reply, which keeps the link in step, and returns 1.
int16_t SPC_GetHardwareInfo(int32_t handle, int32_t unit, OrvexHardwareInfo* info,
                            OrvexStatus* status) {
  *status = kBadMode;
  Frame f(handle);
  int16_t length = 0;
  uint8_t b[256];
  if (!f.sendCommand(unit, 48) || !f.receiveShort(&length)) return failed(status);
  // A block of another length is never used: the record stays as it was.
  if (length != 256) return failed(status);
  if (!f.receiveBytes(256, b) || !f.receiveStatus(status)) return failed(status);
  if (!info) return 1;
  info->DetectorType = get16(b + 0);
  info->PixelCount = get16(b + 2);
  info->ConverterKind = get16(b + 4);
  info->DacKind = get16(b + 6);
  info->DioBoards = get16(b + 8);
  info->CalibrationForm = get16(b + 10);
  info->Number1 = int32_t(get32(b + 12));
  info->Number2 = int32_t(get32(b + 16));
  info->Date1 = int32_t(get32(b + 20));
  info->Date2 = int32_t(get32(b + 24));
  info->MinIntegrationUs = get32(b + 28);
  info->MaxIntegrationUs = get32(b + 32);
  // The block has no padding, so the doubles start at 36 here but at 40 in the record. This is why
  // the fields are copied singly and not as one block.
  for (int i = 0; i < 3; ++i) info->Coefficients[i] = getF64(b + 36 + 8 * i);
  std::memcpy(info->IdentText, b + 60, 196);
  return 1;
}

// Day 0 is 1600-01-01. January and February 1600 are handled apart, since the general formula
// counts from March 1: day 59 is February 29 and day 60 is March 1. A negative number stays in
// January 1600 with a day of 0 or below.
void JulianToDate(int32_t n, int16_t* day, int16_t* month, int16_t* year) {
  int32_t y = 1600, m = 1, d = 1;
  if (n < 0) {
    d = n + 1;
  } else if (n < 31) {
    d = n + 1;
  } else if (n < 60) {
    m = 2;
    d = n - 30;
  } else {
    // Works in quarter days, with 146097 days in 400 years and 1461 in four. The 64-bit type keeps
    // 4 * n from overflowing. For n = 366, c and dd are 1227, e is 1532, mm is 10 and d is 1,
    // which gives 1601-01-01.
    const int64_t c = 4 * int64_t(n) - 237;
    const int64_t dd = 4 * ((c % 146097) / 4) + 3;
    int64_t yy = 100 * (c / 146097) + dd / 1461;
    const int64_t e = 5 * ((dd % 1461 + 4) / 4) - 3;
    const int64_t mm = e / 153;
    d = int32_t((e % 153 + 5) / 5);
    // Months count from March as 0, which puts the leap day at the end of the year; 10 and 11 are
    // January and February of the next calendar year.
    if (mm < 10) {
      m = int32_t(mm + 3);
    } else {
      m = int32_t(mm - 9);
      ++yy;
    }
    y = int32_t(yy + 1600);
  }
  if (day) *day = int16_t(d);
  if (month) *month = int16_t(m);
  if (year) *year = int16_t(y);
}

namespace {

// printf's "%*.*f" and "%e" with "." whatever the process locale.
std::string fixedText(double v, int decimals, int width = 0) {
  char buf[512];  // the widest double written whole
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
  std::string out(buf, end);
  // The width is a minimum: shorter text is padded on the left and longer text is kept whole.
  if (static_cast<int>(out.size()) < width) out.insert(0, size_t(width) - out.size(), ' ');
  return out;
}

std::string expText(double v) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6).ptr;
  return std::string(buf, end);
}

}  // namespace

int16_t MakeDetectorStr(const OrvexHardwareInfo* info, char* text) {
  std::memset(text, 0, ORVEX_DETECTOR_TEXT_SIZE);
  auto put = [&](Field field, const char* format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    // The whole field is rewritten: a shorter text must not leave the end of a longer one.
    std::memset(text + field.offset, 0, size_t(field.size));
    const size_t n = std::min(std::strlen(line), size_t(field.size) - 1);  // cut to the field
    std::memcpy(text + field.offset, line, n);
  };
  const OrvexHardwareInfo& h = *info;
  if (h.DetectorType > 3) {
    put(kTypeField, "??? Type: %i", int(h.DetectorType));
  } else {
    const std::string type = moduleText(h.DetectorType) + " - " + familyText(h.DetectorType) +
                             (h.ConverterKind <= 7 ? converterSuffix(h.ConverterKind) : "");
    put(kTypeField, "%s", type.c_str());
  }
  put(kPixelsField, "%d Pixel", int(h.PixelCount));
  if (h.ConverterKind > 7)
    put(kConverterField, "??? Type: %i", int(h.ConverterKind));
  else
    put(kConverterField, "%s", kConverterName[h.ConverterKind]);
  for (int bit = 0; bit < 16; ++bit) {
    if (!(h.DioBoards & (1u << bit))) continue;
    if (bit > 4) {
      put(kDioField, "??? Type: %i", int(h.DioBoards));
      break;
    }
    put(kDioField, "%s", kDioBoard[bit]);
  }
  if (h.DacKind > 4)
    put(kDacField, "??? Type: %i", int(h.DacKind));
  else
    put(kDacField, "%s", kDac[h.DacKind]);
  if (h.CalibrationForm > 1)
    put(kFormField, "??? Type: %i", int(h.CalibrationForm));
  else
    put(kFormField, "%s", kCalibration[h.CalibrationForm]);
  put(kNumber1Field, "%ld", long(h.Number1));
  put(kNumber2Field, "%ld", long(h.Number2));
  int16_t d, m, y;
  JulianToDate(h.Date1, &d, &m, &y);
  put(kDate1Field, "%4d-%02d-%02d", int(y), int(m), int(d));
  JulianToDate(h.Date2, &d, &m, &y);
  put(kDate2Field, "%4d-%02d-%02d", int(y), int(m), int(d));
  // Limits of 3000 and 60000 microseconds give "3.0-  60.0 [ms]".
  put(kRangeField, "%s-%s [ms]", fixedText(h.MinIntegrationUs / 1000.0, 1, 3).c_str(),
      fixedText(h.MaxIntegrationUs / 1000.0, 1, 6).c_str());
  for (int i = 0; i < 8; ++i) {
    const Field field{272 + 24 * i, 24};
    if (i < 3)
      put(field, "%s", expText(h.Coefficients[i]).c_str());
    else
      put(field, "%s", "0.0");
  }
  const int16_t form = int16_t(h.CalibrationForm);
  const double* c = h.Coefficients;
  // Pixels count from 0, so 1024 pixels span indexes 0 to 1023.
  put(kLambdaField, "%s-%s [nm]",
      fixedText(pixelToWavelength(0, form, c[0], c[1], c[2]), 2).c_str(),
      fixedText(pixelToWavelength(int32_t(h.PixelCount) - 1, form, c[0], c[1], c[2]), 2).c_str());
  // The identification may fill all 196 bytes without a NUL, so its length is bounded before it is
  // printed.
  put(kIdentField, "%.*s", int(strnlen(h.IdentText, sizeof h.IdentText)), h.IdentText);
  return 1;
}

// Returns 1 when the first wavelength is nonzero. That element is read even for a count of 0 or
// below, so the area must hold at least one value.
int32_t SPC_CalcLambdas(int16_t count, int16_t form, double c0, double c1, double c2,
                        float* lambdas) {
  if (!lambdas) return 0;
  for (int32_t i = 0; i < count; ++i) lambdas[i] = float(pixelToWavelength(i, form, c0, c1, c2));
  return lambdas[0] != 0 ? 1 : 0;
}

int16_t SPC_GetVersionStr(int32_t handle, int32_t unit, char* text, OrvexStatus* status) {
  // The status word is an input as well as an output: the caller must have set it before the first
  // call.
  if (linkLost(status)) return 0;
  return readVersionText(handle, unit, 49, text, status);
}

}  // extern "C"
