// Text files of other programs read as their byte-order mark says, whole or in pieces cut
// anywhere, a character's bytes included.

#include "platform/text_mark.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::TextMark;

struct MarkedCase {
  const char* name;
  std::string bytes;  // the file, its mark included
  TextMark mark;
  std::string expected;  // Windows-1252
};

// UTF-16 of any code units (surrogates alone included), after its mark.
std::string utf16(std::u16string_view units, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : units) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

const MarkedCase kCases[] = {
    {"NoMark", "Time (\xB5s)\t1,5\r\n", TextMark::None, "Time (\xB5s)\t1,5\r\n"},
    {"Utf8", "\xEF\xBB\xBFTime (\xC2\xB5s)\t\xE2\x82\xAC\r\n", TextMark::Utf8,
     "Time (\xB5s)\t\x80\r\n"},
    // Characters the code page lacks (three and four bytes), a byte that begins no sequence, a
    // sequence cut by the end of the file, an overlong form.
    {"Utf8Others", "\xEF\xBB\xBF\xE6\x97\xA5\xF0\x9F\x98\x80|\xB5|\xC0\xAF|\xE2\x82",
     TextMark::Utf8, "??|\xB5|\xC0\xAF|\xE2\x82"},
    {"Utf16LittleEndian", utf16(u"1\t2,5\r\nTime (\u00B5s) \u20AC", true), TextMark::Utf16LE,
     "1\t2,5\r\nTime (\xB5s) \x80"},
    {"Utf16BigEndian", utf16(u"1\t2,5\r\nTime (\u00B5s) \u20AC", false), TextMark::Utf16BE,
     "1\t2,5\r\nTime (\xB5s) \x80"},
    // A pair of surrogates is one character beyond U+FFFF; a lone one, or a last lone byte, is
    // none of the code page's.
    {"Utf16Surrogates",
     utf16(u"a\U0001F600b\xDC00"
           u"c\xD800",
           true) +
         "x",
     TextMark::Utf16LE, "a?b?c??"},
    {"NotQuiteAMark",
     "\xEF\xBB"
     "1",
     TextMark::None,
     "\xEF\xBB"
     "1"},
};

class MarkedText : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedText, ReadWholeOrInPiecesCutAnywhere) {
  const MarkedCase& c = GetParam();
  std::size_t length = 9;
  EXPECT_EQ(platform::TextMarkOf(c.bytes, length), c.mark);
  EXPECT_EQ(length, c.mark == TextMark::None ? 0u : c.mark == TextMark::Utf8 ? 3u : 2u);
  EXPECT_EQ(platform::Cp1252FromMarkedText(c.bytes), c.expected);
  const std::string_view text = std::string_view(c.bytes).substr(length);
  for (std::size_t piece = 1; piece <= 4; ++piece) {
    for (std::size_t first = 0; first <= text.size(); ++first) {
      platform::Cp1252Decoder decoder(c.mark);
      std::string out;
      decoder.decode(text.substr(0, first), out);
      for (std::size_t at = first; at < text.size(); at += piece)
        decoder.decode(text.substr(at, piece), out);
      decoder.finish(out);
      ASSERT_EQ(out, c.expected) << "first piece " << first << ", then " << piece;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MarkedText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
