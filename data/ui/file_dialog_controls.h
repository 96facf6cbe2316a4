#pragma once
// The standard controls of the file dialogs as widgets: a file list with multi-selection, a
// folder view, the list of places (the root, the home folder, the mounted volumes) and the
// adapters through which the shared file-dialog procedures (data/file_dialog_helpers.h) drive
// them. Names and folders are file-system bytes; the widgets show them as every name is shown
// (platform::ShownText) and give back the bytes they were set from.

#include <QComboBox>
#include <QListWidget>
#include <string>
#include <vector>

#include "data/dialog_controls.h"

class QFontMetrics;
class QLabel;
class QLineEdit;

namespace data {

// The files of one folder that match the pattern, sorted by name without regard to case.
class FileListBox : public QListWidget, public FileListControl {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent = nullptr);

  std::string path() const override { return path_; }
  std::int16_t setPath(const std::string& folder) override;
  // ";" separates patterns; "*.*" stands for every file, as in the file-type lists.
  void setPattern(const std::string& pattern) override;
  const std::string& pattern() const { return pattern_; }
  // Reads the folder again; the selection goes, quietly (signal refreshed).
  void refresh();
  // The names listed, and those selected, in list order.
  std::vector<std::string> names() const;
  std::vector<std::string> selectedNames() const;
  // Selects the entries with these names (tests and keyboard-free callers).
  void selectNames(const std::vector<std::string>& names);

 signals:
  void pathChanged();
  void refreshed();

 private:
  void fill();
  std::string path_;
  std::string pattern_ = "*.*";
};

// The folder view: the folders from the root down to the current one, then its subfolders. A
// double click (or Enter) opens a folder.
class FolderListBox : public QListWidget, public FolderListControl {
  Q_OBJECT
 public:
  explicit FolderListBox(QWidget* parent = nullptr);

  std::string path() const override { return path_; }
  std::int16_t setPath(const std::string& folder) override;
  // The folders offered, in list order (full paths).
  std::vector<std::string> entries() const;
  // Opens the folder of an entry as a double click does: false (with the message, titled by
  // the window) when it cannot be shown.
  bool openEntry(int row);

 signals:
  void pathChanged();

 private:
  void rebuild();
  std::string path_;
};

// The places a dialog jumps to. Only the user's choice runs the dialog's change of drive
// (signal placeChosen); setDrive and follow move the box quietly.
class PlaceListBox : public QComboBox, public DriveListControl {
  Q_OBJECT
 public:
  explicit PlaceListBox(QWidget* parent = nullptr);

  void setPlaces(const std::vector<std::string>& places);
  std::vector<std::string> drives() const override { return places_; }
  std::string drive() const override;
  std::int16_t setDrive(const std::string& drive) override;
  // Shows the place that holds folder.
  void follow(const std::string& folder);
  // Chooses a place as the user does.
  void choose(const std::string& drive);

 signals:
  void placeChosen();

 private:
  std::vector<std::string> places_;
};

// A name box (file-system bytes).
class NameBoxText : public TextControl {
 public:
  explicit NameBoxText(QLineEdit& box) : box_(box) {}
  std::string text() const override;
  void setText(const std::string& text) override;

 private:
  QLineEdit& box_;
};

// The panel showing a folder.
class FolderPanelText : public TextControl {
 public:
  explicit FolderPanelText(QWidget& panel) : panel_(panel) {}
  std::string text() const override;
  void setText(const std::string& text) override;

 private:
  QWidget& panel_;
};

// The file-type list: its chosen entry.
class FileTypeList : public FileTypeListControl {
 public:
  explicit FileTypeList(const QComboBox& box) : box_(box) {}
  std::string text() const override;

 private:
  const QComboBox& box_;
};

// A path shown in `room` pixels of `font`, shortened as every shown path is (ShortenPath).
QString ShownPathWithin(const std::string& path, const QFontMetrics& font, int room);

}  // namespace data
