// Reading data rows from a running potentiostat channel: Ptx2_GetData of full replies (1022
// words, about 4 KB) against the simulated instrument on 127.0.0.1, and, as the reference, a
// bare request and reply of the same sizes over a loopback socket pair between the same two
// threads. The target: GetData at most 3 times the bare round trip.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "libs/ptx2lib/library.h"
#include "libs/ptx2lib/ptx2lib.h"
#include "libs/ptx2lib/tcp_link.h"
#include "sim/potentiostat_sim.h"

namespace {

constexpr int kRequestBytes = 24 + 12;      // one-channel message of three words
constexpr int kReplyBytes = 24 + 4 * 1022;  // the reply with 1022 words

void BM_GetDataFullReply(benchmark::State& state) {
  char folder[] = "/tmp/ptx2bench-XXXXXX";
  if (!::mkdtemp(folder)) return state.SkipWithError("no temporary folder");
  ::setenv("PTX2LIB_LOCK_DIR", folder, 1);
  ptx2::libraryLoad(std::string(folder) + "/");
  sim::PotentiostatSim s;
  if (!s.start()) return state.SkipWithError("simulator did not start");
  ptx2::gLink.portBase = s.portBase();
  s.withChannel(1, [](sim::SimChannel& c) {
    c.rows = 1009;
    c.columns = 1;
    c.dataWords.assign(1009, sim::toInstrumentFloat(1.5f));
  });
  uint8_t kind;
  if (Ptx2_Connect("127.0.0.1", 9, &kind) != 0) return state.SkipWithError("no connection");
  std::vector<float> values(2000);
  PtxDataHeader h;
  for (auto _ : state) {
    if (Ptx2_GetData(0, values.data(), 2000, &h) != 0) state.SkipWithError("GetData failed");
  }
  Ptx2_Disconnect();
  ptx2::libraryUnload();
  std::system((std::string("rm -rf ") + folder).c_str());
}
BENCHMARK(BM_GetDataFullReply)->UseRealTime();

void BM_BareLoopbackRoundTrip(benchmark::State& state) {
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(lfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&sa), &len);
  ::listen(lfd, 1);
  const int cfd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(cfd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  const int pfd = ::accept(lfd, nullptr, nullptr);
  std::thread peer([pfd] {
    std::vector<char> in(kRequestBytes), out(kReplyBytes, 1);
    while (true) {
      int got = 0;
      while (got < kRequestBytes) {
        const ssize_t k = ::recv(pfd, in.data() + got, kRequestBytes - got, 0);
        if (k <= 0) return;
        got += static_cast<int>(k);
      }
      ::send(pfd, out.data(), out.size(), MSG_NOSIGNAL);
    }
  });
  std::vector<char> req(kRequestBytes, 2), rep(kReplyBytes);
  for (auto _ : state) {
    ::send(cfd, req.data(), req.size(), MSG_NOSIGNAL);
    int got = 0;
    while (got < kReplyBytes) {
      const ssize_t k = ::recv(cfd, rep.data() + got, kReplyBytes - got, 0);
      if (k <= 0) break;
      got += static_cast<int>(k);
    }
  }
  ::shutdown(cfd, SHUT_RDWR);
  peer.join();
  ::close(cfd);
  ::close(pfd);
  ::close(lfd);
}
BENCHMARK(BM_BareLoopbackRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
