#pragma once
// The Load dialog LoadFile, in which the user picks the data files of "Load File", "Add File"
// and "Load Blank File" (its caption), with a preview of the first file's comment or of a Jasco
// file's header; and the window-choice dialog LoadFileErr, which asks which open analysis window
// receives a "Load File".

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace data {

class FileListBox;
class FolderListBox;
class PlaceListBox;

class LoadFile : public QDialog {
  Q_OBJECT
 public:
  // caption: the command. windowChoice: the "Load Window" frame is offered. caller: the window
  // the files are for (a graph window or the main window), handed on to the load dispatch.
  explicit LoadFile(const std::string& caption, bool windowChoice = true,
                    QObject* caller = nullptr, QWidget* parent = nullptr);
  ~LoadFile() override;

  // The Load dialog open now, null when none.
  static LoadFile* current();

  QLineEdit* FilesNames;
  FileListBox* File1;
  FolderListBox* Dir1;
  PlaceListBox* Drive1;
  QLabel* Path;
  QComboBox* Combo1;
  QRadioButton* opt_2d;
  QRadioButton* Opt_3d;
  QGroupBox* FrameWindowChoice;
  QRadioButton* CurrentWindow;
  QRadioButton* NewWindow;
  QPushButton* OK;
  QPushButton* Cancel;
  QPlainTextEdit* Panelcomments;
  QFrame* JascoPanel;
  QLabel* lCommentInfo0;

  std::string SelectedFilePath;  // the first selected file, shown in the preview
  std::string LastDrive;         // the place shown before the last change

  void OK_Click();
  // Cancel (and Esc): nothing is loaded, gDialogResult -1.
  void Cancel_Click();
  void reject() override;
  // The selection of the file list changed: names, preview.
  void File1_Click();
  // Shows the header of a Jasco file; false (preview left empty) for any other file.
  bool ShowJascoPreview(const std::string& path);
  void Combo1_Click();

 private:
  void fillFileTypes(bool threeD);
  void placeChosen();
  void folderChanged();
  std::string caption() const;
  void clearJascoLabels();

  QPointer<QObject> caller_;
  std::vector<std::string> selectedNames_;  // what the selection put into FilesNames
  QString selectionText_;
  std::vector<QLabel*> jascoLabels_;  // every label of JascoPanel but lCommentInfo0
  std::vector<QLabel*> jascoValues_;
};

// " Load File Error": the open analysis windows, or a new one.
class LoadFileErr : public QDialog {
  Q_OBJECT
 public:
  explicit LoadFileErr(const std::vector<std::string>& captions, QWidget* parent = nullptr);
  ~LoadFileErr() override;

  QLabel* Label1;
  QRadioButton* OpenedWindows;
  QListWidget* List1;
  QRadioButton* NewWindow;
  QPushButton* OK;
  QPushButton* Cancel;

  void OK_Click();
};

}  // namespace data
