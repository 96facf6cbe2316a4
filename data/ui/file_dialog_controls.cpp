/*
 * Shows files, folders and places as readable text while keeping the raw bytes of each name beside
 * it, so that a name that is not valid UTF-8 can still be opened. In the two list boxes a new
 * folder is normalized and checked before it replaces path_; then the entries are rebuilt and
 * pathChanged is emitted. A refused folder leaves path, entries and signals untouched. The place
 * box instead matches its rows by index against places_. The small classes at the end pass text
 * between the shared dialog procedures and the widgets.
 */
#include "data/ui/file_dialog_controls.h"

#include <unistd.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <filesystem>

#include "data/file_dialog_helpers.h"
#include "data/file_paths.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/ui/name_box.h"

namespace data {

namespace {

namespace fs = std::filesystem;

constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentPerLevel = 2;

// An absolute folder without "." or ".." and without a trailing "/" (except the root).
std::string normalFolder(const std::string& folder) {
  // "/home/u/../v/" becomes "/home/v". FolderListBox::rebuild relies on this form: a trailing
  // slash would give its last entry an empty name.
  std::error_code ec;
  std::string path = fs::absolute(folder, ec).lexically_normal().string();
  if (ec) path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// 0 when folder can be listed, else the file error that stops it.
std::int16_t folderError(const std::string& folder) {
  // A NUL byte must be refused here, because access() below reads a C string and would test only
  // the part before it.
  if (folder.empty() || folder.find('\0') != std::string::npos) return kErrPathNotFound;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return kErrPathNotFound;
  // By the bytes of its name: the text of a name that is not UTF-8 names no folder.
  if (::access(folder.c_str(), R_OK) != 0) return kErrPermissionDenied;
  return kFileOk;
}

std::string itemPath(const QListWidgetItem* item) {
  // QListWidget::item gives null for a row out of range, which ends up here as an empty path.
  return item ? item->data(kPathRole).toByteArray().toStdString() : std::string();
}

QListWidgetItem* makeItem(const QString& text, const std::string& bytes) {
  auto* item = new QListWidgetItem(text);
  // Stored as a byte array, so the path never passes through a text conversion that could alter
  // it.
  item->setData(kPathRole, QByteArray::fromStdString(bytes));
  return item;
}

}  // namespace

// ----- File list ---------------------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::int16_t FileListBox::setPath(const std::string& folder) {
  const std::string path = normalFolder(folder);
  if (const std::int16_t e = folderError(path); e != kFileOk) return e;
  path_ = path;
  refresh();
  emit pathChanged();
  return kFileOk;
}

void FileListBox::setPattern(const std::string& pattern) {
  pattern_ = pattern;
  refresh();
}

void FileListBox::refresh() {
  {
    // A new pattern or folder is no click in the list.
    const QSignalBlocker quiet(this);
    fill();
  }
  // Emitted after the inner scope ends, since the blocker would swallow this signal too. On a
  // folder change, listeners therefore get refreshed before pathChanged.
  emit refreshed();
}

void FileListBox::fill() {
  clear();
  if (path_.empty()) return;
  std::vector<std::string> patterns;
  // With "*.dat; *.txt" (12 characters) the first pass takes 0 to 5 and moves to 6; the second
  // finds no ";", ends at 12 and moves to 13, which stops the loop.
  for (std::size_t at = 0; at <= pattern_.size();) {
    const std::size_t end = std::min(pattern_.find(';', at), pattern_.size());
    std::string p = pattern_.substr(at, end - at);
    // For a piece of blanks alone the search returns npos, so everything is erased; the next line
    // then computes npos + 1 = 0 and erases nothing more. The empty piece is skipped below.
    p.erase(0, p.find_first_not_of(" \t"));
    p.erase(p.find_last_not_of(" \t") + 1);
    // "*.*" means every file here too, also those without an extension.
    if (!p.empty()) patterns.push_back(p == "*.*" ? "*" : p);
    at = end + 1;
  }
  // Every name, by its bytes: one that is not UTF-8 shows with a replacement mark and is still
  // opened as it is.
  for (const std::string& name : ListFolder(path_, FolderEntries::Files, patterns))
    addItem(makeItem(platform::ShownText(name), name));
}

std::vector<std::string> FileListBox::names() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(itemPath(item(i)));
  return out;
}

std::vector<std::string> FileListBox::selectedNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) out.push_back(itemPath(item(i)));
  }
  return out;
}

void FileListBox::selectNames(const std::vector<std::string>& wanted) {
  clearSelection();
  for (int i = 0; i < count(); ++i) {
    // Names are compared byte for byte, and wanted names that are not listed are ignored.
    // Selection signals are not blocked here.
    if (std::find(wanted.begin(), wanted.end(), itemPath(item(i))) != wanted.end())
      item(i)->setSelected(true);
  }
}

// ----- Folder view -------------------------------------------------------------------------------

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { openEntry(row(item)); });
}

std::int16_t FolderListBox::setPath(const std::string& folder) {
  const std::string path = normalFolder(folder);
  if (const std::int16_t e = folderError(path); e != kFileOk) return e;
  path_ = path;
  rebuild();
  emit pathChanged();
  return kFileOk;
}

std::vector<std::string> FolderListBox::entries() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(itemPath(item(i)));
  return out;
}

