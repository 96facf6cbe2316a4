/*
 * Turns a mixing program into the text of a program file and back. ParseProgramFile fills a copy
 * of the global program, choosing between the older dialect, the ratio reader and the phase reader
 * by the first line, and returns that copy with its messages; the global program is left as it
 * was. WriteProgramFile goes the other way, letting a loaded titrator save itself and otherwise
 * writing the phase or the ratio text. The header comes from the current mixer model, so the model
 * must be set before either direction is used.
 */
#include "programs/program_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/data_state.h"
#include "data/loaded_file.h"
#include "platform/safe_write.h"
#include "platform/text_mark.h"
#include "programs/program_events.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/titrator_peer.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace programs {

namespace {

constexpr const char* kEol = "\r\n";

int model() {
  return std::clamp<int>(ucn::gMixerModel, 0, ucn::kMixerModelCount - 1);
}

// Strips blanks only; tabs and carriage returns stay, and freeFormatItems removes those itself.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string modelName() {
  return trim(ucn::gMixerModels[model()].name);
}

std::string notThisFile() {
  return "This is not a " + modelName() + " file";
}

// A value stands on one line of the file: a line break it picked up (a quoted item of the older
// dialect may span lines) would end it early and shift every line after it.
std::string oneLine(std::string_view value) {
  // "a\r\nb" becomes "a b": the carriage return of a pair is dropped and its line feed turned into
  // the blank, while either one alone also gives one blank.
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    out += c == '\r' || c == '\n' ? ' ' : c;
  }
  return out;
}

// The words " ADVANCED MODE" are what ParseProgramFile later looks for to tell a ratio file from a
// phase file.
void headerAndContents(std::string& out, const ucn::MixingProgram& prg, bool ratio) {
  const int n = SyringeCountN();
  out += modelName() + " ASCII FILE";
  if (ratio) out += " ADVANCED MODE";
  out += kEol;
  // Comments go out with their own line breaks, not through oneLine, since readComments collects
  // lines up to the contents title. Without comments the whole block is left out, and the reader
  // accepts that.
  if (!prg.comments.empty()) {
    out += "COMMENTS";
    out += kEol;
    out += prg.comments;
    out += kEol;
  }
  out += "SYRINGES CONTENTS";
  out += kEol;
  for (int k = 1; k <= n; ++k)
    out += "Syringe " + std::to_string(k) + "\t" + oneLine(prg.syringeContents[k]) + kEol;
}

