#pragma once
// A file's name in a text box the user may edit. It is shown as every other name is
// (ShownText), and comes back as the bytes it was set from while the user has not edited it and
// its text is as shown, so that a name that is not UTF-8 still names its file; a name the user
// edited is its UTF-8 bytes, as the system names files.

#include <string>

class QLineEdit;

namespace platform {

void ShowFileName(QLineEdit& box, const std::string& bytes);
std::string FileNameIn(const QLineEdit& box);

}  // namespace platform
