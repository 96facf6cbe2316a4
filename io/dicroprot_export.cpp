/*
 * Turns the texts of the export dialog into checked numbers, and these into the bytes of a .dic
 * file. CheckDicroprotForm comes first: it refuses a zero light path, residue count or
 * concentration, by which DicroprotMre divides. The concentration it returns in µM is the one to
 * pass to DicroprotFileText, not the typed one in params. Nothing is written to disk here.
 */
#include "io/dicroprot_export.h"

#include <algorithm>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/typed_number.h"

namespace io {

namespace {

// Strips spaces only, not tabs. A text of nothing but spaces becomes empty, so such a protein name
// is refused.
std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

DicroprotCheck refuse(std::string message) {
  DicroprotCheck c;
  c.message = std::move(message);
  return c;
}

}  // namespace

DicroprotCheck CheckDicroprotForm(const DicroprotForm& form, DicroprotParams& params) {
  std::string name = form.FileName;
  if (name.find_first_of("*?;") != std::string::npos) return refuse("Incorrect file name.");
  // The extension is the file name's: a folder of the path may have a "." of its own.
  const std::size_t slash = name.find_last_of('/');
  // For "/a.b/scan" base is 5, no "." follows it, and the name becomes "/a.b/scan.dic".
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', base) == std::string::npos) {
    name += ".dic";
  } else if (name.size() - base < 5 || name.compare(name.size() - 4, 4, ".dic") != 0) {
    // A bare ".dic" has fewer than 5 characters after the folder and is refused as "x.txt" is.
    // Case counts, so "x.DIC" is refused too.
    return refuse("Dicroprot files must be *.dic files");
  }
  params.ProteinName = trimmed(form.Name);
  if (params.ProteinName.empty()) return refuse("Incorrect protein name.");
  // The path, the concentration and the weight are kept in single precision: a box it cannot
  // hold is refused, naming it, before any is checked.
  core::TypedSingles narrow;
  params.LightPathMm =
      narrow(data::TypedBoxNumber(form.LightPath), "Light path (mm)", form.LightPath);
  // Kept in a local until the residue count has passed; params keeps its former concentration when
  // an earlier box is refused.
  const float concentration =
      narrow(data::TypedBoxNumber(form.Concentration), "Concentration", form.Concentration);
  const float weight = form.MgPerMl ? narrow(data::TypedBoxNumber(form.MolecularWeight),
                                             "Molecular weight (Da)", form.MolecularWeight)
                                    : 0.0f;
  if (narrow.refused()) return refuse(narrow.refusal());
  if (params.LightPathMm == 0) return refuse("Incorrect light path.");
  const double residues = core::RoundHalfEven(data::TypedNumber(form.Residues));
  // Clamped before the cast, because converting a double outside the range of int32 is undefined.
  // A typed 3e9 gives 2147483647, and 0.4 has been rounded to 0 and is refused below.
  params.ResidueCount =
      static_cast<std::int32_t>(std::clamp(residues, -2147483648.0, 2147483647.0));
  if (params.ResidueCount == 0) return refuse("Incorrect residues number.");
  params.Concentration = concentration;
  if (params.Concentration == 0) return refuse("Incorrect concentration value.");
  DicroprotCheck c;
  if (form.MgPerMl) {
    params.MolecularWeight = weight;
    if (params.MolecularWeight == 0) return refuse("Incorrect molecular weight.");
    params.ConcentrationIsMgPerMl = -1;
    // mg/ml equals g/l, so dividing by the weight gives mol/l and 1e6 turns that into µM: 0.2
    // mg/ml at 20000 Da is 10 µM.
    c.concentrationUM = 1e6f * params.Concentration / params.MolecularWeight;
  } else {
    params.ConcentrationIsMgPerMl = 0;
    c.concentrationUM = params.Concentration;
  }
  c.ok = true;
  c.fileName = name;
  return c;
}

float DicroprotMre(double y, float concentrationUM, float lightPathMm, std::int32_t residues) {
  // For -10 millidegrees at 10 µM, 1 mm and 100 residues this is -1e7 / 1000 = -10000.
  const long double m =
      static_cast<long double>(y) * 1e6L /
      (static_cast<long double>(concentrationUM) * static_cast<long double>(lightPathMm) *
       static_cast<long double>(residues));
  // Narrowed to single before rounding, and the order matters: 2.5000000001 becomes 2.5 here and
  // then rounds to 2, where rounding first would give 3.
  const float stored = static_cast<float>(m);
  // + 0 turns a negative zero into zero.
  return static_cast<float>(core::RoundHalfEven(stored)) + 0.0f;
}

std::string DicroprotFileText(const DicroprotParams& params, float concentrationUM,
                              const std::vector<double>& x, const std::vector<double>& y,
                              std::int32_t count) {
  const std::size_t held = std::min(x.size(), y.size());
  // Index 0 is unused, so arrays of 401 and 301 elements hold 300 common points, and a count of
  // 500 is cut to 300. Empty arrays or a negative count give 0.
  const std::int32_t n =
      std::max<std::int32_t>(0, std::min<std::int64_t>(count, held > 0 ? held - 1 : 0));
  std::string text = trimmed(params.ProteinName) + "\r\n";
  // Written from the cut count, so it agrees with the number of lines below.
  text += " " + std::to_string(n) + " \r\n";
  text += "Ellipticities\r\n";
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // The wavelength always with ".": "," separates the two fields.
    text += core::VbDoubleTextDot(x[k]) + "," +
            core::VbSingleTextDot(
                DicroprotMre(y[k], concentrationUM, params.LightPathMm, params.ResidueCount)) +
            "\r\n";
  }
  return text;
}

}  // namespace io
