#pragma once
// Replacing a file without ever losing the old one: the new content goes to a temporary file in
// the same folder, which is flushed to the disk, renamed over the target, and the folder flushed
// in its turn, so that a crash or a power cut leaves the old file or the new one, never less.
//
// The temporary file is named <target>.~fx followed by six letters or digits (the target's name
// cut short when the whole would not fit a file name), the letters drawn from the file's own
// number on its disk: that is the mark of a temporary file of ours, which a file of that form
// made by anyone else lacks. Where the file system allows, the file is made without a name and
// takes its marked name at once, so that a writer killed before never leaves a file without the
// mark, which no cleaning could tell from a user's. Its writer holds a lock on it for as long as
// it lives, so a
// leftover is removed (by RemoveSafeWriteLeftovers() or the next save into the same folder) only
// once its writer is gone: a save that another program or another user is making at the same
// moment is never touched, nor a user's file that merely has such a name.

#include <errno.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

// Error codes besides the errno values: the target exists and is write-protected (no write
// permission bit at all), which a replace would ignore; the target is a device, a pipe or a
// socket, which a replace would turn into a plain file.
inline constexpr int kErrWriteProtected = -1001;
inline constexpr int kErrNotAFile = -1002;
// The folder does not let this user make a file in it (no write or search permission).
inline constexpr int kErrFolderDenied = -1003;
// The file is another user's in a folder whose sticky bit lets only the file's owner (or the
// folder's) replace or remove it, whatever the folder's write permission says.
inline constexpr int kErrStickyFolder = -1004;
// A rewrite of a file the caller read found another file there, or the file changed, or another
// rewrite of it under way.
inline constexpr int kErrTargetChanged = -1005;
// A new file that may replace nothing found its name taken (a file, a folder, a link).
inline constexpr int kErrNameTaken = -1006;
// A refused creation or look-up (`err`, an errno) as the writer reports it: no right is the
// folder's refusal.
inline int FolderCreateError(int err) {
  return err == EACCES || err == EPERM ? kErrFolderDenied : err;
}

// How far a write goes to survive a power cut. What the user saves is flushed to the disk before
// and after the rename. A file the program can make again (a temporary result, a display copy)
// is written whole and renamed, but not forced to the disk: a crash of the program still leaves
// the old file or the new one at the name, a power cut may leave neither.
enum class Durability { Flushed, Rebuildable };

// The reason of a failed write of the file `path` in words, for the second line of a message
// ("No space left on the disk."). A missing folder is "The folder does not exist." below a line
// that names the path; where another folder on its way is the first missing, or the path's
// symbolic links lead to a folder that is missing, that folder is named: "The folder <folder>
// does not exist."
std::string WriteErrorReason(int error, const std::string& path);
// The same reason for the folder `folder` itself missing, below a line that names it: the folder
// named when another is the first missing on its way, or when a symbolic link on its way leads
// to one that is missing.
std::string MissingFolderReason(const std::string& folder);
// What would refuse a save to `path` before a byte of it is written, as the writers refuse it (a
// read-only disk, a missing folder or one closed to this user, a write-protected file, a folder or
// a device of that name, a loop of links): its error code, 0 when none. A save that asks the user
// anything first (whether to replace the file) asks only when this is 0: no Yes leads to a
// refusal.
int SaveRefusal(const std::string& path);
// "File: <path>" CR <reason>: what a failure message adds below its own first line.
std::string WriteFailureDetail(const std::string& path, int error);

// Writes `bytes` to `path` through a temporary file and a rename. On failure the old file (if
// any) is untouched, the temporary file is removed, `error` (when given) receives the reason and
// false is returned. The folder is not created.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error = nullptr,
                        Durability durability = Durability::Flushed);
// As above; on failure `detail` receives WriteFailureDetail() of the file and the reason.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& detail,
                        Durability durability = Durability::Flushed);

