#pragma once
// Windows-1252 bytes (files, settings, instruments) to and from QString (windows).

#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString FromCp1252(std::string_view bytes);
// Characters outside Windows-1252 become "?".
std::string ToCp1252(const QString& text);

}  // namespace platform
