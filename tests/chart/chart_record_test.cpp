// The chart record files: names, the header at Run and after completion against bytes laid out
// by hand, a block of values stored as its values one by one, a one-value file left alone, a
// write failure keeping whole values, and a long file read back decimated.

#include "chart/chart_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/binary_trace.h"
#include "data/le_bytes.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace chart {
namespace {

namespace fs = std::filesystem;

class ChartRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("chart-record-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    header.XUnit = "s";
    header.YUnit = "Volts";
    header.Comment = "first";
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string bytesOf(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The header of a record file laid out by hand.
  static std::string expectedHeader(const std::string& comment, std::int16_t markers,
                                    const std::vector<float>& times, float step, double count) {
    std::string h(1039, '\0');
    auto put = [&](int at, int width, const std::string& text) {
      std::string field = text.substr(0, static_cast<std::size_t>(width));
      field.resize(static_cast<std::size_t>(width), ' ');
      h.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(width), field);
    };
    put(0, 25, "FLUX-ORA for Windows file");
    put(25, 2, "s");
    put(27, 20, "Volts");
    put(47, 240, comment);
    put(287, 7, "");
    put(294, 453, "");
    put(747, 70, "");
    auto* b = reinterpret_cast<unsigned char*>(h.data());
    b[821] = static_cast<unsigned char>(markers & 0xFF);
    b[822] = static_cast<unsigned char>(markers >> 8);
    for (std::size_t i = 0; i < times.size(); ++i) data::StoreF32(b + 823 + 4 * i, times[i]);
    data::StoreF32(b + 1023, step);
    double c = count;
    std::memcpy(b + 1027, &c, 8);
    return h;
  }

  fs::path folder;
  data::DataSetHeader header;
};

TEST_F(ChartRecordTest, NamesFollowTheCounterInLowerCase) {
  std::int16_t counter = 41;
  EXPECT_EQ(NextChartRecordName("/t/F", "AB", counter), "/t/F/ab0041.tmp");
  EXPECT_EQ(NextChartRecordName("/t/F/", "AB", counter), "/t/F/ab0042.tmp");
  EXPECT_EQ(counter, 43);
  counter = 9999;
  NextChartRecordName("/t", "ab", counter);
  EXPECT_EQ(counter, 0);
}

TEST_F(ChartRecordTest, HeaderAtRunAndAfterCompletion) {
  const std::string path = (folder / "ab0001.tmp").string();
  ChartRecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(1, path, header, 0.1f, error)) << error;
  EXPECT_EQ(bytesOf(path), expectedHeader("first", 0, {}, 0.1f, 0));

  for (int i = 0; i < 5; ++i) files.append(1, static_cast<float>(i) * 0.5f);
  files.append(2, 9.0f);  // no file for signal 2
  ASSERT_TRUE(files.flush(error)) << error;
  EXPECT_EQ(fs::file_size(path), 1059u);

  data::MarkerList markers;
  markers.Count = 2;
  markers.X[1] = 4.5f;
  markers.X[2] = 14.5f;
  ASSERT_TRUE(files.complete(1, "final comment", markers, error)) << error;
  const std::string bytes = bytesOf(path);
  ASSERT_EQ(bytes.size(), 1059u);
  EXPECT_EQ(bytes.substr(0, 1039), expectedHeader("final comment", 2, {4.5f, 14.5f}, 0.1f, 5));

  const data::TraceReadResult back = data::ReadBinaryTrace(path);
  ASSERT_TRUE(back.ok()) << back.message;
  ASSERT_EQ(back.trace.Count, 5);
  EXPECT_FLOAT_EQ(static_cast<float>(back.trace.X[5]), 0.4f);
  EXPECT_EQ(back.trace.Y[5], 2.0);
  EXPECT_EQ(back.trace.Markers.Count, 2);
}

