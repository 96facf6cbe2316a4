/*
 * Builds small spectrum files in a temporary directory, reads their header with ReadTramselHeader,
 * then cuts slices out of them: signal against time for a band of wavelengths, or signal against
 * wavelength for a window of time. The expected numbers rest on the fixture's pattern, where pixel
 * p of block b holds 100 b + p, so block 2, pixel 3 is 203. The slices take their bounds as text
 * and record them in a shared settings object, whose content after success and after refusal is
 * checked too. The remaining tests cover unit names, a stored sample file and damaged files.
 */
#include "io/tramsel_file.h"

#include <gtest/gtest.h>

#include "import_files.h"
#include "test_paths.h"

namespace {

using fxtest::SimpleTramsel;
using fxtest::TramselBytes;
using fxtest::TramselFixture;
using io::TramselFile;
using io::TramselRead;

// gtest makes a new object for each test, so the directory, the file and the settings do not carry
// over from one test to the next. Within a test the settings persist from slice to slice.
class TramselTest : public ::testing::Test {
 protected:
  TramselFile read(const TramselFixture& fixture, TramselRead expect = TramselRead::Valid) {
    fxtest::WriteBytes(path, TramselBytes(fixture));
    TramselFile file;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a mismatch the test therefore goes on with whatever the reading left in the file
    // object.
    EXPECT_EQ(io::ReadTramselHeader(path, file, error), expect);
    return file;
  }
  fxtest::TempDir dir;
  // Must stay declared after dir: members are initialized in declaration order and this one calls
  // dir.
  std::string path = dir.file("run1.trb");
  io::TramselImportSettings settings;  // defaults: nothing chosen (-1)
  void SetUp() override {
    settings.TimeSlice = -1;
    settings.WaveStart = settings.BandWidth = settings.TimeStart = settings.TimeWindow = -1;
  }
};

TEST_F(TramselTest, HeaderReadOutsOfAOneBlockFile) {
  TramselFixture fixture = SimpleTramsel(1);
  fixture.blocks[0].integration = 2500;  // 2.5 ms
  fixture.blocks[0].average = 4;
  const TramselFile f = read(fixture);
  // The text arrays count from 0, whereas TimeBases and the X and Y of a trace are used from index
  // 1.
  const io::TramselHeaderTexts& t = f.Texts;
  EXPECT_EQ(t.lFormat, std::string("IP3HEADER1"));
  EXPECT_EQ(t.lCode, "X-Y");
  EXPECT_EQ(t.lIDSpectro, "ORVEX12");
  EXPECT_EQ(t.lNbBlocs, "1");
  // Counts the values of a block, not its pixels: of these 10 values 5 are pixels, which gives the
  // step (404 - 400) / (5 - 1) = 1 nm.
  EXPECT_EQ(t.lNbdata, "10");
  EXPECT_EQ(t.lCoeffCal[0], "A=1.50000E+00");
  EXPECT_EQ(t.lCoeffCal[1], "B=-2.50000E-04");
  EXPECT_EQ(t.lWavelengthRange, "400.000 nm / 404.000 nm, step 1.000 nm");
  EXPECT_EQ(t.lSpectroSN, "4711");
  EXPECT_EQ(t.lNormalization, "Absorbance");
  EXPECT_EQ(t.lSpectrumType, "Norm");
  // One time base whose end is the duration of one spectrum: 2500 x 4 / 100 in 0.1 ms.
  ASSERT_EQ(f.TimeBaseCount, 1);
  EXPECT_EQ(f.TimeBases[1].Start, 0);
  EXPECT_EQ(f.TimeBases[1].End, 100);
  EXPECT_EQ(t.lTimeBase[0], "0.0 ms / 10.0 ms, integration 2.5 ms, average 4");

  // Both ends of the band count: 401 to 402 nm takes pixels 2 and 3, hence 102 and 103.
  const io::TramselSliceResult r = io::TramselTimeSlice(f, "401", "1", settings);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.trace.PointCount, 1);
  EXPECT_DOUBLE_EQ(r.trace.Y[1], (102 + 103) / 2.0);
}

