/*
 * Converts paths between disk bytes and Qt text. Text holding U+FFFD is rebuilt from the left,
 * because a folder's real bytes are needed before its entries can be searched.
 */
#include "platform/path_bytes.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>

namespace platform {

namespace {

// The one entry of `folder` whose name shows as `shown`; empty when none does, and `several`
// set when more than one does.
std::string entryShownAs(const std::string& folder, const QString& shown, bool& several) {
  // For "/x" the first part is empty, so the second is looked up with an empty folder, meaning the
  // root.
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  // A folder that cannot be opened counts as no match, and the caller keeps the part's encoded
  // name.
  if (!dir) return {};
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (QFile::decodeName(e->d_name) != shown) continue;
    found = e->d_name;
    ++matches;
  }
  ::closedir(dir);
  several = matches > 1;
  return matches == 1 ? found : std::string();
}

}  // namespace

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) {
  if (!path.contains(QChar::ReplacementCharacter)) return QFile::encodeName(path).toStdString();
  const QStringList parts = path.split(QLatin1Char('/'));
  std::string bytes;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    std::string name = QFile::encodeName(part).toStdString();
    if (part.contains(QChar::ReplacementCharacter)) {
      const std::string folder = i == 0 ? std::string(".") : bytes;
      bool several = false;
      std::string onDisk = entryShownAs(folder, part, several);
      if (several) return {};
      if (!onDisk.empty()) name = std::move(onDisk);
    }
    // Separators go back between parts, so leading and doubled slashes survive.
    if (i > 0) bytes += '/';
    bytes += name;
  }
  return bytes;
}

}  // namespace platform