// Reads the file's lines one after the other; past the end every read fails.
class LineReader {
 public:
  // Keeps a view, not a copy: the text must outlive the reader.
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ >= bytes_.size(); }
  bool next(std::string& line) {
    if (atEnd()) return false;
    auto e = bytes_.find('\n', pos_);
    // The last line may lack a line end. pos_ then lands one past the size, which atEnd() covers,
    // so rest() does not ask for a substring out of range.
    if (e == std::string_view::npos) e = bytes_.size();
    std::string_view l = bytes_.substr(pos_, e - pos_);
    // Lines ended by "\r\n" and by "\n" alone therefore read the same.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line.assign(l);
    pos_ = e + 1;
    return true;
  }
  // Fails only at the end of the text. A line without a tab succeeds with an empty value, and the
  // label before the tab is not checked, so the readers depend on the order of the lines.
  bool value(std::string& v) {
    std::string line;
    if (!next(line)) return false;
    v = ValueAfterTab(line);
    return true;
  }
  // Reads through a copy, so this reader's position does not move; at the end of the text the
  // answer is empty.
  std::string peek() const {
    LineReader copy = *this;
    std::string line;
    copy.next(line);
    return line;
  }
  std::string_view rest() const { return atEnd() ? std::string_view() : bytes_.substr(pos_); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::int16_t toInt16(double v) {
  return static_cast<std::int16_t>(std::clamp(core::RoundHalfEven(v), -32768.0, 32767.0));
}

// The numbers of a file's fields. A number beyond the range of a double is none the file can
// give: the read stops and the file is refused, naming the field, where it read 0 before. A field
// kept in single precision goes through the narrowing typed singles take, which refuses what
// single precision cannot hold.
class FieldNumbers {
 public:
  // The field's number; nothing (the refusal kept) beyond the range of a double.
  std::optional<double> number(std::string_view text, std::string_view field) {
    const double v = LeadingNumber(text);
    if (std::isfinite(v)) return v;
    // The first refusal is the one kept.
    if (refusal_.empty())
      refusal_ = "The value " + trim(text) + " of " + std::string(field) +
                 " is not a number a double can hold.";
    return std::nullopt;
  }
  // A number written with either decimal mark, kept in single precision.
  std::optional<float> single(std::string text, std::string_view field) {
    // Files carry the decimal mark of the locale they were saved under, so "0,25" and "0.25" must
    // both give 0.25.
    std::replace(text.begin(), text.end(), ',', '.');
    const float v = narrow_(LeadingNumber(text), field, text);
    if (narrow_.refused()) return std::nullopt;
    return v;
  }
  // Why the file is refused; empty while every number was read.
  std::string refusal() const { return narrow_.refused() ? narrow_.refusal() : refusal_; }

 private:
  std::string refusal_;
  core::TypedSingles narrow_;
};

// Tries the model's name, the name without blanks, then the alternative name, each anywhere in the
// line, so that the words after it do not matter. The table is indexed by model number and must
// keep the order of gMixerModels; nullptr marks a model without an alternative.
bool currentHeader(const std::string& line) {
  static const char* const alternative[ucn::kMixerModelCount] = {"HVX-2/S & HVX-20/S",
                                                                 "HVX-3/S & HVX-300/S",
                                                                 "HVX-3/Q & HVX-300/Q",
                                                                 "HVX-4/S & HVX-400/S",
                                                                 "HVX-4/Q & HVX-400/Q",
                                                                 "KRT-5",
                                                                 "HVX-5/C",
                                                                 "HVX-2/S & HVX-20/S",
                                                                 nullptr,
                                                                 "HVX-3/S & HVX-300/S",
                                                                 "HVX-3/Q & HVX-300/Q",
                                                                 "HVX-4/S & HVX-400/S",
                                                                 "HVX-4/Q & HVX-400/Q",
                                                                 nullptr,
                                                                 nullptr};
  const std::string name = modelName();
  if (!name.empty() && line.find(name) != std::string::npos) return true;
  const std::string packed = core::RemoveBlanks(name);
  if (!packed.empty() && line.find(packed) != std::string::npos) return true;
  const char* alt = alternative[model()];
  return alt != nullptr && line.find(alt) != std::string::npos;
}

// Items of the older dialect: separated by commas or line ends, blanks around them ignored,
// a text item possibly in double quotes.
std::vector<std::string> freeFormatItems(std::string_view text) {
  // The text 3, "a, b" ,5 gives the items 3, then a, b as one item, then 5.
  std::vector<std::string> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string item;
    if (i < text.size() && text[i] == '"') {
      // A quote that is never closed takes the rest of the text as its item.
      const auto close = text.find('"', i + 1);
      const auto end = close == std::string_view::npos ? text.size() : close;
      item.assign(text.substr(i + 1, end - i - 1));
      // Whatever stands between the closing quote and the next separator is dropped.
      i = close == std::string_view::npos ? text.size() : close + 1;
      while (i < text.size() && text[i] != ',' && text[i] != '\n') ++i;
    } else {
      const auto start = i;
      while (i < text.size() && text[i] != ',' && text[i] != '\n') ++i;
      item = trim(std::string(text.substr(start, i - start)));
      while (!item.empty() && (item.back() == '\r' || item.back() == '\t')) item.pop_back();
      item = trim(item);
    }
    // Steps over the separator. Two separators in a row therefore give an empty item, while one at
    // the very end of the text adds none.
    if (i < text.size()) ++i;
    items.push_back(std::move(item));
  }
  return items;
}

