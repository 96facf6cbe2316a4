#include "titrator/titrator_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string_view>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_trace.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "data/trace_data.h"
#include "data/typed_number.h"
#include "platform/file_identity.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"
#include "platform/text_mark.h"
#include "titrator/auto_sequence.h"
#include "titrator/editor_events.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/mixing_program.h"
#include "ucn/ucn_state.h"

namespace titrator {

bool TitratorModeOn() {
  return gTitratorMode != 0;
}

namespace {

constexpr const char* kMagic = "TITRATOR ASCII FILE";
constexpr const char* kStepsHeading = "TITRATOR STEPS";
constexpr const char* kLinesHeading = "TITRATOR LINES";
constexpr const char* kLayoutPrefix = "Syr2 As Syr1 = ";
constexpr const char* kInfoHeading = "ADDITIONNAL INFORMATIONS";
constexpr const char* kAutoHeading = "AUTOMATIC SEQUENCE";
constexpr std::size_t kMaxFileBytes = 4u << 20;  // a titration is a few kilobytes

std::string field11(const std::string& text) {
  std::string f = text.substr(0, 11);
  f.resize(11, ' ');
  return f;
}

std::string syringeDescription(int position) {
  if (position < 1 || position > ucn::kMaxPositions) return {};
  const int t = ucn::gSyringeAtPosition[static_cast<std::size_t>(position)];
  if (t < 0 || t >= ucn::kSyringeSlots) return {};
  return ucn::gSyringeTypes[static_cast<std::size_t>(t)].description;
}

std::string mixerName() {
  std::string name = ucn::MixerTitle();
  name.resize(19, ' ');
  return name;
}

bool rowFilled(const TitratorGrid& g, int r) {
  if (!g.at(r, 1).empty() || !g.at(r, 2).empty()) return true;
  return g.Cols == 5 && !g.at(r, 3).empty();
}

std::string trimBlanks(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

std::string LinesHeading(bool syr2As1, bool eastAsian) {
  const std::string unit = eastAsian ? "(ul)" : "(\xB5l)";
  std::string h = "Line\tTime (mn:s)\tSyr. 1 " + unit;
  if (!syr2As1) h += "\tSyr. 2 " + unit;
  return h + "\tRepeat";
}

std::vector<std::string> StepLines(const std::string& measureText) {
  std::vector<std::string> out;
  const TitratorSteps& s = gTitratorSteps;
  for (int i = 0; i < kMaxSteps; ++i) {
    const int a = s.StepAction[static_cast<std::size_t>(i)];
    const std::string head = "Step " + std::to_string(i + 1) + " : ";
    const std::int32_t p = s.StepParam[static_cast<std::size_t>(i)];
    if (a <= kPushB) {
      out.push_back(head + gActionNames[static_cast<std::size_t>(a)]);
    } else if (a == kWait || a == kMeasure) {
      const std::string text = a == kWait ? std::string(kWaitText) : measureText;
      out.push_back(head + text + " : " + std::to_string(p / 60) + " mn " + std::to_string(p % 60) +
                    " s");
    } else if (a == kTrigger) {
      out.push_back(head + std::string(kTriggerText));
    }
  }
  return out;
}

std::string TitratorFileText() {
  const TitratorGrid& g = gTitratorGrid;
  const bool oneColumn = gSyr2As1 != 0;
  std::vector<std::string> lines{kMagic, kStepsHeading};
  for (std::string& l : StepLines(std::string(kMeasureFileText))) lines.push_back(std::move(l));
  lines.push_back(kLinesHeading);
  lines.push_back(kLayoutPrefix + std::string(oneColumn ? "-1" : "0"));
  lines.push_back(LinesHeading(oneColumn, core::gEastAsianLocale != 0));
  for (int r = 1; r < kGridRows; ++r) {
    if (!rowFilled(g, r)) continue;
    std::string l = std::to_string(r) + "\t" + field11(g.at(r, 1)) + "\t" + field11(g.at(r, 2));
    if (!oneColumn) l += "\t" + field11(g.at(r, g.volumeBCol()));
    l += "\t" + field11(g.at(r, g.repeatCol()));
    lines.push_back(l);
  }
  lines.push_back(kInfoHeading);
  lines.push_back("Push Flow Rate (ml/s) : " +
                  core::VbDoubleText(static_cast<double>(gPushFlowRate) * 0.001));
  lines.push_back("Pull Flow Rate (ml/s) : " +
                  core::VbDoubleText(static_cast<double>(gPullFlowRate) * 0.001));
  lines.push_back("Device : " + mixerName());
  lines.push_back("Syringe 1 : " + syringeDescription(1));
  lines.push_back("Syringe 2 : " + syringeDescription(ucn::gSyringeCount));
  const AutoTitration& a = gAutoTitration;
  if (a.Defined) {
    lines.push_back(kAutoHeading);
    lines.push_back("Mode\t" + std::to_string(a.Mode));
    const std::string& mark = core::gDecimalSeparator;
    lines.push_back("Init concentration\t" + core::HeldSingleText(a.InitialConcentration, mark));
    lines.push_back("Final concentration\t" + core::HeldSingleText(a.FinalConcentration, mark));
    lines.push_back("Step\t" + core::HeldSingleText(a.ConcentrationStep, mark));
    lines.push_back("Titrant concentration\t" + core::HeldSingleText(a.TitrantConcentration, mark));
    lines.push_back("Volume\t" + core::HeldSingleText(a.VolumeToTitrate, mark));
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

bool SaveTitratorFile(const std::string& path, const platform::MayReplace& agreed) {
  if (!gTitratorFormLoaded) return false;
  emit Editor().writeStarting();
  ucn::MixingProgram& prg = ucn::gMixingProgram;
  int error = 0;
  const data::KnownFileWrite written = data::WriteKnownFile(
      path, TitratorFileText(), prg.filePath, prg.fileSource, ucn::MixerName(), error, agreed);
  // The user's No keeps another program's file: nothing to say.
  if (written == data::KnownFileWrite::Kept) return false;
  if (written == data::KnownFileWrite::Failed) {
    platform::MsgBox("Impossible to write " + data::ShortenPath(path, 55) + " !\r" +
                         platform::WriteFailureDetail(path, error),
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, ucn::MixerName());
    return false;
  }
  prg.modified = core::kFalse;
  return true;
}

namespace {

// A failure inside the reader: the message and the run-time error it stands for.
struct ReadError {
  std::string text;
};

class FileLines {
 public:
  explicit FileLines(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string l = bytes.substr(at, end - at);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines_.push_back(std::move(l));
      at = end + 1;
    }
  }
  bool eof() const { return next_ >= lines_.size(); }
  // The next line; reading past the end is the run-time error "Input past end of file".
  std::string next() {
    if (eof()) throw ReadError{"Error number 62 : Input past end of file !"};
    return lines_[next_++];
  }
  // The number of the line read last in the file, its first line (the magic, read before) being 1.
  std::size_t lineNumber() const { return next_ + 1; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// A number rounded to a 16-bit integer; beyond it the run-time error "Overflow".
std::int32_t toInt16(double v) {
  const double r = core::RoundHalfEven(v);
  if (!(r >= -32768 && r <= 32767)) throw ReadError{"Error number 6 : Overflow !"};
  return static_cast<std::int32_t>(r);
}

// A field's number (0 where it holds none); beyond the range of a double the run-time error
// "Overflow", as for any number too large for its field, never 0.
double fieldNumber(std::string_view text) {
  double v = 0;
  if (!data::ReadTypedNumber(text, v)) throw ReadError{"Error number 6 : Overflow !"};
  return v;
}

// A value of the automatic sequence, kept in single precision: one beyond its range is the
// run-time error "Overflow"; one too small for it, which it would keep as 0 or as another value,
// is refused naming it, after `badFile`.
float toSingle(std::string text, const std::string& name, const std::string& badFile) {
  std::replace(text.begin(), text.end(), ',', '.');
  const double v = fieldNumber(text);
  if (std::fabs(v) > 3.4028234663852886e38) throw ReadError{"Error number 6 : Overflow !"};
  if (core::SingleLoses(v))
    throw ReadError{badFile + "\r" + core::SingleRefusalText(text, name, v)};
  return static_cast<float>(v);
}

// The fields of a line separated by TABs.
std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

struct Reader {
  FileLines& in;
  const std::string badFile;  // "Error in reading ... !"

  [[noreturn]] void bad() const { throw ReadError{badFile}; }
  // The fields of the line just read, which must be `count` fields separated by TABs (`what`):
  // a value of another field, or none, would stand in one nobody gave.
  std::vector<std::string> fieldsOf(const std::string& line, std::size_t count,
                                    const char* what) const {
    std::vector<std::string> f = tabFields(line);
    if (f.size() != count) lineRefused(line, what);
    return f;
  }
  // The line just read is not `what`: the file is refused, naming it.
  [[noreturn]] void lineRefused(const std::string& line, const char* what) const {
    throw ReadError{badFile + "\r" +
                    data::LineRefusal(in.lineNumber(), line, std::string(what) + ".")};
  }

  // "Step n : " + 13-character action [+ " : m mn s s"].
  int readStep(const std::string& line) {
    const std::size_t sep = line.find(" : ", 5);
    if (sep == std::string::npos || sep < 6 || sep > 7) bad();
    const std::string number = line.substr(5, sep - 5);
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      bad();
    }
    const int n = std::stoi(number);
    if (n < 1 || n > kMaxSteps) bad();
    const std::size_t fieldAt = sep + 3;
    const std::string field = line.size() > fieldAt ? line.substr(fieldAt, 13) : std::string();
    TitratorSteps& s = gTitratorSteps;
    const auto idx = static_cast<std::size_t>(n - 1);
    for (int c = 0; c < 4; ++c) {
      if (field == gActionNames[static_cast<std::size_t>(c)]) {
        s.StepAction[idx] = static_cast<std::uint8_t>(c);
        const float rate = (c == kPullA || c == kPullB) ? gPullFlowRate : gPushFlowRate;
        const double r = core::RoundHalfEven(rate);
        s.StepParam[idx] = r > 0 && r < 2147483647.0 ? static_cast<std::int32_t>(r) : 0;
        return n;
      }
    }
    if (field == kWaitText || field == kMeasureFileText) {
      s.StepAction[idx] = field == kWaitText ? kWait : kMeasure;
      // c: 0-based index of the blank that ends the second " : ".
      const std::size_t c = fieldAt + 13 + 2;
      const std::size_t mn = line.size() > c ? line.find("mn", c) : std::string::npos;
      if (mn == std::string::npos || mn <= c || mn + 2 >= line.size()) bad();
      const std::int64_t minutes = toInt16(fieldNumber(line.substr(c, mn - c)));
      const std::int64_t seconds = toInt16(fieldNumber(line.substr(mn + 2)));
      s.StepParam[idx] = static_cast<std::int32_t>(60 * minutes + seconds);
      return n;
    }
    if (field == kTriggerText) {
      s.StepAction[idx] = kTrigger;
      return n;
    }
    if (field == kNoneText) {
      s.StepAction[idx] = kNone;
      return n;
    }
    bad();
  }

  void readAutoSequence() {
    std::vector<std::string> names, values;
    constexpr const char* kNameAndValue = "a name and its value separated by a TAB";
    for (int k = 0; k < 6; ++k) {
      const std::string line = in.next();
      const std::vector<std::string> f = fieldsOf(line, 2, kNameAndValue);
      // A value that holds no number would be read as 0, which nobody gave.
      if (!data::BeginsTypedNumber(core::WithDotMark(f[1]))) lineRefused(line, kNameAndValue);
      names.push_back(f[0]);
      values.push_back(f[1]);
    }
    AutoTitration& a = gAutoTitration;
    a.Mode = static_cast<std::int16_t>(toInt16(fieldNumber(values[0])));
    a.InitialConcentration = toSingle(values[1], names[1], badFile);
    a.FinalConcentration = toSingle(values[2], names[2], badFile);
    a.ConcentrationStep = toSingle(values[3], names[3], badFile);
    a.TitrantConcentration = toSingle(values[4], names[4], badFile);
    a.VolumeToTitrate = toSingle(values[5], names[5], badFile);
    AutoSequenceBoxes& b = gAutoSequenceBoxes;
    b.voltotitr = core::ShownNumber(a.VolumeToTitrate);
    b.stepconc = core::ShownNumber(a.ConcentrationStep);
    if (a.Mode == 1) {
      b.sampleiniconc = core::ShownNumber(a.InitialConcentration);
      b.Samplefconc = core::ShownNumber(a.FinalConcentration);
      b.sampleMode = true;
    } else {
      b.titfconc = core::ShownNumber(a.FinalConcentration);
      b.titconc = core::ShownNumber(a.TitrantConcentration);
      b.sampleMode = false;
    }
    a.Defined = core::kTrue;
  }

  void run() {
    if (in.eof() || in.next() != kStepsHeading) bad();
    TitratorSteps& s = gTitratorSteps;
    std::string line;
    int last = 0;
    for (;;) {
      line = in.next();
      if (line.rfind("Step ", 0) != 0) break;
      last = readStep(line);
      s.StepCount = static_cast<std::int16_t>(last);
      for (int i = last; i < kMaxSteps; ++i) s.StepAction[static_cast<std::size_t>(i)] = kNone;
      UpdateActionUsed(s);
    }
    // A titration without a step that acts is saved without step lines (the step editor leaves
    // one after "No step defined !"): its lines are read all the same, under one step "none".
    if (last == 0) {
      s.StepCount = 1;
      s.StepAction.fill(kNone);
      UpdateActionUsed(s);
    }
    if (line != kLinesHeading) bad();
    line = in.next();
    if (line.rfind(kLayoutPrefix, 0) != 0) bad();
    const bool oneColumn = SafeVal(line.substr(15, 2)) != 0;
    gSyr2As1 = oneColumn ? core::kTrue : core::kFalse;
    TitratorGrid& g = gTitratorGrid;
    LayOutVolumeColumns(g, oneColumn);
    line = in.next();
    if (line != LinesHeading(oneColumn, false) && line != LinesHeading(oneColumn, true)) bad();
    const int fields = oneColumn ? 4 : 5;
    bool info = false;
    while (!in.eof()) {
      line = in.next();
      if (line == kInfoHeading) {
        info = true;
        break;
      }
      std::vector<std::string> f =
          fieldsOf(line, static_cast<std::size_t>(fields),
                   oneColumn ? "a line, a time, a volume and a repeat separated by TABs"
                             : "a line, a time, two volumes and a repeat separated by TABs");
      for (std::string& x : f) x = trimBlanks(x);
      const double row = core::RoundHalfEven(SafeVal(f[0]));
      if (!(row >= 1 && row <= kLastLine)) bad();
      const int r = static_cast<int>(row);
      // A volume or a repeat count written with a decimal comma (a file edited elsewhere) is kept
      // as a typed cell is, its mark written ".": the run reads "." alone, and took 20,5 for 20.
      // One beyond the range of a double overflows, where the run took its line for an empty one.
      g.at(r, 1) = f[1];
      for (int k = 2; k < fields; ++k) {
        std::string& cell = g.at(r, k);
        cell = core::WithDotMark(f[static_cast<std::size_t>(k)]);
        fieldNumber(cell);
      }
    }
    gAutoTitration.Defined = core::kFalse;
    if (info) {
      while (!in.eof()) {
        if (in.next() == kAutoHeading) {
          if (!in.eof()) readAutoSequence();
          break;
        }
      }
    }
  }
};

// What a reading replaces: put back where the file is refused or the user keeps the lines.
struct ReadState {
  TitratorSteps steps = gTitratorSteps;
  std::int16_t syr2As1 = gSyr2As1;
  TitratorGrid grid = gTitratorGrid;
  AutoTitration autoTitration = gAutoTitration;
  AutoSequenceBoxes boxes = gAutoSequenceBoxes;

  void putBack() const {
    gTitratorSteps = steps;
    gSyr2As1 = syr2As1;
    gTitratorGrid = grid;
    gAutoTitration = autoTitration;
    gAutoSequenceBoxes = boxes;
  }
};

}  // namespace

EditorEvents& Editor() {
  static EditorEvents events;
  return events;
}

bool ReadTitratorFile(const std::string& path, const std::string& name,
                      const std::function<bool()>& mayReplace) {
  emit Editor().readStarting();
  const ReadState before;
  const std::string title = ucn::MixerName();
  const auto warn = [&](const std::string& text) {
    before.putBack();
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
    emit Editor().modelChanged();
    return false;
  };
  const std::string shortPath = data::ShortenPath(path, 55);
  // What writes killed in the file's folder left there goes now, as at a trace's load.
  platform::RemoveSafeWriteLeftoversBeside(path);
  std::int16_t error = 0;
  // A name the file layer refuses is said so; a folder, a pipe or a socket is told by the read
  // below, as every reader tells it.
  if (!data::CanOpenForInput(path, error) && error != data::kErrPathFileAccess &&
      error != data::kErrDeviceUnavailable) {
    if (error == data::kErrFileNotFound || error == data::kErrPathNotFound) {
      return warn("Can not find " + shortPath);
    }
    return warn(data::FileErrorText(error));
  }
  // The file's identity is kept from the very bytes read: a write meanwhile shows as a change at
  // the next save.
  platform::WholeFile file = platform::ReadWholeFile(path, kMaxFileBytes);
  if (file.error == EFBIG) return warn("Error in reading " + shortPath + " !");
  if (const data::TraceFileError why = data::WholeFileError(file.error);
      why != data::TraceFileError::None) {
    return warn(why == data::TraceFileError::Missing
                    ? "Can not find " + shortPath
                    : std::string(data::TraceFileErrorReason(why)));
  }
  const platform::FileIdentity read = file.kept;
  std::string bytes;
  {
    // A file another editor saved in UTF-8 or UTF-16 with its byte-order mark reads as its text.
    const std::string text = platform::Cp1252FromMarkedText(file.bytes);
    const std::size_t end = text.find('\n');
    std::string_view first(text.data(), std::min(end, text.size()));
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first != kMagic) return warn(shortPath + " is not a titrator file !");
    bytes = end == std::string::npos ? std::string() : text.substr(end + 1);
  }
  FileLines lines(bytes);
  Init_grid1(gTitratorGrid);
  try {
    Reader{lines, "Error in reading " + shortPath + " !"}.run();
  } catch (const ReadError& e) {
    return warn(e.text);
  }
  // The file passed every check: the lines it replaces are asked about, in place for a save.
  if (mayReplace) {
    const ReadState fromFile;
    before.putBack();
    if (!mayReplace()) return false;
    // Its Yes may have saved the lines into this very file: that file is read as it is now.
    platform::FileIdentity asRead = read;
    if (!platform::StillAsKnown(asRead, path)) return ReadTitratorFile(path, name);
    fromFile.putBack();
  }
  gTitratorCaption = "Titrator - " + name;
  ucn::gMixingProgram.filePath = path;
  ucn::gMixingProgram.fileSource = read;
  ucn::gMixingProgram.modified = core::kFalse;
  emit Editor().modelChanged();
  return true;
}

}  // namespace titrator
