/*
 * Builds the printout of a titration as a list of text lines, from the steps through the settings
 * and syringes to the filled grid lines. It reads the shared titrator and syringe state, and takes
 * the step lines and the column heading from the functions that also serve the file writer.
 */
#include "titrator/titrator_print.h"

#include "core/app_state.h"
#include "core/vb_text.h"
#include "titrator/titrator_files.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace titrator {
namespace {

std::string field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Looks up the position's type slot, then that slot's description; an index out of range at either
// stage gives an empty text, so only the label prints.
std::string syringeDescription(int position) {
  if (position < 1 || position > ucn::kMaxPositions) return {};
  const int t = ucn::gSyringeAtPosition[static_cast<std::size_t>(position)];
  if (t < 0 || t >= ucn::kSyringeSlots) return {};
  return ucn::gSyringeTypes[static_cast<std::size_t>(t)].description;
}

}  // namespace

std::vector<std::string> TitratorPrintLines() {
  std::vector<std::string> out{"TITRATOR SEQUENCE", "", "Titrator steps"};
  for (std::string& l : StepLines(std::string(kMeasurePrintText))) out.push_back(std::move(l));
  const AutoTitration& a = gAutoTitration;
  if (a.Defined) {
    out.push_back("");
    // Any mode other than 1 prints as titrant mode.
    if (a.Mode == 1) {
      out.push_back("Sample Mode");
      out.push_back("Initial concentration : " + core::VbSingleText(a.InitialConcentration));
    } else {
      out.push_back("Titrant Mode");
      out.push_back("Titrant concentration : " + core::VbSingleText(a.TitrantConcentration));
    }
    out.push_back("Final concentration : " + core::VbSingleText(a.FinalConcentration));
    out.push_back("Concentration step : " + core::VbSingleText(a.ConcentrationStep));
    out.push_back("Volume to titrate (ml) : " + core::VbSingleText(a.VolumeToTitrate));
  }
  out.push_back("");
  // Stored rates are a thousand times the printed unit: 250 is 0.25 ml/s.
  out.push_back("Push Flow Rate (ml/s) : " +
                core::VbDoubleText(static_cast<double>(gPushFlowRate) * 0.001));
  out.push_back("Pull Flow Rate (ml/s) : " +
                core::VbDoubleText(static_cast<double>(gPullFlowRate) * 0.001));
  std::string name = ucn::MixerTitle();
  name.resize(19, ' ');
  out.push_back("Device : " + name);
  out.push_back("Syringe 1 : " + syringeDescription(1));
  // Syringe 2 is the one at the last position, so with three syringes it describes position 3.
  out.push_back("Syringe 2 : " + syringeDescription(ucn::gSyringeCount));
  out.push_back("");
  out.push_back("Titrator lines");
  // The flag must agree with the grid's Cols: if it said two columns while Cols was 4, volumeBCol
  // would give 2 and syringe A's volume would print twice.
  const bool oneColumn = gSyr2As1 != 0;
  out.push_back(LinesHeading(oneColumn, core::gEastAsianLocale != 0));
  const TitratorGrid& g = gTitratorGrid;
  for (int r = 1; r < kGridRows; ++r) {
    const bool filled = !trimmed(g.at(r, 1)).empty() || !trimmed(g.at(r, 2)).empty() ||
                        (!oneColumn && !trimmed(g.at(r, g.volumeBCol())).empty());
    if (!filled) continue;
    std::string l =
        field(std::to_string(r), 4) + "\t" + field(g.at(r, 1), 11) + "\t" + field(g.at(r, 2), 11);
    if (!oneColumn) l += "\t" + field(g.at(r, g.volumeBCol()), 11);
    l += "\t" + field(g.at(r, g.repeatCol()), 11);
    out.push_back(l);
  }
  return out;
}

}  // namespace titrator
