// The Jasco file reader is not part of this build: no file is recognised as a Jasco file, and
// an import reports the file as not loadable.

#include "io/jasco_import.h"

#include "data/file_paths.h"
#include "data/trace_data.h"
#include "platform/msgbox.h"

namespace io {

namespace {
constexpr std::int32_t kWavelengthUnitBit = 256;
constexpr std::int32_t kTimeUnitBit = 512;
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

}  // namespace io
