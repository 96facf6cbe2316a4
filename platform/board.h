#pragma once
// The data-acquisition board as the program sees it: the controls it uses (buffered analog
// input, single-point analog input and output, digital lines, counter, pulse generator and the
// device tools), each with the settings and operations the acquisition code needs.
//
// Every operation returns a status: 0 for success, a negative code for an error and a positive
// code for a warning; DeviceTools::errorText gives its text. Settings are plain values kept by
// the control and checked when it is configured, as on the hardware.
//
// Board inputs are named by channel texts: "3", "0,1", "0:7" (a range), or a mix "0:3,6".
// Code is handed the board it works on (a Board&). Which board the program uses is for app/ to
// choose and hand on (platform/board_in_use.h); on a machine without hardware it is the simulator
// of sim/.

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acquisition_right.h"

namespace platform {

using BoardStatus = std::int32_t;

inline constexpr BoardStatus kBoardOk = 0;
// Errors. The overrun code is the one the acquisition windows test for.
inline constexpr BoardStatus kBoardOverrun = -10846;
inline constexpr BoardStatus kBoardNotFound = -10401;
inline constexpr BoardStatus kBoardBadChannel = -10010;
inline constexpr BoardStatus kBoardBadLimits = -10011;
inline constexpr BoardStatus kBoardBadRate = -10012;
inline constexpr BoardStatus kBoardBadBuffer = -10013;
inline constexpr BoardStatus kBoardNoMemory = -10014;
inline constexpr BoardStatus kBoardNotConfigured = -10015;
inline constexpr BoardStatus kBoardBusy = -10016;
inline constexpr BoardStatus kBoardBadLine = -10017;
inline constexpr BoardStatus kBoardLineIsInput = -10018;
inline constexpr BoardStatus kBoardValueOutOfRange = -10019;
inline constexpr BoardStatus kBoardBadCondition = -10020;
inline constexpr BoardStatus kBoardBadCounter = -10021;
// Warnings.
inline constexpr BoardStatus kBoardDataLate = 10846;

// Text of a status code of the codes above; "Unknown board status n" for any other.
std::string BoardStatusText(BoardStatus status);

// Input numbers named by a channel text, in order; nothing when the text is malformed.
std::optional<std::vector<int>> ParseChannelText(std::string_view text);

// Codes of the buffered input's settings.
inline constexpr std::int16_t kStartImmediate = 0;    // starts when the program starts it
inline constexpr std::int16_t kStartDigitalEdge = 1;  // waits for an edge on a trigger line
inline constexpr std::int16_t kTriggerEdgeCode = 2;   // the edge setting used with "PFI1"
inline constexpr std::int16_t kStopAfterOneEvent = 0;
inline constexpr std::int16_t kStopContinuous = 4;
inline constexpr std::int16_t kDataFormatVolts = 1;
inline constexpr std::int16_t kNoCoupling = 0;  // the board's default coupling
inline constexpr const char* kTriggerLine = "PFI1";

// One group of inputs added to an input list.
struct InputChannelSpec {
  std::string channels;  // channel text
  double upperLimit = 10.0;
  double lowerLimit = -10.0;
  std::int16_t inputMode = 1;
  std::int16_t coupling = kNoCoupling;
};

// One data event: volts indexed by input position (the place of the input in the configured
// list) and scan, both from 0.
class VoltBlock {
 public:
  VoltBlock() = default;
  VoltBlock(int inputs, int scans)
      : inputs_(inputs), scans_(scans), volts_(static_cast<std::size_t>(inputs) * scans, 0.0) {}

  int inputCount() const { return inputs_; }
  int scanCount() const { return scans_; }
  double operator()(int input, int scan) const { return volts_[index(input, scan)]; }
  double& operator()(int input, int scan) { return volts_[index(input, scan)]; }
  // The scans of one input, contiguous: row(input)[scan].
  const double* row(int input) const { return volts_.data() + index(input, 0); }

