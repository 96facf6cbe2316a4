/*
 * Gives status codes their texts, parses channel texts, supplies a board that refuses its
 * operations, and clocks words out on digital lines. The parser works item by item and gives up at
 * the first bad one, so a caller gets a complete list or nothing. The absent board owns one
 * refusing control of each kind and hands out references to them, so code given it runs into its
 * ordinary error handling. The word output works on whichever board it is handed and treats only
 * negative statuses as failures.
 */
#include "platform/board.h"

#include <utility>

#include <charconv>

namespace platform {
namespace {

constexpr int kMaxChannelNumber = 255;

// Reads one channel number with spaces allowed around it but not inside: " 12 " gives 12, while "1
// 2", "3a", "+3" and "256" give nothing. A minus sign does parse, and the range check then refuses
// a negative value.
std::optional<int> parseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character it cannot use and still reports success, so the end must
  // be checked too.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Channel numbers of a board are small; this also bounds the size of a range.
  if (value < 0 || value > kMaxChannelNumber) return std::nullopt;
  return value;
}

}  // namespace

std::string BoardStatusText(BoardStatus status) {
  switch (status) {
    case kBoardOk:
      return "No error.";
    case kBoardOverrun:
      return "Overrun: the acquisition buffer was overwritten before its data were read.";
    case kBoardNotFound:
      return "No device answers at this device number.";
    case kBoardBadChannel:
      return "A channel text names an input or output the board lacks.";
    case kBoardBadLimits:
      return "The range limits are not valid for this channel.";
    case kBoardBadRate:
      return "The scan rate is outside what the board can do.";
    case kBoardBadBuffer:
      return "The buffer size or the scans per event are not valid.";
    case kBoardNoMemory:
      return "Not enough memory for the acquisition buffer.";
    case kBoardNotConfigured:
      return "The operation needs a configured control.";
    case kBoardBusy:
      return "The acquisition is running.";
    case kBoardBadLine:
      return "No such port or line.";
    case kBoardLineIsInput:
      return "The line is an input and cannot be written.";
    case kBoardValueOutOfRange:
      return "The value is outside the output range.";
    case kBoardBadCondition:
      return "The start or stop condition is not valid.";
    case kBoardBadCounter:
      return "No such counter.";
    case kBoardDataLate:
      return "Data were read late; the buffer was close to full.";
    default:
      break;
  }
  return "Unknown board status " + std::to_string(status);
}

