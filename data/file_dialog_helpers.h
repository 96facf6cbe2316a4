#pragma once
// Procedures the file dialogs share to drive their controls and to check a typed name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/dialog_controls.h"

namespace data {

// What a name typed in a file dialog stands for: 2 a file that opens as typed (a full path),
// 1 a file of the file list's folder, 0 neither. On 0 the dialog may have changed: a pattern
// becomes the file list's pattern (its folder, when it has one, the folder list's folder), a
// folder becomes the folder list's folder; otherwise a message (titled `title`) says why.
std::int16_t ResolveTypedFileName(const std::string& name, TextControl& nameBox,
                                  FileListControl& fileList, FolderListControl& folderList,
                                  DriveListControl& driveList, const FileTypeListControl& typeList,
                                  const std::string& title);

// Copies the pattern between the "(" and ")" of the chosen file type into the name box and the
// file list; nothing changes when the entry has no such pattern.
void ApplyFileTypePattern(const FileTypeListControl& typeList, TextControl& nameBox,
                          FileListControl& fileList);

// Moves the folder list to the drive list's drive and remembers it in lastDrive; when the
// drive cannot be shown, says why and puts lastDrive back into the drive list.
void ChangeDialogDrive(FolderListControl& folderList, DriveListControl& driveList,
                       std::string& lastDrive, const std::string& title);

// Points the drive list, the folder list and the file list at folder and shows it, shortened,
// in the panel. When that fails, folder becomes the folder list's own folder, shown in the
// panel, without a message.
void InitDialogFolder(FileListControl& fileList, FolderListControl& folderList,
                      DriveListControl& driveList, TextControl& panel, std::string& folder,
                      std::string& lastDrive);

// The entry of drives that holds folder (the longest one that is folder or one of its parent
// folders); empty when none does, for example for a relative folder.
std::string DriveOfFolder(const std::string& folder, const std::vector<std::string>& drives);

// What a folder holds for a file dialog, by the bytes of the names (a name that is not UTF-8
// included), sorted by name without regard to case: the files (plain files and links to them)
// that match one of `patterns` ("*" and "?", without regard to case; none: every file), or the
// folders (and links to folders). Hidden entries (a name starting with ".") are left out.
enum class FolderEntries { Files, Folders };
std::vector<std::string> ListFolder(const std::string& folder, FolderEntries kind,
                                    const std::vector<std::string>& patterns = {});
// Whether a name matches a pattern of "*" (any run of bytes) and "?" (one byte), letters
// compared without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The places of the drive list: "/", the home folder, then the volumes mounted under /media,
// /mnt or /run/media and the network shares, sorted.
std::vector<std::string> DialogDrives();
// The same from the text of a mount table (/proc/self/mounts) and a home folder.
std::vector<std::string> DialogDrivesFrom(std::string_view mounts, const std::string& home);

}  // namespace data
