#include "data/data3d.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/app_state.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "platform/file_identity.h"
#include "test_paths.h"

namespace {

using data::Data3D;

// 3 wavelengths x 4 times with values that the text form's decimals alone would not give back.
Data3D smallSet() {
  Data3D d;
  d.Wavelengths = {400, 450.125, 500};
  d.Times = {0, 0.001, 0.0025, 1.5};
  d.Values = {0.0078125, -1.5, 2,   1e-7,        // 400 nm
              0.0234375, 3.25, 100, 12345.6789,  // 450.125 nm
              1,         2,    3,   4};
  d.Header.Comment = "  first line\r\nsecond, line  ";
  d.Header.SfTitle = "HVX-62";
  d.Header.SfConfig = "cfg ";
  d.Header.SfSequence = "phase 1\r\n phase 2";
  return d;
}

std::string floats(std::initializer_list<float> values) {
  std::string s;
  for (float f : values) {
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
  }
  return s;
}

class Data3DFiles : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
};

// The text form writes numbers in the user's decimal mark; the reader takes either.
class Data3DTextForm : public Data3DFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(Data3DTextForm, MatchesTheLayoutAndReadsBack) {
  const std::string mark = GetParam();
  core::gDecimalSeparator = mark;
  const std::string path = dir.file("set.fx3a");
  data::gSaveOptions.SaveAsAscii3D = -1;
  ASSERT_TRUE(data::Save3DFile(path, smallSet(), "s", "UA"));

  EXPECT_EQ(
      fxtest::ReadBytes(path),
      fxtest::ReadBytes(fxtest::FixturePath(mark == "," ? "set_3x4_comma.fx3a" : "set_3x4.fx3a")));
  // The format line: a quote, the words two blanks apart, one blank, two quotes.
  EXPECT_NE(fxtest::ReadBytes(path).find("\r\n\"_FORMAT  WaveLength  time  Value \"\"\r\n"),
            std::string::npos);

  // Read back in the other locale: the file carries its own mark.
  core::gDecimalSeparator = mark == "," ? "." : ",";
  Data3D back;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(path, back, timeUnit, valueUnit));
  EXPECT_EQ(timeUnit, "s");
  EXPECT_EQ(valueUnit, "UA");
  // Each number as the set holds it: the decimals of the form where they give it back, else the
  // digits it needs (450.125 nm, a value of 1e-7 that six decimals made 0).
  EXPECT_EQ(back.Wavelengths, smallSet().Wavelengths);
  EXPECT_EQ(back.Times, smallSet().Times);
  EXPECT_EQ(back.Values, smallSet().Values);
  // Only the first comment line is kept; the stopped-flow texts come back in their order.
  EXPECT_EQ(back.Header.Comment, "first line");
  EXPECT_EQ(back.Header.SfTitle, "HVX-62");
  EXPECT_EQ(back.Header.SfConfig, "cfg");
  EXPECT_EQ(back.Header.SfSequence, "phase 1\r\nphase 2");

  std::string probeTime, probeValue;
  ASSERT_TRUE(data::Get3DFileUnits(path, probeTime, probeValue));
  EXPECT_EQ(probeTime, "s");
  EXPECT_EQ(probeValue, "UA");

  // Files written with a closing quote after "Value" read the same.
  std::string older = fxtest::ReadBytes(path);
  older.replace(older.find("Value \"\""), 8, "Value\" \"\"");
  fxtest::WriteBytes(path, older);
  Data3D again;
  ASSERT_TRUE(data::Read3DFile(path, again, timeUnit, valueUnit));
  EXPECT_EQ(again.Values, back.Values);
  EXPECT_EQ(timeUnit, "s");
}

INSTANTIATE_TEST_SUITE_P(Marks, Data3DTextForm, ::testing::Values(".", ","));

// The text form is read once: the identity kept for later saves comes from the bytes the reader
// read, and tells a change of permissions from a rewrite of the same length with the file's
// times put back.
TEST_F(Data3DFiles, TextIsReadOnceAndKeepsWhatItRead) {
  Data3D d;
  d.Wavelengths.resize(50);
  d.Times.resize(4000);
  for (std::size_t w = 0; w < d.Wavelengths.size(); ++w) d.Wavelengths[w] = 400 + w;
  for (std::size_t t = 0; t < d.Times.size(); ++t) d.Times[t] = 0.001 * t;
  d.Values.assign(d.Wavelengths.size() * d.Times.size(), 0.25);
  const std::string path = dir.file("set.txt");
  ASSERT_TRUE(data::Write3DTextFile(path, d, "s", "UA"));
  const std::string bytes = fxtest::ReadBytes(path);
  Data3D back;
  std::string t, v;
  const std::int64_t before = fxtest::BytesReadSoFar();
  ASSERT_GE(before, 0);
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_LT(fxtest::BytesReadSoFar() - before, static_cast<std::int64_t>(bytes.size()) * 3 / 2);
  platform::FileIdentity kept = back.Header.Source;
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(platform::StillAsKnown(kept, path));
  std::string other = bytes;
  const std::size_t at = other.rfind("0.25");
  ASSERT_NE(at, std::string::npos);
  other[at + 3] = '6';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
  EXPECT_FALSE(platform::StillAsKnown(kept, path));
}

