// Reading a record file back: only the plain file itself, never what was put in its place.

#include "chart/record_read_back.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "chart/chart_record.h"
#include "data/binary_trace.h"

namespace chart {
namespace {

namespace fs = std::filesystem;

// Writes small record files through ChartRecordFiles and reads them back with ReadBackChartRecord,
// whose result has three outcomes. It is empty when there is nothing to read, ok with a trace, or
// not ok with a message when the path is something other than a plain file. Each test works in its
// own temporary folder, emptied before and removed after.
class RecordReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running at the same time out of each other's
    // folder.
    folder = fs::temp_directory_path() /
             ("record-read-back-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // A complete record of `n` values.
  std::string record(const std::string& name, int n) {
    const std::string path = (folder / name).string();
    ChartRecordFiles files;
    std::string error;
    data::DataSetHeader header;
    header.XUnit = "s";
    header.YUnit = "Volts";
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(files.open(1, path, header, 0.5f, error)) << error;
    for (int i = 0; i < n; ++i) files.append(1, static_cast<float>(i));
    EXPECT_TRUE(files.flush(error)) << error;
    EXPECT_TRUE(files.complete(1, "", data::MarkerList{}, error)) << error;
    return path;
  }
  fs::path folder;
};

TEST_F(RecordReadBack, OnlyAPlainCompletedFileIsRead) {
  const std::string good = record("ab0001.tmp", 5);
  const auto back = ReadBackChartRecord(good);
  ASSERT_TRUE(back.has_value());
  ASSERT_TRUE(back->ok()) << back->message;
  EXPECT_EQ(back->trace.Count, 5);

  // A completed record of one value gives no result at all, the same as a missing file, and not an
  // error message.
  EXPECT_FALSE(ReadBackChartRecord(record("ab0002.tmp", 1)).has_value()) << "one value";
  EXPECT_FALSE(ReadBackChartRecord((folder / "gone.tmp").string()).has_value());

  const fs::path link = folder / "ab0003.tmp";
  // The link leads to the record just read successfully, so only its being a link can cause the
  // refusal.
  fs::create_symlink(good, link);
  const fs::path fifo = folder / "ab0004.tmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path dir = folder / "ab0005.tmp";
  fs::create_directory(dir);
  for (const fs::path& p : {link, fifo, dir}) {
    const auto skipped = ReadBackChartRecord(p.string());  // a pipe without writer: no wait
    // Must stop the test here if empty, because the next lines dereference the result.
    ASSERT_TRUE(skipped.has_value()) << p;
    EXPECT_FALSE(skipped->ok()) << p;
    EXPECT_EQ(skipped->message, "The record file " + p.string() +
                                    " is not read back: it is a link or not a plain file.");
  }
}

}  // namespace
}  // namespace chart
