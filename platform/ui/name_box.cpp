#include "platform/ui/name_box.h"

#include <QLineEdit>
#include <QVariant>

#include "platform/text_codec.h"

namespace platform {

namespace {
constexpr const char* kBytes = "fluxoraFileNameBytes";
constexpr const char* kShown = "fluxoraFileNameShown";
constexpr const char* kWatched = "fluxoraFileNameWatched";
}  // namespace

void ShowFileName(QLineEdit& box, const std::string& bytes) {
  const QString shown = ShownText(bytes);
  box.setText(shown);
  box.setProperty(kBytes, QByteArray::fromStdString(bytes));
  box.setProperty(kShown, shown);
  // Once the user edits the name it is the letters typed, even when they read as the name shown
  // (a name of an older code page typed anew as the disk now holds it).
  if (!box.property(kWatched).toBool()) {
    box.setProperty(kWatched, true);
    QObject::connect(&box, &QLineEdit::textEdited, &box,
                     [&box] { box.setProperty(kBytes, QVariant()); });
  }
}

std::string FileNameIn(const QLineEdit& box) {
  const QString text = box.text();
  if (box.property(kBytes).isValid() && box.property(kShown).toString() == text)
    return box.property(kBytes).toByteArray().toStdString();
  return text.toUtf8().toStdString();
}

}  // namespace platform
