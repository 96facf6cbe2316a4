// Boot download, start-up handshake and instrument discovery on the scripted link.

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "scripted_fixture.h"
#include "test_paths.h"

namespace orvextest {
namespace {

// Boot files are passed by bare name, so each test runs inside its own temporary directory and
// sees only the files it creates there. The working directory belongs to the whole process and has
// to be put back afterwards.
class Boot : public ScriptedOrvex {
 protected:
  void SetUp() override {
    ScriptedOrvex::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    // Leave the temporary directory before the fixture is destroyed, because dir_ goes away only
    // after TearDown.
    std::filesystem::current_path(previous_);
    ScriptedOrvex::TearDown();
  }
  // Only the size matters to the callers, which recognise a file on the link by the length of its
  // write.
  void file(const std::string& name, size_t size) {
    fxtest::WriteBytes(dir_.file(name), std::string(size, 'x'));
  }
  // Fixed-width name slots as the program passes them.
  static std::string names(std::initializer_list<std::string> list, size_t width = 20) {
    std::string block;
    for (const std::string& n : list) {
      std::string slot = n;
      // The resize pads a short name with zeros and cuts a long one. A name of exactly width
      // characters gets no terminating zero, so the width must exceed the longest name if one is
      // needed.
      slot.resize(width, '\0');
      block += slot;
    }
    return block;
  }
  // The good reply is two 16-bit words, the code 250 and then a value. It is queued before the
  // call under test, since the link replays its script.
  void handshakeOk() { link.i16(250).i16(0); }

  fxtest::TempDir dir_;
  std::filesystem::path previous_;
};

// The arguments after the handle are the do-it flag, the repeat-last flag, the number of files
// preceded by a reset, the file count, the slot width and the names.
TEST_F(Boot, ProgramSequenceResetsBeforeTheFirstTwoFilesAndSizesTheLast) {
  file("subreset.btl", 600);
  file("pxb4.btl", 2400);
  file("luv4-500.btl", 9000);
  handshakeOk();
  const std::string n = names({"subreset.btl", "pxb4.btl", "luv4-500.btl"});
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 0, 2, 3, 20, n.data()), 1);
  EXPECT_EQ(link.ops(),
            (std::vector<std::string>{"reset", "write:600", "reset", "write:2400", "protocol",
                                      "write:2", "write:9000", "write:2", "write:2"}));
  // The first two files fill 600 + 2400 = 3000 bytes, so the size word of the last file stands at
  // offset 3000. The final four bytes are the words 251 and 0 that open the handshake.
  const std::string w = link.written();
  EXPECT_EQ(w.substr(3000, 2), le16(9000));
  EXPECT_EQ(w.substr(w.size() - 4), le16(251) + le16(0));
  EXPECT_TRUE(sleeps().empty());
}

// With the repeat flag, b.btl goes out first as an ordinary file, without protocol or size word,
// and then again as the last file with both. A reset count of 0 leaves every reset out.
TEST_F(Boot, RepeatLastSendsTheLastFileTwiceWithTheSizeWordBeforeTheSecond) {
  file("a.btl", 10);
  file("b.btl", 20);
  handshakeOk();
  const std::string n = names({"a.btl", "b.btl"}, 8);
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 1, 0, 2, 8, n.data()), 1);
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"write:10", "write:20", "protocol", "write:2",
                                                  "write:20", "write:2", "write:2"}));
}

// A single write carries at most 32767 bytes: 70000 = 32767 + 32767 + 4466. The size word has 16
// bits, so it holds 70000 - 65536 = 4464.
TEST_F(Boot, LargeLastFileGoesInChunksAndItsSizeWordWraps) {
  file("big.btl", 70000);
  handshakeOk();
  const std::string n = names({"big.btl"});
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 0, 0, 1, 20, n.data()), 1);
  EXPECT_EQ(link.ops(),
            (std::vector<std::string>{"protocol", "write:2", "write:32767", "write:32767",
                                      "write:4466", "write:2", "write:2"}));
  EXPECT_EQ(link.written().substr(0, 2), le16(4464));
}

