#include "io/jasco_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/trace_data.h"
#include "graph/graph_state.h"
#include "graph/window_registry.h"
#include "import_files.h"
#include "io/tramsel_file.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

using fxtest::JascoBytes;
using fxtest::JascoFixture;

class JascoTest : public ::testing::Test {
 protected:
  std::string write(const JascoFixture& fixture, const char* name = "cd.jws") {
    const std::string p = dir.file(name);
    fxtest::WriteBytes(p, JascoBytes(fixture));
    return p;
  }
  std::vector<io::ImportedTrace> load(const JascoFixture& fixture, std::string* message = nullptr) {
    std::vector<io::ImportedTrace> traces;
    std::string m;
    io::LoadJascoTraces(write(fixture), traces, m);
    if (message) *message = m;
    return traces;
  }
  fxtest::TempDir dir;
};

TEST_F(JascoTest, LayoutAOneChannelSpectrum) {
  JascoFixture fixture;
  fixture.values = {10, -5, 0};
  io::JascoRecord record;
  std::int32_t channels = 0;
  std::string message = "old";
  ASSERT_TRUE(io::ReadJascoHeader(write(fixture), record, channels, message));
  EXPECT_EQ(channels, 1);
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(record.DataStart, 1784);
  // Text fields are cut at their NUL, the rest of the field blank.
  EXPECT_EQ(record.Model, "J-815 " + std::string(26, ' '));

  const auto traces = load(fixture);
  ASSERT_EQ(traces.size(), 1u);
  const io::ImportedTrace& t = traces[0];
  EXPECT_EQ(t.FileName, dir.file("cd.jws"));
  ASSERT_EQ(t.PointCount, 3);
  EXPECT_DOUBLE_EQ(t.X[1], 250);
  EXPECT_DOUBLE_EQ(t.X[3], 252);
  EXPECT_DOUBLE_EQ(t.Y[2], -5);
  EXPECT_EQ(t.Header.XUnit, "nm");
  EXPECT_EQ(t.Header.YUnit, "CD[mdeg]");
  EXPECT_EQ(t.Header.XAscending, -1);
  EXPECT_FLOAT_EQ(t.Header.LastX, 252);
  EXPECT_EQ(t.Header.Comment,
            "Instrument = J-815  Bandwidth = 1.0 nm\r\n"
            "Response = 1 sec  Sensitivity = Standard\r\n"
            "Accumulation =  3  Scanning speed = 50 nm/min\r\n"
            "Lysozyme in buffer" +
                std::string(110, ' '));
}

TEST_F(JascoTest, LayoutBThreeChannelsWithTheirNames) {
  JascoFixture fixture;
  fixture.layoutA = false;
  fixture.type = 2;
  fixture.instrumentKind = 12289;
  fixture.values = {1, 2, 3, 10, 20, 30, 100, 200, 300};  // 3 channels of 3 points (12 bytes each)
  const auto traces = load(fixture);
  io::JascoRecord record;
  std::int32_t channels = 0;
  std::string message;
  ASSERT_TRUE(io::ReadJascoHeader(write(fixture), record, channels, message));
  EXPECT_EQ(record.DataStart, 1856);
  ASSERT_EQ(traces.size(), 3u);
  const std::string p = dir.file("cd.jws");
  EXPECT_EQ(traces[0].FileName, p + " - 1");
  EXPECT_EQ(traces[1].FileName, p + " - 2");
  EXPECT_EQ(traces[2].FileName, p + " - 3");
  EXPECT_DOUBLE_EQ(traces[2].Y[3], 300);
  EXPECT_DOUBLE_EQ(traces[1].X[2], 251);
  EXPECT_EQ(traces[0].Header.YUnit, "CD[mdeg]");
  EXPECT_EQ(traces[1].Header.YUnit, "HT[V]");
  EXPECT_EQ(traces[0].Header.Comment.substr(0, 62),
            "Instrument = J-815  Illumination : 1.0 nm Detection : 2.0 nm\r\n");
  EXPECT_NE(traces[1].Header.Comment.find("  HT volt = 550 V\r\n"), std::string::npos);
}