TEST_F(Data3DFiles, TextWithoutTitleWritesNoStoppedFlowLines) {
  Data3D d = smallSet();
  d.Header.SfTitle.clear();
  d.Header.Comment.clear();
  const std::string path = dir.file("plain.fx3a");
  ASSERT_TRUE(data::Write3DTextFile(path, d, "ms", "Volts"));
  const std::string bytes = fxtest::ReadBytes(path);
  EXPECT_EQ(bytes.find("_HVX"), std::string::npos);
  EXPECT_EQ(bytes.find("_COMMENT"), std::string::npos);
  Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(t, "ms");
  EXPECT_EQ(v, "Volts");
  EXPECT_EQ(back.Header.SfSequence, "");
}

TEST_F(Data3DFiles, BinaryMatchesTheLayoutAndReadsBack) {
  Data3D d = smallSet();
  d.Header.Comment = "first line";
  const std::string path = dir.file("set.dat");
  ASSERT_TRUE(data::Save3DFile(path, d, "s", "UA"));
  const std::string bytes = fxtest::ReadBytes(path);
  ASSERT_EQ(bytes.size(), 335u);
  EXPECT_EQ(bytes, fxtest::ReadBytes(fxtest::FixturePath("set_3x4.dat")));
  std::string text = "HVX-62first line";
  text.resize(160, ' ');

  Data3D back;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(path, back, timeUnit, valueUnit));
  EXPECT_EQ(timeUnit, "s");
  EXPECT_EQ(valueUnit, "UA");
  EXPECT_EQ(back.Header.XUnit, "s");
  EXPECT_EQ(back.Header.YUnit, "UA");
  // The whole 160 characters, title included, become the comment.
  EXPECT_EQ(back.Header.Comment, text);
  EXPECT_EQ(back.Header.SfTitle, "");
  ASSERT_EQ(back.Values.size(), d.Values.size());
  for (std::size_t i = 0; i < d.Values.size(); ++i)
    EXPECT_EQ(back.Values[i], static_cast<float>(d.Values[i])) << i;
  EXPECT_EQ(back.Times[2], 0.0025f);
  EXPECT_EQ(back.Wavelengths[1], 450.125);
}

struct UnitCase {
  const char* written;
  double largest;
  const char* loaded;
  const char* probed;
};

class Data3DBinaryUnits : public Data3DFiles, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(Data3DBinaryUnits, FlagAndValuesGiveTheUnit) {
  const UnitCase& c = GetParam();
  Data3D d = smallSet();
  d.Values.assign(d.Values.size(), 1.0);
  d.Values[5] = c.largest;
  const std::string path = dir.file("units.dat");
  ASSERT_TRUE(data::Write3DBinaryFile(path, d, c.written));
  Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(v, c.loaded);
  ASSERT_TRUE(data::Get3DFileUnits(path, t, v));
  EXPECT_EQ(t, "s");
  EXPECT_EQ(v, c.probed);
}

INSTANTIATE_TEST_SUITE_P(Table, Data3DBinaryUnits,
                         ::testing::Values(UnitCase{"UA", 50, "UA", "UA"},
                                           UnitCase{"Volts", 10, "Volts", "Counts"},
                                           UnitCase{"Volts", 10.5, "Counts", "Counts"},
                                           UnitCase{"mV", 2, "Volts", "Counts"}));

TEST_F(Data3DFiles, BinaryFromAnotherWriterSkipsItsFloatsBeforeEachTime) {
  // 2 times, 1 wavelength, k = 2 floats before each time.
  std::string bytes = "0\r\n" + floats({3, 2, 1, 2, 4, 0, 0}) + std::string(13 * 4, '\0');
  bytes += std::string(160, ' ');
  bytes += floats({600});
  bytes += floats({0.5f, 0.25f});
  bytes += floats({9, 9, 0.1f, 9, 9, 0.2f});
  const std::string path = dir.file("k2.dat");
  fxtest::WriteBytes(path, bytes);
  Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(back.Times, (std::vector<double>{0.1f, 0.2f}));
  EXPECT_EQ(back.Values, (data::Matrix{0.5, 0.25}));
  // Bytes after the last time belong to the file's digest too.
  fxtest::WriteBytes(path, bytes + "tail");
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_TRUE(back.Header.Source.ContentsKnown);
  EXPECT_EQ(back.Header.Source.Contents, platform::KeptIdentityOfFile(path).Contents);
}

// Binary sets of shapes around the reader's units of work (bands of up to 64 wavelengths, fewer
// for long series, taken four spectra at a time, parts of 2^16 floats; with several threads a
// part of the file per thread, the threads taking the bands in turn), each read by one thread
// and by four whatever the machine: every value, a NaN too, lands at its wavelength and time,
// whatever the remainders (a last band of fewer than four wavelengths, or of more but not a
// multiple of four, spectra counts not a multiple of four, a file not shared evenly among the
// threads, fewer bands than threads), and the one value above 10, in the file's last part
// (another thread's), still tells counts from volts. Sets of whole lines of spectra (a multiple of
// eight) from 2^17 values on have their rows written straight to memory: at that size exactly,
// and with wavelengths left over after the groups of eight.
struct BinaryShape {
  std::size_t wavelengths, times;
};

