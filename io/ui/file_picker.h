#pragma once
// The file boxes of the import and export dialogs: name box FileName, file list File1, folder
// panel Path, folder view Dir1, places Drive1 and file types Combo1, wired as every file dialog
// wires them.

#include <QFrame>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace data {
class FileListBox;
class FolderListBox;
class PlaceListBox;
}  // namespace data

namespace io {

class FilePicker : public QFrame {
  Q_OBJECT
 public:
  // caption: the dialog's caption, the title of the pickers' messages.
  FilePicker(const std::string& caption, QWidget* parent);

  QLineEdit* FileName;
  data::FileListBox* File1;
  QLabel* Path;
  data::FolderListBox* Dir1;
  data::PlaceListBox* Drive1;
  QComboBox* Combo1;

  // Fills the file types and applies the first one's pattern.
  void setFileTypes(const std::vector<std::string>& types);
  // Points the boxes at folder (which becomes the folder shown when it cannot be).
  void openFolder(std::string& folder);
  std::string folder() const;
  std::string nameText() const;
  void setNameText(const std::string& name);
  // The name box resolved as a file path: 0 when it names no file to read (the boxes may have
  // moved, a message may have been shown), else 1 or 2 with path set.
  std::int16_t resolve(std::string& path);

 signals:
  void fileClicked(const std::string& name);
  void fileDoubleClicked();

 private:
  std::string caption_;
  std::string lastDrive_;
};

}  // namespace io
