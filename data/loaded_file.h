#pragma once
// A save over the file a data set was read from, or last saved to by this program: that file is
// replaced only while it is still the one the data set knows. Another program (or another
// window) may have written it since; its work is then not lost without a word: the user is
// asked whether to overwrite it, and a No keeps it. Every save of a data set that can go over
// its own file passes here, then hands the identity to its writer, which refuses a file that
// changes between the question and the rename (platform::SafeFileWriter::replaceOnly).

#include <string>
#include <string_view>

#include "data/data_set_header.h"

namespace data {

// The question of a save over a file that changed since the data set knew it.
std::string ChangedOnDiskQuestion(const std::string& path);

// Whether a save of a data set that knows `knownPath` as `known` (its header's Source) may write
// `target`, and what it may replace there (`replaces`, for the writer):
// - a target that is another file, a file that is gone, or a data set that knows no file:
//   anything;
// - that file, unchanged (or changed only in its permissions, names, owner or group): only that
//   file as it is;
// - that file changed since: the user is asked (title `title`; No by default). Yes: the file as
//   it is now; No: false, and nothing is to be written.
bool MayReplaceKnownFile(const std::string& target, const std::string& knownPath,
                         const FileIdentity& known, const std::string& title,
                         FileIdentity& replaces);

// What became of a whole file written over the file an editor read or last saved.
enum class KnownFileWrite { Written, Kept, Failed };

// A whole file an editor saves (a mixing program, a titrator's lines, a temperature sequence)
// by the road of a data set's save: over the file it knows as `knownPath` and `known` (read from
// it or last saved to it), it asks first when that file changed since (MayReplaceKnownFile,
// title `title`) and replaces only the file it asked about. Written: `known` is now the file
// written. Kept: the user's No; nothing written, nothing to say. Failed: `error` holds why
// (platform::WriteErrorReason), the old file is untouched.
KnownFileWrite WriteKnownFile(const std::string& path, std::string_view bytes,
                              const std::string& knownPath, FileIdentity& known,
                              const std::string& title, int& error);

}  // namespace data
