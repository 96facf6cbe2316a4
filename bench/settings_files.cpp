// A start's reading and an exit's writing of the settings, in a profile of usual size and in one
// of 9 MB (a section of many keys that nobody reads): each key is read, then every key written
// in one batch, as the program does between its start and its end.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini_file.h"

namespace {

constexpr int kKeys = 300;  // about as many as the settings catalogue reads

struct Profiles {
  std::filesystem::path dir;
  std::string normal, large;

  Profiles() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    normal = (dir / "normal.ini").string();
    large = (dir / "large.ini").string();
    std::string body = "[Files]\r\n";
    for (int k = 0; k < kKeys; ++k) body += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    std::ofstream(normal, std::ios::binary) << body;
    std::string filler = "[Unused]\r\n";
    for (int k = 0; filler.size() < 9u * 1024 * 1024; ++k)
      filler += "Old" + std::to_string(k) + "=some value kept from an old version\r\n";
    std::ofstream(large, std::ios::binary) << filler << body;
  }
  ~Profiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Profiles& profiles() {
  static Profiles p;
  return p;
}

void BM_StartAndCloseSettings(benchmark::State& state) {
  const std::string& path = state.range(0) ? profiles().large : profiles().normal;
  std::string out;
  for (auto _ : state) {
    for (int k = 0; k < kKeys; ++k)
      platform::GetPrivateProfileString("Files", "Key" + std::to_string(k), "0", out, path);
    platform::IniWriteBatch batch;
    for (int k = 0; k < kKeys; ++k)
      platform::WritePrivateProfileString("Files", "Key" + std::to_string(k), std::to_string(k),
                                          path);
    benchmark::DoNotOptimize(batch.commit());
  }
}
BENCHMARK(BM_StartAndCloseSettings)->ArgName("9MB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
