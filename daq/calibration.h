#pragma once
// The calibration records of the acquisition. Their types are shared with the spectrometer
// drivers, which read them when they set detectors and adaptor words.

#include "spectro/calibration.h"

namespace daq {

using spectro::AnisotropyCalibration;
using spectro::CdCalibration;
using spectro::kCdGainCount;
using spectro::kCdGainLabels;
using spectro::kCdGains;
using spectro::Zel250AdaptorSettings;

}  // namespace daq