class Data3DBinaryShapes : public Data3DFiles,
                           public ::testing::WithParamInterface<std::tuple<BinaryShape, unsigned>> {
};

TEST_P(Data3DBinaryShapes, EveryValueAtItsPlace) {
  const auto [shape, threads] = GetParam();
  data::testing::SetData3DReadThreads(threads);
  Data3D d;
  d.Wavelengths.resize(shape.wavelengths);
  d.Times.resize(shape.times);
  for (std::size_t w = 0; w < shape.wavelengths; ++w) d.Wavelengths[w] = 200 + 0.5 * w;
  for (std::size_t t = 0; t < shape.times; ++t) d.Times[t] = 0.001 * t;
  d.Values.resize(shape.wavelengths * shape.times);
  for (std::size_t w = 0; w < shape.wavelengths; ++w)
    for (std::size_t t = 0; t < shape.times; ++t) d.value(w, t) = w * 1e-3 + t * 1e-6 - 5;
  d.value(shape.wavelengths / 2, shape.times / 3) = std::nan("");
  d.Values.back() = 12;  // in the file's last spectrum, at its last wavelength
  const std::string path = dir.file("shape.dat");
  ASSERT_TRUE(data::Write3DBinaryFile(path, d, "Volts"));

  Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(v, "Counts");
  ASSERT_EQ(back.Wavelengths.size(), shape.wavelengths);
  ASSERT_EQ(back.Times.size(), shape.times);
  ASSERT_EQ(back.Values.size(), d.Values.size());
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < d.Values.size(); ++k) {
    const double want = static_cast<float>(d.Values[k]);
    if (std::isnan(want) ? !std::isnan(back.Values[k]) : back.Values[k] != want) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(back.Times.back(), static_cast<float>(d.Times.back()));
  EXPECT_EQ(back.Wavelengths.back(), static_cast<float>(d.Wavelengths.back()));
  // The source kept is the file's identity with the digest of its whole contents.
  const platform::FileIdentity kept = platform::KeptIdentityOfFile(path);
  EXPECT_TRUE(back.Header.Source == kept);
  EXPECT_TRUE(back.Header.Source.ContentsKnown);
  EXPECT_EQ(back.Header.Source.Contents, kept.Contents);
}

std::string shapeName(const ::testing::TestParamInfo<std::tuple<BinaryShape, unsigned>>& info) {
  const BinaryShape shape = std::get<0>(info.param);
  return std::to_string(shape.wavelengths) + "x" + std::to_string(shape.times) + "_" +
         std::to_string(std::get<1>(info.param)) + "threads";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Data3DBinaryShapes,
    ::testing::Combine(::testing::Values(BinaryShape{1, 1}, BinaryShape{17, 3}, BinaryShape{16, 33},
                                         BinaryShape{1024, 259}, BinaryShape{35, 7919},
                                         BinaryShape{1027, 4203}, BinaryShape{1027, 2053},
                                         BinaryShape{5, 420001}, BinaryShape{64, 2048},
                                         BinaryShape{1027, 1024}),
                       ::testing::Values(1u, 4u)),
    shapeName);