// A new base starts at the block where the integration time differs from the one before. Blocks
// are 10 ms apart, or 100 units of 0.1 ms, so a change at block 11 starts a base at (11 - 1) x 100
// = 1000. At most four bases are kept: with five changes, those at blocks 17 and 21 open none. A
// change at the last block opens none either.
TEST_F(TramselTest, TimeBasesFollowTheParameterChanges) {
  struct Case {
    const char* name;
    std::vector<int> changeAt;  // blocks where the integration time changes
    int bases;
    std::vector<std::int64_t> starts;
  };
  const Case cases[] = {
      {"two changes", {11, 21}, 3, {0, 1000, 2000}},
      {"five changes", {5, 9, 13, 17, 21}, 4, {0, 400, 800, 1200}},
      {"change at the last block", {30}, 1, {0}},
  };
  for (const Case& c : cases) {
    TramselFixture fixture = SimpleTramsel(30);
    std::int32_t integration = 1000;
    for (int b = 1; b <= 30; ++b) {
      // The increase is cumulative, so a block differs from its predecessor only at the listed
      // positions.
      for (int at : c.changeAt)
        if (b == at) integration += 500;
      fixture.blocks[static_cast<std::size_t>(b - 1)].integration = integration;
    }
    const TramselFile f = read(fixture);
    ASSERT_EQ(f.TimeBaseCount, c.bases) << c.name;
    for (int i = 1; i <= c.bases; ++i)
      EXPECT_EQ(f.TimeBases[static_cast<std::size_t>(i)].Start,
                c.starts[static_cast<std::size_t>(i - 1)])
          << c.name << " base " << i;
    // The last base lasts to the last block.
    EXPECT_EQ(f.TimeBases[static_cast<std::size_t>(c.bases)].End, 2900) << c.name;
  }
}

TEST_F(TramselTest, TimeSliceAveragesTheBandAndClampsIt) {
  const TramselFile f = read(SimpleTramsel(3));  // pixels at 400..404 nm
  struct Case {
    const char* first;
    const char* width;
    double y1;  // mean of block 1's pixels
    const char* band;
  };
  const Case cases[] = {
      {"401", "2", (102 + 103 + 104) / 3.0, "401.0 nm and 403.0 nm"},
      {"403", "50", (104 + 105) / 2.0, "403.0 nm and 404.0 nm"},    // cut at the last pixel
      {"390", "11.5", (101 + 102) / 2.0, "400.0 nm and 401.5 nm"},  // starts at pixel 1
      {"401.5", "1", 103, "401.5 nm and 402.5 nm"},                 // starts at the next pixel
  };
  for (const Case& c : cases) {
    const io::TramselSliceResult r = io::TramselTimeSlice(f, c.first, c.width, settings);
    ASSERT_TRUE(r.ok) << c.first;
    const io::ImportedTrace& t = r.trace;
    ASSERT_EQ(t.PointCount, 3);
    EXPECT_DOUBLE_EQ(t.Y[1], c.y1) << c.first;
    // Block 3 exceeds block 1 by 200 at each pixel, so the difference holds whatever band is
    // averaged.
    EXPECT_DOUBLE_EQ(t.Y[3] - t.Y[1], 200) << c.first;
    EXPECT_DOUBLE_EQ(t.X[1], 0);
    EXPECT_DOUBLE_EQ(t.X[3], 0.02);
    EXPECT_EQ(t.Header.XUnit, "s");
    EXPECT_EQ(t.Header.YUnit, "UA");
    EXPECT_EQ(t.Header.XAscending, -1);
    EXPECT_EQ(t.FileName, "ImpTramsel");
    EXPECT_EQ(
        t.Header.Comment,
        "File imported from " +
            [&] {
              std::string u = path;
              // The cast keeps toupper defined for path characters that are negative as a plain
              // char.
              for (char& ch : u)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
              return u;
            }() +
            " Tramsel file.\r\nTime slice beween " + c.band + ".");
  }
  EXPECT_EQ(settings.TimeSlice, -1);
  EXPECT_FLOAT_EQ(settings.WaveStart, 401.5f);
}

