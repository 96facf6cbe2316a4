#pragma once
// Finding line ends in a block of text as fast as the processor allows: counting them, finding
// the n-th, and passing the lines of a data block, which ends at its first empty line. The
// widest vector unit present is chosen once, at the first call.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace data::linescan {

// Number of line feeds in [p, e).
std::int64_t CountLineEnds(const char* p, const char* e);

// The n-th line feed (n >= 1) in [p, e), or nullptr when there are fewer; `seen` then holds how
// many there are.
const char* FindLineEnd(const char* p, const char* e, std::int64_t n, std::int64_t& seen);

// How a line stands that begins at p, from its bytes up to e: a line of data begins with a
// number, after blanks (spaces, TABs) and the double quote of a quoted field if any: an
// optionally signed digit, or a decimal mark followed by a digit, or the "NaN", "Inf" and "-Inf"
// that the writers put for values without a number, in any case ("nan", "+inf", "Infinity"). Anything else (an empty line, a CR, a NUL
// that a crash left, a word, "# end of data", a lone sign) is no data. Unknown when the bytes up
// to e end before they tell; at a line's own end that is no data.
enum class LineStart { Data, NoData, Unknown };
// The first byte after the blanks (spaces, TABs) that may lead a line of data.
inline const char* SkipLeadingBlanks(const char* p, const char* e) {
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  return p;
}
// A data line without the blanks that lead it: its first field is its first number, whatever
// leads it (a TAB before the X is no empty field).
inline std::string_view DataLineBody(std::string_view line) {
  const char* p = SkipLeadingBlanks(line.data(), line.data() + line.size());
  return line.substr(static_cast<std::size_t>(p - line.data()));
}
inline LineStart DataLineStart(const char* p, const char* e) {
  p = SkipLeadingBlanks(p, e);
  if (p < e && *p == '"') ++p;
  if (p < e && (*p == '+' || *p == '-')) ++p;
  if (p == e) return LineStart::Unknown;
  const char c = *p;
  if (c >= '0' && c <= '9') return LineStart::Data;
  if (c == '.' || c == ',') {
    if (p + 1 == e) return LineStart::Unknown;
    return p[1] >= '0' && p[1] <= '9' ? LineStart::Data : LineStart::NoData;
  }
  const char lower = static_cast<char>(c | 0x20);
  const char* word = lower == 'n' ? "nan" : lower == 'i' ? "inf" : nullptr;
  if (word == nullptr) return LineStart::NoData;
  for (int k = 1; k < 3; ++k) {
    if (p + k == e) return LineStart::Unknown;
    if (static_cast<char>(p[k] | 0x20) != word[k]) return LineStart::NoData;
  }
  return LineStart::Data;
}
// Whether a whole line (without its line end) is a line of data.
inline bool IsDataLine(const char* p, const char* e) {
  return DataLineStart(p, e) == LineStart::Data;
}

// Passing data lines. Every line whose end is met counts; the line that begins after it is
// looked at before going on: an empty one ("\n", "\r\n"), or one that is no data
// (DataLineStart), ends the data block.
struct DataPass {
  enum Stop {
    Reached,          // `passed` reached n; `at` is the start of the line after the last passed
    EmptyLine,        // `at` is the start of an empty line or of one that is not data: the data
                      // block ends there
    NeedMoreAtStart,  // `at` is a line start whose first bytes are not in the block yet
    NeedMoreInLine,   // the block ended inside a line; `at` is the end of the block
  };
  const char* at = nullptr;
  std::int64_t passed = 0;
  Stop stop = Reached;
};

// Passes up to n (>= 1) lines from p, which is not the start of an empty line (inside a line, or
// at the start of a line known to hold text).
DataPass PassDataLines(const char* p, const char* e, std::int64_t n);

// The same pass, noting where wanted lines begin on the way: ends[0..count) are strictly
// increasing numbers (>= 1) of line ends to pass before each of them. starts[i] receives where the
// line after the ends[i]-th line end begins, and lineEnds[i] its line feed when the pass saw it at
// once (else nullptr), for the first `noted` of them; the pass goes on after each and ends as
// PassDataLines with n = ends[count - 1]. A noted line may turn out to be empty (then the pass
// stops there with EmptyLine) or to go on beyond e. When the caller knows that every line up to
// the last wanted one holds text, linesHoldText spares the looks for an empty line.
DataPass PassDataLinesNoting(const char* p, const char* e, const std::int64_t* ends,
                             std::size_t count, const char** starts, const char** lineEnds,
                             std::size_t& noted, bool linesHoldText = false);

// The largest X of at most n (>= 1) "X TAB Y" data lines from p, each read as ReadKeyNumber reads
// it: the lines end with line feeds, the last of them just before e, and none is longer than a
// line a reader gives whole. `lines` receives how many were looked at and `end` where the next
// one begins. False when one of them is empty (a data block ends there): `lines` then counts
// those before it, `largest` is their largest and `end` is where the empty one begins.
// -infinity for no line.
bool LargestKey(const char* p, const char* e, std::int64_t n, double& largest, std::int64_t& lines,
                const char*& end);

// The vector widths in bits that the kernels can use here, widest first; 0 is the narrowest
// (the processor's baseline). The widest is used unless another is chosen (for tests, which
// check each).
std::vector<int> VectorWidths();
void UseVectorWidth(int bits);

}  // namespace data::linescan
