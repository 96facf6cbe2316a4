#pragma once
// Finding line ends in a block of text as fast as the processor allows: counting them, finding
// the n-th, and passing the lines of a data block, which ends at its first empty line. The
// widest vector unit present is chosen once, at the first call.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace data::linescan {

// Number of line feeds in [p, e).
std::int64_t CountLineEnds(const char* p, const char* e);

// The n-th line feed (n >= 1) in [p, e), or nullptr when there are fewer; `seen` then holds how
// many there are.
const char* FindLineEnd(const char* p, const char* e, std::int64_t n, std::int64_t& seen);

// Whether a line beginning with byte c may be a line of data: a number (digits, a sign, a
// decimal mark, blanks before it) or the "NaN" and "Inf" the writers put for values without a
// number. Anything else (a NUL that a crash left, a word, a key line) is no data.
inline bool IsDataLineStart(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x20 && b <= 0x39) || b == '\t' || b == 'N' || b == 'I';
}

// Passing data lines. Every line whose end is met counts; the line that begins after it is
// looked at before going on: an empty one ("\n", "\r\n"), or one that does not begin as a
// line of data (IsDataLineStart), ends the data block.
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
