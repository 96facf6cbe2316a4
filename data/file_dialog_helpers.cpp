/*
 * Decides what a name typed in a file dialog means, keeps the drive, folder and file lists in
 * step, and reads what those lists offer. A typed name is tried as a file, then as a pattern, then
 * as a folder. A move sets the drive before the folder, because a drive change itself moves the
 * folder list. The controls and the caller's lastDrive hold the state between calls; a failed move
 * comes back as a file error number.
 */
#include "data/file_dialog_helpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/file_paths.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace data {

namespace {

constexpr int kPanelWidth = 55;

// A name is resolved against the program's current folder, as the system does.
bool isFolder(const std::string& name) {
  // The system would stop reading at an embedded NUL and test a shorter name, so such a name is
  // refused here.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

// Turns "/a/b/../c/" into "/a/c": dots are resolved in the text alone, without following links,
// and closing slashes go, so that the result compares with the entries DriveOfFolder receives. The
// root keeps its "/".
std::string absoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::string path = std::filesystem::absolute(folder, ec).lexically_normal().string();
  if (ec) path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Moves the folder list, and first the drive list when the folder lies on another place.
std::int16_t moveToFolder(const std::string& folder, FolderListControl& folderList,
                          DriveListControl& driveList) {
  const std::string drive = DriveOfFolder(folder, driveList.drives());
  if (!drive.empty() && drive != driveList.drive()) {
    // The drive goes first: a dialog answers a drive change with ChangeDialogDrive, which moves
    // the folder list to the drive itself. A folder set before that would be lost.
    if (const std::int16_t e = driveList.setDrive(drive); e != kFileOk) return e;
  }
  return folderList.setPath(folder);
}

// Mount points escape blanks, tabs, new lines and backslashes as octal "\ooo".
std::string unescapeMountPoint(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The escape needs three octal digits after the backslash; anything shorter is copied as it
    // stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

}  // namespace

std::int16_t ResolveTypedFileName(const std::string& name, TextControl& nameBox,
                                  FileListControl& fileList, FolderListControl& folderList,
                                  DriveListControl& driveList, const FileTypeListControl& typeList,
                                  const std::string& title) {
  const auto warn = [&title](const std::string& text) {
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
    return std::int16_t{0};
  };
  if (name.empty()) return warn("No file name");

  // Kept apart from error, which a full path overwrites below: the last message needs the real
  // cause, such as "File not found" for a missing "/data/x.fxw".
  std::int16_t typedError = kFileOk;
  if (CanOpenForInput(name, typedError)) return 2;
  std::int16_t error = kFileOk;
  if (IsAbsolutePath(name)) {
    error = kErrBadFileName;  // a full path does not open inside another folder
  } else if (CanOpenForInput(JoinPath(fileList.path(), name), error)) {
    return 1;
  }
  // CanOpenForInput answers "*" and "?" with kErrBadFileName, so "*.fxw" passes here and reaches
  // the pattern split. A missing file in the list's folder ends here with its message.
  if (error != kErrNotFullPath && error != kErrBadFileName) return warn(FileErrorText(error));

  std::string pattern = name, folder;
  if (SplitPatternPath(pattern, folder)) {
    fileList.setPattern(pattern);
    if (!folder.empty() && isFolder(folder)) {
      const std::int16_t e = moveToFolder(absoluteFolder(folder), folderList, driveList);
      if (e != kFileOk) return warn(FileErrorText(e));
    }
    return 0;
  }
  if (isFolder(name)) {
    const std::int16_t e = moveToFolder(absoluteFolder(name), folderList, driveList);
    if (e != kFileOk) return warn(FileErrorText(e));
    // A move to a folder also puts the chosen type's pattern back into the name box and the list,
    // in place of one typed earlier.
    ApplyFileTypePattern(typeList, nameBox, fileList);
    return 0;
  }
  // A full path that names no file we can open: say why rather than doing nothing.
  if (IsAbsolutePath(name)) return warn(FileErrorText(typedError));
  return 0;
}

void ApplyFileTypePattern(const FileTypeListControl& typeList, TextControl& nameBox,
                          FileListControl& fileList) {
  const std::string t = typeList.text();
  // Below the length of "(x)" there is no pattern, and t.size() - 3 would wrap around.
  if (t.size() < 3) return;
  const std::size_t open = t.find('(');
  if (open == std::string::npos || open > t.size() - 3) return;
  const std::size_t close = t.rfind(')');
  if (close == std::string::npos || close < open + 2) return;
  // In "Trace files (*.fxw;*.fxa)" open is 12 and close 24, so 24 - 12 - 1 = 11 characters are
  // taken from position 13.
  const std::string pattern = t.substr(open + 1, close - open - 1);
  nameBox.setText(pattern);
  fileList.setPattern(pattern);
}

void ChangeDialogDrive(FolderListControl& folderList, DriveListControl& driveList,
                       std::string& lastDrive, const std::string& title) {
  const std::string drive = driveList.drive();
  const std::int16_t e = folderList.setPath(drive);
  if (e == kFileOk) {
    // Written only once the folder list has moved, so a failed change leaves the earlier drive to
    // return to.
    lastDrive = drive;
    return;
  }
  platform::MsgBox(FileErrorText(e), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   title);
  driveList.setDrive(lastDrive);
}

void InitDialogFolder(FileListControl& fileList, FolderListControl& folderList,
                      DriveListControl& driveList, TextControl& panel, std::string& folder,
                      std::string& lastDrive) {
  const std::string drive = DriveOfFolder(folder, driveList.drives());
  // A relative folder has no drive and fails here, which skips the steps below and leaves
  // lastDrive alone.
  bool ok = !drive.empty() && driveList.setDrive(drive) == kFileOk;
  if (ok) {
    lastDrive = driveList.drive();
    // Set after the drive, whose change may already have moved the folder list.
    ok = folderList.setPath(folder) == kFileOk && fileList.setPath(folder) == kFileOk;
  }
  if (!ok) folder = folderList.path();
  panel.setText(ShortenPath(folder, kPanelWidth));
}

// The longest match wins: with "/" and "/home/u" in the list, "/home/u/data" belongs to "/home/u"
// and "/etc" to "/".
std::string DriveOfFolder(const std::string& folder, const std::vector<std::string>& drives) {
  std::string best;
  for (const std::string& d : drives) {
    if (!IsAbsolutePath(d)) continue;
    // The "/" test after the prefix keeps "/media/usb" from holding "/media/usb2". The root needs
    // its own case, since the byte after it already belongs to a name.
    const bool holds =
        folder == d || (d == "/" && IsAbsolutePath(folder)) ||
        (startsWith(folder, d) && folder.size() > d.size() && folder[d.size()] == '/');
    if (holds && d.size() > best.size()) best = d;
  }
  return best;
}

std::vector<std::string> DialogDrivesFrom(std::string_view mounts, const std::string& home) {
  static const std::string_view kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
  std::vector<std::string> volumes;
  // A line of the mount table: device, mount point, type, ... separated by blanks.
  auto nextWord = [](std::string_view& rest) {
    // A search that finds nothing gives npos; min turns that into the end of the text, so a
    // used-up line yields empty words.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r"), rest.size()));
    const std::string_view word = rest.substr(0, std::min(rest.find_first_of(" \t\r"), rest.size()));
    rest.remove_prefix(word.size());
    return word;
  };
  while (!mounts.empty()) {
    const std::size_t end = std::min(mounts.find('\n'), mounts.size());
    std::string_view fields = mounts.substr(0, end);
    mounts.remove_prefix(std::min(end + 1, mounts.size()));
    nextWord(fields);  // the device
    const std::string mountPoint(nextWord(fields));
    const std::string_view type = nextWord(fields);
    if (type.empty()) continue;
    const std::string point = unescapeMountPoint(mountPoint);
    const bool removable = startsWith(point, "/media/") || startsWith(point, "/mnt/") ||
                           startsWith(point, "/run/media/");
    const bool network = std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), type) !=
                         std::end(kNetworkTypes);
    // The root and the home folder are put in front below and would otherwise appear twice.
    if ((removable || network) && point != "/" && point != home) volumes.push_back(point);
  }
  // unique drops equal neighbours only, so the sort must come first.
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());

  std::vector<std::string> drives{"/"};
  if (IsAbsolutePath(home) && home != "/") drives.push_back(home);
  drives.insert(drives.end(), volumes.begin(), volumes.end());
  return drives;
}

