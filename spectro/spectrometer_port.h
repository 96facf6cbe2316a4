#pragma once
// The spectrometer serial port of the main window (MSComm) and the framing of its replies.
//
// The ZEL-250 and J-810 links send one command at a time through SendSerialCommand, having set
// gSerialDevice, gSerialExpectedReply and gSerialCommand. The reply is framed by two timers:
// Timer_rs2 ends a command that gets no byte within its time-out (status 3), Timer_rs1 restarts
// at every received byte and hands the reply to the parser of gSerialDevice once 150 ms pass
// without a byte. A reply of which more than 250 bytes wait is parsed at once. The parser reads
// and clears the input buffer and sets gSerialReply and gSerialStatus.
//
// A reply that keeps coming never holds the command: once its first byte has arrived, it must
// be complete within the command's time-out, or the command ends with status 3. Replies that
// come in several chunks (a grating move, the end of a scan) are given an overall limit by the
// driver; each chunk that its parser judges incomplete restarts the time-out. Stop ends a wait
// (AbortSerialCommand). One command at a time: a command asked for while another waits is
// refused without sending anything.
//
// A reply may still come after its command timed out. Until the next command, whatever arrives
// is thrown away, and the next command first drains the port: it waits for the late reply (as
// long as the timed-out command's reply could take from its sending: twice its time-out, the
// framing time and the slack of its wait, or its overall limit) and for the framing time of
// quiet after it, so a late reply is not taken for the next command's. A late reply in several
// records (a grating's move) is waited for until its device's rule finds it whole, the same rule
// its parser judges by; once it has begun (a progress line taken before the time-out counts), it
// is waited for up to its command's overall limit.
// After Stop the port is only left to fall quiet; a command stopped while it waits for the late
// reply of another leaves that reply to be waited for by the next.
//
// The port may be deleted (its window or bench gone) while a command waits in it: the command
// ends with status 3 and the port is touched no more.

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/run_life.h"
#include "platform/serial_port.h"

namespace spectro {

// Replies complete after this much silence; a larger backlog is parsed at once.
inline constexpr int kReplySilenceMs = 150;
inline constexpr int kReplyBacklogBytes = 250;
// The time-out of a command whose reply may be any time coming (a measurement armed for its
// trigger): no limit until its first byte, then the overall limit from that byte. Stop ends it.
inline constexpr std::int32_t kNoFirstByteTimeOut = -1;

class SpectrometerPort : public QObject {
  Q_OBJECT
 public:
  explicit SpectrometerPort(QObject* parent = nullptr);
  ~SpectrometerPort() override;

  platform::SerialPort MSComm;
  platform::ClockTimer Timer_rs1;  // 150 ms without a byte: the reply is complete
  platform::ClockTimer Timer_rs2;  // the command's time-out until the first byte

  // Sends gSerialCommand and lets events run until gSerialStatus is no longer 0; gSerialBusy
  // is True meanwhile, from the wait for a late reply before the sending on. A port that is not open ends the command at once with status 3.
  // overallMs > 0 bounds the whole exchange (from the send) in place of the time-out after the
  // first byte; with the time-out kNoFirstByteTimeOut it bounds it from the first byte. Returns
  // the outcome; a command refused because another waits returns
  // kSerialPortBusy and leaves the exchange globals to the command that waits.
  std::int16_t SendSerialCommand(std::int32_t timeout, std::int16_t threshold,
                                 std::int32_t overallMs = 0);
  // For parsers: the chunk just parsed was not the whole reply; the command's time-out runs
  // again from now.
  void restartReplyTimeout();
  // Ends the command that waits with status 3 (Stop); one still waiting for the port to drain
  // is not sent.
  void abortExchange();
  // A command waits: for its reply, or for the late reply of the one before it to be sent.
  bool exchangeWaiting() const { return exchange_ || draining_; }
  // Writes a command whose reply nobody waits for (text as it goes on the wire): at once, or
  // once the exchange under way has ended. Its reply, up to replyMs from the sending, is then a
  // late one: thrown away, and drained before the next command.
  void postCommand(const std::string& text, std::int32_t replyMs);

