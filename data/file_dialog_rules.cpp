/*
 * Builds the file-type lists of the dialogs, rewrites file names from one type to another and
 * decides whether chosen traces may share one X column. The functions keep no state and open no
 * file: they work on the text of the names and on the trace headers in a PlotSet. Extensions are
 * compared without regard to case.
 */
#include "data/file_dialog_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/vb_text.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/trace_data.h"

namespace data {

namespace {

constexpr const char* kAllFiles = "All Files (*.*)";

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values other than EOF, so bytes above 127 are first made
  // unsigned.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         lowerCase(text.substr(text.size() - tail.size())) == lowerCase(tail);
}

std::string tempTypeEntry(const std::string& letters) {
  std::string two = letters;
  // Pads short letters with blanks and cuts longer ones.
  two.resize(kTempLettersWidth, ' ');
  return "Fluxora Temporary files (" + two + "*.tmp)";
}

// Where the name part of a path begins (after its last "/").
std::size_t namePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::vector<std::string> LoadFileTypes(bool threeD, const std::string& tempLetters) {
  if (threeD) return {"3D files (*.dat)", "3D text files (*.fx3a)", kAllFiles};
  return {"Fluxora files (*.fx?)",    "Fluxora binary files (*.fxw)", "Fluxora Ascii files (*.fxa)",
          tempTypeEntry(tempLetters), "Jasco files (*.jws)",          kAllFiles};
}

std::vector<std::string> SaveFileTypes(bool threeD, const std::string& tempLetters) {
  if (threeD) return {"3D files (*.dat)", "3D text files (*.fx3a)", kAllFiles};
  return {"Fluxora files (*.fx?)", "Fluxora binary files (*.fxw)", "Fluxora Ascii files (*.fxa)",
          tempTypeEntry(tempLetters), kAllFiles};
}

std::string JWStoFX(const std::string& name, bool text) {
  const std::size_t n = name.size();
  if (n > 4 && endsWithNoCase(name, ".jws"))
    return name.substr(0, n - 4) + (text ? ".fxa" : ".fxw");
  // The mark and its one-byte channel make 8 bytes: "spectrum.jws - 2" keeps its first 16 - 8 = 8
  // and becomes "spectrum.fx2", whatever text says.
  if (n > 7 && lowerCase(name.substr(n - 8, 7)) == ".jws - ") {
    const char channel = name.back();
    return name.substr(0, n - 8) + ".fx" + channel;
  }
  return name;
}

std::string SwitchTraceExtension(const std::string& name, bool text) {
  if (text && endsWithNoCase(name, ".fxw")) return name.substr(0, name.size() - 4) + ".fxa";
  if (!text && endsWithNoCase(name, ".fxa")) return name.substr(0, name.size() - 4) + ".fxw";
  return name;
}

// As 2-D binary, "/my data/run 1" becomes "/my data/run_1.fxw", while "run." becomes "run" and
// returns before an extension could be added.
std::string CompleteSaveName(const std::string& typed, bool threeD, bool text) {
  std::string name = typed;
  // Only the name part: a folder typed with the name keeps its own blanks and dots.
  const std::size_t start = namePart(name);
  std::replace(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(), ' ', '_');
  if (!name.empty() && name.back() == '.') {
    name.pop_back();
    return name;
  }
  if (name.find('.', start) == std::string::npos)
    name += threeD ? (text ? ".fx3a" : ".dat") : (text ? ".fxa" : ".fxw");
  return name;
}

std::vector<std::string> TakeOutJascoFiles(std::vector<std::string>& names) {
  std::vector<std::string> jasco, others;
  for (const std::string& name : names)
    (HasExtension(name, "jws") ? jasco : others).push_back(name);
  names = std::move(others);
  return jasco;
}

std::string CheckMultiYSelection(const data::PlotSet& set,
                                 const std::array<std::int16_t, data::kMaxSlots + 1>& selected) {
  std::vector<const DataSetHeader*> chosen;
  // Keeps i inside selected even when PlotCount is out of range; position 0 is not used.
  const int count = std::clamp<int>(set.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    // selected goes by the legend position i, the slots by the number k found there.
    if (selected[static_cast<std::size_t>(i)] != 0 && k >= 1 && k <= data::kMaxSlots)
      chosen.push_back(&set.Slot[static_cast<std::size_t>(k)].Header);
  }
  // A huge trace is refused whatever the others are.
  for (const DataSetHeader* h : chosen) {
    if (h->PointCount > kMaxWholePoints) return kMultiYHugeText;
  }
  // The tolerance is absolute: near 400 neighbouring floats lie about 0.00003 apart, so there the
  // values must be equal.
  const auto differs = [](float a, float b) { return std::fabs(a - b) > 1e-6f; };
  for (const DataSetHeader* h : chosen) {
    // front() needs at least one chosen trace, which being inside the loop ensures; with none
    // chosen the result is empty, no message.
    const DataSetHeader& r = *chosen.front();
    if (differs(h->FirstX, r.FirstX) || differs(h->LastX, r.LastX) || h->PointCount != r.PointCount)
      return kMultiYSameXText;
  }
  return std::string();
}

}  // namespace data