namespace {

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Walks both texts and remembers the last "*" and where its run ends. For "a.b.fx" against "*.fx"
// the first "." matches, "b" fails against "f", and the "*" takes one byte more at a time until
// ".fx" fits at the end.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Back-tracking to the last "*" is enough: no other sign matches more than one byte.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means the name was too short, as "ab" is for "ab?".
  return p == pattern.size();
}

// An unreadable folder gives an empty list, the same as an empty one. Patterns are ignored when
// folders are asked for.
std::vector<std::string> ListFolder(const std::string& folder, FolderEntries kind,
                                    const std::vector<std::string>& patterns) {
  struct Entry {
    QString shown;  // what the dialog shows, which the order follows
    std::string name;
  };
  std::vector<Entry> found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  // Belongs to dir and is closed with it; fstatat uses it to look names up without joining paths.
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.empty() || name.front() == '.') continue;
    struct stat st {};
    // Links count as what they lead to; one that leads nowhere is neither.
    if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;
    const bool wanted = kind == FolderEntries::Folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    if (!wanted) continue;
    if (kind == FolderEntries::Files && !patterns.empty() &&
        std::none_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return MatchesPattern(name, p); }))
      continue;
    found.push_back({platform::ShownText(name), std::string(name)});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    const int c = a.shown.compare(b.shown, Qt::CaseInsensitive);
    // Names that differ in case alone fall back to their bytes, so their order stays the same from
    // one reading to the next.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (Entry& e : found) names.push_back(std::move(e.name));
  return names;
}

std::vector<std::string> DialogDrives() {
  std::ifstream in("/proc/self/mounts");
  // If the table cannot be read the text is empty, and the root and the home folder remain.
  const std::string mounts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DialogDrivesFrom(mounts, HomeFolder());
}

}  // namespace data
