/*
 * Checks that several traces of one window survive being written to a TAB-separated text file with
 * a shared X and read back, and that a refused file leaves the window as it was. A PlotSet built
 * in memory goes through SaveMultiYFile into a temporary file, and ReadMultiYFile puts the columns
 * into free slots of another PlotSet; other tests write the text by hand to control its exact
 * form. Points, slots and legend positions count from 1, so expected vectors begin with a filler
 * 0. Which traces are saved depends on global options, which the fixture sets before a test and
 * resets after it.
 */
#include "data/multi_y_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "data/data_state.h"
#include "data/huge_trace.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

using data::PlotSet;

// The first line by which the reader knows this kind of file. Without it the result is 0 and no
// reason is given; a fault found after it gives -1. It is a std::string so that literals can be
// joined to it with +.
const std::string kMagic = "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n";

// A window showing three traces (slots 2, 4 and 7 at legend positions 1..3) in milli units:
// X in ms, Y in thousandths.
PlotSet threeTraces() {
  PlotSet set;
  set.XUnit = "s";
  set.XMilli = 1;
  set.YMilli = 1;
  // Slots with gaps between them, so that a slot number taken for a legend position shows up as a
  // wrong trace.
  const int slots[] = {2, 4, 7};
  const char* units[] = {"Volts", "mV", "UA"};
  const char* comments[] = {" first \r\nsecond", "", "third"};
  // The second trace needs more than six digits: 123456700 thousandths are 123456.7 and
  // -0.123456789 is -1.2345679e-4 once rounded to a single.
  const std::vector<double> ys[] = {
      {0, 500, -1250, 0}, {0, 123456700, -0.123456789, 2000}, {0, 0.01, 7000, 8000}};
  for (int i = 0; i < 3; ++i) {
    data::DataSet& s = set.Slot[static_cast<std::size_t>(slots[i])];
    // Element 0 is a filler, which is why four elements go with a PointCount of 3. The X step is
    // constant, so the writer can leave the X column out.
    s.X = {0, 0, 1, 2};
    s.Y = ys[i];
    s.PointCount = 3;
    s.FileName = "trace" + std::to_string(i);
    s.Header.XUnit = "s";
    s.Header.YUnit = units[i];
    s.Header.Comment = comments[i];
    set.SlotOrder[static_cast<std::size_t>(i + 1)] = static_cast<std::int16_t>(slots[i]);
  }
  set.PlotCount = 3;
  return set;
}

data::MarkerList oneMarker() {
  data::MarkerList m;
  m.Count = 1;
  // In seconds, although the traces hold ms: the marker is expected back as the same 0.0015, so
  // the milli flags do not scale it.
  m.X[1] = 0.0015f;
  return m;
}

// Gives a test its own temporary directory and a save selection of legend positions 1 to 3, the
// places threeTraces fills.
class MultiY : public ::testing::Test {
 protected:
  void SetUp() override {
    // -1 stands for true in these flags. They are indexed by legend position, not by slot.
    for (int i = 1; i <= 3; ++i) data::gSaveOptions.Selected[static_cast<std::size_t>(i)] = -1;
    data::gSaveOptions.SelectedCount = 3;
  }
  // The save options are global: without a reset, the ForceXYAscii or the cleared flag of one test
  // would reach the next.
  void TearDown() override { data::ResetDataState(); }
  fxtest::TempDir dir;
};

