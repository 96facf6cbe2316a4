#pragma once
// Finding line ends in a block of text as fast as the processor allows: counting them, finding
// the n-th, and passing the lines of a data block, which ends at its first line that is not
// data. The widest vector unit present is chosen once, at the first call.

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

// How many fields a data line holds at least: a Y alone (a file with an X step), an X and a Y,
// or every column of a multi-column file (after its X where it has no step). A row that lacks
// one of them is no data: none of its values reads as one nobody gave.
class DataFields {
 public:
  static const DataFields Y, XY;
  static constexpr DataFields Columns(int yColumns, bool withX) {
    return DataFields(yColumns + (withX ? 1 : 0));
  }
  constexpr int least() const { return least_; }
  friend constexpr bool operator==(DataFields, DataFields) = default;

 private:
  explicit constexpr DataFields(int least) : least_(least) {}
  int least_;
};
inline constexpr DataFields DataFields::Y{1};
inline constexpr DataFields DataFields::XY{2};

// Whether a whole line (without its line end) is a line of data: split into fields as
// data::DataLineFields splits it (at its TABs where it holds one, else at its runs of blanks,
// the blanks that lead and end it aside), every field holds a number as data::ReadDataNumber
// reads it, and there are at least as many as `fields` asks. Anything else (an empty line, a
// CR, a NUL that a crash left, a word, "# end of data", "Info: ...", "NaN-free", a lone sign, a
// field "N/A", "abc", "0x10", "1 5", "1e400", an empty field between two TABs, an X without its Y)
// is no data.
bool IsDataLine(const char* p, const char* e, DataFields fields);

// How a line stands that begins at p, from its bytes up to e: the line is the bytes up to its
// line feed (a CR before it is its end too), or up to e when `lineEndsAtE`. Unknown when the
// bytes up to e do not tell yet; a line whose first bytes begin no number is no data at once,
// wherever its end lies.
enum class LineStart { Data, NoData, Unknown };
LineStart DataLineAt(const char* p, const char* e, bool lineEndsAtE, DataFields fields);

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

// Passing data lines. Every line whose end is met counts once it is known to be data
// (IsDataLine with the pass's `fields`); the first one that is not ends the data block there.
// The line the pass begins in is known to be data (the caller looked at it, or the pass begins
// inside it): it is not looked at again.
struct DataPass {
  enum Stop {
    Reached,          // `passed` reached n; `at` is the start of the line after the last passed
    EmptyLine,        // `at` is the start of an empty line or of one that is not data: the data
                      // block ends there
    NeedMoreAtStart,  // `at` is the start of a line that goes on beyond the block: it is still
                      // to be looked at whole
    NeedMoreInLine,   // the block ended inside the line the pass began in; `at` is the end of
                      // the block
  };
  const char* at = nullptr;
  std::int64_t passed = 0;
  Stop stop = Reached;
};

// Passes up to n (>= 1) lines from p, which is inside a line of data or at its start.
DataPass PassDataLines(const char* p, const char* e, std::int64_t n, DataFields fields);

// The same pass, noting where wanted lines begin on the way: ends[0..count) are strictly
// increasing numbers (>= 1) of line ends to pass before each of them. starts[i] receives where the
// line after the ends[i]-th line end begins, and lineEnds[i] its line feed when the pass saw it at
// once (else nullptr), for the first `noted` of them; the pass goes on after each and ends as
// PassDataLines with n = ends[count - 1]. A noted line is noted before it is looked at: it may
// turn out to be no data (the pass then stops there with EmptyLine, or the caller finds it so)
// or to go on beyond e. When the caller knows that every line up to the last wanted one is data,
// linesHoldText spares the looks at them.
DataPass PassDataLinesNoting(const char* p, const char* e, const std::int64_t* ends,
                             std::size_t count, const char** starts, const char** lineEnds,
                             std::size_t& noted, DataFields fields, bool linesHoldText = false);

// The largest X of at most n (>= 1) data lines of an X and a Y (split by a TAB or by blanks) from
// p, each read as ReadKeyNumber reads it: the lines end with line feeds, the last of them just
// before e, and none is longer than a line a reader gives whole. `lines` receives how many were looked at and `end` where the next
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
// At 512 bits the data pass has two kernels: one that looks the kinds of the bytes up with the
// byte permutes of VBMI, where the processor has them, and one that compares them. Whether the
// first is there; and the second chosen in its place (for tests, which check each).
bool HasBytePermutes();
void UseVectorWidthWithoutBytePermutes(int bits);

}  // namespace data::linescan
