#include "titrator/temperature_sequence.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_trace.h"
#include "data/loaded_file.h"
#include "data/trace_data.h"
#include "data/typed_number.h"
#include "platform/safe_write.h"
#include "platform/text_mark.h"
#include "titrator/peltier.h"
#include "titrator/titrator_state.h"

namespace titrator {

namespace {

// What every line after the title holds.
constexpr const char* kPhaseLineText = "a duration and a temperature separated by a TAB.";

// A number joined into a message: one leading blank when not negative.
std::string joined(double v) {
  return core::VbStrText(v, 7);
}

bool inBounds(float t) {
  return t >= kPeltierMinCelsius && t <= kPeltierMaxCelsius;
}

void setPoint(PeltierLink& link, float celsius) {
  gPeltierSetPoint = celsius;
  OutputPeltierSetPoint(link, gPeltierSetPoint);
}

}  // namespace

std::string TemperatureBoundsText() {
  return "Temperature out of bounds  [ " + joined(kPeltierMinCelsius) +
         " \xB0"
         "C / " +
         joined(kPeltierMaxCelsius) +
         " \xB0"
         "C ]";
}

bool SequenceNumber(const std::string& text, float& value) {
  double v = 0;
  // Its decimal mark "," or ".", as the window's boxes take it (a file edited elsewhere may hold
  // 37,5, which read 37). Beyond the range of a double, or what single precision cannot hold: no
  // number the sequence can hold.
  if (!data::ReadTypedNumber(core::WithDotMark(text), v) || core::SingleLoses(v)) {
    value = 0;
    return false;
  }
  value = static_cast<float>(v);
  return true;
}

void TemperatureSequence::NewSequence() {
  Phases.assign(2, TemperaturePhase{});
  Phases[1] = {60, 20};
  SequenceCount = 1;
  TopPhase = 1;
  SelectedRow = 1;
}

void TemperatureSequence::ReplaceByNewSequence() {
  const std::vector<TemperaturePhase> before = Phases;
  NewSequence();
  if (Phases != before) SequenceSaved = false;
}

bool TemperatureSequence::SetDuration(std::int32_t p, float seconds) {
  if (p < 1 || p > SequenceCount || phase(p).Duration == seconds) return false;
  phase(p).Duration = seconds;
  SequenceSaved = false;
  return true;
}

bool TemperatureSequence::SetTemperature(std::int32_t p, float celsius) {
  if (p < 1 || p > SequenceCount || phase(p).Temperature == celsius) return false;
  phase(p).Temperature = celsius;
  SequenceSaved = false;
  return true;
}

void TemperatureSequence::InsertPhase() {
  const std::int32_t q = std::clamp(SelectedRow + TopPhase - 1, 1, SequenceCount + 1);
  Phases.insert(Phases.begin() + q, TemperaturePhase{});
  ++SequenceCount;
  SequenceSaved = false;
}

void TemperatureSequence::RemovePhase() {
  if (SequenceCount <= 1) return;
  const std::int32_t q = SelectedRow + TopPhase - 1;
  if (q < 1 || q > SequenceCount) return;
  Phases.erase(Phases.begin() + q);
  --SequenceCount;
  TopPhase = SequenceCount <= kEditorRows ? 1 : SequenceCount - (kEditorRows - 1);
  SelectedRow = std::min(SelectedRow, SequenceCount);
  SequenceSaved = false;
}

void TemperatureSequence::AppendPhase() {
  Phases.push_back(TemperaturePhase{});
  ++SequenceCount;
  SequenceSaved = false;
}

void TemperatureSequence::ScrollUp() {
  TopPhase = std::max(1, TopPhase - 1);
}

void TemperatureSequence::ScrollDown() {
  ++TopPhase;
}

bool TemperatureSequence::create_seq(float start, float stop, float step, std::int32_t duration,
                                     SequenceMessage& message,
                                     const std::function<bool()>& mayReplace) {
  message = SequenceMessage{};
  if (!inBounds(start) || !inBounds(stop) || !inBounds(step)) {
    message.text = TemperatureBoundsText();
    return false;
  }
  const auto incorrect = [&] {
    message.text = "Incorrect temperature values";
    return false;
  };
  if (step == 0) return incorrect();
  if (stop > start) {
    if (static_cast<float>(stop - start) < step || step < 0) return incorrect();
  } else if (stop < start) {
    if (!(stop - start <= step && step < 0)) return incorrect();
  }
  // Every refusal comes before the sequence is replaced: a refused ramp leaves it as it was.
  const double count =
      std::abs(core::RoundHalfEven(static_cast<double>((start - stop) / step))) + 1;
  if (count >= kMaxRampPhases + 1) {
    message.text = "Too many phases (Max : " + joined(kMaxRampPhases) + ")";
    return false;
  }
  if (mayReplace && !mayReplace()) return false;
  ReplaceByNewSequence();
  const auto n = static_cast<std::int32_t>(count);
  Phases.assign(static_cast<std::size_t>(n) + 1, TemperaturePhase{});
  Phases[1] = {static_cast<float>(duration), start};
  for (std::int32_t i = 2; i <= n; ++i) {
    const float t = Phases[static_cast<std::size_t>(i - 1)].Temperature + step;
    Phases[static_cast<std::size_t>(i)] = {
        static_cast<float>(duration), static_cast<float>(core::RoundHalfEven(t * 100.0) / 100.0)};
  }
  SequenceCount = n;
  SequenceSaved = false;  // a new ramp, in no file yet
  return true;
}

bool TemperatureSequence::Run(PeltierLink& link, SequenceMessage& message) {
  message = SequenceMessage{};
  for (std::int32_t p = 1; p <= SequenceCount; ++p) {
    if (!inBounds(phase(p).Temperature)) {
      message.text = TemperatureBoundsText() + "  on phase  " + joined(p);
      message.title = "Sequence error";
      return false;
    }
  }
  bool any = false;
  for (std::int32_t p = 1; p <= SequenceCount; ++p) any = any || phase(p).Duration != 0;
  if (!any) {
    message.text = "No valid phase into sequence";
    message.title = kTemperatureControllerTitle;
    message.warning = true;
    return false;
  }
  Running = true;
  Playing = true;
  CurrentPhase = 1;
  PhaseSeconds = 0;
  TopPhase = 1;
  setPoint(link, phase(1).Temperature);
  return true;
}

void TemperatureSequence::Pause() {
  if (!Running) return;
  Playing = !Playing;
}

void TemperatureSequence::Stop() {
  Running = false;
  Playing = false;
  CurrentPhase = 1;
  TopPhase = 1;
}

bool TemperatureSequence::Tick(PeltierLink& link, bool& ended) {
  ended = false;
  if (!Playing) return false;
  ++PhaseSeconds;
  if (static_cast<float>(PhaseSeconds) < phase(CurrentPhase).Duration) return false;
  if (CurrentPhase >= SequenceCount) {
    Stop();
    ended = true;
    return false;
  }
  ++CurrentPhase;
  PhaseSeconds = 0;
  if (CurrentPhase - TopPhase >= kEditorRows) TopPhase = CurrentPhase;
  setPoint(link, phase(CurrentPhase).Temperature);
  return true;
}

std::string TemperatureSequence::PhaseLabel() const {
  return "Phase " + std::to_string(CurrentPhase) + "    Time : " + std::to_string(PhaseSeconds) +
         " s";
}

std::string TemperatureSequenceText(const TemperatureSequence& s) {
  std::string text = std::string(kTprTitle) + "\r\n";
  for (std::int32_t p = 1; p <= s.SequenceCount; ++p) {
    const TemperaturePhase& ph = s.Phases[static_cast<std::size_t>(p)];
    text += core::HeldSingleText(ph.Duration, ".") + "\t" +
            core::HeldSingleText(ph.Temperature, ".") + "\r\n";
  }
  return text;
}

bool RefuseEmptySequence(const TemperatureSequence& s, SequenceMessage& message) {
  message = SequenceMessage{};
  for (std::int32_t p = 1; p <= s.SequenceCount; ++p) {
    if (s.Phases[static_cast<std::size_t>(p)].Duration != 0) return false;
  }
  message = {"Can not save an empty sequence", kTemperatureControllerTitle, true};
  return true;
}

bool SaveTemperatureSequence(const std::string& path, TemperatureSequence& s,
                             SequenceMessage& message, const platform::MayReplace& agreed) {
  if (RefuseEmptySequence(s, message)) return false;
  message = {"", kTemperatureControllerTitle, true};
  int error = 0;
  const data::KnownFileWrite written =
      data::WriteKnownFile(path, TemperatureSequenceText(s), s.SequenceFileName, s.SequenceSource,
                           kTemperatureControllerTitle, error, agreed);
  if (written == data::KnownFileWrite::Kept) {
    message = SequenceMessage{};
    return false;
  }
  if (written == data::KnownFileWrite::Failed) {
    message.text = "Can not write file " + path + "\r" + platform::WriteErrorReason(error, path);
    return false;
  }
  s.SequenceSaved = true;
  message = SequenceMessage{};
  return true;
}

TprRead ReadTemperatureSequenceFile(const std::string& path, std::vector<TemperaturePhase>& phases,
                                    platform::FileIdentity* source, std::string* refusal) {
  if (refusal) refusal->clear();
  phases.assign(1, TemperaturePhase{});
  // What writes killed in the file's folder left there goes now, as at a trace's load.
  platform::RemoveSafeWriteLeftoversBeside(path);
  // The file's identity is kept from the very bytes read: a write meanwhile shows as a change at
  // the next save. A sequence is a few lines: a file of more than the most any digest of a file
  // reads is not one.
  const platform::WholeFile file = platform::ReadWholeFile(path, platform::kContentsDigestLimit);
  if (file.error == EFBIG) return TprRead::NotTpr;
  switch (data::WholeFileError(file.error)) {
    case data::TraceFileError::None:
      break;
    case data::TraceFileError::Missing:
      return TprRead::NotFound;
    case data::TraceFileError::Folder:
      return TprRead::Folder;
    case data::TraceFileError::NotRegular:
      return TprRead::NotAFile;
    default:
      return TprRead::Unreadable;
  }
  if (file.bytes.empty()) return TprRead::Empty;
  if (source) *source = file.kept;
  // Lines end with LF or CR LF; the last one may lack its end. A file another editor saved in
  // UTF-8 or UTF-16 with its byte-order mark reads as its text.
  const std::string text = platform::Cp1252FromMarkedText(file.bytes);
  std::string_view rest = text, line;
  auto next = [&]() -> bool {
    if (rest.empty()) return false;
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  if (!next() || line != kTprTitle) return TprRead::NotTpr;
  std::int64_t number = 1;     // of the line read last, the title's being 1
  std::int64_t emptyLine = 0;  // the first of the empty lines read since the last phase
  auto refuse = [&](TprRead r, std::string why) {
    phases.assign(1, TemperaturePhase{});
    if (refusal) *refusal = std::move(why);
    return r;
  };
  while (next()) {
    ++number;
    // Empty lines after the last phase hold nothing; one before a phase holds none either.
    if (line.empty()) {
      if (emptyLine == 0) emptyLine = number;
      continue;
    }
    const std::string at = "line " + std::to_string(number);
    if (emptyLine != 0)
      return refuse(TprRead::BadLine, data::LineRefusal(emptyLine, {}, kPhaseLineText));
    // A phase is two numbers separated by a TAB: a line without one ("60,20", whose comma a
    // spreadsheet put between its fields) is refused, never read as one number with a decimal
    // mark and a temperature nobody gave; so is a field that holds no number ("60<TAB>"), which
    // read 0 degrees C.
    const std::size_t tab = line.find('\t');
    const bool twoFields =
        tab != std::string_view::npos && line.find('\t', tab + 1) == std::string_view::npos;
    const std::string duration(line.substr(0, tab)),
        temperature(twoFields ? line.substr(tab + 1) : std::string_view());
    if (!twoFields || !data::BeginsTypedNumber(core::WithDotMark(duration)) ||
        !data::BeginsTypedNumber(core::WithDotMark(temperature)))
      return refuse(TprRead::BadLine, data::LineRefusal(number, line, kPhaseLineText));
    TemperaturePhase ph;
    if (!SequenceNumber(duration, ph.Duration))
      return refuse(TprRead::Unheld,
                    core::SingleRefusalText(duration, "the duration on " + at,
                                            data::TypedBoxNumber(core::WithDotMark(duration))));
    if (!SequenceNumber(temperature, ph.Temperature))
      return refuse(TprRead::Unheld,
                    core::SingleRefusalText(temperature, "the temperature on " + at,
                                            data::TypedBoxNumber(core::WithDotMark(temperature))));
    phases.push_back(ph);
  }
  return phases.size() > 1 ? TprRead::Ok : TprRead::Empty;
}

std::string TprReadMessage(TprRead r, const std::string& refusal) {
  if (!refusal.empty()) return refusal;
  switch (r) {
    case TprRead::NotFound:
      return "File not found";
    case TprRead::Empty:
      return "Empty file";
    case TprRead::NotTpr:
      return "Selected file is not a Temperature Regulator file";
    case TprRead::Unheld:
      return "The file holds a number single precision cannot hold.";
    case TprRead::BadLine:
      return "A line of the file is not " + std::string(kPhaseLineText);
    case TprRead::Folder:
      return std::string(data::TraceFileErrorReason(data::TraceFileError::Folder));
    case TprRead::NotAFile:
      return std::string(data::TraceFileErrorReason(data::TraceFileError::NotRegular));
    case TprRead::Unreadable:
      return std::string(data::TraceFileErrorReason(data::TraceFileError::Unreadable));
    default:
      return std::string();
  }
}

std::vector<std::string> TemperatureSequencePrintLines(const TemperatureSequence& s) {
  std::vector<std::string> lines = {"Peltier temperature controller file", ""};
  for (std::int32_t p = 1; p <= s.SequenceCount; ++p) {
    const TemperaturePhase& ph = s.Phases[static_cast<std::size_t>(p)];
    lines.push_back("Phase : " + std::to_string(p) + "\t" + core::VbSingleTextDot(ph.Duration) +
                    " s\t" + core::VbSingleTextDot(ph.Temperature) +
                    " \xB0"
                    "C");
  }
  return lines;
}

}  // namespace titrator
