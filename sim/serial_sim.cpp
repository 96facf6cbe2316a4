/*
 * Bytes from the program wake the notifier; readable() gathers them in pending_ and passes each
 * terminated command to handle(). Answers go through reply(), which applies the faults and has the
 * clock call write() later. Only the log is under a mutex.
 */
#include "sim/serial_sim.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/clock.h"

namespace sim {

SerialSim::SerialSim(char terminator, QObject* parent)
    : QObject(parent), terminator_(terminator), clock_(&platform::SteadyClock()) {
  char name[128] = {};
  termios raw{};
  // Raw mode stops the terminal from echoing bytes or translating CR and LF, which would alter
  // commands and replies.
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  device_ = name;
  // The slave stays open here too, so that the master never sees the program's close.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SerialSim::readable);
}

SerialSim::~SerialSim() {
  // The notifier goes before the descriptor it watches is closed.
  delete notifier_;
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

std::vector<std::string> SerialSim::commands() const {
  std::lock_guard lock(logMutex_);
  return log_;
}

void SerialSim::clearCommands() {
  std::lock_guard lock(logMutex_);
  log_.clear();
}

void SerialSim::setUnanswered(std::vector<std::string> commands) {
  unanswered_ = std::move(commands);
}

void SerialSim::setClock(platform::Clock* clock) {
  clock_ = clock ? clock : &platform::SteadyClock();
}

void SerialSim::readable() {
  char chunk[256];
  while (true) {
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) break;
    pending_.append(chunk, static_cast<std::size_t>(n));
    read_ += static_cast<std::uint64_t>(n);
  }
  std::size_t end;
  // An unfinished command waits in pending_: with terminator ';', "A;B;C" yields A and B and keeps
  // C.
  while ((end = pending_.find(terminator_)) != std::string::npos) {
    const std::string command = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    {
      std::lock_guard lock(logMutex_);
      log_.push_back(command);
    }
    if (std::find(unanswered_.begin(), unanswered_.end(), command) != unanswered_.end()) continue;
    handle(command);
  }
}

// Faults are read when the reply is scheduled, so changing them later does not affect replies
// already waiting.
void SerialSim::reply(const std::string& bytes, int afterMs) {
  if (silent_) return;
  const std::string out = garbage_ ? std::string("#\x7f?") + terminator_ : bytes;
  const int at = afterMs + delayMs_;
  // With afterMs 10, delayMs_ 5 and splitMs_ 20, a 7-byte reply sends 3 bytes at 15 ms and 4 at 35
  // ms.
  if (splitMs_ > 0 && out.size() > 1) {
    const std::size_t half = out.size() / 2;
    clock_->callAfter(at, this, [this, head = out.substr(0, half)] { write(head); });
    clock_->callAfter(at + splitMs_, this, [this, tail = out.substr(half)] { write(tail); });
    return;
  }
  clock_->callAfter(at, this, [this, out] { write(out); });
}

void SerialSim::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Counts only the bytes the terminal accepted, even when the loop ended early.
  written_ += done;
}

}  // namespace sim
