#include "data/loaded_file.h"

#include <sys/stat.h>

#include "data/beside_events.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace data {

namespace {

// platform::StillAsKnownOrSeeAsNow, whose digest reads the whole file at times (a large set's,
// after a change of its status): beside the window's events.
bool stillAsKnownOrSeeAsNow(FileIdentity& seen, const std::string& path) {
  bool still = false;
  RunBesideEvents([&](const std::atomic<bool>&, std::atomic<int>&) {
    still = platform::StillAsKnownOrSeeAsNow(seen, path);
  });
  return still;
}

}  // namespace

std::string ChangedOnDiskQuestion(const std::string& path) {
  return ChangedSinceLoadedText(path) +
         "\rAnother program may have written it. Overwrite it with this data?";
}

bool MayReplaceKnownFile(const std::string& target, const std::string& knownPath,
                         const FileIdentity& known, const std::string& title,
                         FileIdentity& replaces) {
  replaces = FileIdentity{};
  if (!known.known() || knownPath.empty() || !SameFile(target, knownPath)) return true;
  const FileIdentity now = IdentityOfFile(target);
  // Gone: nothing of another program's is lost by writing it anew.
  if (!now.known()) return true;
  // A change of permissions or a new name alone leaves the contents as the data set knows them.
  // The writer's last check before the rename is this one's again, with the digest and what
  // this one confirmed: a bare look at the times would take another program's rewrite in the
  // same second for the file asked about.
  FileIdentity seen = known;
  // Changed, `seen` is the file the user is asked about as it is before the question: a write
  // during it is refused too.
  // A file the writer would not write (a read-only disk, a write-protected file) is asked nothing
  // about: the writer refuses it and says why, and no Yes leads to a refusal.
  if (!stillAsKnownOrSeeAsNow(seen, target) && platform::SaveRefusal(target) == 0) {
    const platform::MsgResult answer =
        platform::MsgBox(ChangedOnDiskQuestion(target), platform::MsgButtons::YesNo,
                         platform::MsgIcon::Exclamation, title, 2);
    if (answer != platform::MsgResult::Yes) return false;
  }
  replaces = seen;
  return true;
}

std::string ReplaceExistingFileQuestion(const std::string& path) {
  std::string folder, name;
  if (!SplitPath(path, folder, name)) name = path;
  return name + " already exists.\r\nDo you want to replace it?";
}

std::string ChangedWhileAskedQuestion(const std::string& path) {
  return "The file " + path +
         " changed while you were asked.\rAnother program may have written it. Replace it?";
}

bool MayReplaceNamedFile(const std::string& path, const std::string& title,
                         const std::function<bool()>& askToReplace,
                         platform::MayReplace& replaces) {
  // What no save can write (a read-only disk, a missing folder or one closed to this user, a
  // folder, a pipe, a device, a file without any write permission) is refused by the writer,
  // which says why: nothing to ask about first, so that no Yes leads to a refusal.
  if (CreateFileError(path) != 0) {
    replaces = platform::MayReplace(platform::IdentityOfFile(path));
    return true;
  }
  struct stat st {};
  // A link to a file still to be made: the save makes that file, through the link, as it did.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      !platform::IdentityOfFile(path).known()) {
    replaces = platform::MayReplace();
    return true;
  }
  // The file as the user is asked about it, with the digest of its contents: a rewrite during
  // the question shows even within the same second.
  FileIdentity seen;
  (void)stillAsKnownOrSeeAsNow(seen, path);
  bool first = true;
  while (seen.known()) {
    const bool yes =
        first ? askToReplace()
              : platform::MsgBox(ChangedWhileAskedQuestion(path), platform::MsgButtons::YesNo,
                                 platform::MsgIcon::Exclamation, title,
                                 2) == platform::MsgResult::Yes;
    if (!yes) return false;
    first = false;
    // Still the file the user agreed to: the writer replaces it only while it stays so.
    if (stillAsKnownOrSeeAsNow(seen, path)) {
      replaces = platform::MayReplace(seen);
      return true;
    }
  }
  replaces = platform::MayReplace::Nothing();
  return true;
}

bool MayReplaceChosenFile(const std::string& path, const std::string& title,
                          platform::MayReplace& replaces) {
  return MayReplaceNamedFile(
      path, title,
      [&] {
        return platform::MsgBox(ReplaceExistingFileQuestion(path), platform::MsgButtons::YesNo,
                                platform::MsgIcon::Exclamation, title,
                                2) == platform::MsgResult::Yes;
      },
      replaces);
}

bool MayReplaceForSave(const std::string& target, const std::string& knownPath,
                       const FileIdentity& known, const std::string& title,
                       const platform::MayReplace& agreed, platform::MayReplace& replaces) {
  replaces = agreed;
  // No file had the name when the user chose it: the save takes the name only while it is free.
  if (agreed.nothing()) return true;
  FileIdentity knownNow;
  if (!MayReplaceKnownFile(target, knownPath, known, title, knownNow)) return false;
  if (knownNow.known()) replaces = platform::MayReplace(knownNow);
  return true;
}

KnownFileWrite WriteKnownFile(const std::string& path, std::string_view bytes,
                              const std::string& knownPath, FileIdentity& known,
                              const std::string& title, int& error,
                              const platform::MayReplace& agreed) {
  error = 0;
  platform::MayReplace replaces;
  if (!MayReplaceForSave(path, knownPath, known, title, agreed, replaces))
    return KnownFileWrite::Kept;
  platform::SafeFileWriter out(path);
  replaces.setOn(out);
  if (!(out.open() && out.write(bytes) && out.commit())) {
    error = out.error();
    return KnownFileWrite::Failed;
  }
  known = out.written();
  return KnownFileWrite::Written;
}

}  // namespace data
