// Every reader of a huge trace's file, as a user meets it after another program's doing: a
// rewrite of the same length with its times put back in the second of a change of permissions
// that a zoom had confirmed (a file system that keeps whole seconds), and a file that can still
// be found but no longer read. Each reader refuses, and says which of the two it met.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/temp_results.h"
#include "analysis/time_origin.h"
#include "analysis/trace_math.h"
#include "data/data_state.h"
#include "data/huge_trace.h"
#include "data/temp_folder.h"
#include "data/trace_file.h"
#include "msgbox_answerer.h"
#include "plain_user.h"
#include "platform/file_identity.h"
#include "test_paths.h"

namespace {

constexpr std::int32_t kPoints = 30000;

void writeTrace(const std::string& path, std::int16_t kind, double y0) {
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  data::TracePointWriter w;
  ASSERT_TRUE(w.open(path, kind, h, {}, kPoints, 0.5f, 0, false).ok());
  for (int k = 1; k <= kPoints; ++k) w.writePoint(0.5 * (k - 1), y0 + k % 1000);
  ASSERT_TRUE(w.commit().ok());
}

data::DataSet load(const std::string& path) {
  data::TraceReadResult r = data::ReadTraceFile(path);
  EXPECT_TRUE(r.ok()) << r.message;
  data::DataSet s;
  s.X = r.trace.X;
  s.Y = r.trace.Y;
  s.PointCount = r.trace.Count;
  s.Header = r.trace.Header;
  s.FileName = path;
  return s;
}

// A short trace held in memory, the second operand of a sum.
data::DataSet inMemory() {
  data::DataSet d;
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  for (int i = 0; i < 100; ++i) {
    d.X.push_back(i * 100.0);
    d.Y.push_back(1);
  }
  d.PointCount = 100;
  d.FileName = "m";
  d.Header.XUnit = "s";
  d.Header.YUnit = "Volts";
  d.Header.PointCount = 100;
  d.Header.FirstX = 0;
  d.Header.LastX = 9900;
  return d;
}

void AgeFile(const std::string& path, int secondsAgo) {
  timespec old{};
  ::clock_gettime(CLOCK_REALTIME, &old);
  old.tv_sec -= secondsAgo;
  const timespec times[2] = {old, old};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What a reader said: empty when it read the file.
using Reader = std::function<std::string(data::DataSet& slot)>;

std::string said(bool ok, const std::string& message) { return ok ? std::string() : message; }

class HugeTraceReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    data::gTempFolder = dir.file("tmp");
    data::gTempFiles.Letters = "rd";
  }
  void TearDown() override { data::ResetDataState(); }

  fxtest::TempDir dir;
  // The readers whose message is the point stream's (or the zoom's) own.
  const std::vector<std::pair<const char*, Reader>> readers = {
      {"zoom",
       [](data::DataSet& s) {
         fxtest::MsgBoxAnswerer boxes;
         const bool ok = data::ReloadHugeTraceRange(s, false, {5000, 6000, 0, 1},
                                                    {-1e9, 1e9, 0, 1}, "s", 0, 0, false);
         return ok ? std::string() : boxes.texts().empty() ? "refused without a word" : boxes.texts()[0];
       }},
      {"base line",
       [](data::DataSet& s) {
         const auto r = analysis::ApplyLineToHugeTrace(s, {0.001f, 1}, -1, {});
         return said(r.ok, r.message);
       }},
      {"linear sampling",
       [](data::DataSet& s) {
         const auto r = analysis::LinearSampleHugeTrace(s, 10);
         return said(r.ok, r.message);
       }},
      {"log sampling",
       [](data::DataSet& s) {
         const auto r = analysis::LogSampleHugeTrace(s, 10, 0, 1);
         return said(r.ok, r.message);
       }},
      {"smoothing",
       [](data::DataSet& s) {
         const auto r = analysis::SmoothHugeTrace(s, 5);
         return said(r.ok, r.message);
       }},
      {"a.F1+b",
       [](data::DataSet& s) {
         const auto r = analysis::TransformTraceY(s, 2, 1, {});
         return said(r.ok, r.message);
       }},
      {"sum",
       [](data::DataSet& s) {
         const auto r =
             analysis::CombineTwoTraces(s, inMemory(), analysis::MathOp::Sum, 1, 1, {}, {});
         return said(r.ok, r.message);
       }},
  };
  // The readers that say a file's fault in their own words.
  const std::vector<std::pair<const char*, Reader>> ownWords = {
      {"copy",
       [this](data::DataSet& s) {
         const auto r = data::CopyHugeTrace(s.FileName, dir.file("copy.fxw"),
                                            data::kBinaryTraceFile, 100, 20000, 49.5, s.Header,
                                            {}, false);
         return said(r.ok(), r.message);
       }},
      {"Change Time Origin",
       [](data::DataSet& s) {
         const auto r = analysis::RewriteTimeOrigin(s.FileName, s.Header.FileKind, kPoints, -1,
                                                    1, &s.Header.Source);
         return said(r.ok, r.message);
       }},
  };
};

