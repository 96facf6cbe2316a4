#pragma once
// The common side of the serial instrument simulators: a pseudo-terminal of their own (the
// program opens its device as a COM port), commands framed by a terminator, replies written back
// with the faults that tests need (silence, garbage, replies split in two, late replies), and a
// log of what arrived. A simulator lives on the thread that created it, or the one it was
// moved to; its log may be read from any thread.

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Clock;
}

namespace sim {

class SerialSim : public QObject {
  Q_OBJECT
 public:
  explicit SerialSim(char terminator, QObject* parent = nullptr);
  ~SerialSim() override;

  bool ok() const { return master_ >= 0; }
  // The device the program opens (FLUXORA_COM{n}).
  const std::string& device() const { return device_; }

  // --- Faults -------------------------------------------------------------------------------
  void setSilent(bool on) { silent_ = on; }
  // These commands are lost on their way: logged, but neither carried out nor answered.
  void setUnanswered(std::vector<std::string> commands);
  // Every reply replaced by bytes that mean nothing.
  void setGarbage(bool on) { garbage_ = on; }
  // Every reply sent in two pieces, the second `ms` after the first.
  void setSplitReplies(int ms) { splitMs_ = ms; }
  // Every reply sent this much later.
  void setReplyDelayMs(int ms) { delayMs_ = ms; }

  // Commands received, without their terminator.
  std::vector<std::string> commands() const;
  void clearCommands();

  // The clock of the replies' delays (null: the steady clock); set before the first command.
  virtual void setClock(platform::Clock* clock);
  platform::Clock& clock() const { return *clock_; }
  // Bytes written to the program and read from it so far: a byte on its way is one that one
  // side counts and the other has not yet received.
  std::uint64_t bytesWritten() const { return written_; }
  std::uint64_t bytesRead() const { return read_; }

 protected:
  virtual void handle(const std::string& command) = 0;
  // Sends a reply after `afterMs` (plus the set delay), subject to the faults.
  void reply(const std::string& bytes, int afterMs = 10);

 private:
  void readable();
  void write(const std::string& bytes);

  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  char terminator_;
  std::string pending_;
  QSocketNotifier* notifier_ = nullptr;
  bool silent_ = false;
  bool garbage_ = false;
  int splitMs_ = 0;
  int delayMs_ = 0;
  platform::Clock* clock_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
  std::vector<std::string> unanswered_;
};

}  // namespace sim