// A block of values handed over at once is stored as the same values handed over one by one:
// each rounded to a float, in the file's byte order, beyond the width of any vector.
TEST_F(ChartRecordTest, AValuesBlockIsStoredAsItsValuesOneByOne) {
  std::vector<double> values;
  for (int i = 0; i < 37; ++i) values.push_back((i % 2 ? -0.1 : 0.1) * i + 1e-9 * i);
  values.insert(values.end(), {-0.0, 1e-46, 3.4028235677973366e38, 1.0000000596046448});
  const std::string many = (folder / "ab0001.tmp").string(), one = (folder / "ab0002.tmp").string();
  ChartRecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(1, many, header, 0.1f, error)) << error;
  ASSERT_TRUE(files.open(2, one, header, 0.1f, error)) << error;
  files.append(1, 7.0f);
  files.appendValues(1, values.data(), values.size());
  files.append(2, 7.0f);
  for (const double v : values) files.append(2, static_cast<float>(v));
  ASSERT_TRUE(files.flush(error)) << error;
  const std::string bytes = bytesOf(many);
  ASSERT_EQ(bytes.size(), 1039 + 4 * (values.size() + 1));
  EXPECT_EQ(bytes, bytesOf(one));
  for (std::size_t i = 0; i < values.size(); ++i) {
    unsigned char b[4];
    data::StoreF32(b, static_cast<float>(values[i]));
    EXPECT_EQ(bytes.substr(1039 + 4 * (i + 1), 4), std::string(reinterpret_cast<char*>(b), 4))
        << "value " << i;
  }
}

TEST_F(ChartRecordTest, OneValueIsNotCompletedAndAnExistingNameIsNeverOpened) {
  const std::string path = (folder / "ab0002.tmp").string();
  ChartRecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(3, path, header, 1.0f, error));
  files.append(3, 1.0f);
  ASSERT_TRUE(files.flush(error));
  data::MarkerList markers;
  ASSERT_TRUE(files.complete(3, "x", markers, error));
  EXPECT_EQ(bytesOf(path),
            expectedHeader("first", 0, {}, 1.0f, 0) + std::string("\0\0\x80\x3f", 4));

  // A name that exists (also as a link) is refused, and the existing file stays as it was.
  ChartRecordFiles again;
  EXPECT_FALSE(again.open(3, path, header, 1.0f, error));
  EXPECT_NE(error.find(path), std::string::npos);
  const fs::path link = folder / "ab0003.tmp";
  fs::create_symlink(folder / "elsewhere", link);
  EXPECT_FALSE(again.open(1, link.string(), header, 1.0f, error));
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
  EXPECT_EQ(fs::file_size(path), 1043u);
}

// A record file whose folder is a link to a folder that is gone says which folder is missing, as
// every writer says it.
TEST_F(ChartRecordTest, ARecordInAFolderThatIsALinkToNothingNamesTheMissingFolder) {
  const fs::path gone = folder / "gone";
  fs::create_directory_symlink(gone, folder / "lnk");
  const std::string path = (folder / "lnk" / "ab0001.tmp").string();
  ChartRecordFiles files;
  std::string error;
  EXPECT_FALSE(files.open(1, path, header, 1.0f, error));
  EXPECT_EQ(error,
            "Cannot create file " + path + "\rThe folder " + gone.string() + " does not exist.");
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ChartRecordTest, AWriteFailureKeepsEveryWholeValue) {
  const std::string a = (folder / "ab0004.tmp").string();
  const std::string b = (folder / "ab0005.tmp").string();
  ChartRecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(1, a, header, 0.01f, error));
  ASSERT_TRUE(files.open(2, b, header, 0.01f, error));
  for (int i = 0; i < 10; ++i) {
    files.append(1, 1.0f);
    files.append(2, 2.0f);
  }
  ASSERT_TRUE(files.flush(error));

  // Files may not grow beyond 1039 + 4 x 10 + 2 bytes while the values are flushed.
  bool flushed = true;
  {
    const fxtest::FileSizeLimit limit(1039 + 4 * 10 + 2);
    ASSERT_TRUE(limit.set());
    for (int i = 0; i < 10; ++i) {
      files.append(1, 3.0f);
      files.append(2, 4.0f);
    }
    flushed = files.flush(error);
  }

  ASSERT_FALSE(flushed);
  EXPECT_NE(error.find(a), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(fs::file_size(a), ChartRecordFileSize(10));
  EXPECT_EQ(files.valuesIn(1), 10);

  data::MarkerList markers;
  ASSERT_TRUE(files.complete(1, "c", markers, error)) << error;
  ASSERT_TRUE(files.complete(2, "c", markers, error)) << error;
  for (const std::string& path : {a, b}) {
    const data::TraceReadResult back = data::ReadBinaryTrace(path);
    ASSERT_TRUE(back.ok()) << path << ": " << back.message;
    EXPECT_EQ(back.trace.Count, 10) << path;
  }
}