TEST_F(JascoTest, ChannelCountOutsideTwoToFourBecomesTwo) {
  struct Case {
    std::int32_t channelBytes;
    std::size_t extra;  // bytes after two channels of 12 bytes
  };
  for (const Case& c : {Case{24, 0}, Case{12, 36}}) {  // computed counts 1 and 5
    JascoFixture fixture;
    fixture.type = 2;
    fixture.values = {1, 2, 3, 4, 5, 6};
    fixture.channelBytes = c.channelBytes;
    fixture.extra = c.extra;
    const auto traces = load(fixture);
    ASSERT_EQ(traces.size(), 2u) << c.channelBytes;
    EXPECT_DOUBLE_EQ(traces[1].Y[1], 4);
  }
}

// Two to four channels are read as the file's length gives them, each with its own values.
TEST_F(JascoTest, TwoToFourChannelsAreReadAsTheyAre) {
  for (std::size_t channels = 2; channels <= 4; ++channels) {
    JascoFixture fixture;
    fixture.layoutA = false;
    fixture.type = 2;
    fixture.values.clear();
    for (std::size_t k = 1; k <= channels; ++k) {
      for (int i = 1; i <= 3; ++i) fixture.values.push_back(static_cast<float>(10 * k + i));
    }
    const auto traces = load(fixture);
    ASSERT_EQ(traces.size(), channels);
    for (std::size_t k = 1; k <= channels; ++k) {
      EXPECT_DOUBLE_EQ(traces[k - 1].Y[3], 10.0 * k + 3) << channels << " channels, channel " << k;
    }
  }
}

TEST_F(JascoTest, TimeUnitsBecomeSeconds) {
  struct Case {
    std::int32_t unit;
    double x2;
    const char* xUnit;
  };
  for (const Case& c : {Case{514, 0.001, "s"}, Case{516, 60, "s"}, Case{518, 86400, "s"},
                        Case{259, 1, "nm"}, Case{515, 1, "s"}}) {
    JascoFixture fixture;
    fixture.unit0 = c.unit;
    fixture.startX = 0;
    fixture.pitch = 1;
    fixture.values = {1, 2, 3};
    const auto traces = load(fixture);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NEAR(traces[0].X[2], c.x2, c.x2 * 1e-7) << c.unit;
    EXPECT_EQ(traces[0].Header.XUnit, c.xUnit) << c.unit;
  }
}

// X that the unit's factor puts beyond what single precision holds (the X range of the header,
// the zoom's limits): the import is refused naming the point, where the range became Inf.
TEST_F(JascoTest, XSinglePrecisionCannotHoldRefuseTheImport) {
  const struct {
    std::int32_t unit;
    double startX;  // of a constant pitch; 0: X of their own in the file (variable pitch)
    std::vector<float> values;
    const char* message;
  } cases[] = {
      {518,
       1e34,
       {1, 2, 3},
       "The value 8.64e38 of the X of point 1 lies beyond the range of single-precision "
       "numbers."},
      {512,
       1e-40,
       {1, 2, 3},
       "The value 1e-49 of the X of point 1 is too small for single precision, which would keep "
       "it as 0."},
      // X of their own, in days and in ms, whose product with the unit's factor is the value
      // said, not what single precision made of it (Inf, or a neighbour taken without a word).
      {518,
       0,
       {1e34f, 2e34f, 1, 2},
       "The value 8.64e38 of the X of point 1 lies beyond the range of single-precision "
       "numbers."},
      {514,
       0,
       {3e-42f, 1, 1, 2},
       "The value 3.00018e-45 of the X of point 1 is too small for single precision, which "
       "would keep it as 2.802597e-45."},
  };
  fxtest::MsgBoxAnswerer boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    JascoFixture fixture;
    if (c.startX != 0) {
      fixture.unit0 = c.unit;
      fixture.startX = c.startX;
    } else {
      fixture.type = 1;
      fixture.points = 2;
      fixture.unit1 = c.unit;
      fixture.unit2 = 3;
    }
    fixture.values = c.values;
    graph::ClearPlotExchange();
    boxes.clear();
    io::ImportJascoFile(write(fixture));
    EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
  }
}

TEST_F(JascoTest, VariablePitchReadsXFromTheFile) {
  JascoFixture fixture;
  fixture.type = 1;
  fixture.unit1 = 514;  // X unit of a variable-pitch file: msec
  fixture.unit2 = 3;
  fixture.values = {0, 5, 20, 0.1f, 0.2f, 0.3f};
  const auto traces = load(fixture);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(traces[0].X[3]), 0.02f);
  EXPECT_FLOAT_EQ(static_cast<float>(traces[0].Y[3]), 0.3f);
  EXPECT_EQ(traces[0].Header.YUnit, "Abs");
}

