/*
 * Checks that traces survive the trip to disk and back, in binary and in ASCII, and that a failed
 * or refused operation leaves existing data alone. Small in-memory traces go through the writers,
 * and the files are compared byte for byte with fixtures or read again and compared field by
 * field. Further groups cover loading of every n-th point, damaged files, reading rules for
 * hand-written ASCII text, point-wise copying, and the notices about values that single precision
 * cannot hold. Data arrays are 1-based throughout, so index 0 is a filler, and files are written
 * into a temporary directory made by the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/huge_trace.h"
#include "data/multi_y_file.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"
#include "test_paths.h"

namespace {

using data::DataSetHeader;
using data::MarkerList;
using data::TraceFileError;

// A trace in memory as a window holds it: 1-based arrays, header and markers.
struct Trace {
  // Element 0 is a filler that keeps the points at 1 to count(). X and Y have to grow together,
  // which add() sees to, because count() looks at X alone.
  std::vector<double> X{0.0};
  std::vector<double> Y{0.0};
  DataSetHeader Header;
  MarkerList Markers;
  std::int32_t count() const { return static_cast<std::int32_t>(X.size()) - 1; }
  void add(double x, double y) {
    X.push_back(x);
    Y.push_back(y);
  }
  // The count is raised before it is used as an index, so the first marker lands at 1. There is no
  // bounds check here; the tests stop at 50 markers.
  void mark(float x) { Markers.X[static_cast<std::size_t>(++Markers.Count)] = x; }
};

// The two traces the golden files were laid out from.
Trace Kinetic() {
  // Five points at X = 2, 2.5, 3, 3.5 and 4. The constant step of 0.5 lets the writers store one
  // step instead of an X per point. The fixtures depend on these exact values.
  Trace t;
  t.Header.XUnit = "s";
  t.Header.YUnit = "Absorbance";
  // The literal is split after \xb0 because a hex escape takes in as many hex digits as follow,
  // and the C of the unit would be read as one.
  t.Header.Comment =
      "Shot 12\r\nbuffer pH 7, 20 \xb0"
      "C";
  t.Header.SfTitle = "HVX-62";
  t.Header.SfSequence = "P1 100 ul\r\nP2 50 ul";
  t.Header.SfConfig = "2 syringes";
  const double y[] = {0.1, 0.2, -0.25, 1e-4, 1234.5};
  for (int i = 0; i < 5; ++i) t.add(2 + 0.5 * i, y[i]);
  t.mark(0.25f);
  t.mark(1.5f);
  t.mark(2.0f);
  return t;
}

// X goes up by 10, 20 and 5, so no single step describes it and the files have to hold X and Y
// pairs. The stopped-flow texts are filled in on purpose, to show which forms drop them.
Trace Spectrum() {
  Trace t;
  t.Header.XUnit = "nm";
  // Split for the same reason as the comment of Kinetic(): the A after \xb5 is a hex digit.
  t.Header.YUnit =
      "Fluorescence \xb5"
      "A units, raw";
  t.Header.Comment = "Emission scan";
  t.Header.SfTitle = "HVX-62";
  t.Header.SfSequence = "P1";
  t.Header.SfConfig = "cfg";
  t.add(400, 1);
  t.add(410, 0.5);
  t.add(430, 0.25);
  t.add(435, 2);
  return t;
}

// AsciiForceXY uses the ASCII writer too, but makes it write X with every point even where a
// constant step would do.
enum class Form { Binary, Ascii, AsciiForceXY };

// Saves the whole trace, points 1 to count(), so that a parameterized test can treat the forms
// alike. Tests of partial or invalid ranges call the data functions directly.
data::TraceWriteResult Write(Form form, const std::string& path, const Trace& t) {
  if (form == Form::Binary)
    return data::WriteBinaryData(path, t.X, t.Y, 1, t.count(), t.Header, t.Markers);
  return data::WriteAsciiData(path, t.X, t.Y, 1, t.count(), t.Header, t.Markers,
                              form == Form::AsciiForceXY);
}

// Uses EXPECT and not ASSERT, so one run shows every field that differs. The comparison is exact,
// also for the floating-point fields, so the caller has to round its expected values to float
// beforehand.
void ExpectHeader(const DataSetHeader& got, const DataSetHeader& want) {
  EXPECT_EQ(got.XStep, want.XStep);
  EXPECT_EQ(got.XUnit, want.XUnit);
  EXPECT_EQ(got.YUnit, want.YUnit);
  EXPECT_EQ(got.Comment, want.Comment);
  EXPECT_EQ(got.SfTitle, want.SfTitle);
  EXPECT_EQ(got.SfSequence, want.SfSequence);
  EXPECT_EQ(got.SfConfig, want.SfConfig);
  EXPECT_EQ(got.Decimation, want.Decimation);
  EXPECT_EQ(got.FirstX, want.FirstX);
  EXPECT_EQ(got.LastX, want.LastX);
  EXPECT_EQ(got.PointCount, want.PointCount);
  EXPECT_EQ(got.FileKind, want.FileKind);
  EXPECT_EQ(got.FromMultiY, want.FromMultiY);
  EXPECT_EQ(got.XAscending, want.XAscending);
}

// --- Golden files ---------------------------------------------------------------------------

struct GoldenCase {
  const char* fixture;
  // A function and not a ready trace, so each test builds its own copy.
  Trace (*make)();
  Form form;
  // What reading the file gives back, from the trace it was written from.
  std::function<void(DataSetHeader&)> expect;
};

class GoldenFile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFile, WriterMatchesTheHandLaidBytesAndReadsBack) {
  const GoldenCase& c = GetParam();
  const Trace t = c.make();
  fxtest::TempDir dir;
  const std::string path = dir.file("out");
  ASSERT_TRUE(Write(c.form, path, t).ok());
  const std::string golden = fxtest::ReadBytes(fxtest::FixturePath(c.fixture));
  // Without this stop, a fixture that gives no bytes would only show up as a confusing mismatch
  // further down.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(fxtest::ReadBytes(path), golden);

  data::TraceReadResult r = data::ReadTraceFile(fxtest::FixturePath(c.fixture));
  ASSERT_TRUE(r.ok()) << r.message;
  // The expected header starts as the one written, then takes the fields the reader derives from
  // the data: for Kinetic() that is FirstX 2, LastX 4 and PointCount 5. The case's own changes
  // come last, so that they can override any of these.
  DataSetHeader want = t.Header;
  want.FirstX = static_cast<float>(t.X[1]);
  want.LastX = static_cast<float>(t.X.back());
  want.PointCount = t.count();
  want.FileKind = c.form == Form::Binary ? data::kBinaryTraceFile : data::kAsciiTraceFile;
  // -1 stands for true here: both source traces have rising X.
  want.XAscending = -1;
  c.expect(want);
  ExpectHeader(r.trace.Header, want);
  // The counts are asserted before the loops, because the loops index both sets of arrays up to
  // t.count().
  ASSERT_EQ(r.trace.Count, t.count());
  for (std::int32_t i = 1; i <= t.count(); ++i) {
    // Compared with float tolerance, since the binary form keeps single precision and a value such
    // as 0.1 does not come back as the same double.
    EXPECT_FLOAT_EQ(r.trace.X[static_cast<std::size_t>(i)], t.X[static_cast<std::size_t>(i)]);
    EXPECT_FLOAT_EQ(r.trace.Y[static_cast<std::size_t>(i)], t.Y[static_cast<std::size_t>(i)]);
  }
  ASSERT_EQ(r.trace.Markers.Count, t.Markers.Count);
  for (int i = 1; i <= t.Markers.Count; ++i)
    EXPECT_EQ(r.trace.Markers.X[static_cast<std::size_t>(i)],
              t.Markers.X[static_cast<std::size_t>(i)]);

  // What was read writes the same bytes again.
  Trace again{r.trace.X, r.trace.Y, r.trace.Header, r.trace.Markers};
  ASSERT_TRUE(Write(c.form, path, again).ok());
  EXPECT_EQ(fxtest::ReadBytes(path), golden);
}

// Under a C library locale with a decimal comma (Qt sets it from the user's environment) the
// writers lay the same bytes and the readers read the same numbers.
TEST_P(GoldenFile, CommaLocaleWritesAndReadsTheSameBytes) {
  const GoldenCase& c = GetParam();
  // Has to exist before the first write and stay until the end of the test, so that both the
  // writer and the reader run under the comma locale. A machine without such a locale skips the
  // test and does not fail it.
  fxtest::CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << fxtest::kNoCommaLocaleText;
  const Trace t = c.make();
  fxtest::TempDir dir;
  const std::string path = dir.file("out");
  ASSERT_TRUE(Write(c.form, path, t).ok());
  EXPECT_EQ(fxtest::ReadBytes(path), fxtest::ReadBytes(fxtest::FixturePath(c.fixture)));
  data::TraceReadResult r = data::ReadTraceFile(fxtest::FixturePath(c.fixture));
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.trace.Count, t.count());
  for (std::int32_t i = 1; i <= t.count(); ++i) {
    EXPECT_FLOAT_EQ(r.trace.X[static_cast<std::size_t>(i)], t.X[static_cast<std::size_t>(i)]);
    EXPECT_FLOAT_EQ(r.trace.Y[static_cast<std::size_t>(i)], t.Y[static_cast<std::size_t>(i)]);
  }
}

// The third member holds what the file form changes. Kinetic() gains a step of 0.5 except where X
// is forced into every line; the step of the uneven spectrum stays at the header's default.
INSTANTIATE_TEST_SUITE_P(
    Traces, GoldenFile,
    ::testing::Values(GoldenCase{"kinetic_step.fxw", Kinetic, Form::Binary,
                                 [](DataSetHeader& h) { h.XStep = 0.5; }},
                      // A spectrum keeps no stopped-flow texts and 20 characters of its Y unit.
                      GoldenCase{"spectrum_xy.fxw", Spectrum, Form::Binary,
                                 [](DataSetHeader& h) {
                                   // The unit has 26 characters, so the 20 that are kept end in
                                   // "unit" and lose "s, raw".
                                   h.YUnit = h.YUnit.substr(0, 20);
                                   h.SfTitle = h.SfSequence = h.SfConfig = "";
                                 }},
                      GoldenCase{"kinetic_step.fxa", Kinetic, Form::Ascii,
                                 [](DataSetHeader& h) { h.XStep = 0.5; }},
                      GoldenCase{"kinetic_step_forcexy.fxa", Kinetic, Form::AsciiForceXY,
                                 [](DataSetHeader&) {}},
                      GoldenCase{"spectrum_xy.fxa", Spectrum, Form::Ascii, [](DataSetHeader&) {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in test names, so
      // "kinetic_step.fxw" becomes "kinetic_step_fxw". The cast to unsigned char is needed because
      // std::isalnum is undefined for negative values.
      std::string name = info.param.fixture;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A plain TEST may share this suite name, as GoogleTest registers the parameterized one with its
// prefix, as Traces/GoldenFile.
TEST(GoldenFile, BinaryAreaOfASpectrumIsZero) {
  const std::string bytes = fxtest::ReadBytes(fxtest::FixturePath("spectrum_xy.fxw"));
  // Four pairs of two 4-byte floats follow a header of 1035 bytes, 1067 bytes in total.
  ASSERT_EQ(bytes.size(), 1035u + 8 * 4);
  // The 534 bytes from 287 up to the marker count at 821 must be zero, although Spectrum() carries
  // stopped-flow texts. The reader returning empty texts would not prove that on its own.
  EXPECT_EQ(bytes.substr(287, 821 - 287), std::string(821 - 287, '\0'));
}

// A huge trace copied point by point (binary file in, ASCII file out) gives the same file as the
// ASCII writer.
TEST(PointAccess, CopyBinaryPointsToAscii) {
  fxtest::TempDir dir;
  const std::string target = dir.file("copy.fxa");
  data::TracePointReader in;
  ASSERT_TRUE(in.openBinary(fxtest::FixturePath("kinetic_step.fxw")));
  ASSERT_EQ(in.kind(), data::kBinaryTraceFile);
  // The fixture is in the compact form, which stores a step and no X per point. The first X, 2, is
  // therefore handed to both the writer and readPoint below.
  EXPECT_EQ(in.step(), 0.5f);
  const Trace t = Kinetic();
  data::TracePointWriter out;
  // The point count, 5, is given before any point is written. The step comes from the source file,
  // so the target gets the same one-value lines as the ASCII writer would produce.
  ASSERT_TRUE(
      out.open(target, data::kAsciiTraceFile, t.Header, t.Markers, 5, in.step(), 2.0, false).ok());
  float x = 0, y = 0;
  // The loop has no count of its own: it ends when readPoint refuses point 6, and written() then
  // confirms that exactly five points went through.
  for (std::int32_t n = 1; in.readPoint(n, 2.0f, x, y); ++n) out.writePoint(x, y);
  EXPECT_EQ(out.written(), 5);
  ASSERT_TRUE(out.commit().ok());
  EXPECT_EQ(fxtest::ReadBytes(target), fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxa")));
}

TEST(PointAccess, AsciiFileOpenedAtADataLine) {
  const std::string path = fxtest::FixturePath("spectrum_xy.fxa");
  data::TracePointReader in;
  ASSERT_TRUE(in.openAsciiAt(path, 3));
  EXPECT_EQ(in.step(), 0.0f);
  float x = 0, y = 0;
  // With a step of 0 the X comes from the line itself, so the first X passed as 0 has no effect:
  // the result is 430.
  ASSERT_TRUE(in.readPoint(3, 0, x, y));
  EXPECT_EQ(x, 430);
  EXPECT_EQ(y, 0.25);
  ASSERT_TRUE(in.readPoint(4, 0, x, y));
  // The end is already reported after the last point has been read, before a further read fails.
  EXPECT_TRUE(in.atEnd());
  EXPECT_FALSE(in.readPoint(5, 0, x, y));

  // The same reader is opened again without being closed. The file has four data lines, so 4 is
  // the last valid start.
  EXPECT_TRUE(in.openAsciiAt(path, 1));
  EXPECT_TRUE(in.openAsciiAt(path, 4));
  EXPECT_FALSE(in.openAsciiAt(path, 5));  // one past the last data line
  EXPECT_FALSE(in.openAsciiAt("", 1));
}

// --- Write then read ------------------------------------------------------------------------

struct HvxCase {
  const char* name;
  std::string sequence;
};

class StoppedFlowTexts : public ::testing::TestWithParam<HvxCase> {};

// Every sequence the writer writes comes back: no limit on its lines, and an empty one is not
// replaced by the configuration.
TEST_P(StoppedFlowTexts, AsciiRoundTrip) {
  // Only the sequence varies. Title and configuration keep their known texts, so a sequence line
  // that slipped into one of them would be noticed.
  Trace t = Kinetic();
  t.Header.SfSequence = GetParam().sequence;
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  ASSERT_TRUE(Write(Form::Ascii, path, t).ok());
  data::TraceReadResult r = data::ReadAsciiTrace(path);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.trace.Header.SfTitle, "HVX-62");
  EXPECT_EQ(r.trace.Header.SfSequence, t.Header.SfSequence);
  EXPECT_EQ(r.trace.Header.SfConfig, "2 syringes");
}

INSTANTIATE_TEST_SUITE_P(Sequences, StoppedFlowTexts,
                         ::testing::Values(HvxCase{"Empty", ""}, HvxCase{"OneLine", "P1 100 ul"},
                                           HvxCase{"SevenLines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"},
                                           HvxCase{
                                               "TwelveLines",
                                               "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"
                                               "11\r\n12"},
                                           HvxCase{"BlankLineInside", "1\r\n\r\n3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A raw line break inside a key's text would start a new line in the file and upset the parsing of
// what follows. The point count at the end shows that the data block is still found.
TEST(WriteThenRead, LineBreaksInsideOneLineTextsKeepTheFileReadable) {
  Trace t = Kinetic();
  t.Header.YUnit = "m\nV";
  t.Header.Comment = "a\nb\rc";
  t.Header.SfConfig = "x\r\ny";
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  ASSERT_TRUE(Write(Form::Ascii, path, t).ok());
  data::TraceReadResult r = data::ReadAsciiTrace(path);
  ASSERT_TRUE(r.ok()) << r.message;
  // In a one-line text each break character turns into one blank. That is why "\r\n" in the
  // configuration below leaves two blanks.
  EXPECT_EQ(r.trace.Header.YUnit, "m V");
  // The comment may have several lines, so its breaks are kept, but a lone \n or \r comes back as
  // the pair \r\n.
  EXPECT_EQ(r.trace.Header.Comment, "a\r\nb\r\nc");
  EXPECT_EQ(r.trace.Header.SfConfig, "x  y");
  EXPECT_EQ(r.trace.Count, 5);
}

TEST(WriteThenRead, BinaryCutsTextsAtTheirWidths) {
  Trace t = Kinetic();
  t.Header.YUnit = std::string(25, 'y');
  // 237 characters with the blanks. They come back without the two trailing blanks, while the two
  // in front of "end" stay, so it is trimming and not the width that shortens this text.
  t.Header.Comment = std::string(230, 'c') + "  end  ";
  t.Header.SfTitle = "HVX-62-long";
  t.Header.SfSequence = std::string(500, 'q');
  t.Header.SfConfig = std::string(80, 'k');
  // Kinetic() already has three markers, so the 47 added here bring the list to exactly 50, and
  // marker 50 has X 50.
  for (int i = 4; i <= 50; ++i) t.mark(static_cast<float>(i));
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxw");
  ASSERT_TRUE(Write(Form::Binary, path, t).ok());
  data::TraceReadResult r = data::ReadBinaryTrace(path);
  ASSERT_TRUE(r.ok()) << r.message;
  // The widths seen here are 20 characters for the Y unit, 7 for the title, 453 for the sequence
  // and 70 for the configuration. Changing one of them changes the file layout and the fixtures
  // with it.
  EXPECT_EQ(r.trace.Header.YUnit, std::string(20, 'y'));
  EXPECT_EQ(r.trace.Header.Comment, std::string(230, 'c') + "  end");
  EXPECT_EQ(r.trace.Header.SfTitle, "HVX-62-");
  EXPECT_EQ(r.trace.Header.SfSequence, std::string(453, 'q'));
  EXPECT_EQ(r.trace.Header.SfConfig, std::string(70, 'k'));
  EXPECT_EQ(r.trace.Markers.Count, 50);
  EXPECT_EQ(r.trace.Markers.X[50], 50.0f);
}

TEST(WriteThenRead, StepWithinTolerancePicksTheCompactForm) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxw");
  Trace even, uneven;
  for (int i = 0; i < 100; ++i) {
    // Every second X is off by one millionth of its value, at most about 1e-6 against a step of
    // 0.01, which still counts as even.
    even.add(0.01 * i * (1 + (i % 2) * 1e-6), i);
    // A single X moved by 0.0001, one hundredth of the step, is enough to make the trace uneven.
    uneven.add(i == 50 ? 0.01 * i + 0.0001 : 0.01 * i, i);
  }
  ASSERT_TRUE(Write(Form::Binary, path, even).ok());
  // The file size tells which form was chosen. The compact one has 1039 header bytes and 4 bytes
  // per point, here 1439; the one with pairs has 1035 and 8 per point, here 1835.
  EXPECT_EQ(std::filesystem::file_size(path), 1039u + 4 * 100);
  ASSERT_TRUE(Write(Form::Binary, path, uneven).ok());
  EXPECT_EQ(std::filesystem::file_size(path), 1035u + 8 * 100);
}

// X the binary form cannot keep as a first X and a step is stored point by point, so that the
// file can be read back.
TEST(WriteThenRead, XBeyondSinglePrecisionIsKeptPerPoint) {
  // 1e39 is finite as a double but above the largest float, about 3.4e38. The other two are not
  // numbers a step could be added to.
  const double bad[] = {std::nan(""), 1e39, -HUGE_VAL};
  for (double x0 : bad) {
    Trace t;
    t.add(x0, 1);
    // For 1e39 the added 1e33 is large enough to change the double, so the three X are distinct
    // and evenly spaced. Only the range of single precision stands against the compact form.
    t.add(x0 + 1e33, 2);
    t.add(x0 + 2e33, 3);
    fxtest::TempDir dir;
    for (Form form : {Form::Binary, Form::Ascii}) {
      // The same name without an extension serves both forms, so ReadTraceFile has to recognise
      // the form from the contents.
      const std::string path = dir.file("t");
      ASSERT_TRUE(Write(form, path, t).ok());
      data::TraceReadResult r = data::ReadTraceFile(path);
      ASSERT_TRUE(r.ok()) << x0 << ' ' << r.message;
      // The ASCII file with X from 1e39 is left out, because text can hold that first X and a
      // step. In the other cases a step of 0 shows that X was kept per point.
      if (form == Form::Binary || !std::isfinite(x0)) {
        EXPECT_EQ(r.trace.Header.XStep, 0);
      }
      EXPECT_EQ(r.trace.Y[3], 3);
    }
  }
}

// --- Huge traces ----------------------------------------------------------------------------

struct HugeCase {
  const char* name;
  Form form;
  std::int32_t points;
  bool constantStep;
  bool falling;
  // The number of points expected in memory, as against the number in the file.
  std::int32_t held;
  // 0 means that the file was held whole; otherwise one point in this many is kept.
  std::int32_t decimation;
  std::int16_t ascending;
};

class HugeTrace : public ::testing::TestWithParam<HugeCase> {};

// Y(i) = i tells which points were kept.
TEST_P(HugeTrace, LoadsEveryFactorthPoint) {
  const HugeCase& c = GetParam();
  Trace t;
  t.Header.XUnit = "s";
  t.Header.YUnit = "V";
  for (std::int32_t i = 1; i <= c.points; ++i) {
    // The uneven X runs 1.5, 2, 3.5, 4, 5.5: it still rises, but with gaps of 0.5 and 1.5 in turn.
    // Negating it gives X that only falls.
    double x = c.constantStep ? 0.001 * (i - 1) : i + (i % 2) * 0.5;
    t.add(c.falling ? -x : x, i);
  }
  fxtest::TempDir dir;
  const std::string path = dir.file("huge");
  ASSERT_TRUE(Write(c.form, path, t).ok());
  data::TraceReadResult r = data::ReadTraceFile(path);
  ASSERT_TRUE(r.ok()) << r.message;
  const DataSetHeader& h = r.trace.Header;
  EXPECT_EQ(r.trace.Count, c.held);
  EXPECT_EQ(h.Decimation, c.decimation);
  EXPECT_EQ(h.PointCount, c.points);
  EXPECT_EQ(h.XAscending, c.ascending);
  const std::int32_t factor = c.decimation == 0 ? 1 : c.decimation;
  // Checking each 97th held point is enough, as Y carries the point number. With a factor of 8,
  // held point 98 must be file point 1 + 8 * 97 = 777.
  for (std::int32_t j = 1; j <= c.held; j += 97) {
    const std::int32_t k = 1 + factor * (j - 1);
    EXPECT_EQ(r.trace.Y[static_cast<std::size_t>(j)], k) << "j=" << j;
    EXPECT_NEAR(r.trace.X[static_cast<std::size_t>(j)], t.X[static_cast<std::size_t>(k)], 1e-4);
  }
  // The stride of 97 misses the last held point, so it is checked apart: file point 7993 for a
  // factor of 8 and 19981 for a factor of 20.
  EXPECT_EQ(r.trace.Y[static_cast<std::size_t>(c.held)], 1 + factor * (c.held - 1));
  // The X range is that of the whole file, beyond the last point held.
  double lo = t.X[1], hi = t.X[1];
  for (std::int32_t i = 1; i <= c.points; ++i) {
    lo = std::min(lo, t.X[static_cast<std::size_t>(i)]);
    hi = std::max(hi, t.X[static_cast<std::size_t>(i)]);
  }
  // A binary file of pairs reports the smallest and largest X, the other forms the X of the first
  // and last point. For the falling trace of 8001 points that makes FirstX -8001.5 and LastX -1.5,
  // the reverse of file order.
  const bool xRange = c.form == Form::Binary && !c.constantStep;
  EXPECT_NEAR(h.FirstX, xRange ? lo : t.X[1], 1e-3);
  EXPECT_NEAR(h.LastX, xRange ? hi : t.X.back(), 1e-3);
}

// The sizes lie on both sides of the limit: 8000 points are held whole, 8001 are thinned. The
// factor is the count divided by 1000 and rounded down, so 8001 gives 8 and 20000 gives 20, both
// leaving 1000 points.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeTrace,
    ::testing::Values(
        HugeCase{"Binary8000", Form::Binary, 8000, true, false, 8000, 0, -1},
        HugeCase{"Binary8001", Form::Binary, 8001, true, false, 1000, 8, -1},
        HugeCase{"Binary20000", Form::Binary, 20000, true, false, 1000, 20, -1},
        HugeCase{"BinaryXY8001", Form::Binary, 8001, false, false, 1000, 8, -1},
        // X that only falls is drawn as a line when held whole; the huge load tests it once.
        HugeCase{"BinaryFalling8000", Form::Binary, 8000, false, true, 8000, 0, -1},
        HugeCase{"BinaryFalling8001", Form::Binary, 8001, false, true, 1000, 8, 0},
        HugeCase{"Ascii8000", Form::Ascii, 8000, true, false, 8000, 0, -1},
        HugeCase{"Ascii8001", Form::Ascii, 8001, true, false, 1000, 8, -1},
        HugeCase{"AsciiXY20000", Form::Ascii, 20000, false, false, 1000, 20, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HugeTrace, UpAndDownXIsDrawnAsPoints) {
  Trace t;
  // X runs 1, 2, 0, 1, 2, 0 and so on. FirstX must be the minimum 0, although the first point has
  // X 1.
  for (int i = 1; i <= 10; ++i) t.add(i % 3, i);
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxw");
  ASSERT_TRUE(Write(Form::Binary, path, t).ok());
  data::TraceReadResult r = data::ReadBinaryTrace(path);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.trace.Header.XAscending, 0);
  EXPECT_EQ(r.trace.Header.FirstX, 0);
  EXPECT_EQ(r.trace.Header.LastX, 2);
}

// The open of a huge trace with X per point finds the X range and any X below the one before
// it wherever it lies: at each place within a group of pairs read together, across the edge of
// two reads, in the last pairs of the file.
TEST(HugeTrace, XRangeAndOrderAreFoundAnywhereInTheFile) {
  // 16387 points: enough for the thinned load, and not a multiple of 8192, so a short remainder is
  // left at the end.
  constexpr std::int32_t n = 2 * 8192 + 3;
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxw");
  for (std::int32_t at :
       {1, 2, 3, 4, 5, 6, 8188, 8189, 8190, 8191, 8192, 8193, 8194, n - 2, n - 1, n}) {
    for (const bool low : {true, false}) {
      Trace t;
      for (std::int32_t i = 1; i <= n; ++i) t.add(i, i);
      // One X far below or far above the rest.
      t.X[static_cast<std::size_t>(at)] = low ? -1 : n + 1000;
      ASSERT_TRUE(Write(Form::Binary, path, t).ok());
      const data::TraceReadResult r = data::ReadBinaryTrace(path);
      ASSERT_TRUE(r.ok()) << r.message;
      const DataSetHeader& h = r.trace.Header;
      // Makes sure that the thinned load is the one being tested; a trace held whole finds its
      // range and order another way.
      ASSERT_GT(h.Decimation, 0);
      // A low X makes a fall only if a point comes before it, and a high X only if a point comes
      // after it. So a low X at 1 and a high X at n leave the order rising.
      const bool falls = low ? at > 1 : at < n;
      const std::string where = (low ? "low X at " : "high X at ") + std::to_string(at);
      EXPECT_EQ(h.XAscending, falls ? 0 : -1) << where;
      // The altered point also takes its own value out of the range. With the high X at 1 the
      // smallest X left is 2, and with the low X at n the largest left is n - 1.
      EXPECT_EQ(h.FirstX, low ? -1 : (at == 1 ? 2 : 1)) << where;
      EXPECT_EQ(h.LastX, low ? (at == n ? n - 1 : n) : n + 1000) << where;
    }
  }
}

// --- Damaged files --------------------------------------------------------------------------

std::string Patched(std::string bytes, int at, double count) {
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  data::StoreF64(p + at, count);
  return bytes;
}

std::string KineticBytes() {
  return fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw"));
}

struct DamagedCase {
  const char* name;
  // A function, so that the fixture is read when the test runs and not while the parameters are
  // being registered.
  std::function<std::string()> bytes;
  // What the binary reader reports when called directly. It differs from the next field for ASCII
  // files, which that reader turns down by their first bytes.
  TraceFileError binaryError;
  TraceFileError error;  // what the dispatch reports
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedWithTheLoadMessage) {
  const DamagedCase& c = GetParam();
  fxtest::TempDir dir;
  const std::string path = dir.file("bad.fxw");
  fxtest::WriteBytes(path, c.bytes());
  // Both entry points read the same file. The refusal must also leave no points behind, which the
  // count of 0 at the end checks.
  EXPECT_EQ(data::ReadBinaryTrace(path).error, c.binaryError);
  data::TraceReadResult r = data::ReadTraceFile(path);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.message, "Can not load file " + path);
  EXPECT_EQ(r.trace.Count, 0);
}

// The intact fixture has 1039 + 4 * 5 = 1059 bytes. A cut at 1030 falls inside the count field,
// 1058 loses one byte of the last point, and the extra byte makes 1060, which is a mismatch and
// not a short file.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        DamagedCase{"Empty", [] { return std::string(); }, TraceFileError::Empty,
                    TraceFileError::Empty},
        DamagedCase{"Garbage", [] { return std::string(3000, '\x5a'); }, TraceFileError::WrongMagic,
                    TraceFileError::WrongMagic},
        DamagedCase{"MagicOnly", [] { return KineticBytes().substr(0, 25); },
                    TraceFileError::ShortFile, TraceFileError::ShortFile},
        DamagedCase{"HeaderCut", [] { return KineticBytes().substr(0, 1030); },
                    TraceFileError::ShortFile, TraceFileError::ShortFile},
        DamagedCase{"LastPointCut", [] { return KineticBytes().substr(0, 1058); },
                    TraceFileError::ShortFile, TraceFileError::ShortFile},
        DamagedCase{"ExtraByte", [] { return KineticBytes() + '\0'; },
                    TraceFileError::LengthMismatch, TraceFileError::LengthMismatch},
        DamagedCase{"CountZero", [] { return Patched(KineticBytes(), 1027, 0); },
                    TraceFileError::BadHeader, TraceFileError::BadHeader},
        DamagedCase{"CountNegative", [] { return Patched(KineticBytes(), 1027, -3); },
                    TraceFileError::BadHeader, TraceFileError::BadHeader},
        DamagedCase{"CountNaN", [] { return Patched(KineticBytes(), 1027, std::nan("")); },
                    TraceFileError::BadHeader, TraceFileError::BadHeader},
        DamagedCase{"CountBeyond32Bits", [] { return Patched(KineticBytes(), 1027, 1e12); },
                    TraceFileError::BadHeader, TraceFileError::BadHeader},
        // A count far beyond the file is refused before anything is sized from it.
        DamagedCase{"CountBeyondTheFile", [] { return Patched(KineticBytes(), 1027, 2e9); },
                    TraceFileError::ShortFile, TraceFileError::ShortFile},
        DamagedCase{"StepNaN",
                    [] {
                      // The step is a 4-byte float at 1023, directly before the count.
                      std::string b = KineticBytes();
                      data::StoreF32(reinterpret_cast<unsigned char*>(b.data()) + 1023,
                                     std::nanf(""));
                      return b;
                    },
                    TraceFileError::BadHeader, TraceFileError::BadHeader},
        // Step 0 makes the same bytes a file of pairs, whose length no longer fits.
        DamagedCase{"StepCleared",
                    [] {
                      // Five pairs need 1035 + 8 * 5 = 1075 bytes, but the file has 1059, hence
                      // ShortFile and not BadHeader.
                      std::string b = KineticBytes();
                      data::StoreF32(reinterpret_cast<unsigned char*>(b.data()) + 1023, 0);
                      return b;
                    },
                    TraceFileError::ShortFile, TraceFileError::ShortFile},
        DamagedCase{"AsciiWithoutYUnit",
                    [] {
                      // The data are present and the X unit too, so the missing Y unit is the one
                      // reason left for refusing the file.
                      return std::string(
                          "\"FLUX-ORA ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n"
                          "\"_DATA\"\r\n1\r\n");
                    },
                    TraceFileError::WrongMagic, TraceFileError::MissingYUnit},
        // Nothing after the step line: the reader stops at the end of the file.
        DamagedCase{"AsciiWithoutData",
                    [] {
                      return std::string(
                          "\"FLUX-ORA ASCII FILE\"\r\n\"_UNITY\"\t\"V\"\r\n"
                          "\"_DELTAX\"\t0.5\r\n");
                    },
                    TraceFileError::WrongMagic, TraceFileError::MissingData},
        DamagedCase{"AsciiDataBlockEmpty",
                    [] {
                      // The empty line right after "_DATA" already ends the block, so the 1 below
                      // it is not read as a point.
                      return std::string(
                          "\"FLUX-ORA ASCII FILE\"\n\"_UNITY\"\t\"V\"\n"
                          "\"_DATA\"\n\n1\n");
                    },
                    TraceFileError::WrongMagic, TraceFileError::MissingData}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkerCountCase {
  std::int16_t stored;
  std::int16_t expected;
};

class StoredMarkerCount : public ::testing::TestWithParam<MarkerCountCase> {};

TEST_P(StoredMarkerCount, OutOfRangeGivesNoMarkers) {
  std::string b = KineticBytes();
  // The count is a 16-bit integer at 821, followed by room for 50 floats: 821 + 2 + 200 = 1023,
  // where the step begins. The room is fixed, so changing the count does not change the length of
  // the file.
  data::StoreI16(reinterpret_cast<unsigned char*>(b.data()) + 821, GetParam().stored);
  fxtest::TempDir dir;
  const std::string path = dir.file("m.fxw");
  fxtest::WriteBytes(path, b);
  data::TraceReadResult r = data::ReadBinaryTrace(path);
  ASSERT_TRUE(r.ok());
  // A count of 51 gives no markers at all and is not cut down to 50. The ASCII reader differs: of
  // 51 marker lines it keeps the first 50.
  EXPECT_EQ(r.trace.Markers.Count, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, StoredMarkerCount,
                         ::testing::Values(MarkerCountCase{0, 0}, MarkerCountCase{51, 0},
                                           MarkerCountCase{-3, 0}, MarkerCountCase{2, 2},
                                           MarkerCountCase{50, 50}));

// --- ASCII reading rules --------------------------------------------------------------------

struct AsciiCase {
  const char* name;
  std::string text;
  // Called only after a successful read, so it may index the points it expects.
  std::function<void(const data::TraceData&)> check;
};

class AsciiReading : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiReading, Reads) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, GetParam().text);
  data::TraceReadResult r = data::ReadAsciiTrace(path);
  ASSERT_TRUE(r.ok()) << r.message;
  GetParam().check(r.trace);
}

// Each key line must bring its own line break, since "_DATA" is appended directly behind the keys.
std::string AsciiFile(const std::string& keys, const std::string& data) {
  return "\"FLUX-ORA ASCII FILE\"\r\n" + keys + "\"_DATA\"\r\n" + data;
}

// Marker i has X i, so the X of the last one kept shows where the list was cut.
std::string Marks(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "\"_MARK\"\t" + std::to_string(i) + "\r\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AsciiReading,
    ::testing::Values(
        AsciiCase{
            "NoXUnitMeansSecondsAndDeltaT",
            AsciiFile("\"_UNITY\"\t\"V\"\r\n\"_DELTAT\"\t0.5\r\n\"_FIRSTX\"\t2\r\n", "1\r\n2\r\n"),
            [](const data::TraceData& t) {
              // Without "_UNITX" the unit is taken to be seconds. "_DELTAT" is accepted as the
              // step, so the second point lies at 2 + 0.5 = 2.5.
              EXPECT_EQ(t.Header.XUnit, "s");
              EXPECT_EQ(t.Header.XStep, 0.5);
              EXPECT_EQ(t.X[2], 2.5);
              EXPECT_EQ(t.Header.LastX, 2.5f);
            }},
        AsciiCase{"FiftyOneMarksKeepFifty",
                  AsciiFile("\"_UNITY\"\t\"V\"\r\n" + Marks(51), "1\t1\r\n"),
                  [](const data::TraceData& t) {
                    EXPECT_EQ(t.Markers.Count, 50);
                    EXPECT_EQ(t.Markers.X[50], 50.0f);
                  }},
        AsciiCase{"DataEndsAtAnEmptyLine",
                  AsciiFile("\"_UNITY\"\t\"V\"\r\n\"_DELTAX\"\t1\r\n", "1\r\n2\r\n3\r\n\r\n4\r\n"),
                  [](const data::TraceData& t) {
                    EXPECT_EQ(t.Count, 3);
                    EXPECT_EQ(t.Header.PointCount, 3);
                  }},
        AsciiCase{"DecimalCommaInDataAndTextKept",
                  AsciiFile("\"_COMMENT\"\t\" a, b \"\r\n\"_UNITX\"\t\"s\"\r\n"
                            "\"_UNITY\"\t\"mV, raw\"\r\n\"_DELTAX\"\t0,5\r\n",
                            "1,5\r\n"),
                  [](const data::TraceData& t) {
                    // The blanks around the text are dropped, the comma within it stays. Only in
                    // numbers does a comma count as the decimal sign, as in 0,5 and 1,5.
                    EXPECT_EQ(t.Header.Comment, "a, b");
                    EXPECT_EQ(t.Header.YUnit, "mV, raw");
                    EXPECT_EQ(t.Header.XStep, 0.5);
                    EXPECT_EQ(t.Y[1], 1.5);
                  }},
        // An X without its Y holds no point: the data end there, no Y is read as 0.
        AsciiCase{"AnXWithoutItsYEndsTheData",
                  AsciiFile("\"_UNITY\"\t\"V\"\r\n\"_DELTAX\"\t0\r\n", "1\t2\r\n7\r\n8\t9\r\n"),
                  [](const data::TraceData& t) {
                    // The complete pair 8 and 9 further down is not picked up either, so LastX
                    // stays at 1.
                    EXPECT_EQ(t.Count, 1);
                    EXPECT_EQ(t.Y[1], 2);
                    EXPECT_EQ(t.Header.LastX, 1.0f);
                  }},
        AsciiCase{"MagicWithMoreCharactersAndLineFeedsOnly",
                  "\"FLUX-ORA ASCII FILE\" v2\n\"_UNITY\"\t\"V\"\n\"_DATA\"\n1\t2\n",
                  [](const data::TraceData& t) {
                    // ReadAsciiTrace accepts further text after the magic and bare line feeds.
                    // With no step line the step is 0, and each line holds X and Y.
                    EXPECT_EQ(t.Header.XStep, 0);
                    EXPECT_EQ(t.Y[1], 2);
                  }},
        AsciiCase{
            "TwoHvxLinesFromOlderFiles",
            AsciiFile("\"_HVX\"\t\"T\"\r\n\"_HVX\"\t\"C\"\r\n\"_UNITY\"\t\"V\"\r\n", "1\t1\r\n"),
            [](const data::TraceData& t) {
              // With two "_HVX" lines the first is the title, and the second serves as both
              // sequence and configuration.
              EXPECT_EQ(t.Header.SfTitle, "T");
              EXPECT_EQ(t.Header.SfSequence, "C");
              EXPECT_EQ(t.Header.SfConfig, "C");
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenAsciiTraceAt, WantsTheWholeMagicLineAndAStepLine) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  data::TextLineReader in;
  // Starts at a value found in none of the files, so the 0.25 below must have been set by the
  // call.
  float step = -1;
  fxtest::WriteBytes(path,
                     "\"FLUX-ORA ASCII FILE\" v2\r\n\"_UNITY\"\t\"V\"\r\n\"_DELTAX\"\t1\r\n"
                     "\"_DATA\"\r\n5\r\n");
  // Stricter than ReadAsciiTrace, which accepts this same magic line with " v2" behind it.
  EXPECT_FALSE(data::OpenAsciiTraceAt(path, 1, in, step));
  fxtest::WriteBytes(path,
                     "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_DELTAX\"\t0.25\r\n"
                     "\"_DATA\"\r\n5\r\n");
  // The magic of a multi-Y file is accepted as well, and no Y unit is asked for.
  EXPECT_TRUE(data::OpenAsciiTraceAt(path, 1, in, step));
  EXPECT_EQ(step, 0.25f);
  fxtest::WriteBytes(path, "\"FLUX-ORA ASCII FILE\"\r\n\"_UNITY\"\t\"V\"\r\n\"_DATA\"\r\n5\r\n");
  EXPECT_FALSE(data::OpenAsciiTraceAt(path, 1, in, step));
  // The call before had opened the reader successfully, so this shows that a refusal does not
  // leave it open.
  EXPECT_FALSE(in.isOpen());
}

// --- Writers never lose the old file --------------------------------------------------------

class FailedWrite : public ::testing::TestWithParam<Form> {};

TEST_P(FailedWrite, LeavesTheOldFileAndReportsIt) {
  fxtest::TempDir dir;
  const std::string path = dir.file("trace");
  const std::string old = "previous contents";
  fxtest::WriteBytes(path, old);
  Trace big;
  // The X is uneven, so the binary form needs 1035 + 8 * 32767 bytes. Each form goes far beyond
  // the 4096 allowed and fails in the middle of writing, not at the open.
  for (int i = 0; i < 32767; ++i) big.add(i * (1 + (i % 2) * 0.01), std::sin(i * 0.01));
  data::TraceWriteResult r;
  {
    // Declared in a block of its own so that the limit ends before the checks below.
    fxtest::FileSizeLimit limit(4096);
    r = Write(GetParam(), path, big);
  }
  EXPECT_EQ(r.error, TraceFileError::WriteFailed);
  EXPECT_EQ(r.message,
            "Impossible to save datas : file or path error.\rFile: " + path + "\rFile too large.");
  EXPECT_EQ(fxtest::ReadBytes(path), old);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // A range outside the arrays writes nothing.
  EXPECT_EQ(data::WriteBinaryData(path, big.X, big.Y, 0, 5, big.Header, big.Markers).error,
            TraceFileError::BadRange);
  // The arrays end at point 32767, so 40000 is out of range although the start is valid.
  EXPECT_EQ(
      data::WriteAsciiData(path, big.X, big.Y, 10, 40000, big.Header, big.Markers, false).error,
      TraceFileError::BadRange);
  EXPECT_EQ(fxtest::ReadBytes(path), old);
}

INSTANTIATE_TEST_SUITE_P(Forms, FailedWrite,
                         ::testing::Values(Form::Binary, Form::Ascii, Form::AsciiForceXY));

TEST(PointWriter, BinaryFileShortOfItsPointsIsNotPutInPlace) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxw");
  fxtest::WriteBytes(path, "old");
  const Trace t = Kinetic();
  data::TracePointWriter w;
  ASSERT_TRUE(w.open(path, data::kBinaryTraceFile, t.Header, t.Markers, 5, 0.5f, 2, false).ok());
  // One point fewer than the five announced. The count stands in the binary header ahead of the
  // points, so the file would promise more than it holds.
  for (int i = 0; i < 4; ++i) w.writePoint(0, i);
  EXPECT_EQ(w.commit().error, TraceFileError::WriteFailed);
  EXPECT_EQ(fxtest::ReadBytes(path), "old");
}

TEST(PointWriter, NothingReplacesTheTargetWithoutCommit) {
  fxtest::TempDir dir;
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, "old");
  {
    // The block ends the writer's life without a commit. Only after that can the old contents and
    // the single directory entry be checked.
    const Trace t = Kinetic();
    data::TracePointWriter w;
    ASSERT_TRUE(w.open(path, data::kAsciiTraceFile, t.Header, t.Markers, 1, 0, 0, false).ok());
    w.writePoint(1, 2);
  }
  EXPECT_EQ(fxtest::ReadBytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  const Trace t = Kinetic();
  // The folder does not exist and is not created; the result is the same error as for a failed
  // write.
  EXPECT_EQ(Write(Form::Ascii, dir.file("no/such/folder.fxa"), t).error,
            TraceFileError::WriteFailed);
}

// Every writer of numbers in data files, and its reader, with values without a number and values
// that single precision cannot hold: a text form gives back each value as written (a part of a
// huge text trace copied as text included); a single-precision form stores what that precision
// holds and says, through its result, which values it could not hold, an X among them.
TEST(EveryWriter, GivesBackItsValuesOrSaysWhatItLost) {
  using namespace data;
  fxtest::TempDir dir;
  const double inf = std::numeric_limits<double>::infinity();
  // Three of these do not survive single precision: 1e300 and -1e39 are too large, 1e-50 too
  // small. NaN and the infinities exist in a float as well, so they are not counted as lost.
  const std::vector<double> values = {1.5, std::nan(""), inf, -inf, 1e300, -1e39, 1e-50, -2.25};
  const auto n = static_cast<std::int32_t>(values.size());
  std::vector<double> X(1, 0.0), Y(1, 0.0);
  for (std::int32_t i = 1; i <= n; ++i) {
    X.push_back(0.5 * i);
    Y.push_back(values[static_cast<std::size_t>(i - 1)]);
  }
  DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  // NaN is unequal to itself, so a pair of NaN needs its own test. Infinities compare equal when
  // their signs agree.
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  auto asText = [](double v) { return v; };
  auto asSingle = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  const std::string lost = " holds its values in single precision, which cannot hold 3 of them, "
                           "among which: 1e300 (point 5) became Inf, -1e39 (point 6) became -Inf, "
                           "1e-50 (point 7) became 0.";
  // A trace file: its Y against the values as the form keeps them.
  auto readsBack = [&](const std::string& path, const std::function<double(double)>& kept,
                       std::int32_t from) {
    // `from` is the source point that became point 1 of the file, so source point i is found at i
    // - from + 1: with 2, point 3 is at index 2. The ASSERT leaves only this lambda, not the whole
    // test.
    const TraceReadResult r = ReadTraceFile(path);
    ASSERT_TRUE(r.ok()) << r.message;
    for (std::int32_t i = from; i <= n; ++i)
      EXPECT_TRUE(same(r.trace.Y[static_cast<std::size_t>(i - from + 1)],
                       kept(values[static_cast<std::size_t>(i - 1)])))
          << path << " point " << i << ": " << r.trace.Y[static_cast<std::size_t>(i - from + 1)];
  };

  for (const bool xPerPoint : {false, true}) {
    SCOPED_TRACE(xPerPoint ? "X per point" : "a step");
    const std::string text = dir.file("t.fxa");
    TraceWriteResult w = WriteAsciiData(text, X, Y, 1, n, h, {}, xPerPoint);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.notice, "");
    readsBack(text, asText, 1);

    const std::string binary = dir.file("t.fxw");
    w = WriteBinaryData(binary, X, Y, 1, n, h, {});
    ASSERT_TRUE(w.ok());
    // The whole text is compared, so the point numbers, the order and the values named in it are
    // part of what is tested.
    EXPECT_EQ(w.notice, "The file " + binary + lost);
    readsBack(binary, asSingle, 1);

    // A part of the text trace copied from its file, as the save of a huge trace copies it.
    const TraceReadResult source = ReadTraceFile(text);
    ASSERT_TRUE(source.ok());
    const std::string part = dir.file("part.fxa");
    // Copies points 2 to 8. The 1.0 is the X of point 2, 0.5 * 2, which becomes the first X of the
    // new file.
    w = CopyHugeTrace(text, part, kAsciiTraceFile, 2, n, 1.0, source.trace.Header, {}, xPerPoint);
    ASSERT_TRUE(w.ok()) << w.message;
    EXPECT_EQ(w.notice, "");
    readsBack(part, asText, 2);
    const std::string partBinary = dir.file("part.fxw");
    w = CopyHugeTrace(text, partBinary, kBinaryTraceFile, 2, n, 1.0, source.trace.Header, {},
                      false);
    ASSERT_TRUE(w.ok()) << w.message;
    // Only the number of lost values is checked here. The values themselves are compared by the
    // next call.
    EXPECT_NE(w.notice.find("cannot hold 3 of them"), std::string::npos) << w.notice;
    readsBack(partBinary, asSingle, 2);
  }

  // Two columns of one file.
  {
    PlotSet set;
    for (int k : {1, 2}) {
      set.Slot[static_cast<std::size_t>(k)].X = X;
      set.Slot[static_cast<std::size_t>(k)].Y = Y;
      set.Slot[static_cast<std::size_t>(k)].PointCount = n;
      set.Slot[static_cast<std::size_t>(k)].FileName = "T" + std::to_string(k);
      set.Slot[static_cast<std::size_t>(k)].Header = h;
      set.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
      // The writer takes the columns from this global selection, so both slots must be marked and
      // SelectedCount must agree with them.
      gSaveOptions.Selected[static_cast<std::size_t>(k)] = -1;
    }
    set.PlotCount = 2;
    gSaveOptions.SelectedCount = 2;
    const std::string multi = dir.file("m.fxa");
    const TraceWriteResult w = SaveMultiYFile(multi, set, 1, {});
    // Runs before the assertion, because a failing ASSERT returns at once and would leave the
    // changed global state to the tests that follow.
    ResetDataState();
    ASSERT_TRUE(w.ok()) << w.message;
    PlotSet back;
    MarkerList markers;
    ASSERT_EQ(ReadMultiYFile(multi, back, markers), 2);
    for (int k : {1, 2})
      for (std::int32_t i = 1; i <= n; ++i)
        EXPECT_TRUE(same(back.Slot[static_cast<std::size_t>(k)].Y[static_cast<std::size_t>(i)],
                         values[static_cast<std::size_t>(i - 1)]))
            << "column " << k << " point " << i;
  }

  // A 3-D data set of two wavelengths: the text form gives back each value, the binary form
  // holds single precision.
  {
    // Values holds one wavelength after the other: the first four belong to 400, the last four to
    // 500, one for each time.
    Data3D d;
    d.Wavelengths = {400, 500};
    d.Times = {0, 1, 2, 3};
    d.Values.assign(values.begin(), values.end());
    const std::string text = dir.file("d.fx3a"), binary = dir.file("d.dat");
    ASSERT_TRUE(Write3DTextFile(text, d, "s", "V"));
    std::string detail, notice;
    ASSERT_TRUE(Write3DBinaryFile(binary, d, "V", &detail, &notice));
    // Counted in the order the file stores them: the wavelengths, then time by time.
    EXPECT_EQ(notice, "The file " + binary +
                          " holds its values in single precision, which cannot hold 3 of them, "
                          "among which: 1e300 (point 4) became Inf, -1e39 (point 6) became "
                          "-Inf, 1e-50 (point 8) became 0.");
    for (const std::string& path : {text, binary}) {
      Data3D back;
      std::string t, v;
      // One reader serves both forms, so the loop differs only in the value it expects.
      ASSERT_TRUE(Read3DFile(path, back, t, v)) << path;
      ASSERT_EQ(back.Values.size(), values.size());
      for (std::size_t i = 0; i < values.size(); ++i) {
        const double want = path == binary ? asSingle(values[i]) : values[i];
        EXPECT_TRUE(same(back.Values[i], want)) << path << " value " << i << ": "
                                                << back.Values[i];
      }
    }
  }

  // X beyond single precision: a binary trace's X of each point, a 3-D data set's wavelengths
  // and times.
  {
    // Element 0 is the filler again. The points have X 0.5, 1, 1.5 and 1e39, which no step fits,
    // so X is stored for each point and point 4 is the one reported.
    const std::vector<double> x = {0, 0.5, 1, 1.5, 1e39}, y = {0, 1, 2, 3, 4};
    const std::string binary = dir.file("x.fxw");
    const TraceWriteResult w = WriteBinaryData(binary, x, y, 1, 4, h, {});
    ASSERT_TRUE(w.ok()) << w.message;
    EXPECT_EQ(w.notice, "The file " + binary +
                            " holds its values in single precision, which cannot hold 1 of them: "
                            "1e39 (X of point 4) became Inf.");
    Data3D d;
    d.Wavelengths = {400, 1e39};
    d.Times = {1e-50, 1};
    // All four values are 1, which a float holds exactly, so only the wavelengths and times can
    // appear in the notice.
    d.Values.assign(4, 1.0);
    const std::string set = dir.file("x.dat");
    std::string detail, notice;
    ASSERT_TRUE(Write3DBinaryFile(set, d, "V", &detail, &notice)) << detail;
    // The wavelengths are points 1 and 2, the values 3 to 6, the times 7 and 8.
    EXPECT_EQ(notice, "The file " + set +
                          " holds its values in single precision, which cannot hold 2 of them, "
                          "among which: 1e39 (X of point 2) became Inf, 1e-50 (X of point 7) "
                          "became 0.");
  }
}

}  // namespace