 private:
  std::size_t index(int input, int scan) const {
    return static_cast<std::size_t>(input) * scans_ + scan;
  }
  int inputs_ = 0;
  int scans_ = 0;
  std::vector<double> volts_;
};

// Buffered, clocked and optionally triggered acquisition. Data, error and warning events are
// Qt signals, emitted on the thread that owns the control.
class AnalogInput : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Armed, Running };

  ~AnalogInput() override = default;

  void clearChannels() { channels_.clear(); }
  void addChannels(const InputChannelSpec& spec) { channels_.push_back(spec); }
  const std::vector<InputChannelSpec>& channels() const { return channels_; }

  void setScanRate(double hz) { scanRate_ = hz; }
  double scanRate() const { return scanRate_; }
  void setStartCondition(std::int16_t type, std::string source = {},
                         std::int16_t edge = kTriggerEdgeCode) {
    startType_ = type;
    startSource_ = std::move(source);
    startEdge_ = edge;
  }
  std::int16_t startType() const { return startType_; }
  const std::string& startSource() const { return startSource_; }
  std::int16_t startEdge() const { return startEdge_; }
  void setStopCondition(std::int16_t type) { stopType_ = type; }
  std::int16_t stopType() const { return stopType_; }
  void setScansPerEvent(std::int32_t scans) { scansPerEvent_ = scans; }
  std::int32_t scansPerEvent() const { return scansPerEvent_; }
  void setBufferSize(std::int32_t scans) { bufferSize_ = scans; }
  std::int32_t bufferSize() const { return bufferSize_; }
  // The option the program switches on before each configuration, and the data format.
  void setScaledData(bool on) { scaledData_ = on; }
  bool scaledData() const { return scaledData_; }
  void setDataFormat(std::int16_t code) { dataFormat_ = code; }
  std::int16_t dataFormat() const { return dataFormat_; }

  // Stops any acquisition and returns every setting to its default.
  virtual BoardStatus reset() = 0;
  // Checks and applies the settings; needed again after a change.
  virtual BoardStatus configure() = 0;
  // Starts the configured acquisition: at once, or armed until its trigger edge.
  virtual BoardStatus start() = 0;
  // Stops it; nothing when it is not running.
  virtual BoardStatus stop() = 0;
  virtual State state() const = 0;
  // Number of inputs of the configured list (0 before a configuration).
  virtual int configuredInputCount() const = 0;

 signals:
  void acquiredData(const platform::VoltBlock& block);
  void acquisitionError(platform::BoardStatus status, const std::string& context);
  void acquisitionWarning(platform::BoardStatus status, const std::string& context);

 protected:
  void resetSettings() {
    channels_.clear();
    scanRate_ = 1000;
    startType_ = kStartImmediate;
    startSource_.clear();
    startEdge_ = kTriggerEdgeCode;
    stopType_ = kStopAfterOneEvent;
    scansPerEvent_ = 100;
    bufferSize_ = 1000;
    scaledData_ = false;
    dataFormat_ = kDataFormatVolts;
  }

 private:
  std::vector<InputChannelSpec> channels_;
  double scanRate_ = 1000;
  std::int16_t startType_ = kStartImmediate;
  std::string startSource_;
  std::int16_t startEdge_ = kTriggerEdgeCode;
  std::int16_t stopType_ = kStopAfterOneEvent;
  std::int32_t scansPerEvent_ = 100;
  std::int32_t bufferSize_ = 1000;
  bool scaledData_ = false;
  std::int16_t dataFormat_ = kDataFormatVolts;
};

// One reading of every configured input at once.
class AnalogInputPoint {
 public:
  virtual ~AnalogInputPoint() = default;
  void clearChannels() { channels_.clear(); }
  // Checks the channel text and limits at once.
  virtual BoardStatus addChannels(const InputChannelSpec& spec) = 0;
  const std::vector<InputChannelSpec>& channels() const { return channels_; }
  // volts[i] is the input at position i of the list.
  virtual BoardStatus read(std::vector<double>& volts) = 0;

 protected:
  std::vector<InputChannelSpec> channels_;
};