// Every float of a binary file becomes the double that converting it gives, bit for bit, whichever
// way its rows are written: lines streamed to memory (2^17 values of whole lines, with wavelengths
// left over after the groups of eight), lines written through the cache (just under that size, or
// spectra one more or one fewer than a multiple of eight), and the fours and single values of a
// small set. Signed zeros, subnormals, infinities and NaNs
// with a payload or a sign are placed so that each way gets every one of them.
TEST_F(Data3DFiles, BinaryValuesKeepTheirBitsWhicheverWayTheRowsAreWritten) {
  const std::uint32_t specials[] = {0x80000000u, 0x00000000u, 0x00000001u, 0x007fffffu, 0x80000001u,
                                    0x7fc12345u, 0x7f800001u, 0xffc00001u, 0x7f800000u, 0xff800000u,
                                    0x7f7fffffu, 0x80800000u, 0x3f800000u};
  constexpr std::size_t kSpecials = std::size(specials);
  const BinaryShape shapes[] = {{64, 2048},  {1027, 1024}, {63, 2080},
                                {128, 1025}, {129, 1023},  {13, 7}};
  for (const BinaryShape& shape : shapes) {
    const std::size_t nW = shape.wavelengths, nT = shape.times;
    // In the file, spectrum after spectrum; a prime step puts each special on every path.
    std::vector<float> file(nW * nT);
    for (std::size_t k = 0; k < file.size(); ++k) {
      const std::uint32_t bits =
          k % 3 == 0 ? specials[(k / 3) % kSpecials] : std::bit_cast<std::uint32_t>(0.5f + k);
      file[k] = std::bit_cast<float>(bits);
    }
    std::string bytes = "0\r\n" +
                        floats({3, static_cast<float>(nT), static_cast<float>(nW), 0, 4, 0, 0}) +
                        std::string(13 * 4, '\0') + std::string(160, ' ');
    for (std::size_t w = 0; w < nW; ++w) bytes += floats({200.0f + w});
    bytes.append(reinterpret_cast<const char*>(file.data()), file.size() * sizeof(float));
    for (std::size_t t = 0; t < nT; ++t) bytes += floats({0.001f * t});
    const std::string path = dir.file("bits.dat");
    fxtest::WriteBytes(path, bytes);
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::to_string(nW) + "x" + std::to_string(nT) + ", " + std::to_string(threads) +
                   " threads");
      data::testing::SetData3DReadThreads(threads);
      Data3D back;
      std::string t, v;
      ASSERT_TRUE(data::Read3DFile(path, back, t, v));
      ASSERT_EQ(back.Values.size(), file.size());
      std::size_t wrong = 0, first = file.size();
      for (std::size_t s = 0; s < nT; ++s) {
        for (std::size_t w = 0; w < nW; ++w) {
          const volatile float f = file[s * nW + w];  // converted here as the processor does
          const double want = f;
          if (std::bit_cast<std::uint64_t>(back.value(w, s)) !=
              std::bit_cast<std::uint64_t>(want)) {
            if (wrong++ == 0) first = s * nW + w;
          }
        }
      }
      EXPECT_EQ(wrong, 0u) << "first at spectrum " << first / nW << ", wavelength " << first % nW;
    }
  }
  data::testing::SetData3DReadThreads(0);
}

// A set read while its caller waits: the caller's `waiting` runs on the caller's thread, at least
// once, with a progress that only grows, and the set comes out as a read by the caller gives it, whichever form and however many
// threads share the read.
TEST_F(Data3DFiles, ReadWhileTheCallerWaitsGivesTheSameSet) {
  Data3D d;
  for (int w = 0; w < 600; ++w) d.Wavelengths.push_back(300 + 0.5 * w);
  for (int t = 0; t < 1500; ++t) d.Times.push_back(0.002 * t);
  d.Values.resize(d.Wavelengths.size() * d.Times.size());
  for (std::size_t k = 0; k < d.Values.size(); ++k) d.Values[k] = std::sin(0.001 * k) * 12;
  d.Header.Comment = "large";
  const std::string binary = dir.file("large.dat"), text = dir.file("small.fx3a");
  ASSERT_TRUE(data::Write3DBinaryFile(binary, d, "Volts"));
  ASSERT_TRUE(data::Write3DTextFile(text, smallSet(), "s", "mdeg"));
  const std::thread::id caller = std::this_thread::get_id();
  for (const std::string& path : {binary, text}) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(path + ", " + std::to_string(threads) + " threads");
      data::testing::SetData3DReadThreads(threads);
      Data3D byCaller, whileWaiting;
      std::string t1, v1, t2, v2;
      ASSERT_TRUE(data::Read3DFile(path, byCaller, t1, v1));
      int waits = 0, lastPercent = 0;
      bool elsewhere = false, backwards = false;
      ASSERT_TRUE(data::Read3DFileWaiting(path, whileWaiting, t2, v2, [&](int percent) {
        ++waits;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        backwards = backwards || percent < lastPercent || percent > 100;
        lastPercent = percent;
      }));
      EXPECT_GE(waits, 1);
      EXPECT_FALSE(elsewhere);
      EXPECT_FALSE(backwards) << "the progress went back or past 100";
      EXPECT_EQ(t2, t1);
      EXPECT_EQ(v2, v1);
      EXPECT_EQ(whileWaiting.Wavelengths, byCaller.Wavelengths);
      EXPECT_EQ(whileWaiting.Times, byCaller.Times);
      EXPECT_EQ(whileWaiting.Values, byCaller.Values);
      EXPECT_EQ(whileWaiting.Header.Comment, byCaller.Header.Comment);
      EXPECT_TRUE(whileWaiting.Header.Source == byCaller.Header.Source);
    }
  }
  data::testing::SetData3DReadThreads(0);
}

// Another program rewrites the last quarter of a binary set's values in place while the set is read
// by several threads, on a file system that keeps whole seconds, so that the file's times stay as
// they were: the helpers take chunks from the end, and one read before the rewrite holds the old
// values. The identity kept must then not call the file now on the disk the one read, or a later
// save over it would not ask.
struct RewriteDuringRead {
  std::mutex mutex;
  std::condition_variable helperRead;
  const char* path = nullptr;
  std::size_t from = 0, bytes = 0;  // the values' place in the file
  bool rewritten = false;
};
RewriteDuringRead gRewrite;

