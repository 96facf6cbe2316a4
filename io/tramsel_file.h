#pragma once
// Spectra-kinetics files of the Tramsel acquisition program (.trb): a packed little-endian
// header of 256 bytes, then NbBlocs data blocks of NbData 4-byte values each (block time in
// 0.1 ms, integration time in us, average count, then NbData - 5 pixels as 32-bit floats).
// The import takes one trace out of a file: a time slice (the kinetics of a wavelength band) or a
// wavelength slice (the mean spectrum of a time window). Texts are Windows-1252 bytes.

#include <array>
#include <cstdint>
#include <string>

#include "io/import_exchange.h"
#include "io/import_export_settings.h"

namespace io {

inline constexpr const char* kNotTramselText = "This is not a tramsel file";
inline constexpr const char* kBadWavelengthText = "Bad wavelength value";
inline constexpr const char* kBadTimeText = "Bad time value";
inline constexpr int kTramselHeaderSize = 256;
inline constexpr int kMaxTramselTimeBases = 4;

struct TramselHeader {
  std::string Format;   // 10 characters
  std::string Version;  // 16 characters
  std::uint8_t CodingMode = 0;
  std::int16_t NbData = 0;
  std::int32_t NbBlocs = 0;
  std::uint8_t SpectrometerId = 0;
  std::array<double, 3> Calibration{};
  float FirstWavelength = 0;
  float LastWavelength = 0;
  std::int32_t SerialNumber = 0;
  std::uint8_t Normalization = 0;
  std::uint8_t SpectrumType = 0;
};

// One time base: start and end (0.1 ms from block 1), integration time (us), average count.
struct TramselTimeBase {
  std::int64_t Start = 0;
  std::int64_t End = 0;
  std::int32_t Integration = 0;
  std::int32_t Average = 0;
};

// The header read-outs of the import dialog.
struct TramselHeaderTexts {
  std::string lFormat, lVersion, lCode, lNbBlocs, lNbdata, lIDSpectro;
  std::array<std::string, 3> lCoeffCal;
  std::string lWavelengthRange, lNbTimebase;
  std::array<std::string, kMaxTramselTimeBases> lTimeBase;  // only the first TimeBaseCount shown
  std::string lSpectroSN, lNormalization, lSpectrumType;
};

// A header that was read and found valid, with what the import derives from it.
struct TramselFile {
  std::string Path;
  TramselHeader Header;
  float WavelengthStep = 0;
  std::array<TramselTimeBase, kMaxTramselTimeBases + 1> TimeBases{};  // 1-based
  std::int16_t TimeBaseCount = 0;
  std::string NormalizationText;
  TramselHeaderTexts Texts;
};

enum class TramselRead { Valid, NotTramsel, Error };

// Reads and checks the header of path and scans its time bases. NotTramsel for a wrong
// signature, a block layout without two pixels (NbData below 7), no block, equal or unusable
// first and last wavelengths, or a file shorter than its blocks; Error (error = the system's
// text) when the file cannot be read.
TramselRead ReadTramselHeader(const std::string& path, TramselFile& file, std::string& error);

// The texts of the coded header fields.
std::string TramselCodingText(std::uint8_t code);
std::string TramselSpectrometerText(std::uint8_t code);
std::string TramselNormalizationText(std::uint8_t code);
std::string TramselSpectrumTypeText(std::uint8_t code);
// The Y unit of a normalization text: "UA" for absorbance, "T(%)" for transmission.
std::string TramselYUnit(const std::string& normalization);

// A setting as the slice boxes show it: empty when negative.
std::string TramselSettingText(float value);

struct TramselSliceResult {
  bool ok = false;
  std::string message;  // with title on failure
  std::string title;
  ImportedTrace trace;
};

// Time slice of the band starting at the entered wavelength (first and width as typed; a value
// above 0 replaces the setting, the band uses the settings). Updates settings.
TramselSliceResult TramselTimeSlice(const TramselFile& file, const std::string& firstText,
                                    const std::string& widthText, TramselImportSettings& settings);
// Wavelength slice over the time window (ms) starting at the entered time. Updates settings.
TramselSliceResult TramselWavelengthSlice(const TramselFile& file, const std::string& firstText,
                                          const std::string& widthText,
                                          TramselImportSettings& settings);

}  // namespace io
