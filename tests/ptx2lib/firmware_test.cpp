// Firmware, flash and kernel uploads against the simulated potentiostat, with synthetic
// firmware files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "libs/ptx2lib/firmware.h"
#include "ptx2_fixture.h"

namespace {

using namespace ptx2;

// The string is built from iterators, not from a C string, so zero bytes inside the image reach
// the disk.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  fxtest::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Gives each test its own firmware folder with a valid kernel and a 1500-word text. Loads that
// name no file find these two, so a test can break a load by overwriting one of them.
class Ptx2Firmware : public fxtest::Ptx2Test {
 protected:
  void SetUp() override {
    Ptx2Test::SetUp();
    // This is a global, so TearDown sets it back to 1; otherwise later tests in the process would
    // run with 0.
    gSettleScale = 0;
    ::setenv("PTX2LIB_FIRMWARE_DIR", dir_.path().c_str(), 1);
    // Must follow the setenv above, so that the paths are worked out with the temporary folder in
    // place.
    resetFirmwarePaths();
    kernel_ = sim::makeKernelImage(40, 100);
    writeFile(dir_.file("kernel.bin"), kernel_);
    fxtest::WriteBytes(dir_.file("x100_01.txt"), sim::makeFirmwareText(1500));
  }
  void TearDown() override {
    ::unsetenv("PTX2LIB_FIRMWARE_DIR");
    gSettleScale = 1;
    Ptx2Test::TearDown();
  }
  // Puts the channels at state 0, because a channel already at state 5 is not loaded again. The
  // list of received commands is cleared after connecting, so sequence() shows only what the test
  // itself caused. A failed ASSERT here leaves this helper but not the calling test.
  void startTcp(sim::PotentiostatSimConfig cfg = {}) {
    startSim(cfg);
    for (int c = 1; c <= 16; ++c) sim_->withChannel(c, [](sim::SimChannel& ch) { ch.state = 0; });
    ASSERT_EQ(connect(), 0);
    sim_->clearReceived();
  }
  // Command numbers the simulator got on the command connection, repeats folded.
  std::vector<int> sequence() {
    // Folding makes the result independent of the number of blocks: 65, 65, 65, 0x6a gives 65,
    // 0x6a. Only neighbours fold, so a command that comes back later is listed again.
    std::vector<int> s;
    for (auto [c, cmd] : sim_->received())
      if (c == 0 && (s.empty() || s.back() != cmd)) s.push_back(cmd);
    return s;
  }
  // Simulator channels count from 1 while selection and result arrays count from 0, so state(3)
  // belongs to sel[2].
  uint16_t state(int channel) {
    uint16_t s = 0;
    sim_->withChannel(channel, [&](sim::SimChannel& c) { s = c.state; });
    return s;
  }
  std::vector<uint8_t> kernel_;
};

struct UploadLayout {
  bool littleEndian;
  uint16_t version;
};

class Ptx2FirmwareLayouts : public Ptx2Firmware,
                            public ::testing::WithParamInterface<UploadLayout> {};

TEST_P(Ptx2FirmwareLayouts, TcpLoadBringsChannelsToState5) {
  sim::PotentiostatSimConfig cfg;
  cfg.channels = 4;
  cfg.littleEndian = GetParam().littleEndian;
  cfg.version = GetParam().version;
  startTcp(cfg);
  // Only channels 1 and 3 end up loaded: a selection byte counts when it is exactly 1.
  const uint8_t sel[5] = {1, 0, 1, 2, 1};  // channel 5 is not plugged; 2 does not select
  // The 7 is a filler no outcome uses, so the zeros below prove that entries of unselected
  // channels are written too.
  int32_t results[5] = {7, 7, 7, 7, 7};
  // The call returns 0 although channel 5 fails; that failure appears only in its own entry, as
  // -3.
  EXPECT_EQ(Ptx2_LoadFirmware(sel, results, 5, 1, 0), 0);
  EXPECT_EQ(std::vector<int32_t>(results, results + 5), (std::vector<int32_t>{0, 0, 0, 0, -3}));
  EXPECT_EQ(state(1), 5);
  EXPECT_EQ(state(3), 5);
  EXPECT_EQ(state(2), 0);
  // Two channels are loaded but the kernel bytes arrive once, since both take them from the same
  // upload.
  EXPECT_EQ(sim_->uploadedBytes(), kernel_);
  EXPECT_EQ(sim_->allocatedSize(), kernel_.size());
  // States, allocation, blocks, mark, transfer, states, mark; the text: queries, blocks, mark,
  // end, queries, mark; message 23.
  EXPECT_EQ(sequence(),
            (std::vector<int>{67, 64, 65, 0x6a, 66, 67, 0x69, 68, 100, 0x6a, 100, 68, 0x69, 100}));
  EXPECT_TRUE(std::none_of(sim_->log().begin(), sim_->log().end(),
                           [](const std::string& l) { return l.find("mismatch") != l.npos; }));
  sim_->withChannel(1, [](sim::SimChannel& c) {
    EXPECT_EQ(c.textWords.size(), 1500u);
    EXPECT_EQ(c.textWords[0], 0xFFFFFFFFu);
    EXPECT_EQ(c.textWords[1] >> 8, 0xAA9955u);
  });

  // All taken channels already run: nothing is sent, the results stay.
  sim_->clearReceived();
  // With a count of 3 the unplugged channel 5 is out of range, and channels 1 and 3 are at state 5
  // from the first load.
  EXPECT_EQ(Ptx2_LoadFirmware(sel, results, 3, 0, 0), 0);
  EXPECT_EQ(sequence(), (std::vector<int>{67}));
}

// Each byte order is paired with a different version, so the two runs cover both layouts rather
// than all four combinations.
INSTANTIATE_TEST_SUITE_P(ByteOrdersAndLayouts, Ptx2FirmwareLayouts,
                         ::testing::Values(UploadLayout{true, 900}, UploadLayout{false, 850}));

// One bad channel must not stop the others. Channel 2 fails at the kernel (-23) and channel 3 at
// the end of its text (-27), yet channel 1 reaches state 5 and the call as a whole returns 0.
TEST_F(Ptx2Firmware, TcpChannelFailures) {
  startTcp();
  sim_->withChannel(2, [](sim::SimChannel& c) { c.failKernel = true; });
  sim_->withChannel(3, [](sim::SimChannel& c) { c.refuseTextEnd = true; });
  const uint8_t sel[3] = {1, 1, 1};
  int32_t results[3];
  EXPECT_EQ(Ptx2_LoadFirmware(sel, results, 3, 0, 1), 0);
  EXPECT_EQ(std::vector<int32_t>(results, results + 3), (std::vector<int32_t>{0, -23, -27}));
  EXPECT_EQ(state(1), 5);
  EXPECT_NE(state(2), 5);
  EXPECT_NE(state(3), 5);
}

// Faults of the shared upload, unlike those of a single channel, become the return value of the
// call. Memory on the instrument has to be given back exactly once if the allocation succeeded,
// and not at all if it was refused.
TEST_F(Ptx2Firmware, UploadFaultsReleaseTheMemory) {
  struct Case {
    uint16_t command;
    bool refuse;  // else never acknowledged
    int32_t code;
    bool released;
  };
  const Case cases[] = {
      {64, true, -14, false},  // allocation refused: nothing more
      {65, true, -10, true},   // a block refused
      {66, true, -15, true},   // the transfer refused
  };
  for (const auto& c : cases) {
    // Each case gets a fresh simulator and connection, so refusals and log lines of the case
    // before don't carry over.
    startTcp();
    sim_->setRefused(c.command, true);
    const uint8_t sel[1] = {1};
    int32_t results[1];
    EXPECT_EQ(Ptx2_LoadFirmware(sel, results, 1, 0, 1), c.code) << c.command;
    const auto log = sim_->log();
    // The rfind from position 0 is a starts-with test, so a line that mentions release further on
    // is not counted.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("release", 0) == 0; }),
              c.released ? 1 : 0)
        << c.command;
    if (c.command == 64) {
      const auto seq = sequence();
      EXPECT_EQ(std::count(seq.begin(), seq.end(), 65), 0);
    }
    // A refusal is still an answer, so the link stays up and can be closed normally; the
    // unacknowledged transfer below loses it.
    EXPECT_EQ(Ptx2_Disconnect(), 0);
  }
  // A transfer that is never acknowledged: -15; the connection is gone, the release fails
  // quietly.
  startTcp();
  sim_->setIgnored(66, true);
  const uint8_t sel[1] = {1};
  int32_t results[1];
  // The code is the same as for a refused transfer; only the Connected flag tells the two apart.
  EXPECT_EQ(Ptx2_LoadFirmware(sel, results, 1, 0, 1), -15);
  EXPECT_FALSE(gLink.Connected);
}

