#include "sim/diode_array_boot_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace sim {
namespace {

const QString kResourceFolder = QStringLiteral(":/diode_array_boot");

}  // namespace

std::vector<std::string> DiodeArrayBootFileNames() {
  std::vector<std::string> names;
  for (const QString& name : QDir(kResourceFolder).entryList(QDir::Files, QDir::Name)) {
    names.push_back(name.toStdString());
  }
  return names;
}

bool ProvideDiodeArrayBootFiles(const std::string& folder, std::string* why) {
  const QDir target(QString::fromStdString(folder));
  for (const std::string& name : DiodeArrayBootFileNames()) {
    const QString path = target.filePath(QString::fromStdString(name));
    if (QFile::exists(path)) continue;
    QFile source(kResourceFolder + "/" + QString::fromStdString(name));
    QSaveFile file(path);
    const bool written = source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly) &&
                         file.write(source.readAll()) == source.size() && file.commit();
    if (!written) {
      if (why) {
        *why = path.toStdString() + ": " +
               (file.errorString().isEmpty() ? source.errorString() : file.errorString())
                   .toStdString();
      }
      return false;
    }
  }
  return true;
}

}  // namespace sim