// The stream holds the number of phases, the duration and syringe cells phase by phase, the state
// rows, one unused item, the syringe contents and, for the quench-flow kind, the drive sequence.
// Items carry no labels, so each must be consumed even when it is not kept. Running out of items
// makes the read fail.
bool readOlderDialect(std::string_view rest, ucn::MixingProgram& prg,
                      std::vector<std::string>& messages, FieldNumbers& numbers) {
  const int n = SyringeCountN();
  const bool kindQ = QuenchFlowKind();
  const std::vector<std::string> items = freeFormatItems(rest);
  std::size_t at = 0;
  auto take = [&](std::string& v) {
    if (at >= items.size()) return false;
    v = items[at++];
    return true;
  };
  std::string v;
  if (!take(v)) return false;
  const auto phases = numbers.number(v, "the number of phases");
  if (!phases) return false;
  int count = static_cast<int>(std::clamp(core::RoundHalfEven(*phases), 0.0, 32767.0));
  if (count > ucn::kPhaseCount) messages.push_back("Too many blocks !");
  // Every item of the stream is read, only the first 20 phases are kept.
  auto keep = [&](int row, int p, std::string text) {
    if (p <= ucn::kPhaseCount && row <= ucn::kProgramRows) prg.phaseCells[row][p] = std::move(text);
  };
  // Runs to the file's own count, not the capped one: with 25 phases, all 25 groups must be
  // consumed before the state rows begin.
  for (int p = 1; p <= count; ++p) {
    for (int r = 1; r <= n + 1; ++r) {
      if (!take(v)) return false;
      // For model 5 the last row of each phase is a collect or waste state and not a volume.
      if (model() == 5 && r == n + 1) {
        keep(r, p, v == "0" ? "Collect" : "Waste");
      } else {
        const auto cell = numbers.number(v, "phase " + std::to_string(p));
        if (!cell) return false;
        keep(r, p, core::VbDoubleTextDot(*cell));
      }
    }
  }
  // Model 5 has its collect state among the cells read above, so one state row is left for it
  // instead of two.
  std::vector<int> stateRows;
  if (model() == 5) {
    stateRows = {n + 2};
  } else {
    stateRows = {n + 2, n + 3};
  }
  // The order turns here: a whole row across all phases, then the next row, where the cells above
  // came phase by phase.
  for (int row : stateRows) {
    for (int p = 1; p <= count; ++p) {
      if (!take(v)) return false;
      const auto state = numbers.number(v, "phase " + std::to_string(p));
      if (!state) return false;
      const bool zero = *state == 0;
      if (kindQ && model() != 5 && row == n + 2) {
        keep(row, p, zero ? "Waste" : "Collect");
      } else {
        keep(row, p, zero ? "Off" : "On");
      }
    }
  }
  if (!take(v)) return false;  // skipped item
  for (int k = 1; k <= n; ++k) {
    if (!take(v)) return false;
    prg.syringeContents[k] = v;
  }
  // Kept for the kinds whose files carry no drive sequence.
  prg.driveSequence = "1(1:20)";
  if (kindQ) {
    if (!take(v)) return false;
    prg.driveSequence = v;
  }
  // Counts the phases kept, so it cannot exceed the columns of phaseCells.
  prg.phaseCount = static_cast<std::int16_t>(std::min(count, ucn::kPhaseCount));
  return true;
}

// Leaves the reader just after the contents title in both cases: without a comment block, the line
// already taken is that title itself.
bool readComments(LineReader& in, ucn::MixingProgram& prg) {
  std::string line;
  if (!in.next(line)) return false;
  if (line != "COMMENTS") {
    prg.comments.clear();
    return true;
  }
  std::string comment;
  // The first comment line is taken outside the loop, so that the line breaks put back stand
  // between lines only.
  if (!in.next(comment)) return false;
  while (true) {
    if (!in.next(line)) return false;  // no contents line: not a program file
    if (line == "SYRINGES CONTENTS") break;
    comment += "\r\n" + line;
  }
  prg.comments = comment;
  return true;
}