bool FolderListBox::openEntry(int row) {
  // A copy, needed because a successful setPath clears the list and deletes the item it came from.
  const std::string folder = itemPath(item(row));
  // No such row, or the folder already shown: counts as success without reading the folder again.
  if (folder.empty() || folder == path_) return true;
  const std::int16_t e = setPath(folder);
  if (e == kFileOk) return true;
  platform::MsgBox(FileErrorText(e), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   platform::ToCp1252(window()->windowTitle()));
  return false;
}

void FolderListBox::rebuild() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The folders from the root down to the current one, each a level further in.
  std::vector<std::string> chain{"/"};
  // The search starts at 1 to pass over the root's slash. "/home/user/data" yields "/home" and
  // "/home/user" here; the full path is added after the loop, giving four entries with the root.
  for (std::size_t slash = path_.find('/', 1); slash != std::string::npos;
       slash = path_.find('/', slash + 1)) {
    chain.push_back(path_.substr(0, slash));
  }
  if (path_ != "/") chain.push_back(path_);
  int depth = 0;
  for (const std::string& folder : chain) {
    std::string name = folder == "/" ? folder : folder.substr(folder.rfind('/') + 1);
    auto* item = makeItem(
        QString(depth * kIndentPerLevel, QLatin1Char(' ')) + platform::ShownText(name), folder);
    item->setIcon(open);
    addItem(item);
    ++depth;
  }
  // Must run before the subfolders are added: at this point the last row is the current folder. In
  // the example above, depth is now 4, so subfolders are indented by 8 blanks.
  setCurrentRow(count() - 1);
  for (const std::string& name : ListFolder(path_, FolderEntries::Folders)) {
    auto* item =
        makeItem(QString(depth * kIndentPerLevel, QLatin1Char(' ')) + platform::ShownText(name),
                 JoinPath(path_, name));
    item->setIcon(closed);
    addItem(item);
  }
}

// ----- Places ------------------------------------------------------------------------------------

PlaceListBox::PlaceListBox(QWidget* parent) : QComboBox(parent) {
  setPlaces(DialogDrives());
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so moves made in
  // code do not reach placeChosen this way.
  connect(this, &QComboBox::activated, this, [this] { emit placeChosen(); });
}

void PlaceListBox::setPlaces(const std::vector<std::string>& places) {
  // The blocker keeps clearing and refilling from being reported as index changes. Rows are added
  // in the order of places_, which drive() needs to map an index back to its bytes.
  const QSignalBlocker quiet(this);
  places_ = places;
  clear();
  for (const std::string& p : places_) addItem(platform::ShownText(p));
}

std::string PlaceListBox::drive() const {
  // The index is -1 when nothing is chosen; the result is then empty.
  const int i = currentIndex();
  return i >= 0 && i < static_cast<int>(places_.size()) ? places_[static_cast<std::size_t>(i)]
                                                        : std::string();
}

std::int16_t PlaceListBox::setDrive(const std::string& drive) {
  const auto it = std::find(places_.begin(), places_.end(), drive);
  // A listed place may have become unreadable since the list was filled, so it is tested again.
  // Whatever the reason, the caller gets the one error code and the box stays where it was.
  if (it == places_.end() || folderError(drive) != kFileOk) return kErrDeviceUnavailable;
  const QSignalBlocker quiet(this);
  setCurrentIndex(static_cast<int>(it - places_.begin()));
  return kFileOk;
}

void PlaceListBox::follow(const std::string& folder) {
  const std::string place = DriveOfFolder(folder, places_);
  const auto it = std::find(places_.begin(), places_.end(), place);
  // If no listed place matches, the box keeps its present choice. Unlike setDrive, this does not
  // test whether the place can be read.
  if (it == places_.end()) return;
  const QSignalBlocker quiet(this);
  setCurrentIndex(static_cast<int>(it - places_.begin()));
}

void PlaceListBox::choose(const std::string& drive) {
  const auto it = std::find(places_.begin(), places_.end(), drive);
  if (it == places_.end()) return;
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(static_cast<int>(it - places_.begin()));
  }
  // setCurrentIndex does not emit activated, so the signal is sent by hand, once the blocker is
  // gone. Availability is not checked here: SavePlusSetup::placeChosen, for one, finds out through
  // setPath and moves the box back on failure.
  emit placeChosen();
}

// ----- Adapters ----------------------------------------------------------------------------------

std::string NameBoxText::text() const {
  // The adapter holds only a reference, so the line edit must outlive it.
  return platform::FileNameIn(box_);
}

void NameBoxText::setText(const std::string& text) {
  platform::ShowFileName(box_, text);
}

std::string FolderPanelText::text() const {
  return platform::FileNameOn(panel_);
}

void FolderPanelText::setText(const std::string& text) {
  platform::ShowFileNameOn(panel_, text);
}

std::string FileTypeList::text() const {
  return platform::ShownBytes(box_.currentText());
}

QString ShownPathWithin(const std::string& path, const QFontMetrics& font, int room) {
  // Each candidate is measured in its shown form, because that is what gets painted; its width can
  // differ from that of the raw bytes.
  return platform::ShownText(ShortenPathToFit(path, room, [&font](std::string_view text) {
    return double(font.horizontalAdvance(platform::ShownText(text)));
  }));
}

}  // namespace data
