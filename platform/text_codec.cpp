#include "platform/text_codec.h"

#include "platform/text_mark.h"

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

namespace {

// The Windows-1252 byte of a character; "?" for one the code page lacks. The C1 controls keep
// their bytes, as FromCp1252 gives them back where the code page leaves a byte undefined.
char Cp1252Char(char32_t c) {
  if (c < 0x100) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The bytes a UTF-8 sequence takes from its first byte (0: it begins none), and the range of its
// second byte (no overlong forms, no surrogates, nothing beyond U+10FFFF).
int Utf8Length(unsigned char lead, unsigned char& lo, unsigned char& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    return 4;
  }
  return 0;
}

}  // namespace

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar qc : text) out.push_back(Cp1252Char(qc.unicode()));
  return out;
}

TextMark TextMarkOf(std::string_view head, std::size_t& length) {
  length = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    length = 3;
    return TextMark::Utf8;
  }
  if (head.substr(0, 2) == "\xFF\xFE") {
    length = 2;
    return TextMark::Utf16LE;
  }
  if (head.substr(0, 2) == "\xFE\xFF") {
    length = 2;
    return TextMark::Utf16BE;
  }
  return TextMark::None;
}

void Cp1252Decoder::decode(std::string_view bytes, std::string& out) {
  switch (encoding_) {
    case TextMark::None:
      out.append(bytes);
      return;
    case TextMark::Utf8:
      for (char c : bytes) utf8(static_cast<unsigned char>(c), out);
      return;
    case TextMark::Utf16LE:
    case TextMark::Utf16BE:
      for (char c : bytes) utf16(static_cast<unsigned char>(c), out);
      return;
  }
}

void Cp1252Decoder::utf8(unsigned char b, std::string& out) {
  if (pending_.empty()) {
    unsigned char lo = 0, hi = 0;
    if (b < 0x80 || Utf8Length(b, lo, hi) == 0) {
      out.push_back(static_cast<char>(b));
    } else {
      pending_.push_back(static_cast<char>(b));
    }
    return;
  }
  const auto lead = static_cast<unsigned char>(pending_[0]);
  unsigned char lo = 0, hi = 0;
  const int length = Utf8Length(lead, lo, hi);
  if (pending_.size() > 1) {
    lo = 0x80;
    hi = 0xBF;
  }
  if (b < lo || b > hi) {
    // Not a sequence after all: its bytes stand for themselves, and this one begins anew.
    out += pending_;
    pending_.clear();
    utf8(b, out);
    return;
  }
  pending_.push_back(static_cast<char>(b));
  if (static_cast<int>(pending_.size()) < length) return;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < pending_.size(); ++i)
    c = c << 6 | (static_cast<unsigned char>(pending_[i]) & 0x3F);
  pending_.clear();
  out.push_back(Cp1252Char(c));
}

void Cp1252Decoder::utf16(unsigned char b, std::string& out) {
  if (pending_.empty()) {
    pending_.push_back(static_cast<char>(b));
    return;
  }
  const auto first = static_cast<unsigned char>(pending_[0]);
  pending_.clear();
  const auto unit =
      static_cast<char16_t>(encoding_ == TextMark::Utf16LE ? b << 8 | first : first << 8 | b);
  const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
  if (surrogate_ != 0) {
    surrogate_ = 0;
    // A pair is a character beyond U+FFFF, which Windows-1252 lacks.
    out.push_back('?');
    if (low) return;
  }
  if (high) {
    surrogate_ = unit;
  } else {
    out.push_back(low ? '?' : Cp1252Char(unit));
  }
}

void Cp1252Decoder::finish(std::string& out) {
  if (surrogate_ != 0) out.push_back('?');
  if (encoding_ == TextMark::Utf8) {
    out += pending_;
  } else if (!pending_.empty()) {
    out.push_back('?');
  }
  pending_.clear();
  surrogate_ = 0;
}

std::string Cp1252From(TextMark encoding, std::string_view bytes) {
  if (encoding == TextMark::None) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  Cp1252Decoder decoder(encoding);
  decoder.decode(bytes, out);
  decoder.finish(out);
  return out;
}

std::string Cp1252FromMarkedText(std::string_view bytes) {
  std::size_t length = 0;
  const TextMark mark = TextMarkOf(bytes, length);
  return Cp1252From(mark, bytes.substr(length));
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
