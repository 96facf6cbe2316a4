#pragma once
// The load road's entry: carries out "Load File", "Add File" and "Load Blank File" for the files
// of gLoadList (in folder gFilePath).

#include <cstdint>
#include <string>

class QObject;

namespace data {

// -1 when the last load went to a new analysis window, 0 when it went to an open window.
inline std::int16_t gLoadInNewWindow = -1;

// command: "Load File", "Add File" or "Load Blank File"; path: the first listed file;
// loadIntoCurrent: -1 when the files may go to the caller or another open window; caller: the
// window the command came from; newWindow: gLoadInNewWindow.
void DispatchLoadCommand(const std::string& command, const std::string& path,
                         std::int16_t loadIntoCurrent, QObject* caller, std::int16_t& newWindow);

}  // namespace data
