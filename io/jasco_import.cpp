// The Jasco file reader is not part of this build: the file is reported as not loadable.

#include "io/jasco_import.h"

#include "data/file_paths.h"
#include "data/trace_data.h"
#include "platform/msgbox.h"

namespace io {

void ImportJascoFile(const std::string& path) {
  platform::MsgBox(std::string(data::kLoadFailureText) + data::ShortenPath(path, 55),
                   platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

}  // namespace io
