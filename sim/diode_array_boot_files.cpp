#include "sim/diode_array_boot_files.h"

#include <sys/stat.h>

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
  // The folder's name is taken as the bytes it is: through a QString a name that is not UTF-8
  // would no longer name it.
  for (const std::string& name : DiodeArrayBootFileNames()) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) continue;
    QFile source(kResourceFolder + "/" + QString::fromStdString(name));
    if (!source.open(QIODevice::ReadOnly)) {
      if (why) *why = path + ": " + source.errorString().toStdString();
      return false;
    }
    const QByteArray bytes = source.readAll();
    int error = 0;
    if (!platform::WriteFileReplacing(path, std::string_view(bytes.constData(), bytes.size()),
                                      &error)) {
      if (why) *why = path + ": " + platform::WriteErrorReason(error, path);
      return false;
    }
  }
  return true;
}

}  // namespace sim