TEST_F(ChartRecordTest, ALongRecordReadsBackDecimated) {
  const std::string path = (folder / "ab0006.tmp").string();
  ChartRecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(4, path, header, 0.001f, error));
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 500; ++i) files.append(4, static_cast<float>(block * 500 + i));
    ASSERT_TRUE(files.flush(error));
  }
  ASSERT_TRUE(files.complete(4, "long", data::MarkerList{}, error));
  const data::TraceReadResult back = data::ReadBinaryTrace(path);
  ASSERT_TRUE(back.ok()) << back.message;
  EXPECT_EQ(back.trace.Count, 1000);
  EXPECT_EQ(back.trace.Header.Decimation, 20);
  EXPECT_EQ(back.trace.Header.PointCount, 20000);
}

// A run killed while it writes a record's header leaves no empty or half-made record under the
// record's name, only a leftover that the next start's cleaning removes.
TEST_F(ChartRecordTest, AKillDuringTheHeaderLeavesNoRecord) {
  const std::string path = (folder / "ab0003.tmp").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::testing::SetStepFunction([](platform::SafeWriteStep s) {
      if (s == platform::SafeWriteStep::BeforeRename) ::raise(SIGKILL);
    });
    ChartRecordFiles files;
    std::string error;
    files.open(1, path, header, 0.5f, error);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(platform::RemoveSafeWriteLeftovers(folder.string()), 1);
  EXPECT_TRUE(fs::is_empty(folder));
}

// A recording cut by a crash: its values read back at the next start, and its name is never
// handed out again.
TEST_F(ChartRecordTest, ARecordingCutByACrashReadsBackAndKeepsItsName) {
  std::int16_t counter = 7;
  const std::string path = NextChartRecordName(folder.string(), "ab", counter);
  ASSERT_EQ(path, (folder / "ab0007.tmp").string());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ChartRecordFiles files;
    std::string error;
    if (!files.open(1, path, header, 0.5f, error)) ::_exit(1);
    for (int i = 0; i < 6; ++i) files.append(1, static_cast<float>(i) + 0.25f);
    files.flush(error);
    ::raise(SIGKILL);  // the run never completes its file
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Half a value more, as a write cut in its middle would leave.
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write("\x01\x02", 2);
  }
  EXPECT_FALSE(data::ReadBinaryTrace(path).ok());  // point count 0

  // Another temporary file of the folder is not touched.
  const std::string other = (folder / "ab0009.tmp").string();
  std::ofstream(other, std::ios::binary) << "not a record";
  EXPECT_EQ(RecoverChartRecords(folder.string()), std::vector<std::string>{path});
  const data::TraceReadResult back = data::ReadBinaryTrace(path);
  ASSERT_TRUE(back.ok()) << back.message;
  ASSERT_EQ(back.trace.Count, 6);
  EXPECT_EQ(back.trace.Y[1], 0.25);
  EXPECT_EQ(back.trace.Y[6], 5.25);
  EXPECT_FLOAT_EQ(static_cast<float>(back.trace.X[6]), 2.5f);
  EXPECT_EQ(bytesOf(other), "not a record");
  EXPECT_TRUE(RecoverChartRecords(folder.string()).empty());  // once only

  // The next session starts from the counter saved before the crash: the name is skipped.
  counter = 7;
  EXPECT_EQ(NextChartRecordName(folder.string(), "ab", counter), (folder / "ab0008.tmp").string());
  EXPECT_EQ(NextChartRecordName(folder.string(), "ab", counter), (folder / "ab0010.tmp").string());
  EXPECT_EQ(counter, 11);
}

}  // namespace
}  // namespace chart