TEST_F(MultiY, WritesTheLayoutAndReadsBack) {
  const std::string path = dir.file("multi.fxa");
  // The markers and the traces go into one file, compared byte for byte with the fixture, so a
  // change of padding, key order or line ends fails here.
  ASSERT_TRUE(data::SaveMultiYFile(path, threeTraces(), 2, oneMarker()).ok());
  // Y values padded to 8 characters, no X column with a constant step.
  EXPECT_EQ(fxtest::ReadBytes(path), fxtest::ReadBytes(fxtest::FixturePath("three_columns.fxa")));

  PlotSet window;
  data::MarkerList markers;
  ASSERT_EQ(data::ReadMultiYFile(path, window, markers), 3);
  EXPECT_EQ(window.PlotCount, 3);
  ASSERT_EQ(markers.Count, 1);
  EXPECT_EQ(markers.X[1], 0.0015f);
  const char* units[] = {"Volts", "mV", "UA"};
  // The blanks around "first" are gone after the round trip, while the line break inside the
  // comment is kept.
  const char* comments[] = {"first\r\nsecond", "", "third"};
  for (int k = 1; k <= 3; ++k) {
    // The columns land in slots 1 to 3 of the empty window: the slots 2, 4 and 7 they were saved
    // from are not restored.
    ASSERT_EQ(window.SlotOrder[static_cast<std::size_t>(k)], k);
    const data::DataSet& s = window.Slot[static_cast<std::size_t>(k)];
    EXPECT_EQ(s.FileName, path);
    EXPECT_EQ(s.PointCount, 3);
    // X comes back in seconds, rebuilt from the step: point 3 is 2 * 0.001. The comparison is of
    // exact doubles, so a step widened from single precision would fail it.
    EXPECT_EQ(s.X, (std::vector<double>{0, 0, 0.001, 0.002})) << k;
    EXPECT_EQ(s.Header.YUnit, units[k - 1]);
    EXPECT_EQ(s.Header.Comment, comments[k - 1]);
    EXPECT_EQ(s.Header.XUnit, "s");
    EXPECT_EQ(s.Header.FromMultiY, -1);
    EXPECT_EQ(s.Header.FileKind, data::kAsciiTraceFile);
    EXPECT_EQ(s.Header.XAscending, -1);
    // 0 means the file was short enough to be held whole at loading; a huge trace read again at
    // full detail has 1 instead.
    EXPECT_EQ(s.Header.Decimation, 0);
    EXPECT_EQ(s.Header.PointCount, 3);
    EXPECT_FLOAT_EQ(s.Header.LastX, 0.002f);
  }
  // Each value with the digits that give back its single: more than six where those do not.
  EXPECT_EQ(window.Slot[2].Y, (std::vector<double>{0, 123456.7, -1.2345679e-4, 2}));
}

// Rows written by other programs may be led by a TAB or blanks: the first number is still the
// first column (or the X), not an empty field before it.
TEST_F(MultiY, RowsLedByATabOrBlanksKeepTheirColumns) {
  for (const bool withX : {false, true}) {
    SCOPED_TRACE(withX ? "X column" : "step");
    // A "_DELTAX" of 0 says that each row begins with its X; another value is the constant step.
    // With step 1 and no "_FIRSTX", X starts at 0, so both forms must give the same points.
    const std::string head = std::string(kMagic) +
                             "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"V\"\r\n"
                             "\"_UNITY2\"\t\"V\"\r\n\"_DELTAX\"\t" +
                             (withX ? "0" : "1") + "\r\n\"_DATA\"\r\n";
    // Taken as an empty field, the leading TAB of the row holding 5 and -6 would shift 5 into the
    // second column.
    const std::string rows =
        withX ? "\t0\t5\t-6\r\n  1\t7\t8\r\n \t2\t9\t10\r\n" : "\t5\t-6\r\n  7\t8\r\n \t9\t10\r\n";
    const std::string path = dir.file("led.fxa");
    fxtest::WriteBytes(path, head + rows);
    PlotSet window;
    data::MarkerList markers;
    ASSERT_EQ(data::ReadMultiYFile(path, window, markers), 2);
    EXPECT_EQ(window.Slot[1].X, (std::vector<double>{0, 0, 1, 2}));
    EXPECT_EQ(window.Slot[1].Y, (std::vector<double>{0, 5, 7, 9}));
    EXPECT_EQ(window.Slot[2].Y, (std::vector<double>{0, -6, 8, 10}));
  }
}

TEST_F(MultiY, ForceXYWritesAnXColumn) {
  data::gSaveOptions.ForceXYAscii = -1;
  // The columns are numbered anew: legend position 3 becomes "_UNITY2", and "_NBY" is 2 although
  // SelectedCount still says 3.
  data::gSaveOptions.Selected[2] = 0;  // legend positions 1 and 3 only
  const std::string path = dir.file("xy.fxa");
  ASSERT_TRUE(data::SaveMultiYFile(path, threeTraces(), 2, {}).ok());
  const std::string text = fxtest::ReadBytes(path);
  EXPECT_NE(text.find("\"_NBY\"\t2\r\n\"_UNITY1\"\t\"Volts\"\r\n\"_UNITY2\"\t\"UA\"\r\n"),
            std::string::npos);
  // The values are written in base units: 500 thousandths become 0.5, 0.01 becomes 1e-5, and an X
  // of 1 ms becomes 0.001. The Y values are padded to 8 characters, the X is not.
  EXPECT_NE(text.find("\"_DELTAX\"\t0\r\n\"_DATA\"\r\n0\t0.5     \t1e-5    \r\n"
                      "0.001\t-1.25   \t7       \r\n0.002\t0       \t8       \r\n"),
            std::string::npos)
      << text;
}

