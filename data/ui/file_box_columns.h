#pragma once
// The two columns that every file dialog shows its boxes in: "File Name :" over the name box and
// the file list, with "List of Files Type :" over the type list below them; beside them
// "Directories :" over the folder panel and the folder view, with "Drives :" over the places.

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace data {

class FileListBox;
class FolderListBox;
class PlaceListBox;

struct FileBoxes {
  QLineEdit* name;
  FileListBox* files;
  QComboBox* types;
  QLabel* path;
  FolderListBox* folders;
  PlaceListBox* places;
};

// The columns, added side by side to row; a dialog adds its own controls below either one.
struct FileBoxColumns {
  QVBoxLayout* files;
  QVBoxLayout* folders;
};

FileBoxColumns AddFileBoxColumns(QBoxLayout& row, const FileBoxes& boxes);

}  // namespace data