TEST_F(Boot, NothingHappensWithoutDoIt) {
  file("a.btl", 10);
  const std::string n = names({"a.btl"});
  EXPECT_EQ(SPC_InitSpecPipe(h, 0, 0, 2, 1, 20, n.data()), 0);
  EXPECT_EQ(SPC_InitSpecPipeExt(h, 0, 0, 1, 20, n.data()), 0);
  EXPECT_TRUE(link.calls.empty());
}

// An earlier file that is missing is skipped without any trace on the link. For the last one the
// protocol switch and a size word of 0 have already gone out when the call gives up, and the
// handshake is not started.
TEST_F(Boot, MissingLastFileFailsAfterItsSizeWordButEarlierOnesDoNot) {
  file("b.btl", 20);
  const std::string n = names({"missing.btl", "b.btl", "gone.btl"});
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 0, 0, 3, 20, n.data()), 0);
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"write:20", "protocol", "write:2"}));
  EXPECT_EQ(link.written().substr(20), le16(0));
}

// With a count of 0 the name pointer may be null, and the repeat flag and the reset count have no
// effect.
TEST_F(Boot, EmptyListRunsOnlyTheHandshake) {
  handshakeOk();
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 1, 2, 0, 20, nullptr), 1);
  EXPECT_EQ(link.written(), le16(251) + le16(0));
}

// This variant takes no reset count. Here pxb4.btl gets a reset before it and SubReset.btl one on
// either side, while the last file is sent as in the plain boot.
TEST_F(Boot, ExtendedBootResetsAroundTheResetProgram) {
  file("SubReset.btl", 6);
  file("pxb4.btl", 8);
  file("luv.btl", 10);
  handshakeOk();
  const std::string n = names({"pxb4.btl", "SubReset.btl", "luv.btl"});
  EXPECT_EQ(SPC_InitSpecPipeExt(h, 1, 0, 3, 20, n.data()), 1);
  EXPECT_EQ(link.ops(),
            (std::vector<std::string>{"reset", "write:8", "reset", "write:6", "reset", "protocol",
                                      "write:2", "write:10", "write:2", "write:2"}));
}

// The codes come in pairs of code and value. A code without its value counts as a failed
// handshake, as the ready_without_value row shows.
struct HandshakeCase {
  const char* name;
  std::vector<int> codes;  // 16-bit values the instrument sends
  int16_t result;
  int acknowledgements;  // writes of 252
  size_t waits;
};

class Handshake : public Boot, public ::testing::WithParamInterface<HandshakeCase> {};

// Each read takes most of its time-out, as on a slow link: only the number of "still starting"
// codes decides, not the time they take.
TEST_P(Handshake, EndsOnTheInstrumentsCode) {
  const HandshakeCase& c = GetParam();
  scriptedReadMs() = 1500;
  for (int v : c.codes) link.i16(v);
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 0, 0, 0, 20, nullptr), c.result);
  const std::string w = link.written();
  int acks = 0;
  // Counting starts at byte 4 to skip the opening words 251 and 0. Each later 16-bit word equal to
  // 252 is one acknowledgement.
  for (size_t i = 4; i + 2 <= w.size(); i += 2) acks += w.substr(i, 2) == le16(252);
  EXPECT_EQ(acks, c.acknowledgements);
  EXPECT_EQ(sleeps().size(), c.waits);
  // Each wait is a fixed 3000 ms; the sleeps are recorded, so their number and length can be
  // checked here.
  for (int32_t ms : sleeps()) EXPECT_EQ(ms, 3000);
}