// Fields are recognised by position, so this order must match the one RatioProgramText writes. A
// field that is absent or cannot be held stops the read.
bool readRatio(LineReader& in, ucn::MixingProgram& prg, FieldNumbers& numbers) {
  const int n = SyringeCountN();
  std::string v;
  if (!readComments(in, prg)) return false;
  for (int k = 1; k <= n; ++k) {
    if (!in.value(v)) return false;
    prg.syringeContents[k] = v;
  }
  for (int k = 1; k <= n; ++k) {
    if (!in.value(v)) return false;
    const auto ratio = numbers.single(v, "RATIO" + std::to_string(k));
    if (!ratio) return false;
    prg.ratios[k] = *ratio;
  }
  if (!in.value(v)) return false;
  const auto steps = numbers.number(v, "NBSTEPSUP");
  if (!steps) return false;
  prg.nbStepsUp = std::clamp<std::int16_t>(toInt16(*steps), 0, 100);
  if (!in.value(v)) return false;
  const auto flux = numbers.single(v, "FLUXMAXTOTAL");
  if (!flux) return false;
  prg.fluxMaxTotal = *flux;
  if (!in.value(v)) return false;
  const auto atStop = numbers.number(v, "STARTATSTOP");
  if (!atStop) return false;
  // Any number other than zero after rounding counts as set and is stored as -1.
  prg.startAtStop = toInt16(*atStop) != 0 ? -1 : 0;
  if (!in.value(v)) return false;
  const auto beforeStop = numbers.number(v, "TIMEBEFORESTOP");
  if (!beforeStop) return false;
  prg.timeBeforeStop = toInt16(*beforeStop);
  std::string line;
  // The concentrations are optional, so a file ending before them is still accepted; once their
  // title is there, every syringe needs its line.
  if (in.next(line) && line == "CONCENTRATION") {
    for (int k = 1; k <= n; ++k) {
      if (!in.value(v)) return false;
      prg.concentrations[k] = v;
    }
  }
  return true;
}

bool readPhase(LineReader& in, ucn::MixingProgram& prg, std::vector<std::string>& messages,
               FieldNumbers& numbers) {
  const int n = SyringeCountN();
  std::string v, line;
  if (!readComments(in, prg)) return false;
  for (int k = 1; k <= n; ++k) {
    if (!in.value(v)) return false;
    prg.syringeContents[k] = v;
  }
  // Only lock models have this line; reading it for another model would shift every field after
  // it.
  if (LockModel()) {
    if (!in.value(v)) return false;
    const auto ageing = numbers.number(v, "Ageing time");
    if (!ageing) return false;
    const double a = *ageing;
    // Zero or a negative time gives 100 ms. The cap of 2e9 keeps the conversion within 32 bits.
    prg.ageingTimeMs =
        a > 0 ? static_cast<std::int32_t>(std::min(core::RoundHalfEven(a), 2e9)) : 100;
  }
  if (!in.value(v)) return false;
  if (v.empty()) {
    // Files without a drive-sequence line have "SEQUENCE PROGRAM" here; a program saved with an
    // empty drive sequence has both lines, and its phases are read all the same.
    prg.driveSequence = "1(1:20)";
    // Looks before taking: when the next line is not the title, it is the number of phases and
    // must stay for the read below.
    if (in.peek() == "SEQUENCE PROGRAM") in.next(line);
  } else {
    prg.driveSequence = v;
    // Passes over the "SEQUENCE PROGRAM" title.
    if (!in.next(line)) return false;
  }
  if (!in.value(v)) return false;
  const auto phases = numbers.number(v, "Number Of Phases");
  if (!phases) return false;
  int count = static_cast<int>(std::clamp(core::RoundHalfEven(*phases), 0.0, 32767.0));
  if (count > ucn::kPhaseCount) {
    messages.push_back("Too many blocks !");
    // The count can be cut here, unlike in the older dialect, because nothing after the phases is
    // read.
    count = ucn::kPhaseCount;
  }
  for (int p = 1; p <= count; ++p) {
    // Passes over the "PHASE" title of the block.
    if (!in.next(line)) return false;
    // One line for the duration, n for the syringes and two for the states: six lines with three
    // syringes.
    for (int r = 1; r <= n + 3 && r <= ucn::kProgramRows; ++r) {
      if (!in.value(v)) return false;
      prg.phaseCells[r][p] = v;
    }
  }
  prg.phaseCount = static_cast<std::int16_t>(count);
  return true;
}

}  // namespace