// One value written on the selected outputs.
class AnalogOutputPoint {
 public:
  virtual ~AnalogOutputPoint() = default;
  void setChannels(std::string text) { channels_ = std::move(text); }
  const std::string& channels() const { return channels_; }
  void setUpperLimit(double volts) { upperLimit_ = volts; }
  double upperLimit() const { return upperLimit_; }
  virtual BoardStatus configure() = 0;
  // The value on every selected output.
  virtual BoardStatus write(double volts) = 0;

 protected:
  std::string channels_ = "0";
  double upperLimit_ = 10.0;
};

// Digital lines of the board's ports. A direction mask has bit n set for line n as an output.
class DigitalIO {
 public:
  virtual ~DigitalIO() = default;
  // Every line an input, every output latch 0.
  virtual BoardStatus reset() = 0;
  virtual BoardStatus setPortInput(int port) = 0;
  virtual BoardStatus setLineDirections(int port, std::uint8_t outputMask) = 0;
  virtual BoardStatus writeLine(int port, int line, int value) = 0;
  virtual BoardStatus readLine(int port, int line, int& value) = 0;
};

// The event counter: numbered settings (source, gate, edge ...) as the board defines them.
class Counter {
 public:
  virtual ~Counter() = default;
  void setSetting(int key, std::int32_t value) { settings_[key] = value; }
  std::int32_t setting(int key) const {
    auto it = settings_.find(key);
    return it == settings_.end() ? 0 : it->second;
  }
  virtual BoardStatus reset() = 0;
  virtual BoardStatus configure() = 0;
  virtual BoardStatus start() = 0;
  virtual BoardStatus stop() = 0;
  virtual BoardStatus readCount(std::int32_t& count) = 0;

 protected:
  std::map<int, std::int32_t> settings_;
};

// The pulse generator on one of the board's counters.
class PulseGenerator {
 public:
  virtual ~PulseGenerator() = default;
  void selectCounter(int counter) { counter_ = counter; }
  int counter() const { return counter_; }
  void setSetting(int key, double value) { settings_[key] = value; }
  double setting(int key) const {
    auto it = settings_.find(key);
    return it == settings_.end() ? 0.0 : it->second;
  }
  void setMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }
  virtual BoardStatus reset() = 0;
  virtual BoardStatus configure() = 0;
  virtual BoardStatus start() = 0;
  virtual BoardStatus stop() = 0;

 protected:
  int counter_ = 0;
  int mode_ = 0;
  std::map<int, double> settings_;
};

class DeviceTools {
 public:
  virtual ~DeviceTools() = default;
  // 0 when the device answered; typeName then holds its type.
  virtual BoardStatus queryDeviceType(int device, std::string& typeName) = 0;
  virtual BoardStatus resetDevice(int device) = 0;
  virtual std::string errorText(BoardStatus status) { return BoardStatusText(status); }
};

class Board {
 public:
  Board() = default;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  virtual ~Board() = default;

  // The right to acquire on this board: one acquisition at a time, whichever mode runs it.
  AcquisitionRight& acquisitionRight() { return right_; }

  virtual AnalogInput& analogInput() = 0;
  virtual AnalogInputPoint& analogInputPoint() = 0;
  virtual AnalogOutputPoint& analogOutputPoint() = 0;
  virtual DigitalIO& digitalIO() = 0;
  virtual Counter& counter() = 0;
  virtual PulseGenerator& pulseGenerator() = 0;
  virtual DeviceTools& deviceTools() = 0;

 private:
  AcquisitionRight right_;
};

// A board that is not there: every call returns kBoardNotFound and acquires nothing.
std::unique_ptr<Board> MakeAbsentBoard();

// Sends bits 14..0 of the word, most significant first, on digital lines 0 (latch), 1 (clock)
// and 2 (data) of port 0 of the board: 51 line writes. Stops at the first failing write and
// returns its status. The detector adaptor and the detector electronics take their words so.
BoardStatus ShiftOutWord(Board& board, std::int32_t word);

}  // namespace platform