// A band that holds no pixel is refused instead of being moved to the nearest one. Pixel 256 lies
// at 400 + 255 x 400 / 1023 = 499.71 nm and pixel 257 at 500.10 nm, so a width of 0 at 500 nm
// meets neither.
TEST_F(TramselTest, TimeSliceBetweenPixelsIsRefused) {
  TramselFixture fixture = SimpleTramsel(2, 1029);  // 1024 pixels
  fixture.first = 400;
  fixture.last = 800;  // step 400 / 1023 nm: 500 nm lies between two pixels
  const TramselFile f = read(fixture);
  settings.BandWidth = 0;
  const io::TramselSliceResult r = io::TramselTimeSlice(f, "500", "0", settings);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Bad wavelength value");
  EXPECT_EQ(r.title, "Time slice");
  EXPECT_FLOAT_EQ(settings.WaveStart, 500);  // kept although refused
}

TEST_F(TramselTest, WavelengthSliceAveragesTheTimeWindow) {
  const TramselFile f = read(SimpleTramsel(4));  // blocks at 0, 10, 20, 30 ms
  const io::TramselSliceResult one = io::TramselWavelengthSlice(f, "0", "0", settings);
  ASSERT_TRUE(one.ok);
  ASSERT_EQ(one.trace.PointCount, 5);
  EXPECT_DOUBLE_EQ(one.trace.Y[1], 101);  // block 1 only
  EXPECT_DOUBLE_EQ(one.trace.X[5], 404);
  EXPECT_EQ(one.trace.Header.XUnit, "nm");

  // The window includes both its ends, so the blocks at 10 ms and 20 ms are averaged.
  const io::TramselSliceResult mid = io::TramselWavelengthSlice(f, "10", "10", settings);
  ASSERT_TRUE(mid.ok);
  EXPECT_DOUBLE_EQ(mid.trace.Y[2], (202 + 302) / 2.0);  // blocks 2 and 3
  EXPECT_NE(mid.trace.Header.Comment.find("Wavelength slice beween 10.0 ms and 20.0 ms."),
            std::string::npos);
  // A wavelength slice leaves 0 here, where a time slice leaves -1.
  EXPECT_EQ(settings.TimeSlice, 0);
  EXPECT_FLOAT_EQ(settings.TimeStart, 10);
  EXPECT_FLOAT_EQ(settings.TimeWindow, 10);

  // Unlike the band of a time slice, the window is not cut to fit. 25 + 10 = 35 ms passes the last
  // block at 30 ms and is refused, although that block lies inside the window. Only the first
  // element needs to name std::pair, as it fixes the type of the list.
  for (auto [first, width] : {std::pair{"-1", "0"}, {"0", "-2"}, {"25", "10"}}) {
    const io::TramselSliceResult bad = io::TramselWavelengthSlice(f, first, width, settings);
    EXPECT_FALSE(bad.ok) << first << " " << width;
    EXPECT_EQ(bad.message, "Bad time value");
    EXPECT_EQ(bad.title, "Wavelength slice");
  }
}

// A slice box single precision cannot hold is refused, naming it, and the settings keep what they
// held: a bandwidth of 1e-50 nm quietly kept the last one, a wavelength of 1e39 nm sliced the last
// pixel.
TEST_F(TramselTest, ASliceBoxSinglePrecisionCannotHoldIsRefused) {
  const TramselFile f = read(SimpleTramsel(4));
  const std::string beyond = " lies beyond the range of single-precision numbers.";
  const std::string tooSmall = " is too small for single precision, which would keep it as 0.";
  const struct {
    bool time;  // a wavelength slice (at a time), else a time slice (at a wavelength)
    const char *first, *width;
    std::string message, title;
  } cases[] = {
      {false, "1e39", "1", "The value 1e39 of Wavelength of the slice" + beyond, "Time slice"},
      {false, "401", "1e-50", "The value 1e-50 of Bandwidth" + tooSmall, "Time slice"},
      {true, "1e39", "0", "The value 1e39 of Time of the slice" + beyond, "Wavelength slice"},
      {true, "0", "1e-50", "The value 1e-50 of Time window" + tooSmall, "Wavelength slice"},
      // Beyond the range of a double, or a "&H" number beyond 32 bits: no number, where either
      // sliced at 0.
      {true, "1e400", "0", "The value 1e400 of Time of the slice" + beyond, "Wavelength slice"},
      {false, "&H100000190", "1",
       "The value &H100000190 of Wavelength of the slice is not a number.", "Time slice"},
  };
  // Both boxes are checked before either is stored: with 401 and 1e-50 the wavelength is good, yet
  // WaveStart must stay 402. The low 32 bits of &H100000190 are &H190 = 400, the wavelength of
  // pixel 1, so dropping the high bits would give a plausible slice instead of a refusal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    settings.WaveStart = 402;
    settings.BandWidth = 2;
    settings.TimeStart = 10;
    settings.TimeWindow = 10;
    // Neither -1 nor 0, the values the slices leave, so that any write to it shows.
    settings.TimeSlice = 7;
    const io::TramselSliceResult r = c.time
                                         ? io::TramselWavelengthSlice(f, c.first, c.width, settings)
                                         : io::TramselTimeSlice(f, c.first, c.width, settings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.title, c.title);
    EXPECT_FLOAT_EQ(settings.WaveStart, 402);
    EXPECT_FLOAT_EQ(settings.BandWidth, 2);
    EXPECT_FLOAT_EQ(settings.TimeStart, 10);
    EXPECT_FLOAT_EQ(settings.TimeWindow, 10);
    EXPECT_EQ(settings.TimeSlice, 7);
  }
}

