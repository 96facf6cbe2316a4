#pragma once
// The boot programs of the simulated diode array: dummy files that its driver reads by name from
// the folder the program starts in and downloads to the simulated instrument.

#include <string>
#include <vector>

namespace sim {

// The names of the boot files the bench carries (reset program, boards, spectrometers, probe).
std::vector<std::string> DiodeArrayBootFileNames();

// Writes each boot file missing from `folder`; a file of that name already there is kept. False,
// with the file and the reason in `why`, at the first file that cannot be written.
bool ProvideDiodeArrayBootFiles(const std::string& folder, std::string* why = nullptr);

}  // namespace sim
