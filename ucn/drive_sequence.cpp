/*
 * Expands the text of a drive sequence into the flat list of phases to run. Each item between
 * semicolons is split into up to three digit strings while its punctuation is checked, then its
 * numbers are checked and its phases appended. The first error ends the parse with a message and
 * an empty list; a text without items succeeds with an empty list.
 */
#include "ucn/drive_sequence.h"

#include "ucn/phase_cell.h"

namespace ucn {

namespace {

constexpr const char* kBad = "Bad Drive sequence";
constexpr const char* kTooMany = "Drive sequence error : Too many blocks ";

// Digits as a number: 0 when there are none, a number beyond every bound when there are many.
long digitsValue(const std::string& digits) {
  // Nine digits is the most passed on, which keeps std::stol within the range of long.
  if (digits.empty() || digits.size() > 9) return digits.empty() ? 0 : 100000000;
  return std::stol(digits);
}

std::string_view trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

DriveSequenceResult ParseDriveSequence(std::string_view text, std::int16_t lastPhase,
                                       const PhaseCells& cells) {
  DriveSequenceResult r;
  auto duration = [&](long phase) { return PhaseCellValue(cells[1][phase]); };
  // Appends a phase with a duration; false when the list is full.
  auto append = [&](long phase) {
    if (!(duration(phase) > 0)) return true;
    // A full list is an error only once another phase with a duration has to be added.
    if (r.blocks.size() >= static_cast<std::size_t>(kMaxBlocks)) return false;
    r.blocks.push_back(static_cast<std::int16_t>(phase));
    return true;
  };
  auto fail = [&](const char* message) {
    r.ok = false;
    r.blocks.clear();
    r.message = message;
    return r;
  };

  std::size_t from = 0;
  // With from equal to the size, substr gives an empty item, which is skipped; this covers empty
  // text and a trailing semicolon.
  while (from <= text.size()) {
    std::size_t to = text.find(';', from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view item = trimmed(text.substr(from, to - from));
    from = to + 1;
    if (item.empty()) continue;

    bool open = false, colon = false, close = false;
    std::string count, start, end;
    for (char c : item) {
      if (c >= '0' && c <= '9') {
        (colon ? end : open ? start : count).push_back(c);
      } else if (c == '(') {
        if (open || colon || close) return fail(kBad);
        open = true;
      } else if (c == ':') {
        if (!open || close || colon) return fail(kBad);
        colon = true;
      } else if (c == ')') {
        if (!open || !colon || close) return fail(kBad);
        close = true;
      } else if (c != ' ') {
        return fail(kBad);
      }
    }

    const long n = digitsValue(count);
    if (n < 1 || n > kMaxBlocks) return fail(kBad);
    if (open) {
      long a = digitsValue(start), b = digitsValue(end);
      if (!colon || !close || a < 1 || a > kPhaseCount || b < 1 || b > kPhaseCount || b < a) {
        return fail(kBad);
      }
      // With lastPhase 2, 2(1:3) becomes 1 2 1 2 if both phases have a duration.
      if (a > lastPhase) a = lastPhase;
      if (b > lastPhase) b = lastPhase;
      for (long rep = 1; rep <= n; ++rep) {
        for (long p = a; p <= b; ++p) {
          // When lastPhase is 0 both bounds were lowered to 0, which is no phase.
          if (p < 1) continue;
          if (!append(p)) return fail(kTooMany);
        }
      }
    } else {
      // Without parentheses the number is the phase itself, not a repeat count, so the tighter
      // bound applies.
      if (n > kPhaseCount) return fail(kBad);
      if (!append(n)) return fail(kTooMany);
    }
  }
  r.ok = true;
  return r;
}

}  // namespace ucn
