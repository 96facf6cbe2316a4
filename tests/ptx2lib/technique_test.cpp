// Technique files and loading them onto a channel of the simulated potentiostat.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "libs/ptx2lib/dsp_float.h"
#include "libs/ptx2lib/technique.h"
#include "ptx2_fixture.h"

namespace {

using namespace ptx2;

// Leading blanks and a sign are taken, a trailing blank is not. Values keep their low 32 bits, so
// $FFFFFFFF gives -1 and 4294967296 (2^32) gives 0, while a number too long for 64 bits gives no
// value.
TEST(Ptx2Technique, WordValues) {
  struct Case {
    const char* text;
    std::optional<int32_t> word;
  };
  const Case cases[] = {
      {"12", 12},    {"  -5", -5},      {"+7", 7},
      {"$1F", 31},   {"0x1F", 31},      {"X1f", 31},
      {"-$10", -16}, {"$FFFFFFFF", -1}, {"4294967296", 0},
      {"1.5", {}},   {"", {}},          {"12 ", {}},
      {"abc", {}},   {"$", {}},         {"99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWordValue(c.text), c.word) << c.text;
}

// The character taken is the eighth after the start of the word "version": in "version:5 more"
// that is the 5. Where the word is not found, and "Version" with a capital does not count, the
// eighth character of the line is taken instead, hence the "h" of "abcdefgh4".
TEST(Ptx2Technique, VersionCharacterOfFirstLine) {
  struct Case {
    const char* line;
    const char* version;
  };
  const Case cases[] = {
      {"Technique version 4", "4"}, {"version:5 more", "5"}, {"version  4", ""},
      {"abcdefgh4", "h"},           {"short", ""},           {"Version 4 x", " "},
  };
  // A " " in the table marks a case where the character picked is a blank; the expected result is
  // then empty.
  for (const auto& c : cases)
    EXPECT_EQ(versionOfLine(c.line), std::string(c.version) == " " ? "" : c.version) << c.line;
}

// A line is a name, a tab, a value and one closing semicolon with nothing after it. A caller's
// parameter of the same name wins over the value in the file, so Ei gives 77 and not 12.
TEST(Ptx2Technique, ValueLines) {
  const TEccParamsArrayDyn params = {{"Ei", 77}, {"Ef", 88}};
  EXPECT_EQ(lineWord("Ei\t12;", params), 77);
  EXPECT_EQ(lineWord("\t$1F;", params), 31);
  EXPECT_EQ(lineWord("Other\t-3;", params), -3);
  EXPECT_EQ(lineWord("Ei \t5;", params), 5);  // the file's name is not trimmed
  for (const char* bad : {"x\t1.5;", "noTab;", "x\t1", "x\t1;;", "x\t1; ", "", "\t;"})
    EXPECT_THROW(lineWord(bad, params), EMyException) << bad;
}

// Builds one entry of the caller's table. The zeroed struct keeps Name terminated even when the
// name is cut. The raw bytes of the value are copied without a check, so size must not exceed
// p.Value; for a string, the bytes are those of the pointer, and the text has to outlive the
// entry.
ProtocolParam param(const char* name, uint16_t type, const void* value, size_t size) {
  ProtocolParam p{};
  std::strncpy(p.Name, name, sizeof p.Name - 1);
  p.VarType = type;
  std::memcpy(p.Value, value, size);
  return p;
}

class Ptx2LoadProtocol : public fxtest::Ptx2Test {
 protected:
  void SetUp() override {
    Ptx2Test::SetUp();
    startSim();
    ASSERT_EQ(connect(), 0);
  }
  // Writes a technique file with explicit CR LF line ends, binary mode keeping them as they are,
  // and returns its path. The first line carries the version character.
  std::string file(const std::string& name, const std::vector<std::string>& lines,
                   const char* version = "version 4") {
    std::ofstream out(dir_.file(name), std::ios::binary);
    out << version << "\r\n";
    for (const auto& l : lines) out << l << "\r\n";
    return dir_.file(name);
  }
  // The path length travels in one byte, so a path must stay within 255 characters.
  int32_t load(const std::string& path, const std::vector<ProtocolParam>& params, bool reset,
               bool start, uint8_t channel = 0) {
    static const ProtocolParam none{};  // a null table is refused even when empty
    return Ptx2_LoadProtocol(channel, path.c_str(), static_cast<uint8_t>(path.size()),
                             params.empty() ? &none : params.data(),
                             static_cast<uint16_t>(params.size()), reset, start);
  }
  // The simulator and the library's counters number channels from 1, so the exports' channel 0 is
  // channel 1 here.
  std::vector<std::vector<uint32_t>> sent() { return sim_->messages(1); }
};

TEST_F(Ptx2LoadProtocol, CallerValuesReplaceNamedOnes) {
  const float ei = 1.5f;
  const double ef = -0.25;
  const char* text = "a string";
  // Names in the caller's table are trimmed, so "  Ei " matches "Ei" in the file. The string entry
  // S replaces nothing: the file's 9 is sent.
  const std::vector<ProtocolParam> params = {param("  Ei ", 4, &ei, 4), param("Ef", 5, &ef, 8),
                                             param("S", 8, &text, 8)};
  const auto path = file("cv.ecc", {"Ei\t12;", "\t$1F;", "Ef\t1;", "S\t9;", "Ei \t6;"});
  ASSERT_EQ(load(path, params, true, true), 0);
  const auto m = sent();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], (std::vector<uint32_t>{5}));
  // A block is 16, the offset of its first value, the number of values, then the values. "Ei " in
  // the file is a different name and keeps its 6.
  EXPECT_EQ(m[1], (std::vector<uint32_t>{16, 0, 5, EncodeDspFloat(1.5f), 31, EncodeDspFloat(-0.25f),
                                         9, 6}));
  // The closing message is 17 and the number of techniques loaded; once it is accepted, both
  // counters go back to 0.
  EXPECT_EQ(m[2], (std::vector<uint32_t>{17, 1}));
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 0);
  EXPECT_EQ(gLocalInfo.loadedWords[1], 0);
}

