#pragma once
// A file's name on a widget. It is shown as every other name is (ShownText), and comes back as
// the bytes it was set from for as long as the widget shows the text it was given, so that a
// name that is not UTF-8 still names its file; a name the user edited is its UTF-8 bytes, as the
// system names files.

#include <string>

class QLineEdit;
class QWidget;

namespace platform {

// A text box the user may edit: once edited, the box holds the letters typed, even when they
// read as the name shown.
void ShowFileName(QLineEdit& box, const std::string& bytes);
std::string FileNameIn(const QLineEdit& box);
// A widget that shows a name in its "text" property and that the user does not edit (a label,
// a folder panel).
void ShowFileNameOn(QWidget& widget, const std::string& bytes);
std::string FileNameOn(const QWidget& widget);

}  // namespace platform
