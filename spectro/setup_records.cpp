#include "spectro/setup_records.h"

#include <utility>

#include "platform/missing_seam.h"
#include "platform/process_reset.h"

namespace spectro {
namespace {

const SetupRecords* gLent = nullptr;

// What the records stand for when none are lent, written by the callers that go on regardless.
struct Spare {
  ScopeSettings scope;
  ChartSettings chart;
  CdCalibration cd;
  Zel250AdaptorSettings adaptor;
};
Spare& spareValues() {
  static Spare values;
  return values;
}
const bool kSpareRegistered = platform::RegisterResettable(
    "spectro spare set-up records", platform::kResetDrivers, [] { spareValues() = Spare{}; });

const SetupRecords& spare() {
  Spare& s = spareValues();
  static const SetupRecords records{s.scope, s.chart, s.cd, s.adaptor};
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
