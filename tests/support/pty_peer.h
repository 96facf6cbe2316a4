#pragma once
// The far end of a pseudo-terminal: the device path (slave side) is what the program's serial
// port opens, the peer writes and reads raw bytes on the master side as an instrument would.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace fxtest {

class PtyPeer {
 public:
  PtyPeer() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      device_ = name;
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }
  ~PtyPeer() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& device() const { return device_; }

  // Sends bytes to the program's port.
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // What the program's port has sent so far.
  std::string received() {
    char chunk[512];
    while (true) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      got_.append(chunk, static_cast<std::size_t>(n));
    }
    return got_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::string got_;
};

}  // namespace fxtest