// Builds the given number of "still starting" pairs followed by a ready pair. The second word of
// each pair changes from one to the next, so a result that depended on it would show up. With four
// or more starts the final 250 is never reached.
std::vector<int> repeated251(int times) {
  std::vector<int> v;
  for (int i = 0; i < times; ++i) v.insert(v.end(), {251, i});
  v.insert(v.end(), {250, 0});
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Handshake,
    ::testing::Values(HandshakeCase{"ready", {250, 0}, 1, 0, 0},
                      HandshakeCase{"twice_starting", {251, 1, 251, 2, 250, 3}, 1, 2, 2},
                      HandshakeCase{"other_code", {249, 0}, 0, 0, 0},
                      HandshakeCase{"silent", {}, 0, 0, 0},
                      HandshakeCase{"ready_without_value", {250}, 0, 0, 0},
                      HandshakeCase{"starting_then_silent", {251, 0}, 0, 1, 1},
                      // Three waits at most: a fourth "still starting" ends the handshake.
                      HandshakeCase{"three_starts", repeated251(3), 1, 3, 3},
                      HandshakeCase{"four_starts", repeated251(4), 0, 3, 3},
                      HandshakeCase{"nineteen_starts", repeated251(19), 0, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Write indices count from 0, so index 1 is the word 0 that follows 251. The good reply is queued
// all the same, which leaves the failed write as the only cause of the result 0.
TEST_F(Boot, HandshakeFailsWhenItsSecondWriteFails) {
  link.failWriteAt(1);
  handshakeOk();
  EXPECT_EQ(SPC_InitSpecPipe(h, 1, 0, 0, 0, 20, nullptr), 0);
}

// An identification block as the probe program sends it.
std::string probeBlock(int type, int pixels, int converter, double c0, double c1, double c2,
                       uint32_t minUs, uint32_t maxUs, const std::string& text, size_t size = 268) {
  // The fields sit at fixed byte offsets in a block of zeros, and the block's length goes out in
  // front as a 32-bit word. The text starts at 64, so it may take at most size - 64 bytes, 204 by
  // default; a longer one would lengthen the block beyond the length announced.
  std::string b(size, '\0');
  auto put16 = [&](size_t at, int v) { b.replace(at, 2, le16(v)); };
  put16(0, type);
  put16(2, pixels);
  put16(4, converter);
  b.replace(28, 4, le32(int32_t(minUs)));
  b.replace(32, 4, le32(int32_t(maxUs)));
  const double c[3] = {c0, c1, c2};
  std::memcpy(&b[40], c, 24);
  b.replace(64, text.size(), text);
  return le32(int32_t(size)) + b;
}

class Discovery : public Boot {
 protected:
  InstrumentProbe probe{};
};

// A find code of 5 starts no probe, so nothing is written to the link. The starred fields are
// compared by length, since a C string comparison would need a terminating zero.
TEST_F(Discovery, OrdinaryCodeLeavesThePlaceholders) {
  link.findCodes = {5};
  link.info = "link text";
  EXPECT_EQ(SPC_FindInstrument(h, 0, &probe), 1);
  EXPECT_EQ(probe.Probed, 0);
  EXPECT_EQ(probe.ExtendedBoot, 0);
  EXPECT_EQ(std::string(probe.IdentText, 196), std::string(196, '*'));
  EXPECT_EQ(std::string(probe.BootFiles, 64), std::string(64, '*'));
  EXPECT_STREQ(probe.LinkText, "link text");
  EXPECT_EQ(link.written(), "");
}

TEST_F(Discovery, BuiltInBlockThenProbeSkipsAnInvalidBlockAndUsesTheNext) {
  file("eepinfo.btl", 5000);
  // The code -60 is answered with a reset, the 90-byte block and a second find. The code -70 then
  // leads to another reset, the same block once more and the probe program.
  link.findCodes = {-60, -70};
  link.info = std::string(400, 'i');
  // The first word is the number of blocks that follow. The second block is 300 bytes long, 32
  // more than the usual 268, and those 32 must be read as well for the link to end up empty.
  link.i32(2)
      .bytes(probeBlock(0, 300, 0, 0, 0, 0, 5, 5, "bad"))
      .bytes(probeBlock(2, 1024, 3, 200, 0.5, 0, 2000, 9000, "ident text", 300));
  EXPECT_EQ(SPC_FindInstrument(h, 0, &probe), 1);
  EXPECT_EQ(link.ops(),
            (std::vector<std::string>{"info", "reset", "find", "reset", "write:90", "find", "reset",
                                      "write:90", "write:4096", "write:1"}));
  EXPECT_EQ(link.unread(), 0u) << "the surplus of the long block is read and dropped";
  EXPECT_EQ(probe.Probed, 1);
  EXPECT_EQ(probe.ExtendedBoot, 1);
  EXPECT_EQ(probe.InterfaceKind, 4);
  EXPECT_STREQ(probe.TypeText, "LUVEN-2, 500 kHz");
  EXPECT_STREQ(probe.Description, "LUVEN-2, 500 kHz QTR 1024 Pixel");
  EXPECT_STREQ(probe.IdentText, "ident text");
  EXPECT_STREQ(probe.BootFiles, "subreset.btl,pxb4.btl,LUVEN-2.btl");
  EXPECT_STREQ(probe.ExtraText, "unknown");
  // The link supplies 400 characters, of which 255 are kept along with the terminating zero.
  EXPECT_EQ(std::strlen(probe.LinkText), 255u);
}

// Unknown type and converter numbers do not make discovery fail. Their placeholders, with the
// numbers in them, are joined into TypeText, and no boot files are offered.
TEST_F(Discovery, TypesOutsideTheTables) {
  file("eepinfo.btl", 10);
  link.findCodes = {-70};
  link.i32(1).bytes(probeBlock(7, 512, 9, 1, 0, 0, 1, 2, ""));
  EXPECT_EQ(SPC_FindInstrument(h, 0, &probe), 1);
  EXPECT_STREQ(probe.TypeText, "??? Type: 7??? Type: 9");
  EXPECT_STREQ(probe.BootFiles, "not available");
  EXPECT_EQ(probe.ExtendedBoot, 0);
}

struct ProbeFailure {
  const char* name;
  std::string reply;
};

class ProbeFails : public Discovery, public ::testing::WithParamInterface<ProbeFailure> {};

TEST_P(ProbeFails, WithMinusOne) {
  // The program file has to exist here, because without it the call returns 0 and not -1.
  file("eepinfo.btl", 10);
  link.findCodes = {-70};
  link.bytes(GetParam().reply);
  EXPECT_EQ(SPC_FindInstrument(h, 0, &probe), -1);
}

// The replies break off later and later: no block count, a count of 0, a count without a block,
// and at last whole blocks that are rejected. When no block is usable the result is -1, whereas
// the earlier test with two blocks succeeds on its second.
INSTANTIATE_TEST_SUITE_P(
    Replies, ProbeFails,
    ::testing::Values(ProbeFailure{"no_total", ""}, ProbeFailure{"zero_total", le32(0)},
                      ProbeFailure{"no_block", le32(1)},
                      ProbeFailure{"coefficients_without_pixels",
                                   le32(1) + probeBlock(0, 300, 0, 1, 0, 0, 5, 5, "")},
                      ProbeFailure{"pixels_without_range",
                                   le32(1) + probeBlock(0, 256, 0, 1, 0, 0, 5, 5, "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, MissingProbeProgramGivesZero) {
  link.findCodes = {-70};
  EXPECT_EQ(SPC_FindInstrument(h, 0, &probe), 0);
  // Probed is already set when the program turns out to be missing, so it does not prove that a
  // probe succeeded. The file is looked for before the 90-byte block is sent, hence the empty
  // output.
  EXPECT_EQ(probe.Probed, 1);
  EXPECT_EQ(link.written(), "");
}

TEST_F(Boot, LinkOperationsPassThrough) {
  EXPECT_EQ(OpenInterface(""), 7);
  EXPECT_EQ(CloseInterface(7), 1);
  EXPECT_EQ(CloseAllInterfaces(), 1);
  EXPECT_EQ(SPC_ResetTransputer(7), 1);
  EXPECT_EQ(link.ops(), (std::vector<std::string>{"open", "close", "closeAll", "reset"}));
}

}  // namespace
}  // namespace orvextest