TEST_F(MultiY, HugeReferenceTraceIsRefused) {
  fxtest::MsgBoxAnswerer answerer;
  PlotSet set = threeTraces();
  // Slot 2 then holds a thinned-out trace, one point in 8, whose points are not the whole data;
  // this alone makes the save fail.
  set.Slot[2].Header.Decimation = 8;
  const std::string path = dir.file("huge.fxa");
  const data::TraceWriteResult r = data::SaveMultiYFile(path, set, 2, {});
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(answerer.texts(), (std::vector<std::string>{data::kHugeMultiYMessage}));
  // The refusal comes before any data reach the file.
  EXPECT_TRUE(fxtest::ReadBytes(path).empty());
}

TEST_F(MultiY, RowsGoToFreeSlotsInOrder) {
  // Eight columns with an X column, the last row short of fields (it ends the data, no column
  // reads 0 for it); slots 1 and 3 are taken.
  std::string text = kMagic + "\"_UNITX\"\t\"nm\"\r\n\"_NBY\"\t8\r\n";
  for (int k = 1; k <= 8; ++k) text += "\"_UNITY" + std::to_string(k) + "\"\t\"u\"\r\n";
  // The second row has a decimal comma, and 401,5 must be read as 401.5 rather than as two fields.
  text +=
      "\"_DELTAX\"\t0\r\n\"_DATA\"\r\n400\t1\t2\t3\t4\t5\t6\t7\t8\r\n"
      "401,5\t9\t10\t11\t12\t13\t14\t15\t16\r\n402\t17\t18\r\n";
  const std::string path = dir.file("eight.fxa");
  fxtest::WriteBytes(path, text);
  PlotSet set;
  // Two plots and eight columns make exactly 10, the most a window takes, so this load just fits.
  set.Slot[1].FileName = "a";
  set.Slot[3].FileName = "b";
  set.SlotOrder[1] = 3;
  set.SlotOrder[2] = 1;
  set.PlotCount = 2;
  data::MarkerList markers;
  ASSERT_EQ(data::ReadMultiYFile(path, set, markers), 8);
  EXPECT_EQ(set.PlotCount, 10);
  // The plots already there keep their legend positions, and the new ones follow in the order of
  // their columns: column 1 goes to slot 2, column 2 to slot 4, column 8 to slot 10.
  const std::int16_t order[] = {3, 1, 2, 4, 5, 6, 7, 8, 9, 10};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(set.SlotOrder[static_cast<std::size_t>(i)], order[i - 1]);
  EXPECT_EQ(set.Slot[2].X, (std::vector<double>{0, 400, 401.5}));
  EXPECT_EQ(set.Slot[2].Y, (std::vector<double>{0, 1, 9}));
  EXPECT_EQ(set.Slot[4].Y, (std::vector<double>{0, 2, 10}));
  EXPECT_EQ(set.Slot[10].Y, (std::vector<double>{0, 8, 16}));
  EXPECT_EQ(set.Slot[10].Header.PointCount, 2);
  EXPECT_FLOAT_EQ(set.Slot[10].Header.FirstX, 400);
  EXPECT_FLOAT_EQ(set.Slot[10].Header.LastX, 401.5f);
  EXPECT_EQ(markers.Count, 0);
}

