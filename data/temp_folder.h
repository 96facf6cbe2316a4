#pragma once
// The private folder of the temporary trace files: "fluxora-<user>" under the system's
// temporary folder, readable by its owner only.

#include <string>

namespace data {

// <temporary folder>/fluxora-<user>. The folder is not created.
std::string PrivateTempFolder();

// Creates the folder with mode 0700 when it is missing. False when it cannot be made, or when
// the path exists but is not a directory of this user (a symbolic link, another owner); a
// directory of this user that others may read is made private again.
bool EnsureTempFolder(const std::string& folder);

}  // namespace data