// The caller waits at its first chunk until a helper has read one of its own and rewritten the
// values of the last quarter of the spectra.
void RewriteOnAHelpersChunk(bool caller) {
  std::unique_lock<std::mutex> lock(gRewrite.mutex);
  if (caller) {
    gRewrite.helperRead.wait(lock, [] { return gRewrite.rewritten; });
    return;
  }
  if (gRewrite.rewritten) return;
  const std::vector<float> other(gRewrite.bytes / sizeof(float), 7.5f);
  const int fd = ::open(gRewrite.path, O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!::pwrite(fd, other.data(), gRewrite.bytes, static_cast<off_t>(gRewrite.from));
    ::close(fd);
  }
  gRewrite.rewritten = true;
  gRewrite.helperRead.notify_all();
}

TEST_F(Data3DFiles, ARewriteDuringASharedReadIsNotTakenForTheFileRead) {
  const std::int64_t resolution = platform::SetFileTimeResolution(1000000000);
  Data3D d;
  d.Wavelengths.resize(256);
  d.Times.resize(4096);  // 16 chunks of 256 spectra
  for (std::size_t w = 0; w < d.Wavelengths.size(); ++w) d.Wavelengths[w] = 300 + w;
  for (std::size_t t = 0; t < d.Times.size(); ++t) d.Times[t] = 0.001 * t;
  d.Values.assign(d.Wavelengths.size() * d.Times.size(), 0.5);
  const std::string path = dir.file("rewritten.dat");
  gRewrite.path = path.c_str();
  gRewrite.bytes = d.Values.size() * sizeof(float) / 4;
  gRewrite.from = 243 + d.Wavelengths.size() * sizeof(float) + 3 * gRewrite.bytes;
  data::testing::SetData3DReadThreads(4);
  data::testing::SetData3DChunkReadFunction(RewriteOnAHelpersChunk);
  bool sameSecond = false;
  for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
    ASSERT_TRUE(data::Write3DBinaryFile(path, d, "Volts"));
    const platform::FileIdentity written = platform::IdentityOfFile(path);
    gRewrite.rewritten = false;
    Data3D back;
    std::string t, v;
    ASSERT_TRUE(data::Read3DFile(path, back, t, v));
    ASSERT_TRUE(gRewrite.rewritten);
    sameSecond = platform::IdentityOfFile(path) == written;
    if (!sameSecond) continue;
    // Part of what was read of the last quarter is the old values: the file is not as read.
    std::size_t old = 0;
    for (std::size_t w = 0; w < d.Wavelengths.size(); ++w)
      for (std::size_t at = d.Times.size() * 3 / 4; at < d.Times.size(); ++at)
        old += back.value(w, at) == 0.5;
    ASSERT_GT(old, 0u);
    EXPECT_FALSE(platform::StillAsKnown(back.Header.Source, path))
        << "the file now on the disk is taken for the one read";
  }
  EXPECT_TRUE(sameSecond) << "no rewrite landed within the second";
  data::testing::SetData3DChunkReadFunction(nullptr);
  platform::SetFileTimeResolution(resolution);
}

// A binary file cut short while its values are read (after the first chunk any thread read, each
// thread holding at that point): the read fails, and the set and the units handed in stay as they
// were, whether the caller reads or waits, alone or with helpers.
struct CutDuringRead {
  std::mutex mutex;
  const char* path = nullptr;
  off_t keep = 0;
  bool cut = false;
};
CutDuringRead gCut;

void CutAtTheFirstChunk(bool) {
  std::lock_guard<std::mutex> lock(gCut.mutex);
  if (!gCut.cut) gCut.cut = ::truncate(gCut.path, gCut.keep) == 0;
}

TEST_F(Data3DFiles, AFileCutShortDuringTheReadLeavesTheSetAsItWas) {
  Data3D d;
  d.Wavelengths.resize(256);
  d.Times.resize(4096);  // 16 chunks of 256 spectra
  for (std::size_t w = 0; w < d.Wavelengths.size(); ++w) d.Wavelengths[w] = 300 + w;
  for (std::size_t t = 0; t < d.Times.size(); ++t) d.Times[t] = 0.001 * t;
  d.Values.assign(d.Wavelengths.size() * d.Times.size(), 0.5);
  const std::string path = dir.file("cut.dat");
  gCut.path = path.c_str();
  gCut.keep = static_cast<off_t>(243 + d.Wavelengths.size() * sizeof(float) +
                                 256 * d.Wavelengths.size() * sizeof(float));
  data::testing::SetData3DChunkReadFunction(CutAtTheFirstChunk);
  for (const bool waiting : {false, true}) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(waiting ? "waiting, " : "by the caller, ") +
                   std::to_string(threads) + " threads");
      data::testing::SetData3DReadThreads(threads);
      ASSERT_TRUE(data::Write3DBinaryFile(path, d, "Volts"));
      gCut.cut = false;
      Data3D kept = smallSet();
      std::string t = "keep", v = "keep";
      EXPECT_FALSE(waiting ? data::Read3DFileWaiting(path, kept, t, v, [](int) {})
                           : data::Read3DFile(path, kept, t, v));
      EXPECT_TRUE(gCut.cut);
      EXPECT_EQ(kept.Values, smallSet().Values);
      EXPECT_EQ(kept.Times, smallSet().Times);
      EXPECT_EQ(kept.Wavelengths, smallSet().Wavelengths);
      EXPECT_EQ(kept.Header.Comment, smallSet().Header.Comment);
      EXPECT_EQ(t, "keep");
      EXPECT_EQ(v, "keep");
    }
  }
  data::testing::SetData3DChunkReadFunction(nullptr);
  data::testing::SetData3DReadThreads(0);
}