// Walks the text comma by comma and appends in the order written, without sorting or merging:
// "0:3,6" gives 0, 1, 2, 3, 6 and "2,2" gives 2 twice. An empty item, as after the comma in "1,",
// refuses the whole text.
std::optional<std::vector<int>> ParseChannelText(std::string_view text) {
  std::vector<int> out;
  if (text.empty()) return std::nullopt;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      auto n = parseNumber(item);
      if (!n) return std::nullopt;
      out.push_back(*n);
    } else {
      auto first = parseNumber(item.substr(0, colon));
      // Only the first colon splits the item, so the second one in "1:2:3" stays in this half and
      // makes it fail to parse.
      auto last = parseNumber(item.substr(colon + 1));
      // A range may hold a single number, as "3:3" does, but may not run downwards.
      if (!first || !last || *last < *first) return std::nullopt;
      for (int n = *first; n <= *last; ++n) out.push_back(n);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

namespace {

// The board that is not there: each control refuses every call.
class AbsentAnalogInput final : public AnalogInput {
 public:
  BoardStatus reset() override { return kBoardNotFound; }
  BoardStatus configure() override { return kBoardNotFound; }
  BoardStatus start() override { return kBoardNotFound; }
  BoardStatus stop() override { return kBoardNotFound; }
  State state() const override { return State::Idle; }
  int configuredInputCount() const override { return 0; }
};

class AbsentAnalogInputPoint final : public AnalogInputPoint {
 public:
  BoardStatus addChannels(const InputChannelSpec&) override { return kBoardNotFound; }
  BoardStatus read(std::vector<double>&) override { return kBoardNotFound; }
};

class AbsentAnalogOutputPoint final : public AnalogOutputPoint {
 public:
  BoardStatus configure() override { return kBoardNotFound; }
  BoardStatus write(double) override { return kBoardNotFound; }
};

class AbsentDigitalIO final : public DigitalIO {
 public:
  BoardStatus reset() override { return kBoardNotFound; }
  BoardStatus setPortInput(int) override { return kBoardNotFound; }
  BoardStatus setLineDirections(int, std::uint8_t) override { return kBoardNotFound; }
  BoardStatus writeLine(int, int, int) override { return kBoardNotFound; }
  BoardStatus readLine(int, int, int&) override { return kBoardNotFound; }
};

class AbsentCounter final : public Counter {
 public:
  BoardStatus reset() override { return kBoardNotFound; }
  BoardStatus configure() override { return kBoardNotFound; }
  BoardStatus start() override { return kBoardNotFound; }
  BoardStatus stop() override { return kBoardNotFound; }
  BoardStatus readCount(std::int32_t&) override { return kBoardNotFound; }
};

class AbsentPulseGenerator final : public PulseGenerator {
 public:
  BoardStatus reset() override { return kBoardNotFound; }
  BoardStatus configure() override { return kBoardNotFound; }
  BoardStatus start() override { return kBoardNotFound; }
  BoardStatus stop() override { return kBoardNotFound; }
};

// The error text is inherited, so kBoardNotFound still gets its wording here.
class AbsentDeviceTools final : public DeviceTools {
 public:
  BoardStatus queryDeviceType(int, std::string&) override { return kBoardNotFound; }
  BoardStatus resetDevice(int) override { return kBoardNotFound; }
};

// The controls are members, so the references handed out stay valid as long as the board lives.
class Absent final : public Board {
 public:
  AnalogInput& analogInput() override { return ai_; }
  AnalogInputPoint& analogInputPoint() override { return point_; }
  AnalogOutputPoint& analogOutputPoint() override { return output_; }
  DigitalIO& digitalIO() override { return dio_; }
  Counter& counter() override { return counter_; }
  PulseGenerator& pulseGenerator() override { return pulses_; }
  DeviceTools& deviceTools() override { return tools_; }

 private:
  AbsentAnalogInput ai_;
  AbsentAnalogInputPoint point_;
  AbsentAnalogOutputPoint output_;
  AbsentDigitalIO dio_;
  AbsentCounter counter_;
  AbsentPulseGenerator pulses_;
  AbsentDeviceTools tools_;
};

}  // namespace

std::unique_ptr<Board> MakeAbsentBoard() {
  return std::make_unique<Absent>();
}

// Bits above the fifteenth are ignored. For word 5 the data line is 0 for twelve clock pulses,
// then 1, 0, 1. A failed write returns at once and leaves the lines at the levels written so far.
BoardStatus ShiftOutWord(Board& board, std::int32_t word) {
  platform::DigitalIO& dio = board.digitalIO();
  for (int line : {0, 1, 2}) {
    // Starting low makes the first clock write of 1 a rising edge.
    if (BoardStatus s = dio.writeLine(0, line, 0); s < 0) return s;
  }
  for (std::int32_t mask = 1 << 14; mask != 0; mask >>= 1) {
    // Data is set while the clock is low and held through the pulse, so it is steady at both clock
    // edges.
    if (BoardStatus s = dio.writeLine(0, 2, (word & mask) != 0 ? 1 : 0); s < 0) return s;
    if (BoardStatus s = dio.writeLine(0, 1, 1); s < 0) return s;
    if (BoardStatus s = dio.writeLine(0, 1, 0); s < 0) return s;
  }
  if (BoardStatus s = dio.writeLine(0, 2, 0); s < 0) return s;
  // The latch is pulsed only after all fifteen bits, so a failure during shifting ends without a
  // pulse.
  if (BoardStatus s = dio.writeLine(0, 0, 1); s < 0) return s;
  return dio.writeLine(0, 0, 0);
}

}  // namespace platform
