// Any text as a potentiostat technique file: the version of its first line and the word of
// every value line, with a few caller values by name.
#include <cstdint>
#include <string>

#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/technique.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ptx2::TEccParamsArrayDyn params = {{"Ei", 1}, {"Ef", 2}, {"", 3}};
  size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      ptx2::versionOfLine(line);
      first = false;
    } else {
      try {
        ptx2::lineWord(line, params);
      } catch (const ptx2::EMyException&) {
      }
    }
    start = end + 1;
  }
  return 0;
}