// Text sets that the reading rules alone would not rebuild.
struct TextCase {
  const char* name;
  const char* data;  // lines after "_DATA"
  std::vector<double> wavelengths;
  std::vector<double> times;
  data::Matrix values;
};

class Data3DTextShapes : public Data3DFiles, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Data3DTextShapes, ReadBack) {
  const TextCase& c = GetParam();
  const std::string path = dir.file("shape.fx3a");
  fxtest::WriteBytes(path, std::string("\"FLUX-ORA 3D TEXT FILE\"\r\n\"_UNITX\ts\"\r\n"
                                       "\"_UNITY\tUA\"\r\n\"_DATA\"\r\n") +
                               c.data);
  Data3D back;
  std::string t, v;
  ASSERT_TRUE(data::Read3DFile(path, back, t, v));
  EXPECT_EQ(back.Wavelengths, c.wavelengths);
  EXPECT_EQ(back.Times, c.times);
  EXPECT_EQ(back.Values, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Data3DTextShapes,
    ::testing::Values(
        TextCase{"OneWavelength",
                 "500\t0\t1\r\n500\t1\t2\r\n500\t2\t3\r\n",
                 {500},
                 {0, 1, 2},
                 {1, 2, 3}},
        TextCase{"FirstWavelengthZero",
                 "0\t0\t1\r\n0\t1\t2\r\n5\t0\t3\r\n5\t1\t4\r\n",
                 {0, 5},
                 {0, 1},
                 {1, 2, 3, 4}},
        TextCase{"OneLine", "0\t0\t7\r\n", {0}, {0}, {7}},
        TextCase{"LfOnlyAndTrailingBlankLines", "1\t0\t1\n2\t0\t2\n\n\n", {1, 2}, {0}, {1, 2}},
        // Blanks before the wavelength lead the line: they are no empty field.
        TextCase{"LinesLedByATabOrBlanks",
                 "\t500\t0\t1\r\n  500\t1\t2\r\n \t600\t0\t3\r\n\t600\t1\t4\r\n",
                 {500, 600},
                 {0, 1},
                 {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files no reader may accept: each must give false, leave the set alone and not hang; a text
// file refused for a line of other fields, or for a wavelength or a time single precision cannot
// hold, says which.
struct BadCase {
  const char* name;
  std::string bytes;
  std::string why = {};
};

class Data3DRefused : public Data3DFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Data3DRefused, LeavesTheSetAlone) {
  const std::string path = dir.file("bad");
  fxtest::WriteBytes(path, GetParam().bytes);
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "read while the caller waits" : "read by the caller");
    Data3D d = smallSet();
    std::string t = "keep", v = "keep", why;
    EXPECT_FALSE(waiting ? data::Read3DFileWaiting(
                               path, d, t, v, [](int) {}, &why)
                         : data::Read3DFile(path, d, t, v, &why));
    EXPECT_EQ(why, GetParam().why);
    EXPECT_EQ(d.Values, smallSet().Values);
    EXPECT_EQ(t, "keep");
    EXPECT_EQ(v, "keep");
  }
}

const std::string kTextHead =
    "\"FLUX-ORA 3D TEXT FILE\"\r\n\"_UNITX\ts\"\r\n\"_UNITY\tUA\"\r\n\"_DATA\"\r\n";
const std::string kBinaryHead =
    "0\r\n" + floats({3, 2, 2, 1, 4, 0, 0}) + std::string(13 * 4, '\0') + std::string(160, ' ');

INSTANTIATE_TEST_SUITE_P(
    Table, Data3DRefused,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"Garbage", "hello\r\nworld\r\n"},
        BadCase{"EndBeforeUnits", "\"FLUX-ORA 3D TEXT FILE\"\r\n\"_COMMENT\"\t\"x\"\r\n"},
        BadCase{"EndBeforeData",
                "\"FLUX-ORA 3D TEXT FILE\"\r\n\"_UNITX\ts\"\r\n\"_UNITY\tUA\"\r\n"},
        BadCase{"NoDataLines", kTextHead},
        BadCase{"ShortBlock", kTextHead + "1\t0\t1\r\n1\t1\t2\r\n2\t0\t3\r\n"},
        BadCase{"ShortMiddleBlock",
                kTextHead + "1\t0\t1\r\n1\t1\t2\r\n2\t0\t3\r\n3\t0\t4\r\n3\t1\t5\r\n"},
        BadCase{"LongBlock", kTextHead + "1\t0\t1\r\n2\t0\t3\r\n2\t1\t4\r\n"},
        BadCase{"OneTab", kTextHead + "1\t0\t1\r\n1\t2\r\n",
                "Data line 2 of the file, 1\t2, is not a wavelength, a time and a value "
                "separated by TABs."},
        BadCase{"TimeBeyondSingles", kTextHead + "1\t0\t1\r\n1\t1e39\t2\r\n",
                "The value 1e39 of the time on data line 2 lies beyond the range of "
                "single-precision numbers."},
        BadCase{"WavelengthThatWouldBe0", kTextHead + "1e-46\t0\t1\r\n",
                "The value 1e-46 of the wavelength on data line 1 is too small for single "
                "precision, which would keep it as 0."},
        BadCase{"LinesAfterBlank", kTextHead + "1\t0\t1\r\n\r\n1\t1\t2\r\n"},
        BadCase{"BinaryTruncated", kBinaryHead + floats({1, 2, 3, 4, 5, 6, 1})},
        BadCase{"BinaryHugeCounts", "0\r\n" + floats({3, 1e9f, 1e9f, 1, 4, 0, 0}) +
                                        std::string(13 * 4 + 160, ' ') + floats({1, 2, 3})},
        BadCase{"BinaryNegativeCount",
                "0\r\n" + floats({3, -2, 2, 1, 4, 0, 0}) + std::string(13 * 4 + 160 + 64, ' ')},
        BadCase{"BinaryNotANumber", "0\r\n" + floats({3, 2, std::nanf(""), 1, 4, 0, 0}) +
                                        std::string(13 * 4 + 160 + 64, ' ')},
        BadCase{"BinaryShortHeader", "0\r\n" + floats({3, 1, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

// The text form writes the decimals it always has where they give back what the set keeps (its
// values as single precision holds them), else the digits they need: a time of 0.1 us is no 0,
// nor are times 0.4 us apart one time.
TEST_F(Data3DFiles, TextGivesBackWhatItsDecimalsWouldRoundAway) {
  Data3D d;
  d.Wavelengths = {400.125f, 500};
  d.Times = {0, 1e-7, 5e-7, 1};
  d.Values = {0.5, 1.5e-7f, 0.1234567f, 1e-40, 2, 3, 4, 5};
  for (const char* mark : {".", ","}) {
    SCOPED_TRACE(mark);
    core::gDecimalSeparator = mark;
    const std::string path = dir.file("fine.fx3a");
    ASSERT_TRUE(data::Write3DTextFile(path, d, "s", "UA"));
    Data3D back;
    std::string t, v;
    ASSERT_TRUE(data::Read3DFile(path, back, t, v));
    ASSERT_EQ(back.Times.size(), d.Times.size());
    ASSERT_EQ(back.Values.size(), d.Values.size());
    for (std::size_t i = 0; i < d.Times.size(); ++i)
      EXPECT_TRUE(core::ReadsBackAs(back.Times[i], d.Times[i])) << back.Times[i];
    for (std::size_t i = 0; i < d.Wavelengths.size(); ++i)
      EXPECT_TRUE(core::ReadsBackAs(back.Wavelengths[i], d.Wavelengths[i])) << back.Wavelengths[i];
    for (std::size_t i = 0; i < d.Values.size(); ++i)
      EXPECT_TRUE(core::ReadsBackAs(back.Values[i], d.Values[i])) << back.Values[i];
    // What six decimals give back is written as it was: the time of 1 s, the value 0.5.
    EXPECT_NE(fxtest::ReadBytes(path).find("\r\n500\t1\t5\r\n"), std::string::npos);
    EXPECT_NE(fxtest::ReadBytes(path).find("\t0\t0" + std::string(mark) + "5\r\n"),
              std::string::npos);
  }
  core::gDecimalSeparator = ".";
}

TEST_F(Data3DFiles, ProbeRefusesWhatTheLoaderRefuses) {
  std::string t, v;
  EXPECT_FALSE(data::Get3DFileUnits(dir.file("missing"), t, v));
  const std::string path = dir.file("p");
  fxtest::WriteBytes(path, "\"FLUX-ORA 3D TEXT FILE\"\r\n\"_FORMAT\"\r\n");
  EXPECT_FALSE(data::Get3DFileUnits(path, t, v));
  fxtest::WriteBytes(path, kBinaryHead);
  EXPECT_FALSE(data::Get3DFileUnits(path, t, v));
  // A text header is enough for the probe, data lines or not.
  fxtest::WriteBytes(path, kTextHead);
  ASSERT_TRUE(data::Get3DFileUnits(path, t, v));
  EXPECT_EQ(v, "UA");
}

TEST_F(Data3DFiles, FailedWriteKeepsTheOldFile) {
  const std::string path = dir.file("keep.dat");
  fxtest::WriteBytes(path, "old");
  Data3D empty;
  EXPECT_FALSE(data::Save3DFile(path, empty, "s", "UA"));
  data::gSaveOptions.SaveAsAscii3D = -1;
  EXPECT_FALSE(data::Save3DFile(dir.file("no/such/folder.fx3a"), smallSet(), "s", "UA"));
  EXPECT_EQ(fxtest::ReadBytes(path), "old");
}

struct IndexCase {
  bool wavelength;
  float x;
  bool exact;
  std::int32_t expected;
};

class AxisIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(AxisIndex, Table) {
  const IndexCase& c = GetParam();
  const std::vector<double> times = {0, 1, 2, 3}, wavelengths = {500, 501, 502};
  const std::int32_t got = c.wavelength ? data::FindWavelengthIndex(wavelengths, c.x, c.exact)
                                        : data::FindTimeIndex(times, c.x, c.exact);
  EXPECT_EQ(got, c.expected) << (c.wavelength ? "wavelength " : "time ") << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AxisIndex,
    ::testing::Values(IndexCase{false, 1.5f, false, 1}, IndexCase{false, 1.5f, true, 2},
                      IndexCase{false, 7, false, 2}, IndexCase{false, 7, true, 3},
                      IndexCase{false, 2, false, 2}, IndexCase{false, -1, false, 0},
                      IndexCase{true, 501, false, 1}, IndexCase{true, 501, true, 1},
                      IndexCase{true, 500.98f, false, 1}, IndexCase{true, 500, false, 0},
                      IndexCase{true, 501.5f, false, 1}, IndexCase{true, 600, false, 1}));

// Only the reader, which writes every value, may leave a matrix's values unset: a matrix sized
// anywhere else (a processing, a test, a later reader) gets zeros as from any vector, even in
// memory that held other values before.
TEST(MatrixStorage, SizedAnywhereButByTheReaderItHoldsZeros) {
  for (const std::size_t n : {std::size_t{7}, std::size_t{1} << 12, std::size_t{1} << 17}) {
    {
      data::Matrix dirty;
      dirty.resizeForOverwrite(n);
      std::fill(dirty.begin(), dirty.end(), -3.5);
    }
    const data::Matrix counted(n);
    data::Matrix grown(3, 1.0);
    grown.resize(n);
    data::Data3D set;
    set.Values.resize(n);
    EXPECT_TRUE(std::all_of(counted.begin(), counted.end(), [](double v) { return v == 0.0; }))
        << n;
    EXPECT_TRUE(std::all_of(grown.begin() + 3, grown.end(), [](double v) { return v == 0.0; }))
        << n;
    EXPECT_TRUE(std::all_of(set.Values.begin(), set.Values.end(), [](double v) { return v == 0.0; }))
        << n;
  }
}

// The machine's choice of threads for a binary read: the read is bound by memory, so helpers come
// only where at least three processors are idle (on one or two the read is the caller's alone,
// the road of one thread) and the set no longer lies in the caches; never more than four.
TEST(Data3DReadThreads, HelpersOnlyFromThreeIdleProcessorsAndLargeSets) {
  constexpr std::size_t kSpectrum = 1024;
  const struct {
    unsigned idle;
    unsigned below, from, large;  // 2047, 2048 and 16000 spectra of 1024 wavelengths
  } cases[] = {
      {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}, {3, 1, 3, 3},
      {4, 1, 4, 4}, {8, 1, 4, 4}, {64, 1, 4, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::Data3DReadThreads(c.idle, 2047 * kSpectrum), c.below) << c.idle << " idle";
    EXPECT_EQ(data::Data3DReadThreads(c.idle, 2048 * kSpectrum), c.from) << c.idle << " idle";
    EXPECT_EQ(data::Data3DReadThreads(c.idle, 16000 * kSpectrum), c.large) << c.idle << " idle";
  }
}

TEST(AxisIndexEmpty, GivesZero) {
  EXPECT_EQ(data::FindTimeIndex({}, 1, false), 0);
  EXPECT_EQ(data::FindWavelengthIndex({}, 1, true), 0);
}

TEST(SurfaceTimeIndexes, ThinsLongSets) {
  EXPECT_EQ(data::SurfaceTimeIndexes(250).size(), 250u);
  EXPECT_EQ(data::SurfaceTimeIndexes(200).size(), 200u);
  EXPECT_EQ(data::SurfaceTimeIndexes(299).size(), 299u);
  const auto kept = data::SurfaceTimeIndexes(450);  // step 3: times 1, 4, ..., 448
  ASSERT_EQ(kept.size(), 150u);
  EXPECT_EQ(kept[1], 3);
  EXPECT_EQ(kept.back(), 447);
  EXPECT_EQ(data::SurfaceTimeIndexes(300).size(), 150u);
  EXPECT_TRUE(data::SurfaceTimeIndexes(0).empty());
}

TEST(NextViewAngle, VisitsSixteenPositionsEitherWay) {
  const std::vector<int> ring = {0,   30,  50,  70,  90,  110, 130, 150,
                                 180, 210, 230, 250, 270, 290, 310, 330};
  std::int16_t up = 0, down = 0;
  for (std::size_t i = 1; i <= ring.size(); ++i) {
    up = data::NextViewAngle(up, 2);
    down = data::NextViewAngle(down, 1);
    EXPECT_EQ(up, ring[i % ring.size()]);
    EXPECT_EQ(down, ring[(ring.size() - i) % ring.size()]);
  }
}

}  // namespace
