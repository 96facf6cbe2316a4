#pragma once
// The user's folders as the system names them: the bytes of the names as they are, also where
// they are not UTF-8 (a toolkit's text of them would turn such bytes into a replacement mark and
// name a folder that does not exist).

#include <string>

namespace platform {

// $HOME when it is an absolute path, else the home folder of the password database, else "/";
// without a trailing "/".
std::string HomeFolder();

// The system's temporary folder: $TMPDIR (else /tmp) with its links followed; /tmp when no
// folder of that name exists.
std::string SystemTempFolder();

}  // namespace platform
