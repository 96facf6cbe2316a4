#include "data/loaded_file.h"

#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace data {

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
  if (!platform::StillAsKnownOrSeeAsNow(seen, target)) {
    const platform::MsgResult answer =
        platform::MsgBox(ChangedOnDiskQuestion(target), platform::MsgButtons::YesNo,
                         platform::MsgIcon::Exclamation, title, 2);
    if (answer != platform::MsgResult::Yes) return false;
  }
  replaces = seen;
  return true;
}

KnownFileWrite WriteKnownFile(const std::string& path, std::string_view bytes,
                              const std::string& knownPath, FileIdentity& known,
                              const std::string& title, int& error) {
  error = 0;
  FileIdentity replaces;
  if (!MayReplaceKnownFile(path, knownPath, known, title, replaces)) return KnownFileWrite::Kept;
  platform::SafeFileWriter out(path);
  out.replaceOnly(replaces);
  if (!(out.open() && out.write(bytes) && out.commit())) {
    error = out.error();
    return KnownFileWrite::Failed;
  }
  known = out.written();
  return KnownFileWrite::Written;
}

}  // namespace data