TEST_F(Ptx2Firmware, KernelBlocksAndWordCounts) {
  startTcp();
  struct Case {
    size_t size;
    std::vector<uint16_t> counts;
  };
  // A full block is 2172 words of two bytes, 4344 bytes. 10000 bytes leave 1312, or 656 words. Odd
  // rests round to the even neighbour: 1 byte is 0.5 words and gives 0, 3 bytes are 1.5 and give
  // 2. The count therefore can't be used to get the byte length of the last block.
  const Case cases[] = {{10000, {2172, 2172, 656}}, {4345, {2172, 0}}, {4347, {2172, 2}}};
  for (const auto& c : cases) {
    // The filler would fail the check of the file's start, so byte 0 is set to 1 and bytes 1 to 3
    // and 8 to 11 to zero. Bytes 4 to 7 keep the filler and are accepted.
    std::vector<uint8_t> file(c.size, 0x5A);
    file[0] = 1;
    file[1] = file[2] = file[3] = 0;
    std::fill(file.begin() + 8, file.begin() + 12, 0);
    writeFile(dir_.file("k.bin"), file);
    uint8_t sel[16] = {1};
    int32_t res[16] = {};
    ShowUploadGauge();  // headless: nothing
    EXPECT_EQ(UploadFile(0, true, sel, res, dir_.file("k.bin")), 0) << c.size;
    EXPECT_EQ(sim_->blockWordCounts(), c.counts) << c.size;
    // Compares every byte, so the odd last one must arrive even where the word count is 0.
    EXPECT_EQ(sim_->uploadedBytes(), file) << c.size;
  }
}

