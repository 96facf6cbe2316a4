#pragma once
// Looking into a data file without loading it: its comment (or, for a multi-column file, a
// short description) for the load dialog's preview, and its X and Y units, from which the load
// road chooses the window that receives it. Each probe tries the binary trace file, the ASCII
// trace file and the multi-column ASCII file in turn; none shows a message, creates a file or
// leaves one open.

#include <cstdint>
#include <string>

#include "data/trace_data.h"

namespace data {

// True and text set when one of the three comment readers recognises the file. errorCode gets
// the error number of the multi-column reader when that one ran (0 without error).
bool ReadFileComment(const std::string& path, std::string& text, std::int16_t& errorCode);
bool ReadBinaryComment(const std::string& path, std::string& text, std::int16_t& errorCode);
bool ReadAsciiComment(const std::string& path, std::string& text, std::int16_t& errorCode);
bool ReadMultiYComment(const std::string& path, std::string& text, std::int16_t& errorCode);

// True and both units set when a unit reader recognises the file. For a 3-D data set (threeD,
// the load dialog listing 3-D files) only the 3-D reader is asked: time unit and value unit.
bool ReadFileUnits(const std::string& path, std::string& xUnit, std::string& yUnit, bool threeD);
// Why ReadFileUnits found no units in the file: the file itself (missing, a folder, empty,
// unreadable), else what the reader of its kind found wrong; WrongMagic (Not3DFile for threeD)
// for a file of no known kind. `reason`, when given, receives what that reader says of the line
// or the key at fault, where it names one.
TraceFileError FileUnitsError(const std::string& path, bool threeD,
                              std::string* reason = nullptr);
bool ReadBinaryUnits(const std::string& path, std::string& xUnit, std::string& yUnit);
bool ReadAsciiUnits(const std::string& path, std::string& xUnit, std::string& yUnit);
bool ReadMultiYUnits(const std::string& path, std::string& xUnit, std::string& yUnit);

}  // namespace data
