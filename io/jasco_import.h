#pragma once
// Import of Jasco spectrometer files (.jws) as traces of a new analysis window, and the reading
// of their header, which the Load dialog previews. Texts are Windows-1252 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/import_exchange.h"

namespace io {

// The header of a Jasco spectra file. Text fields are cut at their first NUL.
struct JascoRecord {
  std::int32_t FormatWord = 0;
  std::int32_t DataStart = 0;  // where the values begin: 1784 or 1856 by the layout
  std::string szRevision;
  // Data information.
  std::int32_t DataArrayType = 0;  // 0 linear, 1 variable pitch, 2 linear x 2
  std::int32_t DataPoints = 0;
  double StartX = 0;
  double EndX = 0;
  double Pitch = 0;
  std::int32_t UnitCode0 = 0;
  std::int32_t UnitCode1 = 0;
  std::int32_t UnitCode2 = 0;
  std::int32_t ChannelBytes = 0;
  std::int32_t TrailerBytes1 = 0;
  std::int32_t TrailerBytes2 = 0;
  // Text block.
  std::string Model;                 // 32 characters
  std::string SerialNo;              // 32
  std::string SampleName;            // 64
  std::string SampleComment;         // 128
  std::string Operator;              // 32
  std::int32_t MeasurementDate = 0;  // seconds since 1 January 1970
  std::int16_t InstrumentKind = 0;   // 8193 or 16385 one band width; 12289 two and an HT voltage
  // Measurement block (16-character texts).
  std::string Bandwidth;
  std::string Detection;
  std::string Sensitivity;
  std::string Response;
  std::string ScanningSpeed;
  std::string HTVolt;
  std::int32_t Accumulation = 0;
};

// The unit codes of the X axis and of the two Y channels.
struct JascoUnitCodes {
  std::int32_t X = 0;
  std::int32_t Y1 = 0;
  std::int32_t Y2 = 0;
};

inline constexpr const char* kNotJascoText = "This is not a Jasco file";
inline constexpr const char* kJascoDamagedText = "This Jasco file is truncated or damaged";
inline constexpr std::int32_t kJascoFormatA = static_cast<std::int32_t>(0x82010001u);
inline constexpr std::int32_t kJascoDataStartA = 1784;
inline constexpr std::int32_t kJascoDataStartB = 1856;

// True when path is a Jasco file of a readable revision whose declared points and channels lie
// inside the file; otherwise message says why ("This is not a Jasco file", a revision that
// cannot be read, a truncated or damaged file, or the system's text when it cannot be read).
// channelCount is 1, or 2..4 for a two-dimensional data array.
bool ReadJascoHeader(const std::string& path, JascoRecord& record, std::int32_t& channelCount,
                     std::string& message);
// The text up to its first NUL.
std::string CutAtNul(const std::string& text);
JascoUnitCodes GetJascoUnitCodes(const JascoRecord& record);
// The text of a unit code ("nm", "sec", "Abs" ...); empty for an unknown code.
std::string JascoUnitText(std::int32_t code);
// The measurement date of a time stamp (seconds since 1 January 1970, UTC) with one hour added,
// as the instrument's files have always been shown: "dd/mm/yy hh:mmAM" on a 12-hour clock.
std::string JascoDateText(std::int32_t seconds);
bool IsJascoWavelengthUnit(std::int32_t code);
bool IsJascoTimeUnit(std::int32_t code);

// The information text that becomes the traces' comment.
std::string JascoInformationText(const JascoRecord& record);

// Reads the traces of a Jasco file (one per channel, X in seconds for time units) without
// touching the exchange; false with message set (possibly empty) when the file is refused.
bool LoadJascoTraces(const std::string& path, std::vector<ImportedTrace>& traces,
                     std::string& message);

// Converts the file into traces in gPlotExchange and opens a new analysis window with them;
// puts the path on the recent-file list; reports its own errors.
void ImportJascoFile(const std::string& path);

// The Load dialog's preview of a Jasco file header, lines ended by CR LF.
std::string JascoPreviewText(const JascoRecord& record);
// The preview of the file at path; none when its header cannot be read (ReadJascoHeader).
std::optional<std::string> JascoFilePreview(const std::string& path);

}  // namespace io