// Files are checked before anything is sent. For UploadFile, -20 is a missing file, -21 a bad size
// and -22 a wrong name or start.
TEST_F(Ptx2Firmware, FilesBreakingRulesSendNothing) {
  startTcp();
  auto kernelLike = [](size_t n) {
    std::vector<uint8_t> f(n, 0);
    f[0] = 1;
    return f;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t kind;
    int32_t code;
  };
  auto wrongStart = kernelLike(100);
  wrongStart[9] = 1;
  // Each row breaks a rule: the extension is case-sensitive, byte 9 must be zero, and 0 and 13
  // bytes are too short. The two flash rows have 15 bytes, so their size isn't what fails them; a
  // 14-byte flash image is accepted further down.
  const Case cases[] = {
      {"k.BIN", kernelLike(100), 0, -22},
      {"k.bin", wrongStart, 0, -22},
      {"k.bin", {}, 0, -21},
      {"k.bin", kernelLike(13), 0, -21},
      {"f.flash", {0x7F, 0x45, 0x4C, 0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -22},
      {"f.flash", {0x4A, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, -22},  // little-endian
  };
  for (const auto& c : cases) {
    writeFile(dir_.file(c.name), c.bytes);
    uint8_t sel[16] = {1};
    int32_t res[16] = {};
    EXPECT_EQ(UploadFile(c.kind, true, sel, res, dir_.file(c.name)), c.code) << c.name;
  }
  uint8_t sel[16] = {1};
  int32_t res[16] = {};
  EXPECT_EQ(UploadFile(0, true, sel, res, dir_.file("none.bin")), -20);
  // Checked once after all the cases, because nothing in the loop clears the list.
  EXPECT_TRUE(sim_->received().empty());

  struct TextCase {
    std::string text;
    int32_t code;
  };
  std::string nonHex = sim::makeFirmwareText(10);
  nonHex[20] = 'g';
  // The first text has the right start, only hex digits and an even size, so its length of 200002
  // alone is refused. The third has seven leading f digits instead of eight. The last is 14 + 3 +
  // 2 = 19 characters long.
  const TextCase texts[] = {
      {std::string(200002, '0').replace(0, 14, "ffffffffaa9955"), -26},
      {nonHex, -26},
      {"fffffffaa9955" + std::string("0000\r\n"), -26},
      {"ffffffffaa9955" + std::string("000\r\n"), -26},  // odd size
  };
  for (const auto& t : texts) {
    fxtest::WriteBytes(dir_.file("fw.txt"), t.text);
    sim_->clearReceived();
    uint8_t s1[16] = {1};
    int32_t r1[16] = {};
    EXPECT_EQ(UploadChannelFirmware(dir_.file("fw.txt"), s1, r1), t.code) << t.text.size();
    const auto seq = sequence();
    EXPECT_EQ(std::count(seq.begin(), seq.end(), 100), 0);  // only the queries went out
  }
  uint8_t s2[16] = {1};
  int32_t r2[16] = {};
  EXPECT_EQ(UploadChannelFirmware(dir_.file("none.txt"), s2, r2), -24);
  fxtest::WriteBytes(dir_.file("fw.TXT"), sim::makeFirmwareText(10));
  // The text's extension is case-sensitive as well, but the code is -26 here, where a kernel gives
  // -22.
  EXPECT_EQ(UploadChannelFirmware(dir_.file("fw.TXT"), s2, r2), -26);
}

TEST_F(Ptx2Firmware, SmallestFirmwareText) {
  startTcp();
  fxtest::WriteBytes(dir_.file("fw.txt"), "ffffffffaa9955\r\n");
  uint8_t sel[16] = {1};
  int32_t res[16] = {};
  EXPECT_EQ(UploadChannelFirmware(dir_.file("fw.txt"), sel, res), 0);
  const auto m = sim_->messages(1);
  ASSERT_GE(m.size(), 2u);
  // Entry 0 is the query sent before the text. Fourteen digits make seven bytes, so the second
  // word is filled up with a zero byte: aa9955 becomes 0xAA995500. The 2 ahead of the data equals
  // the number of words.
  EXPECT_EQ(m[1], (std::vector<uint32_t>{1, 0, 2, 0xFFFFFFFF, 0xAA995500}));
  // Channels with nothing to load are left out, and keep result 0.
  sim_->withChannel(1, [](sim::SimChannel& c) { c.nothingToLoad = true; });
  sim_->clearReceived();
  EXPECT_EQ(UploadChannelFirmware(dir_.file("missing-but-unread.txt"), sel, res), -24);
  EXPECT_EQ(UploadChannelFirmware(dir_.file("fw.txt"), sel, res), 0);
  EXPECT_EQ(res[0], 0);
  // The count covers both calls since the clearing, so the missing file ended its call before the
  // channel was asked anything.
  EXPECT_EQ(sim_->messages(1).size(), 1u);
}

TEST_F(Ptx2Firmware, FlashAndProgramExports) {
  startTcp();
  writeFile(dir_.file("image.flash"), {0x7F, 0x45, 0x4C, 0x46, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::string path = dir_.file("image.flash");
  // The length is passed in one byte, so the path of the temporary folder has to stay below 256
  // characters.
  EXPECT_EQ(Ptx2_LoadFlash(path.c_str(), static_cast<uint8_t>(path.size()), 0), 0);
  EXPECT_EQ(sim_->uploadedBytes().size(), 14u);
  sim_->setRefused(66, true);
  // A refused transfer still gives 0 from this export, whereas Ptx2_LoadFirmware reports it as
  // -15.
  EXPECT_EQ(Ptx2_LoadFlash(path.c_str(), static_cast<uint8_t>(path.size()), 0), 0);
  sim_->setRefused(66, false);
  EXPECT_EQ(Ptx2_LoadFlash(nullptr, 3, 0), -4);

  const uint8_t sel[1] = {1};
  // Ptx_LoadProgram loads another kernel name, but the global path must read the same after a
  // failed load and after a good one, or later firmware loads would take the wrong file.
  const std::string kernelPath = gLocalInfo.kernelPath;
  EXPECT_EQ(Ptx_LoadProgram("kernel.bin", 10, sel, 1, 1), -6);
  EXPECT_EQ(Ptx_LoadProgram("../kernel.bin", 13, sel, 1, 0), -4);
  EXPECT_EQ(Ptx_LoadProgram("other.bin", 9, sel, 1, 0), -20);
  EXPECT_EQ(gLocalInfo.kernelPath, kernelPath);
  EXPECT_EQ(Ptx_LoadProgram("kernel.bin", 10, sel, 1, 0), 0);
  EXPECT_EQ(state(1), 5);
  EXPECT_EQ(gLocalInfo.kernelPath, kernelPath);
}

// Runs the same files over a serial link. The port name COM3 is mapped to the simulator's device
// by an environment variable, which has to be set before open() is called.
class Ptx2SerialFirmware : public Ptx2Firmware {
 protected:
  void SetUp() override {
    Ptx2Firmware::SetUp();
    ::setenv("FLUXORA_COM3", serial_.device().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FLUXORA_COM3");
    Ptx2Firmware::TearDown();
  }
  int32_t open() {
    uint8_t kind;
    // The length must be exactly 4: a longer one pads the name with NULs, and it then no longer
    // counts as a port.
    return Ptx2_Connect("COM3", 4, &kind);
  }
  sim::PotentiostatSerialSim serial_;
};

TEST_F(Ptx2SerialFirmware, LoadsKernelAndTextOnce) {
  serial_.withChannel([](sim::SimChannel& c) { c.state = 0; });
  ASSERT_EQ(open(), 0);
  int32_t results[1] = {7};
  // The serial link has a single channel, so no selection and a count of 0 are accepted.
  EXPECT_EQ(Ptx2_LoadFirmware(nullptr, results, 0, 0, 0), 0);
  EXPECT_EQ(results[0], 7);  // not written over the serial link
  // One record for each of the 40 the image was made with, so none is sent twice.
  EXPECT_EQ(serial_.kernelRecords().size(), 40u);
  serial_.withChannel([](sim::SimChannel& c) {
    EXPECT_EQ(c.state, 5);
    EXPECT_EQ(c.textWords.size(), 1500u);
    EXPECT_EQ(c.textWords[0], 0xFFFFFFFFu);
  });
  // Two blocks of text: 1000 and 500 words.
  size_t blocks = 0;
  for (const auto& m : serial_.messages())
    if (!m.empty() && m[0] == 1) ++blocks;
  EXPECT_EQ(blocks, 2u);
  // A channel at state 5 is left alone.
  const size_t frames = serial_.frames().size();
  EXPECT_EQ(Ptx2_LoadFirmware(nullptr, results, 0, 0, 1), 0);
  EXPECT_EQ(serial_.frames().size(), frames + 1);  // the identification only
}

TEST_F(Ptx2SerialFirmware, BadFilesFail) {
  serial_.withChannel([](sim::SimChannel& c) { c.state = 0; });
  ASSERT_EQ(open(), 0);
  auto bad = kernel_;
  bad.push_back(0);  // not a multiple of 4
  writeFile(dir_.file("kernel.bin"), bad);
  int32_t results[1];
  // Over serial the kernel failure is the return value itself; over TCP the same -23 appears in
  // the results array.
  EXPECT_EQ(Ptx2_LoadFirmware(nullptr, results, 0, 0, 0), -23);
  // The good kernel goes back first, so that the second -23 can only come from the text with its
  // extra digit.
  writeFile(dir_.file("kernel.bin"), kernel_);
  fxtest::WriteBytes(dir_.file("x100_01.txt"), sim::makeFirmwareText(11) + "0");
  EXPECT_EQ(Ptx2_LoadFirmware(nullptr, results, 0, 0, 0), -23);
  // No such file was created: over the serial link the flash export returns 0 regardless.
  EXPECT_EQ(Ptx2_LoadFlash("a.flash", 7, 0), 0);
}

}  // namespace
