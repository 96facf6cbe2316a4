#include "platform/ui/name_box.h"

#include <QLineEdit>
#include <QVariant>

#include "platform/text_codec.h"

namespace platform {

namespace {
constexpr const char* kBytes = "fluxoraFileNameBytes";
constexpr const char* kShown = "fluxoraFileNameShown";
constexpr const char* kWatched = "fluxoraFileNameWatched";

QString shownOn(QWidget& widget, const std::string& bytes) {
  const QString shown = ShownText(bytes);
  widget.setProperty(kBytes, QByteArray::fromStdString(bytes));
  widget.setProperty(kShown, shown);
  return shown;
}

std::string nameOf(const QWidget& widget, const QString& text) {
  if (widget.property(kBytes).isValid() && widget.property(kShown).toString() == text)
    return widget.property(kBytes).toByteArray().toStdString();
  return ShownBytes(text);
}
}  // namespace

void ShowFileName(QLineEdit& box, const std::string& bytes) {
  box.setText(shownOn(box, bytes));
  // Once the user edits the name it is the letters typed, even when they read as the name shown
  // (a name of an older code page typed anew as the disk now holds it).
  if (!box.property(kWatched).toBool()) {
    box.setProperty(kWatched, true);
    QObject::connect(&box, &QLineEdit::textEdited, &box,
                     [&box] { box.setProperty(kBytes, QVariant()); });
  }
}

std::string FileNameIn(const QLineEdit& box) {
  return nameOf(box, box.text());
}

void ShowFileNameOn(QWidget& widget, const std::string& bytes) {
  widget.setProperty("text", shownOn(widget, bytes));
}

std::string FileNameOn(const QWidget& widget) {
  return nameOf(widget, widget.property("text").toString());
}

}  // namespace platform
