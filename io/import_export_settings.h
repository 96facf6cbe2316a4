#pragma once
// Settings of the Tramsel import and of the Dicroprot export.

#include <cstdint>
#include <string>

namespace io {

// The slice last chosen in the Tramsel import.
struct TramselImportSettings {
  std::int16_t TimeSlice = 0;  // -1: a time slice (trace at one wavelength); 0: a wavelength slice
  float WaveStart = 0;         // wavelength of a time slice, nm
  float BandWidth = 0;         // band of a time slice, nm
  float TimeStart = 0;         // time of a wavelength slice, ms
  float TimeWindow = 0;        // window of a wavelength slice, ms
};

// Parameters of the Dicroprot export (kept in memory only).
struct DicroprotParams {
  std::string ProteinName;
  float LightPathMm = 0;
  std::int32_t ResidueCount = 0;
  float Concentration = 0;
  float MolecularWeight = 0;                // Da, used with mg/mL
  std::int16_t ConcentrationIsMgPerMl = 0;  // -1 mg/mL, 0 µM
};

}  // namespace io
