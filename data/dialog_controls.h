#pragma once
// What the file-dialog helpers need of a dialog's controls, so that they run without widgets.
// The dialogs wrap their widgets in these. Calls that move a control to a folder or a drive
// return 0 or a file error number (data/file_paths.h) and leave the control as it was on
// failure.

#include <cstdint>
#include <string>
#include <vector>

namespace data {

// A text box or a caption panel (the name box, the panel that shows the folder).
class TextControl {
 public:
  virtual ~TextControl() = default;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
};

// The file-type list; its text is the chosen entry, such as "Trace files (*.fxw;*.fxa)".
class FileTypeListControl {
 public:
  virtual ~FileTypeListControl() = default;
  virtual std::string text() const = 0;
};

// The files of one folder whose names match a pattern: ";" separates patterns, "*" and "?" are
// wildcards, and extensions compare without regard to case.
class FileListControl {
 public:
  virtual ~FileListControl() = default;
  virtual std::string path() const = 0;
  virtual std::int16_t setPath(const std::string& folder) = 0;
  virtual void setPattern(const std::string& pattern) = 0;
};

// The folder view. A dialog makes its file list follow every change of the folder list, made
// by the user or by a helper.
class FolderListControl {
 public:
  virtual ~FolderListControl() = default;
  virtual std::string path() const = 0;
  virtual std::int16_t setPath(const std::string& folder) = 0;
};

// The places a dialog jumps to (the drive list of other systems): the root "/", the home
// folder and the mounted volumes, as DialogDrives gives them. A dialog runs ChangeDialogDrive
// on every change of the drive, made by the user or by a helper.
class DriveListControl {
 public:
  virtual ~DriveListControl() = default;
  virtual std::vector<std::string> drives() const = 0;
  virtual std::string drive() const = 0;
  virtual std::int16_t setDrive(const std::string& drive) = 0;
};

}  // namespace data
