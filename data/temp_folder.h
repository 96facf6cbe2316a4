#pragma once
// The private folder of the temporary trace files: "fluxora-<user>" under the system's
// temporary folder, readable by its owner only.

#include <cstdint>
#include <string>
#include <vector>

namespace data {

// <temporary folder>/fluxora-<user>. The folder is not created.
std::string PrivateTempFolder();

// Creates the folder with mode 0700 when it is missing. False when it cannot be made, or when
// the path exists but is not a directory of this user (a symbolic link, another owner); a
// directory of this user that others may read is made private again. On failure `why` (when
// given) receives the reason in words.
bool EnsureTempFolder(const std::string& folder, std::string* why = nullptr);
// The same, said as every writer into the folder says it: empty when the folder can be used,
// else "The temporary folder <folder> cannot be used: <why>.".
std::string TempFolderRefusal(const std::string& folder);

// The path of the first temporary trace file from number `counter` on whose name is free in
// `folder` (letters, the number in four digits, ".tmp", in lower case); the counter moves past
// it, going back to 0 after 9999. A name that exists (a record left by an earlier session, say)
// is never handed out again. Empty, the counter unchanged, when all 10000 names are taken.
std::string NextFreeTemporaryPath(const std::string& folder, const std::string& letters,
                                  std::int16_t& counter);
// Remembers the files that `folder` holds at start-up: none of them is this run's.
void RememberFilesPresentAtStart(const std::string& folder);
// True when the file was there before this run made any: present at start-up, or passed over by
// NextFreeTemporaryPath() because it existed. The exit's clearing leaves it.
bool TemporaryFileIsNotThisRuns(const std::string& path);
// The paths NextFreeTemporaryPath() handed out in this run, whatever the letters then.
const std::vector<std::string>& TemporaryPathsOfThisRun();
// Forgets all of the above (a new run in tests).
void ForgetTemporaryFilesOfThisRun();

}  // namespace data
