#pragma once
// Export of a circular-dichroism spectrum (nm, millidegrees) as a Dicroprot file (.dic): the
// protein name, the point count, "Ellipticities", then one line "wavelength,MRE" per point,
// MRE being the mean residue ellipticity in deg cm2 dmol-1. 8-bit text, CR LF.

#include <cstdint>
#include <string>
#include <vector>

#include "io/import_export_settings.h"

namespace io {

// What the dialog's boxes hold.
struct DicroprotForm {
  std::string FileName;         // Filesnames
  std::string Name;             // Tname
  std::string LightPath;        // Tpath, mm
  std::string Residues;         // Tresidu
  std::string Concentration;    // Tconc
  std::string MolecularWeight;  // Tmolec
  bool MgPerMl = true;          // Optmgml chosen, else Optum (µM)
};

struct DicroprotCheck {
  bool ok = false;
  std::string message;        // the refusal, shown in a plain box
  std::string fileName;       // the name with ".dic" appended when it had no "."
  float concentrationUM = 0;  // the concentration used, µM
};

// Checks the boxes in order and stores each value in params as soon as it is read (also when a
// later check fails).
DicroprotCheck CheckDicroprotForm(const DicroprotForm& form, DicroprotParams& params);

// The mean residue ellipticity of y millidegrees, rounded half to even as the file holds it.
float DicroprotMre(double y, float concentrationUM, float lightPathMm, std::int32_t residues);

// The file's bytes for points 1..count of x and y (1-based; count is cut to the points held).
std::string DicroprotFileText(const DicroprotParams& params, float concentrationUM,
                              const std::vector<double>& x, const std::vector<double>& y,
                              std::int32_t count);

}  // namespace io
