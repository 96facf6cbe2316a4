#pragma once
// A file of Windows-1252 text as another editor saves it in Unicode, after the byte-order mark
// that says so: "UTF-8 with its mark" ("CSV UTF-8") or UTF-16 ("Unicode text"). The texts are
// ASCII and the Latin-1 letters (at or above 0xA0), whose characters have their bytes' values.

#include <string>
#include <string_view>

namespace fxtest {

inline std::string Utf8WithMark(std::string_view text) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | b >> 6);
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

inline std::string Utf16WithMark(std::string_view text, bool littleEndian = true) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) {
    out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

}  // namespace fxtest
