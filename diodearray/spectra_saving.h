#pragma once
// The running average of the diode-array window and the saving of its data sets as 3-D files:
// the Save + names with their shared counter and the average series, and the writes that keep
// the set's name and saved flag when they fail.

#include <cstdint>
#include <string>

#include "data/data_state.h"
#include "diodearray/spectra_run.h"
#include "platform/safe_write.h"

namespace diodearray {

// The diode-array window's caption, the title of its questions.
inline constexpr const char* kWindowCaption = " ORVEX Diode Array";
inline constexpr const char* kAverageShapeMessage =
    "The spectra of this run do not have the shape of the average (pixel window or number of "
    "spectra changed).\r\nClear the average before adding.";
inline constexpr const char* kSavePlusNamesTakenMessage =
    "Every Save + number (000 to 999) is already used in the Save + folder: nothing was saved.";
inline constexpr const char* kSpectraSaveFailedMessage = "The 3D file could not be written: ";

// Adds the spectra to the running average (copy at the first, then the mean of equal weights).
// False, with nothing changed, when the spectra do not have the average's shape.
bool AddToAverageMatrix(DiodeArraySpectra& s);

// The lower-case Save + file name: prefix_NNN.dat, or prefix_avg_NNN(.fx3a with text files).
std::string SavePlusSpectraName(const std::string& prefix, int number, bool average, bool text);

enum class SaveResult { Saved, Nothing, Failed };

// Save + of the window (SavePlusSpectra): the average when wanted or shown, unless the spectra
// are forced. While the overwrite question is off (the automatic saves) nothing is replaced,
// except the average series' own file: a number whose file exists, or whose name another
// program takes while the file is written, is skipped; with every number taken, a message and
// no file. With the question on, a file of the name other than the set's own is replaced only
// after a Yes to "File Already exist, do you want to rewrite it ?" (data::MayReplaceNamedFile);
// a No writes nothing (Nothing) and moves the counter on. Nothing (a beep) before any run. A
// failed write reports and keeps the names and flags.
SaveResult SavePlusSpectra(DiodeArraySpectra& s, bool averageWanted, bool spectraForced,
                           const std::string& xUnit, const std::string& yUnit,
                           data::SavePlusSettings& plus, std::string* savedPath = nullptr);

// The shown set (average while shown) written to path; on success DataSaved is set and the set
// takes the path as its name; on failure a message and nothing changes. Over the set's own file
// changed by another program since this one saved it, the user is asked first
// (data::MayReplaceKnownFile), and a No writes nothing. Elsewhere it replaces only what `agreed`
// lets it (data::MayReplaceNamedFile: what the user agreed to in the save dialog).
bool SaveShownSet(DiodeArraySpectra& s, const std::string& path, const std::string& xUnit,
                  const std::string& yUnit, bool rename, const platform::MayReplace& agreed = {});

}  // namespace diodearray