TEST_F(MultiY, LongFileLoadsDecimated) {
  std::string text = kMagic +
                     "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"a\"\r\n"
                     "\"_UNITY2\"\t\"b\"\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n";
  // X is twice the row number and the two columns are the row and its negative, so a held point
  // tells which row it came from.
  for (int j = 1; j <= 8001; ++j)
    text += std::to_string(j * 2) + "\t" + std::to_string(j) + "\t" + std::to_string(-j) + "\r\n";
  const std::string path = dir.file("long.fxa");
  fxtest::WriteBytes(path, text);
  PlotSet set;
  data::MarkerList markers;
  ASSERT_EQ(data::ReadMultiYFile(path, set, markers), 2);
  for (int k = 1; k <= 2; ++k) {
    const data::DataSet& s = set.Slot[static_cast<std::size_t>(k)];
    // One row in 8 is kept: rows 1, 9, 17 and so on. Row 8001 would be the 1001st point and is not
    // held, so the last point is row 1 + 999 * 8 = 7993.
    ASSERT_EQ(s.PointCount, 1000);
    EXPECT_EQ(s.Header.Decimation, 8);
    // The header describes the file, not the points held: all 8001 rows, and a LastX of 16002
    // although the last point held has X 15986.
    EXPECT_EQ(s.Header.PointCount, 8001);
    EXPECT_EQ(s.X[2], 18);  // row 9
    EXPECT_FLOAT_EQ(s.Header.LastX, 16002);
  }
  EXPECT_EQ(set.Slot[2].Y[1000], -(1 + 999 * 8));
}

// A column of a huge multi-column file is read again from its own column at a zoom, as a huge
// trace is, with or without an X per row; a file written over since the load (its time put
// back) is refused with the other readers' words, and the points held stay.
TEST_F(MultiY, AZoomIntoAHugeFileReadsEachColumnAgain) {
  constexpr int kRows = 20000;
  // Rows as this program writes them, and led by a TAB or by blanks as others may write them.
  for (const auto& [xPerRow, lead] : {std::pair{true, ""}, std::pair{false, ""},
                                      std::pair{true, "\t"}, std::pair{false, " \t"}}) {
    SCOPED_TRACE(std::string(xPerRow ? "X per row" : "constant step") + ", rows led by \"" + lead +
                 "\"");
    // X = row / 2 + 0.5 (row 1 at X 1); column c holds c * 1000 + row.
    std::string text = kMagic +
                       "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"a\"\r\n"
                       "\"_UNITY2\"\t\"b\"\r\n";
    // Both forms give the same X: the step form has 1 + (row - 1) * 0.5, which is row / 2 + 0.5.
    // Halves are exact in the text and in a double, so no rounding blurs the comparison below.
    text += xPerRow ? "\"_DELTAX\"\t0\r\n" : "\"_DELTAX\"\t0.5\r\n\"_FIRSTX\"\t1\r\n";
    text += "\"_DATA\"\r\n";
    for (int row = 1; row <= kRows; ++row) {
      text += lead;
      if (xPerRow) text += std::to_string(row * 0.5 + 0.5) + "\t";
      text += std::to_string(1000 + row) + "\t" + std::to_string(2000 + row) + "\r\n";
    }
    const std::string path = dir.file("huge.fxa");
    fxtest::WriteBytes(path, text);
    PlotSet set;
    data::MarkerList markers;
    ASSERT_EQ(data::ReadMultiYFile(path, set, markers), 2);
    data::AxisRange all{1, kRows * 0.5 + 0.5, 0, 1};
    const data::AxisRange zoom{2001, 2101, 0, 1};  // rows 4001 to 4201
    for (int c = 1; c <= 2; ++c) {
      data::DataSet& s = set.Slot[static_cast<std::size_t>(c)];
      // 20000 rows at one in 20 leave 1000 points. Without the reload the zoom would show about 10
      // of its 201 rows.
      ASSERT_EQ(s.Header.Decimation, 20);
      ASSERT_TRUE(data::ReloadHugeTraceRange(s, false, zoom, all, "s", 0, 0, false));
      EXPECT_EQ(s.Header.Decimation, 1);
      // The reload may bring rows from beyond either end, so the count and the ends are checked as
      // bounds, not as exact values.
      ASSERT_GE(s.PointCount, 201);
      EXPECT_LE(s.X[1], 2001);
      EXPECT_GE(s.X[static_cast<std::size_t>(s.PointCount)], 2101);
      for (int j = 1; j <= s.PointCount; ++j) {
        // Finds the row from its X: 2001 gives row 4001, where column 1 must hold 5001 and column
        // 2 must hold 6001. A reload that took the wrong column would be off by 1000.
        const double row = (s.X[static_cast<std::size_t>(j)] - 0.5) * 2;
        ASSERT_DOUBLE_EQ(s.Y[static_cast<std::size_t>(j)], c * 1000 + row) << j;
      }
    }
    // Written over with other values of the same length, its time put back.
    struct stat st {};
    // The times must be taken before the file is written over, as they are put back afterwards.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string other = text;
    // Changes one digit of the last row, 22000 to 22001. That row lies far from the zoom asked for
    // next, rows 6001 to 6201, so the refusal must come from the file having changed and not from
    // the rows read.
    other.replace(other.rfind("\r\n") - 1, 1,
                  other.substr(other.rfind("\r\n") - 1, 1) == "1" ? "2" : "1");
    fxtest::WriteBytes(path, other);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // Size and modification time now agree with those of the load, so a check of these two alone
    // would let the changed file through.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    data::DataSet& s = set.Slot[1];
    // A copy, because s refers to the slot that the reload would fill.
    const std::vector<double> held = s.Y;
    fxtest::MsgBoxAnswerer boxes;
    EXPECT_FALSE(data::ReloadHugeTraceRange(s, false, {3001, 3101, 0, 1}, zoom, "s", 0, 0, false));
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"The file " + path + " changed since it was loaded."});
    EXPECT_EQ(s.Y, held);
  }
}

