#pragma once
// Temperature sequences of the Peltier controller: phases of (duration in s, set-point in °C)
// played on a 1 s clock, their editor's rows, the ramp builder, the run, and the .tpr file
// ("Temperature Regulator File", then one line "duration TAB temperature" per phase; CR LF;
// Windows-1252). Texts are Windows-1252 bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/safe_write.h"
#include "titrator/peltier.h"

namespace titrator {

inline constexpr const char* kTprTitle = "Temperature Regulator File";
inline constexpr const char* kTemperatureControllerTitle = "Temperature controller";
inline constexpr int kEditorRows = 10;
inline constexpr int kMaxRampPhases = 999;

struct TemperaturePhase {
  float Duration = 0;     // s
  float Temperature = 0;  // °C
  bool operator==(const TemperaturePhase&) const = default;
};

// "Temperature out of bounds  [ -40 °C /  110 °C ]".
std::string TemperatureBoundsText();
// A number of a file field: the number at its start, "," or "." as the mark (a field without one
// reads 0). False, with value 0, for a number single precision cannot hold (core::SingleLoses) or
// one beyond the range of a double, which the sequence cannot hold.
bool SequenceNumber(const std::string& text, float& value);

// A message for the window to show.
struct SequenceMessage {
  std::string text;
  std::string title;  // empty: the application's title
  bool warning = false;
};

// The window's sequence and run state; phases are 1-based (index 0 unused).
class TemperatureSequence {
 public:
  TemperatureSequence() { NewSequence(); }

  std::vector<TemperaturePhase> Phases;  // [1..SequenceCount]
  std::int32_t SequenceCount = 1;
  std::int32_t TopPhase = 1;
  std::int32_t SelectedRow = 1;
  std::int32_t CurrentPhase = 1;
  std::int32_t PhaseSeconds = 0;
  // No change since the sequence was made new, read or saved: every change of a phase, its count
  // or its values clears it, so that the window's close and the program's exit ask first.
  bool SequenceSaved = true;
  std::string SequenceFileName;
  // That file as it was read or last saved: a save over it asks first when another program
  // wrote it since.
  platform::FileIdentity SequenceSource;
  bool Running = false;  // a run is under way (playing or paused)
  bool Playing = false;  // it plays and is not paused

  // One phase of 60 s at 20 °C, first row shown and selected.
  void NewSequence();
  // The same, in place of phases the user may have made: unsaved when the phases differed.
  void ReplaceByNewSequence();
  TemperaturePhase& phase(std::int32_t p) { return Phases[static_cast<std::size_t>(p)]; }

  // Editor. A value typed into a phase's box: true when it changed the phase.
  bool SetDuration(std::int32_t p, float seconds);
  bool SetTemperature(std::int32_t p, float celsius);
  void InsertPhase();
  void RemovePhase();
  // Enter in the temperature box of the phase: a 0 s, 0 °C phase after the last one.
  void AppendPhase();
  // Scrolling: TopPhase - 1 (not below 1), TopPhase + 1.
  void ScrollUp();
  void ScrollDown();

  // The ramp builder: false with the message when refused. `mayReplace`, when given, is asked once
  // the ramp passed its checks, before it replaces the sequence: false keeps the sequence (and
  // the message empty).
  bool create_seq(float start, float stop, float step, std::int32_t duration,
                  SequenceMessage& message, const std::function<bool()>& mayReplace = {});

  // Run: false with the message when the sequence cannot be played. On success the first
  // phase's temperature is the set-point, sent through link.
  bool Run(PeltierLink& link, SequenceMessage& message);
  void Pause();
  void Stop();
  // One second of the clock: true when the set-point changed (a new phase, its set-point sent
  // through link); ended is set when the last phase ended the run.
  bool Tick(PeltierLink& link, bool& ended);
  // "Phase n    Time : s s".
  std::string PhaseLabel() const;
};

// --- .tpr files ----------------------------------------------------------------------------
// The file's bytes for phases 1..count.
std::string TemperatureSequenceText(const TemperatureSequence& s);
// Writes the file through a temporary file and a rename; false with the message ("Can not
// save an empty sequence", or "Can not write file " + path) when nothing was written. Over the
// sequence's own file (SequenceFileName) changed since by another program, the user is asked
// first (data::WriteKnownFile); a No writes nothing and leaves the message empty.
// Elsewhere the write replaces only what `agreed` lets it (data::MayReplaceNamedFile).
bool SaveTemperatureSequence(const std::string& path, TemperatureSequence& s,
                             SequenceMessage& message, const platform::MayReplace& agreed = {});
// "Can not save an empty sequence" (warning, "Temperature controller") when no phase lasts more
// than 0 s: such a sequence is never saved.
bool RefuseEmptySequence(const TemperatureSequence& s, SequenceMessage& message);

// NotAFile: a folder, a pipe or a device of that name; Unreadable: it cannot be read.
// BadLine: a line after the title is not two fields, a duration and a temperature separated by a
// TAB, each beginning with a number (an empty line is none, unless only empty lines follow it); Unheld: a phase holds a number
// single precision cannot hold (beyond its range, or too small for it). Nothing of a refused file
// is taken.
enum class TprRead { Ok, NotFound, Empty, NotTpr, Folder, NotAFile, Unreadable, BadLine, Unheld };
// Reads the phases of a file (1-based, index 0 unused); `source`, when given, receives the
// identity of the file read, its digest taken from the bytes read; `refusal`, when given, why a
// line was refused (BadLine, Unheld), naming the line.
TprRead ReadTemperatureSequenceFile(const std::string& path, std::vector<TemperaturePhase>& phases,
                                    platform::FileIdentity* source = nullptr,
                                    std::string* refusal = nullptr);
// The message of a refused load: the refusal of a line where there is one; for a path that
// names no readable file, what the file layer says of it.
std::string TprReadMessage(TprRead r, const std::string& refusal = {});

// The printout's lines.
std::vector<std::string> TemperatureSequencePrintLines(const TemperatureSequence& s);

}  // namespace titrator