  // The port's communication event (also raised by MSComm itself).
  void MSComm_OnComm();
  void Timer_rs1_Timer();
  void Timer_rs2_Timer();

  // The parser of a device (1 ZEL-250, 2 J-810); returns the previous one. The defaults are
  // the spectrometer drivers' ParseZel250Reply and ParseJ810Reply.
  using Parser = std::function<void()>;
  Parser setParser(std::int16_t device, Parser parser);
  // Whether the records of reply `id` come so far are the whole reply; a device's parser judges
  // by the same rule (J810ReplyEnds, Zel250ReplyEnds).
  using ReplyEnds = bool (*)(std::int16_t id, const std::string& reply);

  // The clock of the framing timers, the time limits and the waits; null: the steady clock.
  // Returns the previous one.
  platform::Clock* setClock(platform::Clock* clock);

 private:
  void parseReply();
  // After a time-out: discards what comes until the port has been quiet for the framing time
  // following the whole late reply, or the late reply's time has passed.
  enum class Drain { Drained, Stopped, Gone };
  Drain drainLateReply();
  void timedOut();
  // The late reply so far is the whole of it.
  bool lateReplyWhole() const;
  // Something of the late reply has come, before its command timed out or since.
  bool lateReplyBegun() const;
  std::int16_t sendCommand(std::int32_t timeout, std::int16_t threshold, std::int32_t overallMs);
  void sendPosted();

  std::array<Parser, 3> parsers_;
  std::array<ReplyEnds, 3> replyEnds_{};
  bool exchange_ = false;   // SendSerialCommand waits
  bool receiving_ = false;  // the first byte of its reply has come
  bool aborted_ = false;    // Stop ended it
  std::int32_t timeout_ = 0;
  bool untimed_ = false;             // no time-out until the first byte
  std::int32_t overallMs_ = 0;       // the whole reply's limit
  std::int64_t replyDeadline_ = -1;  // when the command ends without its reply; -1: none yet
  std::int64_t firstByteAt_ = 0;
  std::int64_t lastByteAt_ = 0;
  bool stale_ = false;      // the last command timed out: what comes is not a reply
  bool lateBytes_ = false;  // something came since
  bool lateBegun_ = false;  // its reply had begun before the time-out (a progress line parsed)
  // Whose late reply it is, taken at the time-out (the exchange globals then belong to the next
  // command); device 0: a posted command's, whole at its first record; kMixedLateReplies: a
  // posted command's and an earlier one's not yet whole, waited for to the end of their windows.
  static constexpr std::int16_t kMixedLateReplies = -1;
  std::int16_t lateDevice_ = 0;
  std::int16_t lateId_ = 0;
  std::string lateReply_;  // what has come of it
  bool draining_ = false;
  bool drainStopped_ = false;        // Stop came while draining
  std::int64_t lateUntil_ = 0;       // when its late reply is no longer waited for
  // When a late reply that has begun and is not whole is no longer waited for: its command's
  // overall limit, each record of a reply in several keeping it going as it kept the command.
  std::int64_t lateBegunUntil_ = 0;
  std::int64_t sentAt_ = 0;          // the last command's sending
  std::int64_t longestReplyMs_ = 0;  // how long its reply could take from then
  platform::Clock* clock_;
  // Commands posted while an exchange waits, with how long their replies may take.
  std::vector<std::pair<std::string, std::int32_t>> posted_;
  // Declared last, so destroyed first: a wait in the port ends as soon as the port goes.
  platform::RunLife<SpectrometerPort> life_;
};

// The port of the main window, null while there is none.
SpectrometerPort* CurrentSpectrometerPort();
// Makes a port the current one (null: none) and returns the previous one.
SpectrometerPort* SetCurrentSpectrometerPort(SpectrometerPort* port);

// SendSerialCommand on the current port; without one the command ends with status 3.
std::int16_t SendSerialCommand(std::int32_t timeout, std::int16_t threshold,
                               std::int32_t overallMs = 0);
// postCommand on the current port; nothing without one.
void PostSerialCommand(const std::string& text, std::int32_t replyMs);
// restartReplyTimeout and abortExchange on the current port; nothing without one.
void RestartSerialReplyTimeout();
void AbortSerialCommand();

}  // namespace spectro
