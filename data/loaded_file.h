#pragma once
// A save over the file a data set was read from, or last saved to by this program: that file is
// replaced only while it is still the one the data set knows. Another program (or another
// window) may have written it since; its work is then not lost without a word: the user is
// asked whether to overwrite it, and a No keeps it. Every save of a data set that can go over
// its own file passes here, then hands the identity to its writer, which refuses a file that
// changes between the question and the rename (platform::SafeFileWriter::replaceOnly).

#include <functional>
#include <string>
#include <string_view>

#include "data/data_set_header.h"
#include "platform/safe_write.h"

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

// A save to a name the user chose (Save As, an export, a profile) replaces only the file the user
// agreed to replace. Where a file has the name, `askToReplace` (the dialog's own question) is
// asked: its Yes lets the save replace that file as it was when asked, and only while it still
// is (`replaces`, for the writer); a file that changed while the question was open is asked about
// again (ChangedWhileAskedQuestion, title `title`, No by default) until it is the file the user
// agreed to. Where no file has the name (or the file went while the question was open), the save
// replaces nothing: its file takes the name only where the name is still free, so two programs
// saving to one new name never both "save". False: the user kept the file (No), nothing to write.
bool MayReplaceNamedFile(const std::string& path, const std::string& title,
                         const std::function<bool()>& askToReplace, platform::MayReplace& replaces);
// The same, for a file dialog that asks nothing of its own: the question is
// ReplaceExistingFileQuestion (Yes and No, No by default, title `title`).
bool MayReplaceChosenFile(const std::string& path, const std::string& title,
                          platform::MayReplace& replaces);
// "<name> already exists." CR LF "Do you want to replace it?": the file dialogs' own words.
std::string ReplaceExistingFileQuestion(const std::string& path);
// The question asked again over a file that changed while the first was open.
std::string ChangedWhileAskedQuestion(const std::string& path);

// A save to `target` of work that knows `knownPath` as `known` (read from it or last saved to it),
// the user having agreed to replace there what `agreed` says (MayReplaceNamedFile; anything by
// default): over the known file MayReplaceKnownFile asks when it changed since, and the writer
// may replace that file only as the question left it; elsewhere what the user agreed to
// (`replaces`). False: the user kept the known file.
bool MayReplaceForSave(const std::string& target, const std::string& knownPath,
                       const FileIdentity& known, const std::string& title,
                       const platform::MayReplace& agreed, platform::MayReplace& replaces);

// What became of a whole file written over the file an editor read or last saved.
enum class KnownFileWrite { Written, Kept, Failed };

// A whole file an editor saves (a mixing program, a titrator's lines, a temperature sequence)
// by the road of a data set's save: over the file it knows as `knownPath` and `known` (read from
// it or last saved to it), it asks first when that file changed since (MayReplaceKnownFile,
// title `title`) and replaces only the file it asked about. Written: `known` is now the file
// written. Kept: the user's No; nothing written, nothing to say. Failed: `error` holds why
// (platform::WriteErrorReason), the old file is untouched. At a path that is not the known file,
// the write replaces only what `agreed` lets it (MayReplaceNamedFile: what the user agreed to in a
// Save As; anything by default).
KnownFileWrite WriteKnownFile(const std::string& path, std::string_view bytes,
                              const std::string& knownPath, FileIdentity& known,
                              const std::string& title, int& error,
                              const platform::MayReplace& agreed = {});

}  // namespace data
