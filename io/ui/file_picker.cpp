#include "io/ui/file_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "data/file_dialog_helpers.h"
#include "data/file_paths.h"
#include "data/ui/file_dialog_controls.h"
#include "platform/text_codec.h"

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
  setFixedSize(500, 270);
  auto* nameLabel = new QLabel(QStringLiteral("File Name :"), this);
  nameLabel->setGeometry(8, 6, 200, 16);
  FileName = named(new QLineEdit(QStringLiteral("*.*"), this), "FileName");
  FileName->setGeometry(8, 22, 230, 22);
  File1 = named(new data::FileListBox(this), "File1");
  File1->setGeometry(8, 48, 230, 170);
  auto* dirLabel = new QLabel(QStringLiteral("Directories :"), this);
  dirLabel->setGeometry(250, 6, 200, 16);
  Path = named(new QLabel(this), "Path");
  Path->setGeometry(250, 22, 246, 20);
  Path->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Dir1 = named(new data::FolderListBox(this), "Dir1");
  Dir1->setGeometry(250, 48, 246, 130);
  auto* driveLabel = new QLabel(QStringLiteral("Drives :"), this);
  driveLabel->setGeometry(250, 182, 200, 16);
  Drive1 = named(new data::PlaceListBox(this), "Drive1");
  Drive1->setGeometry(250, 198, 246, 22);
  auto* typeLabel = new QLabel(QStringLiteral("List of Files Type :"), this);
  typeLabel->setGeometry(8, 224, 200, 16);
  Combo1 = named(new QComboBox(this), "Combo1");
  Combo1->setGeometry(8, 240, 230, 22);

  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
    data::FileTypeList types(*Combo1);
    data::NameBoxText names(*FileName);
    data::ApplyFileTypePattern(types, names, *File1);
  });
  connect(Drive1, &data::PlaceListBox::placeChosen, this,
          [this] { data::ChangeDialogDrive(*Dir1, *Drive1, lastDrive_, caption_); });
  connect(Dir1, &data::FolderListBox::pathChanged, this, [this] { File1->setPath(Dir1->path()); });
  connect(File1, &data::FileListBox::pathChanged, this, [this] {
    Path->setText(data::FsText(data::ShortenPath(File1->path(), kPathWidth)));
    Drive1->follow(File1->path());
    lastDrive_ = Drive1->drive();
  });
  connect(File1, &QListWidget::itemClicked, this, [this] {
    const std::vector<std::string> names = File1->selectedNames();
    if (names.empty()) return;
    FileName->setText(data::FsText(names.front()));
    emit fileClicked(names.front());
  });
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { emit fileDoubleClicked(); });
}

void FilePicker::setFileTypes(const std::vector<std::string>& types) {
  {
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
  return data::FsBytes(FileName->text());
}

void FilePicker::setNameText(const std::string& name) {
  FileName->setText(data::FsText(name));
}

std::int16_t FilePicker::resolve(std::string& path) {
  data::NameBoxText nameBox(*FileName);
  data::FileTypeList types(*Combo1);
  const std::string typed = nameText();
  const std::int16_t r =
      data::ResolveTypedFileName(typed, nameBox, *File1, *Dir1, *Drive1, types, caption_);
  if (r == 1) path = data::JoinPath(File1->path(), typed);
  if (r == 2) path = typed;
  return r;
}

}  // namespace io