// Files the reader refuses: the window, its markers and the recent files stay as they were; why
// is told for the load to say, a line or a value at fault named (a key line where another
// belongs was refused without a word).
struct Refused {
  const char* name;
  std::string text;
  // 0 for a file that is not of this kind, -1 for one that is but cannot be loaded.
  std::int16_t result;
  // Left out in the table rows with result 0, which expect no reason.
  std::string why = {};
};

class MultiYRefused : public MultiY, public ::testing::WithParamInterface<Refused> {};

std::string twoColumns(const std::string& afterUnits) {
  return kMagic +
         "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"a\"\r\n\"_UNITY2\"\t\"b\"\r\n" +
         afterUnits;
}

TEST_P(MultiYRefused, LeavesTheWindowAlone) {
  const Refused& c = GetParam();
  const std::string path = dir.file("bad.fxa");
  fxtest::WriteBytes(path, c.text);
  // The window and the markers hold something beforehand, so that a reader clearing or filling
  // them before it has checked the whole file is caught.
  PlotSet set;
  set.Slot[2].FileName = "kept";
  set.SlotOrder[1] = 2;
  set.PlotCount = 1;
  data::MarkerList markers = oneMarker();
  std::string why;
  EXPECT_EQ(data::ReadMultiYFile(path, set, markers, &why), c.result);
  EXPECT_EQ(why, c.why);
  EXPECT_EQ(set.PlotCount, 1);
  // Goes through the whole window, since a column stored before the fault was found could lie in
  // any slot.
  for (int k = 1; k <= data::kMaxSlots; ++k)
    EXPECT_EQ(set.Slot[static_cast<std::size_t>(k)].FileName, k == 2 ? "kept" : "") << k;
  EXPECT_EQ(markers.Count, 1);
  EXPECT_EQ(data::gLastFiles[1], "");
}

// Marker lines for going past the limit: 51 is the first count refused.
std::string manyMarks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\"_MARK\"\t1\r\n";
  return s;
}

