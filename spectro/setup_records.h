#pragma once
// The acquisition's set-up records that the drivers and their panels read and write: the
// kinetics and chart set-ups (the instrument settings readers limit their channel modes), the
// CD calibration and the ZEL-250 adaptor settings that the detector words use. The acquisition
// owns them and lends them here once, at start-up. (The words the adaptor was last sent are in
// spectro::gAdaptorWords.)

#include "spectro/calibration.h"
#include "spectro/chart_settings.h"
#include "spectro/scope_settings.h"

namespace spectro {

struct SetupRecords {
  ScopeSettings& scope;
  ChartSettings& chart;
  CdCalibration& cd;
  Zel250AdaptorSettings& adaptor;
};

// The records lent. Before any are, the call is reported as a missing seam and the drivers work
// on spare records, so that nothing else is written.
const SetupRecords& Records();
// Lends records (null: none) and returns the previous ones.
const SetupRecords* LendSetupRecords(const SetupRecords* records);

}  // namespace spectro