// On a file system that keeps whole seconds: the trace loaded, its permissions changed and a
// zoom's check confirming that, then another program's points of the same length written over
// it with the times put back, in that same second. Every time, the change time included, is
// as the zoom's check left it; each reader refuses, and the other program's file stays.
TEST_F(HugeTraceReaders, ARewriteInTheSecondOfAConfirmedChmodIsRefused) {
  const std::int64_t resolution = platform::SetFileTimeResolution(1000000000);
  for (const std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    const std::string path = dir.file(kind == data::kBinaryTraceFile ? "t.fxw" : "t.fxa");
    const std::string other = dir.file("other");
    writeTrace(other, kind, 2000);
    const std::string otherBytes = fxtest::ReadBytes(other);
    std::vector<std::pair<const char*, Reader>> all = readers;
    all.insert(all.end(), ownWords.begin(), ownWords.end());
    for (const auto& [name, read] : all) {
      SCOPED_TRACE(std::string(name) + (kind == data::kBinaryTraceFile ? ", binary" : ", text"));
      bool sameSecond = false;
      for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        writeTrace(path, kind, 1000);
        AgeFile(path, 10);
        data::DataSet slot = load(path);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_TRUE(platform::StillAsKnown(slot.Header.Source, path));  // the zoom's check
        const platform::FileIdentity before = platform::IdentityOfFile(path);
        ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, otherBytes));
        sameSecond = platform::IdentityOfFile(path) == before;
        if (!sameSecond) continue;
        const std::string s = read(slot);
        EXPECT_NE(s.find("changed since it was loaded"), std::string::npos) << "said: " << s;
        EXPECT_TRUE(fxtest::ReadBytes(path) == otherBytes) << "the other program's file changed";
      }
      EXPECT_TRUE(sameSecond) << "no rewrite landed within the second";
    }
  }
  platform::SetFileTimeResolution(resolution);
}

// A trace's file that can still be found but no longer read (write-only, for a user other than
// root): each reader says it cannot open the file, not that another program changed it, and
// the points held stay.
TEST_F(HugeTraceReaders, AFileThatCanNoLongerBeReadIsSaidSo) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    const std::string path = dir.file(kind == data::kBinaryTraceFile ? "h.fxw" : "h.fxa");
    writeTrace(path, kind, 1000);
    std::vector<std::pair<const char*, Reader>> all = readers;
    all.insert(all.end(), ownWords.begin(), ownWords.end());
    for (const auto& [name, read] : all) {
      SCOPED_TRACE(std::string(name) + (kind == data::kBinaryTraceFile ? ", binary" : ", text"));
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
      data::DataSet slot = load(path);
      ASSERT_GT(slot.Header.Decimation, 1);
      const double heldY = slot.Y[1];
      ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
      std::string s;
      {
        fxtest::AsPlainUser plain;
        if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads any file";
        s = read(slot);
      }
      EXPECT_EQ(s.find("changed since it was loaded"), std::string::npos) << "said: " << s;
      EXPECT_FALSE(s.empty());
      const bool ownWord = std::string(name) == "copy" || std::string(name) == "Change Time Origin";
      if (!ownWord) {
        EXPECT_EQ(s, data::OpenErrorText(path));
      }
      EXPECT_EQ(slot.Y[1], heldY);
    }
  }
}

}  // namespace
