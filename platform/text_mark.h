#pragma once
// Text files of other programs: the byte-order mark that tells their encoding, and their text
// turned into the Windows-1252 bytes the program holds. Without Qt, for the readers of files
// (defined with the code page's table in text_codec.cpp).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The byte-order mark a text file begins with, which tells its encoding; None for a file without
// one, whose bytes are Windows-1252 text (as this program writes its files).
enum class TextMark { None, Utf8, Utf16LE, Utf16BE };
// The mark at the start of `head`; `length` receives its bytes (0 for None).
TextMark TextMarkOf(std::string_view head, std::size_t& length);
inline bool IsUtf16(TextMark mark) {
  return mark == TextMark::Utf16LE || mark == TextMark::Utf16BE;
}

// Text in the encoding a mark names, turned into Windows-1252 bytes a piece at a time (a
// character may be cut between two pieces): a character that Windows-1252 lacks becomes "?". In
// UTF-8 a byte that begins no well-formed sequence stands for itself, as ShownText takes it; in
// UTF-16 a surrogate without its pair, or a last lone byte, is "?". Without a mark the bytes are
// the text.
class Cp1252Decoder {
 public:
  explicit Cp1252Decoder(TextMark encoding) : encoding_(encoding) {}
  // Appends the text of `bytes` to `out`; a character cut at their end waits for the next piece.
  void decode(std::string_view bytes, std::string& out);
  // The end of the text: what a cut character left.
  void finish(std::string& out);

 private:
  void utf8(unsigned char b, std::string& out);
  void utf16(unsigned char b, std::string& out);
  TextMark encoding_;
  std::string pending_;     // the bytes of a character not complete yet
  char16_t surrogate_ = 0;  // UTF-16: a high surrogate waiting for its pair
};

// A text in `encoding`, without its mark, as Windows-1252 bytes.
std::string Cp1252From(TextMark encoding, std::string_view bytes);
// A whole text read as its mark says: the mark dropped, the rest decoded.
std::string Cp1252FromMarkedText(std::string_view bytes);

}  // namespace platform