// The numeric rows sit at the edges of single precision. A step of 3e38 still fits, but the third
// point lies at 2 * 3e38 = 6e38, past the largest single of about 3.4e38; 1e-46 is less than half
// the smallest single above 0 and would round to 0. A first row short of a column is refused,
// whereas a short row after good ones just ends the data.
INSTANTIATE_TEST_SUITE_P(
    Table, MultiYRefused,
    ::testing::Values(
        Refused{"NoColumn",
                kMagic + "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t0\r\n\"_DELTAX\"\t0\r\n"
                         "\"_DATA\"\r\n1\r\n",
                -1, "The value 0 of \"_NBY\" is not a number of columns."},
        Refused{"NegativeColumns", kMagic + "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t-2\r\n", -1,
                "The value -2 of \"_NBY\" is not a number of columns."},
        Refused{"SecondUnitMissing",
                kMagic + "\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t2\r\n\"_UNITY1\"\t\"a\"\r\n"
                         "\"_DELTAX\"\t0\r\n\"_DATA\"\r\n1\t2\t3\r\n",
                -1,
                "Line 5 of the file, \"_DELTAX\"\t0, stands where the \"_UNITY2\" line belongs."},
        Refused{"NoUnitX", kMagic + "\"_NBY\"\t2\r\n", -1,
                "Line 2 of the file, \"_NBY\"\t2, stands where the \"_UNITX\" line belongs."},
        Refused{"StepAsDeltaT", twoColumns("\"_DELTAT\"\t0\r\n\"_DATA\"\r\n1\t2\t3\r\n"), -1,
                "Line 6 of the file, \"_DELTAT\"\t0, stands where the \"_DELTAX\" line belongs."},
        Refused{"FiftyOneMarkers",
                twoColumns(manyMarks(51) + "\"_DELTAX\"\t0\r\n\"_DATA\"\r\n1\t2\t3\r\n"), -1,
                "The file holds more than 50 markers."},
        Refused{"NoRow", twoColumns("\"_DELTAX\"\t0\r\n\"_DATA\"\r\n"), -1,
                "The file holds no data."},
        Refused{"EndsEarly", twoColumns(""), -1, "The file holds no data."},
        Refused{"RowShortOfAColumn",
                twoColumns("\"_DELTAX\"\t0\r\n\"_DATA\"\r\n1\t2\r\n3\t4\t5\r\n"), -1,
                "Line 8 of the file, 1\t2, where the data begin, is not an X and a Y for each "
                "of its 2 columns."},
        Refused{"RowsAfterAnEmptyLine", twoColumns("\"_DELTAX\"\t1\r\n\"_DATA\"\r\n\r\n3\t4\r\n"),
                -1, "Line 8 of the file, where the data begin, is empty."},
        Refused{"StepBeyondSingles", twoColumns("\"_DELTAX\"\t1e39\r\n\"_DATA\"\r\n1\t2\r\n"), -1,
                "The value 1e39 of \"_DELTAX\" lies beyond the range of single-precision numbers."},
        Refused{"FirstXThatWouldBe0",
                twoColumns("\"_DELTAX\"\t1\r\n\"_FIRSTX\"\t1e-46\r\n\"_DATA\"\r\n1\t2\r\n"), -1,
                "The value 1e-46 of \"_FIRSTX\" is too small for single precision, which would "
                "keep it as 0."},
        Refused{"MarkerBeyondSingles",
                twoColumns("\"_MARK\"\t-1e39\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n1\t2\t3\r\n"), -1,
                "The value -1e39 of \"_MARK\" lies beyond the range of single-precision numbers."},
        Refused{"LastXBeyondSingles",
                twoColumns("\"_DELTAX\"\t3e38\r\n\"_DATA\"\r\n1\t2\r\n1\t2\r\n1\t2\r\n"), -1,
                "The X of point 3, 6e38, that the first X and the step give lies beyond the "
                "range of single-precision numbers."},
        Refused{"StepWithoutItsTab", twoColumns("\"_DELTAX\" 0\r\n\"_DATA\"\r\n1\t2\t3\r\n"), -1,
                "Line 6 of the file, \"_DELTAX\" 0, is not a key and its value separated by a "
                "TAB."},
        Refused{"SingleTraceFile", "\"FLUX-ORA ASCII FILE\"\r\n\"_UNITY\"\t\"a\"\r\n", 0},
        Refused{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiY, WindowWithoutRoomShowsTheMessage) {
  fxtest::MsgBoxAnswerer answerer;
  const std::string path = dir.file("three.fxa");
  ASSERT_TRUE(data::SaveMultiYFile(path, threeTraces(), 2, {}).ok());
  PlotSet set;
  // Eight plots and the three columns of the file would make 11, one more than fits.
  for (int k = 1; k <= 8; ++k) {
    set.Slot[static_cast<std::size_t>(k)].FileName = "t" + std::to_string(k);
    set.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  }
  set.PlotCount = 8;
  data::MarkerList markers;
  EXPECT_EQ(data::ReadMultiYFile(path, set, markers), -1);
  EXPECT_EQ(
      answerer.texts(),
      (std::vector<std::string>{"Impossible to load more than 10 plots in the same window."}));
  EXPECT_EQ(set.PlotCount, 8);
  // The load is all or nothing: the two columns that would still fit are not taken either.
  EXPECT_TRUE(set.Slot[9].isFree());
  // A missing file gives 0 even for a window without room, as a file of another kind does.
  EXPECT_EQ(data::ReadMultiYFile(dir.file("missing"), set, markers), 0);
}

}  // namespace
