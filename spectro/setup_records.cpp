#include "spectro/setup_records.h"

#include <utility>

#include "platform/missing_seam.h"

namespace spectro {
namespace {

const SetupRecords* gLent = nullptr;

const SetupRecords& spare() {
  static ScopeSettings scope;
  static ChartSettings chart;
  static CdCalibration cd;
  static Zel250AdaptorSettings adaptor;
  static std::int16_t highVoltageOn = 0;
  static std::int16_t configWord = 0;
  static std::array<std::int16_t, 4> dacCache{};
  static const SetupRecords records{scope, chart, cd, adaptor, highVoltageOn, configWord, dacCache};
  return records;
}

}  // namespace

const SetupRecords& Records() {
  if (gLent) return *gLent;
  platform::ReportMissingSeam("spectro::Records (the acquisition's set-up records)");
  return spare();
}

const SetupRecords* LendSetupRecords(const SetupRecords* records) {
  return std::exchange(gLent, records);
}

}  // namespace spectro