TEST(JascoText, UnitsAndDates) {
  EXPECT_EQ(io::JascoUnitText(4097 + 16384), "CD[mdeg]");
  EXPECT_EQ(io::JascoUnitText(600), "");
  EXPECT_EQ(io::JascoUnitText(513), "\xB5sec");
  core::gEastAsianLocale = -1;
  EXPECT_EQ(io::JascoUnitText(513), "usec");
  core::gEastAsianLocale = 0;
  EXPECT_TRUE(io::IsJascoTimeUnit(516));
  EXPECT_TRUE(io::IsJascoWavelengthUnit(259));
  EXPECT_EQ(io::JascoDateText(0), "01/01/70 01:00AM");
  EXPECT_EQ(io::JascoDateText(1700000000), "14/11/23 11:13PM");  // 22:13 UTC + 1 h
  EXPECT_EQ(io::JascoDateText(11 * 3600 + 5 * 60), "01/01/70 12:05PM");
}

TEST_F(JascoTest, RefusedFilesChangeNothing) {
  auto bytes = [](void (*change)(JascoFixture&)) {
    JascoFixture fixture;
    fixture.values = {1, 2, 3};
    change(fixture);
    return JascoBytes(fixture);
  };
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  std::string badSignature = bytes([](JascoFixture&) {});
  badSignature[1] = '-';
  std::string shortHeader = bytes([](JascoFixture&) {});
  shortHeader.resize(1000);
  const Case cases[] = {
      {"signature", badSignature, "This is not a Jasco file"},
      {"empty file", "", "This is not a Jasco file"},
      {"revision", bytes([](JascoFixture& s) { s.revision = "R1.10"; }),
       "Can not read files with JWHEADER.szRevision=R1.10" + std::string(11, '\0')},
      {"short header", shortHeader, io::kJascoDamagedText},
      {"points past the end", bytes([](JascoFixture& s) { s.points = 4; }), io::kJascoDamagedText},
      {"huge point count", bytes([](JascoFixture& s) { s.points = 0x7FFFFFFF; }),
       io::kJascoDamagedText},
      {"no point", bytes([](JascoFixture& s) { s.points = 0; }), io::kJascoDamagedText},
      {"channel size 0", bytes([](JascoFixture& s) {
         s.type = 2;
         s.channelBytes = 0;
       }),
       io::kJascoDamagedText},
      // 12 bytes / 1 = 12 channels, taken as 2, but only one is there.
      {"channels past the end", bytes([](JascoFixture& s) {
         s.type = 2;
         s.channelBytes = 1;
       }),
       io::kJascoDamagedText},
      {"variable pitch without its Y", bytes([](JascoFixture& s) { s.type = 1; }),
       io::kJascoDamagedText},
  };
  fxtest::MsgBoxAnswerer boxes;
  for (const Case& c : cases) {
    const std::string p = dir.file("bad.jws");
    fxtest::WriteBytes(p, c.file);
    io::JascoRecord record;
    std::int32_t channels = 9;
    std::string message;
    EXPECT_FALSE(io::ReadJascoHeader(p, record, channels, message)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(channels, 0) << c.name;

    // The import shows the message and leaves the exchange and the recent files alone.
    graph::ClearPlotExchange();
    data::gLastFiles = {};
    boxes.clear();
    io::ImportJascoFile(p);
    EXPECT_EQ(graph::gPlotExchange.PlotCount, 0) << c.name;
    EXPECT_EQ(data::gLastFiles[1], "") << c.name;
    ASSERT_EQ(boxes.shown().size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
  }
}

// A folder or a pipe given as a Jasco file is no file: the header's read says what is there, as
// every reader of the file layer says it, without waiting on the pipe.
TEST_F(JascoTest, AFolderOrAPipeSaysWhatIsThere) {
  const std::string pipe = dir.file("pipe.jws");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.jws");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::pair<std::string, data::TraceFileError> cases[] = {
      {pipe, data::TraceFileError::NotRegular},
      {folder, data::TraceFileError::Folder},
      {dir.file("none.jws"), data::TraceFileError::Missing},
  };
  for (const auto& [path, what] : cases) {
    io::JascoRecord record;
    std::int32_t channels = 9;
    std::string message;
    EXPECT_FALSE(io::ReadJascoHeader(path, record, channels, message)) << path;
    EXPECT_EQ(message, data::TraceFileErrorReason(what)) << path;
  }
}

TEST_F(JascoTest, ImportFillsTheExchangeAndTheRecentFiles) {
  JascoFixture fixture;
  fixture.type = 2;
  fixture.values = {1, 2, 3, 4, 5, 6};
  fixture.channelBytes = 12;
  const std::string p = write(fixture);
  graph::gPlotExchange.Slot[3].FileName = "left over";
  graph::gPlotExchange.Slot[1].Header.SfTitle = "earlier transfer";
  data::gLastFiles = {};
  // The traces go to a new analysis window, which this test does not make.
  int windowsAsked = 0;
  const graph::WindowFactory previous = graph::RegisterWindowFactory(
      graph::kAnalysisWindow,
      [&windowsAsked](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* {
        ++windowsAsked;
        return nullptr;
      });
  io::ImportJascoFile(p);
  graph::RegisterWindowFactory(graph::kAnalysisWindow, previous);
  EXPECT_EQ(windowsAsked, 1);
  const graph::PlotExchange& x = graph::gPlotExchange;
  ASSERT_EQ(x.PlotCount, 2);
  EXPECT_EQ(x.SlotOrder[1], 1);
  EXPECT_EQ(x.SlotOrder[2], 2);
  EXPECT_EQ(x.Slot[2].FileName, p + " - 2");
  EXPECT_EQ(x.Slot[1].Header.SfTitle, "");
  EXPECT_TRUE(x.Slot[3].isFree());
  EXPECT_EQ(data::gLastFiles[1], p);
  graph::ClearPlotExchange();
}

}  // namespace

namespace {

TEST(ImportFixtures, GoldenFilesRead) {
  std::vector<io::ImportedTrace> traces;
  std::string message;
  ASSERT_TRUE(io::LoadJascoTraces(fxtest::FixturePath("jasco_cd_a.jws"), traces, message));
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_DOUBLE_EQ(traces[0].Y[1], 10);
  EXPECT_EQ(traces[0].Header.YUnit, "CD[mdeg]");
  ASSERT_TRUE(io::LoadJascoTraces(fxtest::FixturePath("jasco_b3.jws"), traces, message));
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_DOUBLE_EQ(traces[2].Y[2], 200);
}

}  // namespace

namespace {

// Past a plain folder or pipe, what another program may leave under an import's name: a
// symbolic link to either, a device, a Unix socket. Both foreign-file imports say what is there
// as the file layer's readers do, and wait on nothing.
class ForeignImports : public ::testing::Test {
 protected:
  // Both imports on the thing at path.
  static void expectSaid(const std::string& path, data::TraceFileError what) {
    SCOPED_TRACE(path);
    const std::string reason(data::TraceFileErrorReason(what));
    io::JascoRecord record;
    std::int32_t channels = 9;
    std::string message;
    EXPECT_FALSE(io::ReadJascoHeader(path, record, channels, message));
    EXPECT_EQ(message, reason) << "Jasco";
    io::TramselFile file;
    std::string error;
    EXPECT_EQ(io::ReadTramselHeader(path, file, error), io::TramselRead::Error);
    EXPECT_EQ(error, reason) << "Tramsel";
  }
  fxtest::TempDir dir;
};

TEST_F(ForeignImports, ALinkOrADeviceSaysWhatIsThere) {
  namespace fs = std::filesystem;
  const std::string folder = dir.file("folder");
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string toFolder = dir.file("to-folder.jws");
  fs::create_directory_symlink(folder, toFolder);
  const std::string toPipe = dir.file("to-pipe.jws");
  fs::create_symlink(pipe, toPipe);
  const std::pair<std::string, data::TraceFileError> cases[] = {
      {toFolder, data::TraceFileError::Folder},
      {toPipe, data::TraceFileError::NotRegular},
      {"/dev/zero", data::TraceFileError::NotRegular},
  };
  for (const auto& [path, what] : cases) expectSaid(path, what);
}

// A socket cannot even be opened (ENXIO): the trace readers call it a device or a pipe, the
// imports say that it cannot be read.
TEST_F(ForeignImports, ASocketIsSaidToBeNoFileAsTheTraceReadersSayIt) {
  const std::string socketPath = dir.file("socket.jws");
  const int fd = fxtest::BindSocketAt(socketPath);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(std::filesystem::is_socket(socketPath)) << "no socket at " << socketPath;
  expectSaid(socketPath, data::TraceFileError::NotRegular);
  ::close(fd);
}

}  // namespace
