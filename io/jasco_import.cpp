// The Jasco file reader is not part of this build: no file is recognised as a Jasco file, and
// an import reports the file as not loadable.

#include "io/jasco_import.h"

#include <cmath>

#include "core/vb_text.h"
#include "data/file_paths.h"
#include "data/trace_data.h"
#include "platform/msgbox.h"

namespace io {

namespace {
constexpr std::int32_t kWavelengthUnitBit = 256;
constexpr std::int32_t kTimeUnitBit = 512;
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool ReadJascoHeader(const std::string&, JascoRecord& record, std::int32_t& channelCount,
                     std::string& message) {
  record = JascoRecord{};
  channelCount = 0;
  message = "This is not a Jasco file";
  return false;
}

JascoUnitCodes GetJascoUnitCodes(const JascoRecord& record) {
  if (record.DataArrayType == 1) return {record.UnitCode1, record.UnitCode2, record.UnitCode2};
  return {record.UnitCode0, record.UnitCode1, record.UnitCode2};
}

std::string JascoUnitText(std::int32_t) {
  return std::string();
}

std::string JascoDateText(std::int32_t) {
  return std::string();
}

bool IsJascoWavelengthUnit(std::int32_t code) {
  return (code & kWavelengthUnitBit) != 0;
}

bool IsJascoTimeUnit(std::int32_t code) {
  return (code & kTimeUnitBit) != 0;
}

void ImportJascoFile(const std::string& path) {
  platform::MsgBox(std::string(data::kLoadFailureText) + data::ShortenPath(path, 55),
                   platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

std::string JascoPreviewText(const JascoRecord& r) {
  std::string text;
  const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  const JascoUnitCodes units = GetJascoUnitCodes(r);
  const std::string xUnit = JascoUnitText(units.X);

  line("[Comment information]");
  line("Sample name : " + trimmed(r.SampleName));
  line("Operator : " + trimmed(r.Operator));
  line("Comment : " + trimmed(r.SampleComment));
  line("");
  line("[Spectra information]");
  line("Measurement date : " + JascoDateText(r.MeasurementDate));
  std::string kind;
  switch (r.DataArrayType) {
    case 0:
      kind = "Linear data array";
      break;
    case 1:
      kind = "Variable pitch data";
      break;
    case 2:
      kind = "Linear data array * 2";
      break;
    default:
      kind = std::to_string(r.DataArrayType);
  }
  line("Data array type : " + kind);
  line("Start : " + core::VbDoubleText(r.StartX) + " " + xUnit);
  line("End : " + core::VbDoubleText(r.EndX) + " " + xUnit);
  if (r.DataArrayType != 1)
    line("Data pitch : " + core::VbDoubleText(std::fabs(r.Pitch)) + " " + xUnit);
  line("Data points : " + std::to_string(r.DataPoints));
  line("");
  line("[Measurement information]");
  line("Model : " + trimmed(r.Model));
  line("Serial No. : " + trimmed(r.SerialNo));
  const std::string accumulation = std::to_string(r.Accumulation);
  if (r.InstrumentKind == 8193 || r.InstrumentKind == 16385) {
    line("Band width : " + trimmed(r.Bandwidth));
    line("Response : " + trimmed(r.Response));
    line("Sensitivity : " + trimmed(r.Sensitivity));
    line("Accumulation : " + accumulation);
  } else if (r.InstrumentKind == 12289) {
    line("Band width : Illumination : " + trimmed(r.Bandwidth) +
         " Detection : " + trimmed(r.Detection));
    line("Response : " + trimmed(r.Response));
    line("Sensitivity : " + trimmed(r.Sensitivity));
    line("Accumulation : " + accumulation);
    line("HT volt :" + trimmed(r.HTVolt));
  }
  if (IsJascoWavelengthUnit(units.X)) text += "Scanning speed : " + trimmed(r.ScanningSpeed);
  return text;
}

}  // namespace io
