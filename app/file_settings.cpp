// The user's file habits, the graph colours and the version stamp (profile sections Files,
// Colors and Version), and the run-time state set up with them at start-up.

#include <cmath>
#include <limits>
#include <string>

#include "app/catalogue_helpers.h"
#include "app/program_state.h"
#include "app/settings_catalogue.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/temp_folder.h"
#include "graph/graph_colors.h"
#include "graph/graph_state.h"

namespace app {
namespace {

constexpr const char* kFiles = "Files";
constexpr const char* kColors = "Colors";
constexpr const char* kDefaultColors =
    "7231054, 12189695, 8781696, 16760973, 255, 65535, 16776960, 16777215, 16711935, 52224, "
    "12632319, 16769242";
constexpr int kColorCount = 12;

// The data folder's default: the user's home folder, by the bytes of its name.
std::string homeFolder() {
  return data::HomeFolder();
}

// A field of exactly `width` characters: cut, or padded with blanks.
std::string fixedWidth(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Leading number of a colour piece, rounded to a whole number; 0 when there is none or when it
// does not fit.
std::int32_t colorValue(const std::string& piece) {
  const double v = core::RoundHalfEven(core::ParseNumberPrefix(piece));
  if (!(v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max()))
    return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

void SetSettingsLocale(std::optional<QLocale> locale) {
  gSettingsLocale = std::move(locale);
}

const char* DecimalSeparatorOf(const QLocale& locale) {
  return locale.toString(0.1) == QStringLiteral("0,1") ? "," : ".";
}

void ReadFileSettings() {
  const std::string& p = core::gProfilePath;
  using namespace data;

  // Section Files.
  gFilePath = core::ReadIniText(kFiles, "FilePath", homeFolder(), p);
  gSavePlus.Prefix = core::ReadIniText(kFiles, "SavePlusFirst4Char", "fx", p);
  gSavePlus.Folder = core::ReadIniText(kFiles, "SavePlusFilesPath", gFilePath, p);
  gSavePlus.Counter = core::ReadIniInt16(kFiles, "SavePlusNumber", 0, p);
  for (int i = 1; i <= kRecentFileCount; ++i) {
    gLastFiles[static_cast<std::size_t>(i)] =
        core::ReadIniText(kFiles, catalogue::key("LastFile", i), "", p);
  }
  gTempFiles.Letters = fixedWidth(core::ReadIniText(kFiles, "TemporaryFiles2FirstLetters", "fx", p),
                                  kTempLettersWidth);
  gTempFiles.ClearAtExit = core::ReadIniInt16(kFiles, "ClearTemporaryFiles", -1, p);
  gTempFiles.Number = core::ReadIniInt16(kFiles, "TemporaryFileNumber", 0, p);
  gTempFiles.StartNumber = gTempFiles.Number;
  gSaveOptions.SaveAsAscii = core::ReadIniInt16(kFiles, "SaveAsAscii", -1, p);
  gSaveOptions.SaveAsAscii3D = core::ReadIniInt16(kFiles, "SaveAsAscii3D", -1, p);
  gSaveOptions.ForceXYAscii = core::ReadIniInt16(kFiles, "ForceXYAscii", -1, p);
  gSaveOptions.SaveGraphArea = core::ReadIniInt16(kFiles, "SaveGraphArea", 0, p);
  // At first the Load dialog lists every trace file, the ASCII ones that Save writes by default
  // included.
  gLoadPatternIndex = core::ReadIniInt16(kFiles, "FilePatternIndexLoad", 0, p);
  gSavePatternIndex = core::ReadIniInt16(kFiles, "FilePatternIndexSave", 0, p);
  // A clear bit leaves its flag as it is.
  const std::int16_t autoSave = core::ReadIniInt16(kFiles, "SavePlusAuto", 0, p);
  if (autoSave & 1) gSavePlus.AutoSaveTraces = -1;
  if (autoSave & 2) gSavePlus.AutoSaveAverages = -1;

  // Section Colors: plot area, the ten plot colours, the graph colour.
  std::string rest = core::ReadIniText(kColors, "Colors", kDefaultColors, p);
  std::string piece;
  for (int i = 1; i <= kColorCount; ++i) {
    core::SplitAtSeparator(rest, piece, ", ");
    const std::int32_t color = colorValue(piece);
    if (i == 1) {
      graph::gPlotAreaColor = color;
    } else if (i == kColorCount) {
      graph::gGraphColor = color;
    } else {
      graph::gTraceColors[static_cast<std::size_t>(i - 1)] = color;
    }
  }
  graph::gBaseLineColor = core::ReadIniInt32(kColors, "BaseLineColor", 16777215, p);
  graph::gBlankColor = core::ReadIniInt32(kColors, "BlankColor", 12, p);
  graph::gGridColor = core::ReadIniInt32(kColors, "gridColor", 16744576, p);
  graph::UpdateCursorColor();

  // Run-time state. The dialog-open flags, the window registry and the print options start at
  // their initial values by definition and are not touched here.
  gTempFolder = PrivateTempFolder();
  core::gDecimalSeparator =
      DecimalSeparatorOf(gSettingsLocale ? *gSettingsLocale : QLocale::system());
  gSavePlus.ConfirmOverwrite = -1;
}

void WriteFileSettings() {
  const std::string& p = core::gProfilePath;
  using namespace data;

  core::WriteIniValue("Version", "Platform", "Windows32", p);
  core::WriteIniValue("Version", "Software", core::kVersionText, p);

  core::WriteIniValue(kFiles, "FilePath", gFilePath, p);
  core::WriteIniValue(kFiles, "SavePlusFirst4Char", gSavePlus.Prefix, p);
  core::WriteIniValue(kFiles, "SavePlusFilesPath", gSavePlus.Folder, p);
  core::WriteIniValue(kFiles, "SavePlusNumber", gSavePlus.Counter, p);
  for (int i = 1; i <= kRecentFileCount; ++i) {
    core::WriteIniValue(kFiles, catalogue::key("LastFile", i),
                        gLastFiles[static_cast<std::size_t>(i)], p);
  }
  core::WriteIniValue(kFiles, "TemporaryFiles2FirstLetters",
                      fixedWidth(gTempFiles.Letters, kTempLettersWidth), p);
  core::WriteIniValue(kFiles, "ClearTemporaryFiles", gTempFiles.ClearAtExit, p);
  core::WriteIniValue(kFiles, "TemporaryFileNumber", gTempFiles.Number, p);
  core::WriteIniValue(kFiles, "SaveAsAscii", gSaveOptions.SaveAsAscii, p);
  core::WriteIniValue(kFiles, "SaveAsAscii3D", gSaveOptions.SaveAsAscii3D, p);
  core::WriteIniValue(kFiles, "ForceXYAscii", gSaveOptions.ForceXYAscii, p);
  core::WriteIniValue(kFiles, "SaveGraphArea", gSaveOptions.SaveGraphArea, p);
  core::WriteIniValue(kFiles, "FilePatternIndexLoad", gLoadPatternIndex, p);
  core::WriteIniValue(kFiles, "FilePatternIndexSave", gSavePatternIndex, p);
  const std::int16_t autoSave = static_cast<std::int16_t>((gSavePlus.AutoSaveTraces ? 1 : 0) +
                                                          (gSavePlus.AutoSaveAverages ? 2 : 0));
  core::WriteIniValue(kFiles, "SavePlusAuto", autoSave, p);

  std::string colors = std::to_string(graph::gPlotAreaColor);
  for (int i = 1; i <= 10; ++i) {
    colors += ", " + std::to_string(graph::gTraceColors[static_cast<std::size_t>(i)]);
  }
  colors += ", " + std::to_string(graph::gGraphColor);
  core::WriteIniValue(kColors, "Colors", colors, p);
  core::WriteIniValue("colors", "BaseLineColor", graph::gBaseLineColor, p);
  core::WriteIniValue("colors", "BlankColor", graph::gBlankColor, p);
  core::WriteIniValue(kColors, "gridColor", graph::gGridColor, p);
}

}  // namespace app
