/*
 * Builds the boxes of a file dialog and passes a change in one on to the others. A chosen drive
 * moves the folder box, a folder change sets the path of the file list, and the list's own path
 * change updates the path label and the drive box. The file list's path is therefore the folder
 * that folder() reports and that resolve() joins a typed name to.
 */
#include "io/ui/file_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "data/file_dialog_helpers.h"
#include "data/file_paths.h"
#include "data/ui/file_box_columns.h"
#include "data/ui/file_dialog_controls.h"
#include "platform/text_codec.h"
#include "platform/ui/name_box.h"

namespace io {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

constexpr int kPathWidth = 55;

}  // namespace

FilePicker::FilePicker(const std::string& caption, QWidget* parent)
    : QFrame(parent), caption_(caption) {
  FileName = named(new QLineEdit(QStringLiteral("*.*"), this), "FileName");
  File1 = named(new data::FileListBox(this), "File1");
  Path = named(new QLabel(this), "Path");
  Dir1 = named(new data::FolderListBox(this), "Dir1");
  Drive1 = named(new data::PlaceListBox(this), "Drive1");
  Combo1 = named(new QComboBox(this), "Combo1");
  auto* row = new QHBoxLayout(this);
  data::AddFileBoxColumns(*row, {FileName, File1, Combo1, Path, Dir1, Drive1});

  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
    data::FileTypeList types(*Combo1);
    data::NameBoxText names(*FileName);
    data::ApplyFileTypePattern(types, names, *File1);
  });
  connect(Drive1, &data::PlaceListBox::placeChosen, this,
          [this] { data::ChangeDialogDrive(*Dir1, *Drive1, lastDrive_, caption_); });
  connect(Dir1, &data::FolderListBox::pathChanged, this, [this] { File1->setPath(Dir1->path()); });
  connect(File1, &data::FileListBox::pathChanged, this, [this] {
    Path->setText(platform::ShownText(data::ShortenPath(File1->path(), kPathWidth)));
    Drive1->follow(File1->path());
    // Updated after each path change because ChangeDialogDrive is given it next to the newly
    // chosen place; a stale value would name a drive the boxes have already left.
    lastDrive_ = Drive1->drive();
  });
  connect(File1, &QListWidget::itemClicked, this, [this] {
    const std::vector<std::string> names = File1->selectedNames();
    // A click can leave nothing selected, and front() on an empty vector is undefined.
    if (names.empty()) return;
    platform::ShowFileName(*FileName, names.front());
    emit fileClicked(names.front());
  });
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { emit fileDoubleClicked(); });
}

void FilePicker::setFileTypes(const std::vector<std::string>& types) {
  {
    // Clearing and adding items change the current index, which would apply a pattern while the
    // list is half filled. With the signals held, the pattern is applied once, below.
    const QSignalBlocker quiet(Combo1);
    Combo1->clear();
    for (const std::string& t : types) Combo1->addItem(platform::FromCp1252(t));
    Combo1->setCurrentIndex(0);
  }
  data::FileTypeList list(*Combo1);
  data::NameBoxText names(*FileName);
  data::ApplyFileTypePattern(list, names, *File1);
}

void FilePicker::openFolder(std::string& folder) {
  Dir1->setPath(data::HomeFolder());
  data::FolderPanelText panel(*Path);
  data::InitDialogFolder(*File1, *Dir1, *Drive1, panel, folder, lastDrive_);
}

std::string FilePicker::folder() const {
  return File1->path();
}

std::string FilePicker::nameText() const {
  const std::string typed = platform::FileNameIn(*FileName);
  // A name typed as the list shows it names that file, whatever bytes the disk holds for it.
  return typed.find('/') == std::string::npos ? platform::ListedNameTyped(typed, File1->names())
                                              : typed;
}

void FilePicker::setNameText(const std::string& name) {
  platform::ShowFileName(*FileName, name);
}

std::int16_t FilePicker::resolve(std::string& path) {
  data::NameBoxText nameBox(*FileName);
  data::FileTypeList types(*Combo1);
  // Read before the call below, which is handed the name box and may move the boxes; results 1 and
  // 2 both use this text.
  const std::string typed = nameText();
  const std::int16_t r =
      data::ResolveTypedFileName(typed, nameBox, *File1, *Dir1, *Drive1, types, caption_);
  // The folder is read after the call, so a move made there counts: File1 at /data and a typed
  // a.txt are joined for result 1. On 0 path keeps its old value.
  if (r == 1) path = data::JoinPath(File1->path(), typed);
  if (r == 2) path = typed;
  return r;
}

}  // namespace io
