// liborvex.so and liblink.so loaded as the program loads them, against the simulated
// spectrometer.

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exported_names.h"
#include "libs/link/link.h"
#include "libs/orvex/orvex.h"
#include "test_paths.h"

namespace {

// A null library handle skips dlsym, because on Linux a null handle would search the whole program
// instead of one library. A missing name is recorded as a failure under that name and the null
// pointer is still handed back, so a single run lists every name that is missing.
void* symbol(void* lib, const char* name) {
  void* s = lib ? dlsym(lib, name) : nullptr;
  EXPECT_NE(s, nullptr) << name;
  return s;
}

// The pointer type comes from the header's own declaration, so a changed signature reaches the
// tests by itself. The leading :: is needed because the member being declared has the same name as
// the function. The initializer reads lib, which must therefore be declared earlier in the struct.
#define ORVEX_FN(name) \
  decltype(&::name) name = reinterpret_cast<decltype(&::name)>(symbol(lib, #name))
// Turns a function type such as void(int32_t) into a pointer type, so that SIMDA_FN can put the
// member's name after it.
template <class T>
using Fn = T*;
// The signature is spelled out at each use, and dlsym carries no type, so the compiler cannot
// notice one that differs from the library's.
#define SIMDA_FN(name, ...) \
  Fn<__VA_ARGS__> name = reinterpret_cast<Fn<__VA_ARGS__>>(symbol(linkLib, #name))

// Members are initialized in the order they are declared, so both handles must stay above the
// function pointers that are looked up through them. RTLD_NOW makes an unresolved symbol fail at
// loading rather than at the first call, and RTLD_LOCAL keeps the names out of the global scope.
struct Api {
  void* lib = dlopen(fxtest::BinPath("liborvex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  // Opening a file that is already loaded gives back the same copy, not a second one. That is how
  // the simda_ functions can act on the very link the module uses.
  void* linkLib = dlopen(fxtest::BinPath("liblink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ORVEX_FN(OpenInterface);
  ORVEX_FN(CloseAllInterfaces);
  ORVEX_FN(SPC_InitSpecPipe);
  ORVEX_FN(SPC_FindInstrument);
  ORVEX_FN(SPC_GetHardwareInfo);
  ORVEX_FN(SPC_GetVersionStr);
  ORVEX_FN(SPC_SetSpecPara);
  ORVEX_FN(SPC_GetSpecPara);
  ORVEX_FN(SPC_SetTriggerPara);
  ORVEX_FN(SPC_GetTriggerPara);
  ORVEX_FN(SPC_Shutter);
  ORVEX_FN(SPC_Trigger);
  ORVEX_FN(SPC_DACWrite);
  ORVEX_FN(SPC_DACRead);
  ORVEX_FN(SPC_SetFlashPara);
  ORVEX_FN(SPC_GetFlashPara);
  ORVEX_FN(T8_SetRecPara);
  ORVEX_FN(T8_StartFastScan);
  ORVEX_FN(T8_HandleFastScan);
  ORVEX_FN(T8_GetRecInfo);
  ORVEX_FN(T8_GetRecSpec);
  ORVEX_FN(SPC_GetSpecEx);
  SIMDA_FN(simda_reset, void());
  SIMDA_FN(simda_use_manual_clock, void(int32_t));
  SIMDA_FN(simda_advance_us, void(int64_t));
  SIMDA_FN(simda_fault, void(int32_t, int32_t));
  SIMDA_FN(simda_trigger, void());
  SIMDA_FN(simda_command_count, int32_t());
  SIMDA_FN(simda_shutter_open, int32_t());
};

// The libraries are opened once, at the first call, and shared by the tests in this process. State
// inside them outlives a test, which is why SetUp resets the simulator.
Api& api() {
  static Api a;
  return a;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(a.lib, nullptr) << dlerror();
    ASSERT_NE(a.linkLib, nullptr) << dlerror();
    a.simda_reset();
    // From here simulated time is moved by simda_advance_us, so the series tests do not depend on
    // the speed of the machine.
    a.simda_use_manual_clock(1);
    // The working folder belongs to the whole process. It is saved before the change so that
    // TearDown can put it back; boot() passes bare file names that are looked up from this folder.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
    h = a.OpenInterface("");
    ASSERT_GT(h, 0);
  }
  void TearDown() override {
    a.CloseAllInterfaces();
    std::filesystem::current_path(previous_);
  }

  // The names lie in slots of 20 bytes, and the call gets 3 as their number and 20 as the slot
  // width. The zeroed array terminates each name, so a name may have at most 19 characters.
  int16_t boot(const char* last = "luv4-500.btl") {
    char names[60] = {};
    std::strcpy(names, "subreset.btl");
    std::strcpy(names + 20, "pxb4.btl");
    std::strcpy(names + 40, last);
    return a.SPC_InitSpecPipe(h, 1, 0, 2, 3, 20, names);
  }

  // Brings the instrument to the point where a series can start: boot, trigger, integration time,
  // open shutter, empty recorder. It returns void because the ASSERT_ macros require that, and a
  // failed one leaves this helper, not the test that called it.
  void bootAndSetUp(int triggerMode, float integrationMs) {
    ASSERT_EQ(boot(), 1);
    const OrvexTriggerPara trigger{triggerMode, 8, 1, 0.0f};
    const OrvexSpecPara spec{integrationMs, 1, 0, 0, 1024, 1};
    ASSERT_EQ(a.SPC_SetTriggerPara(h, 0, &trigger, &status), 1);
    ASSERT_EQ(a.SPC_SetSpecPara(h, 0, &spec, &status), 1);
    ASSERT_EQ(a.SPC_Shutter(h, 0, 1, 8, &status), 1);
    // A single word of -1 clears the recorder, so spectra of an earlier series are not counted in
    // the next.
    const OrvexRecPara clear{-1};
    ASSERT_EQ(a.T8_SetRecPara(h, 0, &clear, &status), 1);
  }

  // Polls as the program does, advancing the simulated clock between polls.
  int32_t pollUntil(int32_t total, int64_t stepUs) {
    int16_t flag = 0;
    int32_t taken = 0;
    // The limit of 1000 polls ends the loop when the total is never reached. At 5000 us a step it
    // covers 5 s of simulated time, far more than the 150 ms at which the longest series waited
    // for here takes its last spectrum.
    for (int i = 0; i < 1000 && taken != total; ++i) {
      if (a.T8_HandleFastScan(h, 0, &flag, &taken, &status) != 1) break;
      a.simda_advance_us(stepUs);
    }
    return taken;
  }

  Api& a = api();
  int32_t h = 0;
  // Passed in and out of the calls: a 0x4000 left in it stops later ones. The test framework
  // builds a new fixture for each test, so it starts at 0.
  OrvexStatus status = 0;
  std::filesystem::path previous_;
};

TEST_F(EndToEnd, BootsWithTheDummyFilesAndDescribesTheInstrument) {
  ASSERT_EQ(boot(), 1);
  OrvexHardwareInfo info{};
  ASSERT_EQ(a.SPC_GetHardwareInfo(h, 0, &info, &status), 1);
  EXPECT_EQ(info.PixelCount, 1024);
  EXPECT_EQ(info.DioBoards, 2);
  // Form 0 reads the coefficients as a polynomial in the pixel index, so the first one is the
  // wavelength of pixel 0.
  EXPECT_EQ(info.CalibrationForm, 0);
  EXPECT_EQ(info.Coefficients[0], 200.0);
  EXPECT_STREQ(info.IdentText, "FLUXORA simulated diode array");
  char version[33];
  ASSERT_EQ(a.SPC_GetVersionStr(h, 0, version, &status), 1);
  EXPECT_EQ(std::string(version).substr(0, 13), "FLUXORA SIMDA");

  InstrumentProbe probe{};
  EXPECT_EQ(a.SPC_FindInstrument(h, 0, &probe), 1);
  EXPECT_STREQ(probe.Description, "LUVEN-2, 500 kHz QTR 1024 Pixel");
  EXPECT_STREQ(probe.BootFiles, "LUVEN-2.btl");
}

TEST_F(EndToEnd, BootFailsWhenTheLastFileArrivesIncomplete) {
  a.simda_fault(SIMDA_DROP_BYTES, 1);
  char names[20] = "luv4-500.btl";
  // One slot and a count of 1 make this file the last one as well.
  EXPECT_EQ(a.SPC_InitSpecPipe(h, 1, 0, 1, 1, 20, names), 0);
  EXPECT_EQ(boot("no-such-file.btl"), 0);
  // A good boot straight afterwards shows that neither failed attempt leaves the interface
  // unusable.
  EXPECT_EQ(boot(), 1);
}

TEST_F(EndToEnd, ParametersRoundTrip) {
  ASSERT_EQ(boot(), 1);
  const OrvexSpecPara spec{2.5f, 3, 0, 100, 512, 1};
  OrvexSpecPara back{};
  ASSERT_EQ(a.SPC_SetSpecPara(h, 0, &spec, &status), 1);
  ASSERT_EQ(a.SPC_GetSpecPara(h, 0, &back, &status), 1);
  EXPECT_FLOAT_EQ(back.IntegrationMs, 2.5f);
  EXPECT_EQ(back.SpecWord2, 3);
  EXPECT_EQ(back.FirstPixel, 100);
  EXPECT_EQ(back.PixelCount, 512);

  const OrvexTriggerPara trigger{1, 8, 1, 0.5f};
  OrvexTriggerPara tBack{};
  ASSERT_EQ(a.SPC_SetTriggerPara(h, 0, &trigger, &status), 1);
  ASSERT_EQ(a.SPC_GetTriggerPara(h, 0, &tBack, &status), 1);
  EXPECT_EQ(tBack.TriggerMode, 1);
  // The delay travels in whole ticks of 64 us: 0.5 s is 7812.5 ticks, cut to 7812, which reads
  // back as 0.499968 s.
  EXPECT_FLOAT_EQ(tBack.DelaySeconds, 0.499968f);

  float v1 = 0, v2 = 0;
  ASSERT_EQ(a.SPC_DACWrite(h, 0, 5.0f, -2.5f, &status), 1);
  ASSERT_EQ(a.SPC_DACRead(h, 0, &v1, &v2, &status), 1);
  // One converter step is 20 V / 4096, about 0.0049 V, so the tolerance allows for a single step.
  EXPECT_NEAR(v1, 5.0f, 0.005);
  EXPECT_NEAR(v2, -2.5f, 0.005);

  const OrvexFlashPara flash{1, 5, 12};
  OrvexFlashPara fBack{};
  ASSERT_EQ(a.SPC_SetFlashPara(h, 0, &flash, &status), 1);
  ASSERT_EQ(a.SPC_GetFlashPara(h, 0, &fBack, &status), 1);
  EXPECT_EQ(fBack.FlashWord2, 5);
  EXPECT_EQ(fBack.FlashWord3, 12);

  ASSERT_EQ(a.SPC_Shutter(h, 0, 1, 8, &status), 1);
  EXPECT_EQ(a.simda_shutter_open(), 1);
  ASSERT_EQ(a.SPC_Shutter(h, 0, 0, 8, &status), 1);
  EXPECT_EQ(a.simda_shutter_open(), 0);
}

struct SeriesCase {
  const char* name;
  int triggerMode;
};

class Series : public EndToEnd, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(Series, ThreeTimeBasesPolledFinishedAndFetched) {
  bootAndSetUp(GetParam().triggerMode, 10.0f);
  // The first three numbers are spectra per time base, the last three the spacing in integration
  // times. 4 + 3 + 2 gives the total of 9. At 10 ms the spacings are 10, 20 and 50 ms, hence the
  // times 0 to 30, 40 to 80, then 100 and 150.
  int32_t table[6] = {4, 3, 2, 1, 2, 5};
  const int32_t start[2] = {0, 0};
  int32_t total = 0;
  ASSERT_EQ(a.T8_StartFastScan(h, 0, start, table, 3, &total, &status), 1);
  ASSERT_EQ(total, 9);
  if (GetParam().triggerMode == 1) {
    EXPECT_NE(status & (1 << 17), 0) << "waiting for the trigger";
    // This uses up all 1000 polls, 100 s of simulated time, without one spectrum being taken.
    EXPECT_EQ(pollUntil(total, 100000), 0) << "nothing before the trigger";
    ASSERT_EQ(a.SPC_Trigger(h, 0, &status), 1);
  }
  EXPECT_EQ(pollUntil(total, 5000), 9);
  int16_t flag = 0;
  int32_t taken = 0;
  // The argument 1 finishes the series where 0 only polls it.
  ASSERT_EQ(a.T8_HandleFastScan(h, 1, &flag, &taken, &status), 1);
  OrvexRecInfo info{};
  ASSERT_EQ(a.T8_GetRecInfo(h, 0, &info, &status), 1);
  ASSERT_EQ(info.Recorded, 9);

  const double expectedMs[9] = {0, 10, 20, 30, 40, 60, 80, 100, 150};
  const OrvexRecSpecRequest request{0, 0, 1024};
  std::vector<float> values(1025);
  for (int i = 0; i < info.Recorded; ++i) {
    int16_t valid = 0, word = 0;
    OrvexSpectrumInfo si{};
    char extra[ORVEX_EXTRA_BLOCK];
    ASSERT_EQ(a.T8_GetRecSpec(h, 0, i, &request, &valid, values.data(), &word, &si, extra, &status),
              1);
    EXPECT_EQ(valid, 1);
    // Times are kept in ticks of 64 us, so each may be off by up to one tick: 10 ms is 156.25
    // ticks.
    EXPECT_NEAR(si.TimeMs, expectedMs[i], 0.064) << i;
    EXPECT_GT(values[480], 20000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Series,
                         ::testing::Values(SeriesCase{"free_running", 0},
                                           SeriesCase{"triggered", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, UnpluggedLinkMidSeriesGivesLinkLostAndNoFurtherTraffic) {
  bootAndSetUp(0, 10.0f);
  // Only the first time base holds spectra, 50 of them 10 ms apart, so the link goes after 100 ms
  // with most of the series still to come.
  int32_t table[6] = {50, 0, 0, 1, 1, 1};
  const int32_t start[2] = {0, 0};
  int32_t total = 0;
  ASSERT_EQ(a.T8_StartFastScan(h, 0, start, table, 3, &total, &status), 1);
  a.simda_advance_us(100000);
  a.simda_fault(SIMDA_UNPLUG, 1);
  int16_t flag = 0;
  int32_t taken = -1;
  EXPECT_EQ(a.T8_HandleFastScan(h, 0, &flag, &taken, &status), 0);
  EXPECT_EQ(status, 0x4000);
  // The failed call leaves the caller's count as it was.
  EXPECT_EQ(taken, -1);
  a.simda_fault(SIMDA_UNPLUG, 0);
  // The link is back by now, so it is the 0x4000 still in status that blocks the next two calls.
  // The unchanged command count proves that they sent nothing.
  const int32_t commands = a.simda_command_count();
  EXPECT_EQ(a.T8_HandleFastScan(h, 0, &flag, &taken, &status), 0);
  OrvexRecInfo info{};
  EXPECT_EQ(a.T8_GetRecInfo(h, 0, &info, &status), 0);
  EXPECT_EQ(a.simda_command_count(), commands);
}

TEST_F(EndToEnd, GarbledReplyShowsAsLinkFailure) {
  bootAndSetUp(0, 10.0f);
  a.simda_fault(SIMDA_SHORT_REPLY, 2);
  OrvexSpecPara back{};
  EXPECT_EQ(a.SPC_GetSpecPara(h, 0, &back, &status), 0);
  EXPECT_EQ(status, 0x4000);
}

TEST_F(EndToEnd, SingleSpectrumWaitsUntilTheInstrumentHasOne) {
  bootAndSetUp(0, 10.0f);
  // The call has to outlast the not-ready answers by itself; the test neither polls nor repeats
  // it.
  a.simda_fault(SIMDA_NOT_READY, 2);
  const OrvexSpecPara para{10.0f, 1, 0, 0, 1024, 1};
  int16_t count = 0, word = 0;
  std::vector<float> values(ORVEX_MAX_VALUES);
  OrvexSpectrumInfo info{};
  ASSERT_EQ(a.SPC_GetSpecEx(h, 0, 0, para, &count, values.data(), &word, &info, &status), 1);
  EXPECT_EQ(count, 1024);
  EXPECT_EQ(word, 1);
  EXPECT_GT(values[480], 20000.0f);
  EXPECT_LT(values[0], values[480]);
}

// The module offers the functions its header declares and nothing else.
TEST(OrvexModule, ExportsExactlyTheDeclaredFunctions) {
  std::istringstream header(fxtest::ReadBytes(FLUXORA_ORVEX_HEADER));
  // Takes the word before the first opening bracket, so "ORVEX_API int16_t SPC_Trigger(" gives
  // SPC_Trigger. The header is matched line by line, so the name must stand on the same line as
  // ORVEX_API.
  const std::regex declared(R"(^ORVEX_API [^(]*?\b(\w+)\()");
  std::set<std::string> expected;
  std::smatch m;
  for (std::string line; std::getline(header, line);)
    if (std::regex_search(line, m, declared)) expected.insert(m[1]);
  // Guards the comparison below against a header that was not read or no longer fits the pattern.
  ASSERT_GT(expected.size(), 70u);
  EXPECT_EQ(fxtest::ExportedNames(fxtest::BinPath("liborvex.so")), expected);
}

// The run path (DT_RUNPATH, or the older DT_RPATH) a shared object carries; "?" when the file
// is not a 64-bit ELF object.
std::string RunPathOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr eh{};
  if (b.size() < sizeof eh) return "?";
  std::memcpy(&eh, b.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return "?";
  // A header that would reach past the end of the file comes back zeroed. Its type is then
  // SHT_NULL, which the loop below skips.
  const auto section = [&](std::size_t i) {
    Elf64_Shdr sh{};
    const std::size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= b.size()) std::memcpy(&sh, b.data() + at, sizeof sh);
    return sh;
  };
  std::string path;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr dyn = section(i);
    if (dyn.sh_type != SHT_DYNAMIC) continue;
    // For a dynamic section, sh_link is the index of the string table its entries refer to.
    const Elf64_Shdr strings = section(dyn.sh_link);
    for (std::size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size &&
                                         at + sizeof(Elf64_Dyn) <= b.size();
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d{};
      std::memcpy(&d, b.data() + at, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_RUNPATH && d.d_tag != DT_RPATH) continue;
      // The entry holds an offset into that string table, so the table's own position in the file
      // is added.
      const std::size_t text = strings.sh_offset + d.d_un.d_val;
      if (text < b.size()) path += std::string(b.data() + text);
    }
  }
  return path;
}

// The module finds liblink.so beside itself wherever it is installed: its run path names no
// folder of the machine it was built on.
TEST(OrvexModule, RunPathIsItsOwnFolderOnly) {
  // The loader replaces $ORIGIN with the folder of the object itself. The comparison is exact, so
  // one more folder in the path fails the test.
  EXPECT_EQ(RunPathOf(fxtest::BinPath("liborvex.so")), "$ORIGIN");
}

}  // namespace