// The count line comes from prg.phaseCount, the blocks from phaseColumns. The columns must not be
// fewer than the count: a file announcing 5 phases with 3 blocks is refused by readPhase.
std::string PhaseProgramText(const ucn::MixingProgram& prg, const std::string& driveSequence,
                             int phaseColumns) {
  const int n = SyringeCountN();
  std::string out;
  headerAndContents(out, prg, gMix1Open != 0);
  if (LockModel()) out += "Ageing time\t" + std::to_string(prg.ageingTimeMs) + kEol;
  out += "Drive Sequence\t" + oneLine(driveSequence) + kEol;
  out += "SEQUENCE PROGRAM";
  out += kEol;
  out += "Number Of Phases\t" + std::to_string(prg.phaseCount) + kEol;
  phaseColumns = std::clamp(phaseColumns, 0, ucn::kPhaseCount);
  const bool kindQ = QuenchFlowKind();
  for (int p = 1; p <= phaseColumns; ++p) {
    out += "PHASE " + std::to_string(p) + kEol;
    // The words before the tab are not read back; readPhase goes by the order of these lines, so
    // the two must change together.
    out += "Duration\t" + oneLine(prg.phaseCells[1][p]) + kEol;
    for (int k = 1; k <= n; ++k)
      out += "Syringe " + std::to_string(k) + "\t" + oneLine(prg.phaseCells[k + 1][p]) + kEol;
    out += "Synchro 1\t" + oneLine(prg.phaseCells[n + 2][p]) + kEol;
    // The branches differ in type, so the result is a temporary string, which the reference keeps
    // alive until the end of the loop body.
    const std::string& last = n + 3 <= ucn::kProgramRows ? prg.phaseCells[n + 3][p] : "";
    out += (kindQ ? "Valve\t" : "Synchro 2\t") + oneLine(last) + kEol;
  }
  return out;
}

std::string RatioProgramText(const ucn::MixingProgram& prg) {
  const int n = SyringeCountN();
  std::string out;
  headerAndContents(out, prg, true);
  // The ratios and the flow are written with the locale's decimal mark; FieldNumbers::single
  // accepts either mark when they are read.
  const std::string& mark = core::gDecimalSeparator;
  for (int k = 1; k <= n; ++k)
    out += "RATIO" + std::to_string(k) + "\t" + core::HeldSingleText(prg.ratios[k], mark) + kEol;
  out += "NBSTEPSUP\t" + std::to_string(prg.nbStepsUp) + kEol;
  out += "FLUXMAXTOTAL\t" + core::HeldSingleText(prg.fluxMaxTotal, mark) + kEol;
  out += std::string("STARTATSTOP\t") + (prg.startAtStop != 0 ? "-1" : "0") + kEol;
  out += "TIMEBEFORESTOP\t" + std::to_string(prg.timeBeforeStop) + kEol;
  out += "CONCENTRATION";
  out += kEol;
  for (int k = 1; k <= n; ++k)
    out += "Syringe " + std::to_string(k) + "\t" + oneLine(prg.concentrations[k]) + kEol;
  return out;
}

ProgramFileRead ParseProgramFile(std::string_view bytes, bool phaseEditorOpen,
                                 bool ratioWindowOpen) {
  ProgramFileRead r;
  // Starts from the current program, so whatever the file does not hold keeps its present value.
  r.program = ucn::gMixingProgram;
  // A file another editor saved in UTF-8 or UTF-16 with its byte-order mark reads as its text.
  const std::string text = platform::Cp1252FromMarkedText(bytes);
  LineReader in(text);
  std::string header;
  in.next(header);
  // Returns a copy of the result with the messages gathered so far. Its program may be half filled
  // by then, so it counts only when ok is true.
  auto refuse = [&r](std::string text) {
    r.messages.push_back(std::move(text));
    r.ok = false;
    return r;
  };
  // A file whose read stopped at a number it cannot hold says so; any other stop is no such file.
  FieldNumbers numbers;
  auto unread = [&] {
    const std::string why = numbers.refusal();
    return refuse(why.empty() ? notThisFile() : why);
  };
  if (!currentHeader(header)) {
    static const char* const older[6] = {"HVX-2 File. 2.0\xFFIdent.", "HVX-3 File. 2.0\xFFIdent.",
                                         "KRT-3 File. 2.0\xFFIdent.", "HVX-4 File. 2.0\xFFIdent.",
                                         "KRT-4 File. 2.0\xFFIdent.", "KRT-5 File. 2.0\xFFIdent."};
    // Must come before the lookup below: the older headers exist for models 0 to 5 only.
    if (model() > 5) return refuse(notThisFile());
    // The older dialect holds phase programs only, so it cannot be loaded into the ratio window.
    if (ratioWindowOpen) return refuse("This file is not valid in this mode.");
    if (header != older[model()]) return refuse(notThisFile());
    std::string ignored;
    // The line after the older header is not part of the items.
    in.next(ignored);
    r.kind = ProgramFileKind::Phase;
    if (!readOlderDialect(in.rest(), r.program, r.messages, numbers)) return unread();
  } else if (header.find("ADVANCED MODE") != std::string::npos) {
    if (phaseEditorOpen) return refuse("This file is not valid in this mode.");
    r.kind = ProgramFileKind::Ratio;
    if (!readRatio(in, r.program, numbers)) return unread();
    r.program.ratioDefaultsPending = 0;
  } else {
    if (ratioWindowOpen) return refuse("This file is not valid in this mode.");
    r.kind = ProgramFileKind::Phase;
    if (!readPhase(in, r.program, r.messages, numbers)) return unread();
  }
  if (r.kind == ProgramFileKind::Phase) {
    const int n = SyringeCountN();
    for (int p = 1; p <= ucn::kPhaseCount; ++p) {
      // Removes what the copied program had beyond the file. With three syringes and 5 phases
      // read, phases 1 to 5 are cleared from row 7 on and the later phases from row 1.
      const int firstEmpty = p <= r.program.phaseCount ? n + 4 : 1;
      for (int row = firstEmpty; row <= ucn::kProgramRows; ++row)
        r.program.phaseCells[row][p].clear();
    }
  }
  r.ok = true;
  return r;
}