// A code without a known unit, here 0x17, still gives a slice and only its unit reads "unknown".
TEST_F(TramselTest, YUnitFollowsTheNormalization) {
  for (auto [code, unit] :
       {std::pair{3, "UA"}, {1, "T(%)"}, {0, "Counts"}, {2, "Emission"}, {0x17, "unknown"}}) {
    TramselFixture fixture = SimpleTramsel(1);
    fixture.normalization = static_cast<std::uint8_t>(code);
    const TramselFile f = read(fixture);
    const io::TramselSliceResult r = io::TramselWavelengthSlice(f, "0", "0", settings);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.trace.Header.YUnit, unit) << code;
  }
}

// The bytes come from a stored file rather than from TramselBytes, so changing the writer and the
// reader together does not hide a change of format. The band 404 to 405 nm is cut to the last
// pixel, which is 305 in block 3.
TEST_F(TramselTest, GoldenFileReads) {
  TramselFile f;
  std::string error;
  ASSERT_EQ(io::ReadTramselHeader(fxtest::FixturePath("tramsel_3x5.trb"), f, error),
            TramselRead::Valid);
  EXPECT_EQ(f.Texts.lWavelengthRange, "400.000 nm / 404.000 nm, step 1.000 nm");
  const io::TramselSliceResult r = io::TramselTimeSlice(f, "404", "1", settings);
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.trace.Y[3], 305);
}

// The offsets patched here follow the header layout: values per block as 16 bits at 69, block
// count as 32 bits at 71, last wavelength as a float at 129. They must move along with it. Six
// values leave a single pixel, and 400 at offset 129 equals the first wavelength, so neither gives
// a step between pixels. One byte missing from the last block is enough for a refusal.
TEST_F(TramselTest, DamagedFilesAreNotTramselFiles) {
  struct Case {
    const char* name;
    void (*damage)(std::string&);
  };
  const Case cases[] = {
      {"wrong signature", [](std::string& b) { b[3] = 'X'; }},
      {"six values per block", [](std::string& b) { fxtest::PutI16(b, 69, 6); }},
      {"negative values per block", [](std::string& b) { fxtest::PutI16(b, 69, -10); }},
      {"no block", [](std::string& b) { fxtest::PutI32(b, 71, 0); }},
      {"huge block count", [](std::string& b) { fxtest::PutI32(b, 71, 0x7FFFFFFF); }},
      {"equal wavelengths", [](std::string& b) { fxtest::PutF32(b, 129, 400); }},
      {"truncated last block", [](std::string& b) { b.resize(b.size() - 1); }},
      {"header only", [](std::string& b) { b.resize(100); }},
      {"empty file", [](std::string& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    // Fresh bytes for each case, so that the damages do not add up.
    std::string bytes = TramselBytes(SimpleTramsel(3));
    c.damage(bytes);
    fxtest::WriteBytes(path, bytes);
    TramselFile f;
    std::string error;
    EXPECT_EQ(io::ReadTramselHeader(path, f, error), TramselRead::NotTramsel) << c.name;
  }
  TramselFile f;
  std::string error;
  // A file that cannot be opened is an Error with a text, while one that opens with the wrong
  // content, even an empty one, is NotTramsel.
  EXPECT_EQ(io::ReadTramselHeader(dir.file("missing.trb"), f, error), TramselRead::Error);
  EXPECT_FALSE(error.empty());
}

}  // namespace
