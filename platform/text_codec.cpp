#include "platform/text_codec.h"

namespace platform {
namespace {
// 0x80..0x9F; 0 where the code page leaves the byte undefined (kept as the C1 control).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    char16_t c = b;
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
    out.append(QChar(c));
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence of two bytes or more at the start of `b`, else 0.
std::size_t utf8Length(std::string_view b) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const auto follows = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return i < b.size() && at(i) >= lo && at(i) <= hi;
  };
  const unsigned c = at(0);
  if (c >= 0xC2 && c <= 0xDF) return follows(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // No overlong forms, no surrogates.
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return follows(1, lo, hi) && follows(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return follows(1, lo, hi) && follows(2) && follows(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

QString ShownText(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t plain = i;
    while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) < 0x80) ++plain;
    out += QLatin1StringView(bytes.data() + i, static_cast<qsizetype>(plain - i));
    i = plain;
    if (i >= bytes.size()) break;
    if (const std::size_t n = utf8Length(bytes.substr(i))) {
      out += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n));
      i += n;
    } else {
      out += FromCp1252(bytes.substr(i, 1));
      ++i;
    }
  }
  return out;
}

std::string ShownBytes(const QString& text) {
  return text.toUtf8().toStdString();
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar qc : text) {
    char16_t c = qc.unicode();
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kHigh[i] == c) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    if (c >= 0x80 && c < 0xA0) mapped = static_cast<char>(c);
    out.push_back(mapped);
  }
  return out;
}

std::string ListedNameTyped(const std::string& typed, const std::vector<std::string>& listed) {
  const std::string* shownSo = nullptr;
  for (const std::string& name : listed) {
    if (name == typed) return typed;
    if (ShownBytes(ShownText(name)) == typed) {
      // Two files shown alike: the typed name alone cannot tell which, so it names neither.
      if (shownSo) return typed;
      shownSo = &name;
    }
  }
  return shownSo ? *shownSo : typed;
}

}  // namespace platform
