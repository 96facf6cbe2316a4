#include "sim/diode_array_boot_files.h"

#include <QDir>
#include <QFile>
#include <string_view>

#include "platform/safe_write.h"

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
    if (!source.open(QIODevice::ReadOnly)) {
      if (why) *why = path.toStdString() + ": " + source.errorString().toStdString();
      return false;
    }
    const QByteArray bytes = source.readAll();
    int error = 0;
    if (!platform::WriteFileReplacing(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), bytes.size()), &error)) {
      if (why) *why = path.toStdString() + ": " + platform::WriteErrorReason(error);
      return false;
    }
  }
  return true;
}

}  // namespace sim