// A message holds 1022 words, three of them the block's head, which leaves 1019 values. The 1020th
// value goes into a second block at offset 1019.
TEST_F(Ptx2LoadProtocol, BlocksOf1019Values) {
  const auto path = file("long.ecc", std::vector<std::string>(1020, "\t1;"));
  ASSERT_EQ(load(path, {}, true, false), 0);
  const auto m = sent();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].size(), 1022u);
  EXPECT_EQ(m[1][1], 0u);
  EXPECT_EQ(m[1][2], 1019u);
  EXPECT_EQ(m[2], (std::vector<uint32_t>{16, 1019, 1, 1}));
  EXPECT_EQ(gLocalInfo.loadedWords[1], 1020);
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 1);
}

TEST_F(Ptx2LoadProtocol, CountersFollowLoads) {
  const auto path = file("two.ecc", {"\t1;", "\t2;"});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(load(path, {}, i == 0, false), 0);
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 3);
  EXPECT_EQ(gLocalInfo.loadedWords[1], 6);
  EXPECT_EQ(sent().back(), (std::vector<uint32_t>{16, 4, 2, 1, 2}));  // offsets go on
  ASSERT_EQ(load(path, {}, false, true), 0);
  // The three loads before and this one make 4 techniques.
  EXPECT_EQ(sent().back(), (std::vector<uint32_t>{17, 4}));
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 0);
  // A failed load keeps the counters it began with (after its reset).
  ASSERT_EQ(load(path, {}, false, false), 0);
  sim_->withChannel(1, [](sim::SimChannel& c) { c.refuseEnd = true; });
  // The block itself is accepted and only the closing message is refused, yet the counters return
  // to 1 technique and 2 words.
  EXPECT_EQ(load(path, {}, false, true), -33);
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 1);
  EXPECT_EQ(gLocalInfo.loadedWords[1], 2);
  // With the reset asked for, the counters are cleared before the failure, so 0 is what remains.
  EXPECT_EQ(load(path, {}, true, true), -33);
  EXPECT_EQ(gLocalInfo.techniqueCount[1], 0);
  EXPECT_EQ(gLocalInfo.loadedWords[1], 0);
}

TEST_F(Ptx2LoadProtocol, FailuresAndTheirCodes) {
  const auto good = file("good.ecc", {"\t1;"});
  EXPECT_EQ(load(dir_.file("missing.ecc"), {}, true, true), -30);
  EXPECT_EQ(Ptx2_LoadProtocol(0, good.c_str(), static_cast<uint8_t>(good.size()), nullptr, 0, 1, 1),
            -4);
  EXPECT_EQ(load(good, {}, true, true, 16), -4);
  EXPECT_EQ(Ptx2_LoadProtocol(0, good.c_str(), 0, nullptr, 0, 1, 1), -4);
  sim_->clearReceived();
  EXPECT_EQ(load(file("v5.ecc", {"\t1;"}, "version 5"), {}, true, true), -31);
  // Now the file says 4 and the instrument 5: a mismatch from either side gives -31.
  sim_->withChannel(1, [](sim::SimChannel& c) { c.techniqueVersion = 5.0f; });
  EXPECT_EQ(load(good, {}, true, true), -31);
  sim_->withChannel(1, [](sim::SimChannel& c) { c.techniqueVersion = 4.0f; });
  EXPECT_EQ(sent().size(), 2u);  // only the version questions
  EXPECT_EQ(load(file("bad.ecc", {"\t1;", "x\t1.5;"}), {}, true, true), -32);
  // A channel near its word limit takes nothing more of a file.
  sim_->clearReceived();
  // Set by hand, so the load below must not ask for a reset, which would clear it. The 400 values
  // would fit in one block, but 16000 + 400 is over the limit, and only the version question goes
  // out.
  gLocalInfo.loadedWords[1] = 16000;
  EXPECT_EQ(load(file("400.ecc", std::vector<std::string>(400, "\t1;")), {}, false, true), -35);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(gLocalInfo.loadedWords[1], 16000);
  // The instrument refuses a block.
  sim_->withChannel(1, [](sim::SimChannel& c) { c.techniqueRefuseAtOffset = 0; });
  // The reset matters here: it brings the offset back from 16000 to 0, the one at which the
  // simulator refuses.
  EXPECT_EQ(load(good, {}, true, true), -33);
}

}  // namespace
