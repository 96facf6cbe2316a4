#pragma once
// Import of Jasco spectrometer files (.jws) as traces of a new analysis window.

#include <string>

namespace io {

// Converts the file into traces in gPlotExchange and opens a new analysis window with them;
// puts the path on the recent-file list; reports its own errors.
void ImportJascoFile(const std::string& path);

}  // namespace io