// Only the first tab separates: a value may contain further tabs, and a line without one has an
// empty value.
std::string ValueAfterTab(std::string_view line) {
  const auto t = line.find('\t');
  if (t == std::string_view::npos) return "";
  return std::string(line.substr(t + 1));
}

std::string FileNameFromPath(const std::string& path) {
  // Accepts both kinds of separator. A path ending in one has no file name and comes back whole.
  const auto s = path.find_last_of("/\\");
  if (s == std::string::npos || s + 1 == path.size()) return path;
  return path.substr(s + 1);
}

std::string FolderOfFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(path), ec);
  if (ec) full = fs::path(path);
  // Resolves "." and ".." in the text alone, without looking at the disk: "/a/b/../c.txt" gives
  // "/a".
  return full.lexically_normal().parent_path().string();
}

std::string ProgramFileCode(bool ratio) {
  return ucn::gMixerModels[model()].code + (ratio ? "A" : "");
}

// Lists the extension in capitals and in small letters, as name filters can be case-sensitive.
std::string ProgramFileFilter(bool ratio) {
  const std::string code = ProgramFileCode(ratio);
  std::string lower = code;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "HVX Files (*." + code + " *." + lower + ");;All Files (*)";
}

std::string WithProgramExtension(const std::string& path, bool ratio) {
  const std::string name = FileNameFromPath(path);
  // Any dot in the name counts as an extension, so "run.1" is left alone; a dot in a folder's name
  // does not count, and "/a.b/run" still gets one.
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + ProgramFileCode(ratio);
}

// When the titrator's own save fails, the answer is false with *error still 0; only a failure of
// the write below gives a code.
bool WriteProgramFile(const std::string& path, const std::string& driveSequence, int phaseColumns,
                      int* error, const platform::MayReplace& agreed) {
  if (error) *error = 0;
  if (TitratorLoaded()) {
    if (!Titrator()->saveFile(path, agreed)) return false;
    AddRecentProgramFile(path);
    return true;
  }
  const bool phase = gPrgstdOpen != 0 || gPrgk400Open != 0;
  const std::string text = phase
                               ? PhaseProgramText(ucn::gMixingProgram, driveSequence, phaseColumns)
                               : RatioProgramText(ucn::gMixingProgram);
  ucn::MixingProgram& prg = ucn::gMixingProgram;
  int failure = 0;
  const data::KnownFileWrite written = data::WriteKnownFile(
      path, text, prg.filePath, prg.fileSource, ucn::MixerName(), failure, agreed);
  if (written != data::KnownFileWrite::Written) {
    if (error) *error = failure;
    return false;
  }
  // Reached only after a complete write, so a failed one leaves the program marked as modified and
  // the recent files unchanged.
  prg.modified = 0;
  AddRecentProgramFile(path);
  return true;
}

// Announces the change after the list is updated, so that a listener reads the new entries.
void AddRecentProgramFile(const std::string& path) {
  data::AddRecentFileEntry(path, data::gLastFiles);
  emit Events().recentFilesChanged();
}

}  // namespace programs