// For writers that stream their output: open() creates the temporary file, commit() flushes it
// and renames it over the target, and a writer destroyed without commit() removes it.
//
// A target that is a symbolic link is followed: the file it names is replaced, beside itself,
// and the link stays; a loop of links, or a chain longer than the system follows, is refused
// (ELOOP). A write-protected target is refused, and so is a device, a pipe or a socket. The new
// file keeps the old one's mode, owner and group and extended attributes (an access list among
// them) as far as the system allows: a user who may not give the file its owner still gives it
// its group when a member of it. What cannot be kept does not stop the save, and a committed
// save that lost some of it says so in one message for the attributes and one for the owner. A
// target with several names (hard links) gets a new file under this name only: the other names keep
// the old content (a rewrite in place would keep them but could leave a half-written file); a
// committed save says so (HardLinksSplitText), whichever writer made it.
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  explicit SafeFileWriter(std::string path, Durability durability = Durability::Flushed);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // A rewrite of a file the caller read: the target is replaced only while it is still the file
  // `expected` names, unchanged. open() takes a lock on that file (flock) that keeps every other
  // such rewrite of it out, in this program or another, until this writer is done, and refuses
  // a file that is not the one expected or that another rewrite holds; commit() compares once
  // more right before the rename. The refusal is kErrTargetChanged. Set before open().
  void replaceOnly(const FileIdentity& expected) { expected_ = expected; }
  // A new file that replaces nothing: open() refuses a name that something has already, and
  // commit() gives the file its name only where nothing has it by then (a name taken meanwhile,
  // by another program or another writer, is left as it is). The refusal is kErrNameTaken. Set
  // before open().
  void replaceNothing() { newOnly_ = true; }

  bool open();
  bool write(std::string_view bytes);
  bool commit();
  void discard();
  bool failed() const { return failed_; }
  // errno (or one of the kErr codes above) of the first failure; 0 when none.
  int error() const { return error_; }
  // The path as the caller gave it.
  const std::string& path() const { return path_; }
  // After a commit: the identity to keep of the file saved, taken from the file written (its
  // times once in place, and the digest of the bytes written), never by its name again.
  const FileIdentity& written() const { return written_; }
  // WriteFailureDetail() of this writer's failure.
  std::string failureDetail() const { return WriteFailureDetail(path_, error_); }

 private:
  bool fail(int err);

  std::string path_;
  Durability durability_ = Durability::Flushed;
  std::string target_;  // the file really replaced: path_ with its symbolic links followed
  std::string tempPath_;
  std::vector<std::string> lostAttributes_;  // the old file's attributes the new one lacks
  int attributeError_ = 0;                   // why the first of them could not be copied
  std::string lostOwner_;                    // what became of the owner that was not kept
  int otherNames_ = 0;                       // the old file's other names (hard links)
  FileIdentity expected_;                    // the file a rewrite replaces (unknown: any)
  bool newOnly_ = false;                     // replaces nothing at all
  FileIdentity written_;                     // the file committed
  ContentsDigest digest_;                    // of the bytes written
  int targetLock_ = -1;                      // the expected file, locked while it is rewritten
  int folderFd_ = -1;  // the folder, when the temporary file's path reaches it through this
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
};

// What a write may put its new file in place of: whatever has the name (the default), only the
// file a rewrite read (a known identity: SafeFileWriter::replaceOnly), or nothing at all
// (Nothing(): SafeFileWriter::replaceNothing).
class MayReplace {
 public:
  MayReplace() = default;
  // A known file only; an unknown identity is the default. Not explicit: every writer that took
  // the identity of the file it may replace takes the rule in its place.
  MayReplace(const FileIdentity& only) : only_(only) {}
  static MayReplace Nothing() {
    MayReplace rule;
    rule.nothing_ = true;
    return rule;
  }
  // Nothing at all may be replaced.
  bool nothing() const { return nothing_; }
  // Sets the rule on a writer, before its open().
  void setOn(SafeFileWriter& writer) const {
    if (nothing_) {
      writer.replaceNothing();
    } else if (only_.known()) {
      writer.replaceOnly(only_);
    }
  }

 private:
  FileIdentity only_;
  bool nothing_ = false;
};

// Creates the file `path`, which must not exist, already holding `bytes`: they are written under
// a temporary name that then takes the file's name, so that nobody (a crash included) ever finds
// the file there without them. Returns a descriptor open for writing at the file's end, or -1
// with the reason in `error` (EEXIST when the name is taken). Nothing is forced to the disk.
int CreateFileHolding(const std::string& path, std::string_view bytes, mode_t mode, int& error);

// Writes all of `bytes` to the descriptor, again after an interrupted call. False with errno on
// failure (ENOSPC for a write that takes nothing); `written` (when given) receives how many bytes
// went out, all of them or those before the failure.
bool WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

// How many other names (hard links) the file that a save to `path` replaces has: 0 for a file
// with one name, a missing file or one that cannot be looked at.
int OtherNameCount(const std::string& path);
// What a save tells once it replaced `path`, whose file had other names: they keep the old
// content.
std::string HardLinksSplitText(const std::string& path, int otherNames);
// The file that a save to `path` writes: the path with its symbolic links followed, as far as
// they lead (the last one may name a file that does not exist yet). False for a loop of links or
// a chain longer than the system follows.
bool FollowSaveLinks(std::string& path);

// True for a file name of the form SafeFileWriter gives its temporary files (by its name alone:
// whether the file carries our mark is for RemoveSafeWriteLeftovers to see).
bool IsSafeWriteLeftover(std::string_view fileName);
// Removes from `folder` (not below it) the leftovers of writes whose writer is gone; those of a
// write still in progress stay, and so does every file that has a leftover's name without our
// mark. Returns how many were removed.
int RemoveSafeWriteLeftovers(const std::string& folder);
// The same in the folder of the file `path` (a file about to be read or written there).
int RemoveSafeWriteLeftoversBeside(const std::string& path);

// Steps of a write, for tests that stop a writer between two of them: the temporary file is
// made but does not have its marked name yet, then the steps of the commit.
enum class SafeWriteStep { Created, BeforeFlush, BeforeRename, AfterRename };
namespace testing {
using FlushFunction = int (*)(int fd);
using StepFunction = void (*)(SafeWriteStep step);
// Replaces the flush of a file or folder to the disk (fsync); returns the previous function.
FlushFunction SetFlushFunction(FlushFunction f);
// Called at each step of every commit (nullptr: none); returns the previous function.
StepFunction SetStepFunction(StepFunction f);
}  // namespace testing

}  // namespace platform
