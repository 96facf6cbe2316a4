// Integral and average value between lines 1 and 2, and the change of time origin of huge
// trace files compared byte for byte with the files written with the new X.

#include "analysis/time_origin.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/trace_file.h"
#include "plain_user.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace analysis {
namespace {

data::PlotSet Active(const std::vector<double>& x, const std::vector<double>& y) {
  data::PlotSet set;
  set.Slot[2].X.assign(1, 0.0);
  set.Slot[2].Y.assign(1, 0.0);
  set.Slot[2].X.insert(set.Slot[2].X.end(), x.begin(), x.end());
  set.Slot[2].Y.insert(set.Slot[2].Y.end(), y.begin(), y.end());
  set.Slot[2].PointCount = static_cast<std::int32_t>(x.size());
  set.Slot[2].FileName = "t";
  set.ActiveSlot = 2;
  return set;
}

VertLine At(double x) {
  VertLine l;
  l.X = x;
  return l;
}

TEST(ValueBetweenLines, TrapezoidsBaseLineAndAverage) {
  data::AxisRange view;
  view.XMin = 0;
  view.XMax = 4;
  bool none = true;
  // Y = X between 0 and 2.
  data::PlotSet line = Active({0, 1, 2, 3}, {0, 1, 2, 3});
  EXPECT_DOUBLE_EQ(ValueBetweenLines(line, false, false, 0, 0, At(0), At(2), true, view, none), 2);
  EXPECT_FALSE(none);
  EXPECT_DOUBLE_EQ(ValueBetweenLines(line, false, true, 0, 0, At(2), At(0), true, view, none), 1);
  // Uneven X: the mean over the span, not the mean of the points.
  data::PlotSet uneven = Active({0, 0.1, 0.2, 2}, {0, 0, 0, 2});
  EXPECT_DOUBLE_EQ(ValueBetweenLines(uneven, false, true, 0, 0, At(0), At(2), true, view, none),
                   1.8 / 2);
  // Base line 1 (slope 0, offset 1) under Y = 3 over a span of 2.
  data::PlotSet three = Active({0, 1, 2}, {3, 3, 3});
  EXPECT_DOUBLE_EQ(ValueBetweenLines(three, true, false, 0, 1, At(0), At(2), true, view, none), 4);
  // Lines off: the displayed range.
  view.XMax = 1;
  EXPECT_DOUBLE_EQ(ValueBetweenLines(line, false, false, 0, 0, At(0), At(3), false, view, none),
                   0.5);
  EXPECT_DOUBLE_EQ(ValueBetweenLines(line, false, false, 0, 0, At(0.2), At(0.8), true, view, none),
                   0);
  EXPECT_TRUE(none);
  EXPECT_EQ(ValueCaption(false, true), "Integral (1-2)");
  EXPECT_EQ(ValueCaption(true, false), "Average");
}

// The base line comes off the integral the way the trapezoids run: a trace whose X decrease
// gives the integral of the same points with X increasing, of the other sign, with or without
// the base line, for a level line and a sloped one.
TEST(ValueBetweenLines, BaseLineIntegralAgreesWhicheverWayXRuns) {
  data::AxisRange view;
  view.XMin = -1;
  view.XMax = 4;
  bool none = true;
  const struct {
    const char* what;
    std::vector<double> x, y;
    float slope, offset;
    double integral;  // with X increasing, the base line off
  } cases[] = {{"Y = 3 over a line at 1", {0, 1, 2}, {3, 3, 3}, 0, 1, 6 - 2},
               {"Y = X over a sloped line", {0, 1, 2}, {0, 1, 2}, 0.5f, 0.25f, 2 - 1.5},
               {"uneven X", {0, 0.5, 2}, {1, 2, 4}, -1, 2, 0.75 + 4.5 - 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data::PlotSet up = Active(c.x, c.y);
    std::vector<double> rx(c.x.rbegin(), c.x.rend()), ry(c.y.rbegin(), c.y.rend());
    data::PlotSet down = Active(rx, ry);
    const VertLine from = At(c.x.front()), to = At(c.x.back());
    EXPECT_DOUBLE_EQ(ValueBetweenLines(up, true, false, c.slope, c.offset, from, to, true, view,
                                       none),
                     c.integral);
    EXPECT_FALSE(none);
    EXPECT_DOUBLE_EQ(ValueBetweenLines(down, true, false, c.slope, c.offset, from, to, true, view,
                                       none),
                     -c.integral);
    EXPECT_FALSE(none);
  }
}

class Rewrite : public ::testing::Test {
 protected:
  // A file of these X written as the writers do (binary files with their constant step).
  std::string write(const std::string& name, std::int16_t kind, const std::vector<double>& x,
                    bool xPerPoint) {
    std::vector<double> X(1, 0.0), Y(1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
      X.push_back(x[i]);
      Y.push_back(0.25 * static_cast<double>(i * i) - 3);
    }
    data::DataSetHeader h;
    h.XUnit = "s";
    h.YUnit = "Volts";
    h.Comment = "origin test";
    data::MarkerList m;
    m.X[1] = 1.5f;
    m.Count = 1;
    const std::string path = dir.file(name);
    const auto n = static_cast<std::int32_t>(x.size());
    const auto r = kind == data::kBinaryTraceFile
                       ? data::WriteBinaryData(path, X, Y, 1, n, h, m)
                       : data::WriteAsciiData(path, X, Y, 1, n, h, m, xPerPoint);
    EXPECT_TRUE(r.ok());
    return path;
  }
  fxtest::TempDir dir;
};

std::vector<double> Shifted(std::vector<double> x, double t0) {
  for (double& v : x) v -= t0;
  return x;
}

TEST_F(Rewrite, AsciiFilesChangeOnlyTheirX) {
  struct Case {
    const char* what;
    std::vector<double> x;
    bool xPerPoint;
    double t0;
  };
  const Case cases[] = {
      {"step, first X 0 gets a first X line", {0, 0.5, 1, 1.5, 2}, false, 2},
      {"step, new first X 0 loses it", {2, 2.5, 3, 3.5}, false, 2},
      {"step, first X replaced", {1, 1.25, 1.5, 1.75}, false, -3},
      {"X per point", {0, 0.25, 1, 4, 9.5}, true, 2},
  };
  for (const Case& c : cases) {
    const std::string path = write("a.txt", data::kAsciiTraceFile, c.x, c.xPerPoint);
    const std::string expected =
        fxtest::ReadBytes(write("b.txt", data::kAsciiTraceFile, Shifted(c.x, c.t0), c.xPerPoint));
    const RewriteResult r = RewriteTimeOrigin(
        path, data::kAsciiTraceFile, static_cast<std::int32_t>(c.x.size()), c.x[0] - c.t0, c.t0);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
    EXPECT_EQ(fxtest::ReadBytes(path), expected) << c.what;
  }
}

// Data lines as the readers take them: an X led by blanks is a point's X and shifts with the
// others; the data end at the first line that is not data (a field that holds no number, an X
// without its Y), and what follows it is copied as it stands, numbers included.
TEST_F(Rewrite, AsciiDataLinesAreTheOnesTheReadersRead) {
  const std::vector<double> x = {0, 0.25, 1, 4};
  const std::string tail = "# end of data\r\n5\t7\r\n\r\n6\t8\r\n";
  const struct {
    const char* what;
    std::string from, to;  // in the data block
    std::string after;     // appended to the file
  } cases[] = {
      {"an X led by blanks", "\n0.25\t", "\n  0.25\t", ""},
      {"an X led by a TAB", "\n0.25\t", "\n\t0.25\t", ""},
      {"a decimal comma", "\n1\t", "\n1,0\t", ""},
      {"a comment after the data", "", "", tail},
      {"an empty line after the data", "", "", "\r\n5\t7\r\n"},
      // Lines that begin as data does, whose fields are not all numbers.
      {"a Y that holds no number after the data", "", "", "5\tN/A\r\n6\t8\r\n"},
      {"a word beginning as Inf after the data", "", "",
       "Info: exported by another program\r\n5\t7\r\n"},
      {"an X without its Y after the data", "", "", "Infinity\r\n5\t7\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write("a.txt", data::kAsciiTraceFile, x, true);
    std::string bytes = fxtest::ReadBytes(path);
    if (!c.from.empty()) {
      const std::size_t at = bytes.find(c.from, bytes.find("\"_DATA\""));
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, c.from.size(), c.to);
    }
    bytes += c.after;
    fxtest::WriteBytes(path, bytes);
    const RewriteResult r = RewriteTimeOrigin(path, data::kAsciiTraceFile, 4, -2, 2);
    ASSERT_TRUE(r.ok) << r.message;
    const std::string written = fxtest::ReadBytes(path);
    EXPECT_EQ(written.substr(written.size() - c.after.size()), c.after);
    const data::TraceReadResult back = data::ReadTraceFile(path);
    ASSERT_TRUE(back.ok()) << back.message;
    ASSERT_EQ(back.trace.Count, 4);
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_DOUBLE_EQ(back.trace.X[i + 1], x[i] - 2) << "point " << i + 1;
  }
}

TEST_F(Rewrite, BinaryFilesWithAStepOrAnXPerPoint) {
  // Constant step: only the first X.
  const std::vector<double> x = {1, 1.5, 2, 2.5};
  std::string path = write("a.fxw", data::kBinaryTraceFile, x, false);
  std::string expected =
      fxtest::ReadBytes(write("b.fxw", data::kBinaryTraceFile, Shifted(x, 3), false));
  ASSERT_TRUE(RewriteTimeOrigin(path, data::kBinaryTraceFile, 4, -2, 3).ok);
  EXPECT_EQ(fxtest::ReadBytes(path), expected);

  // X per point: every X, the last one included.
  std::vector<double> X = {0, 0, 0.25, 1, 9.5}, Y = {0, 1, 2, 3, 4};
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "V";
  path = dir.file("p.fxw");
  ASSERT_TRUE(data::WriteBinaryData(path, X, Y, 1, 4, h, {}).ok());
  std::vector<double> X2 = {0, -2, -1.75, -1, 7.5};
  const std::string want = dir.file("q.fxw");
  ASSERT_TRUE(data::WriteBinaryData(want, X2, Y, 1, 4, h, {}).ok());
  ASSERT_TRUE(RewriteTimeOrigin(path, data::kBinaryTraceFile, 4, -2, 2).ok);
  EXPECT_EQ(fxtest::ReadBytes(path), fxtest::ReadBytes(want));
}

TEST_F(Rewrite, AFileThatCannotBeReadIsLeftAsItWas) {
  const std::string path = write("a.fxw", data::kBinaryTraceFile, {1, 2, 3}, false);
  std::string bytes = fxtest::ReadBytes(path);
  bytes.resize(bytes.size() - 2);  // shorter than its header says
  fxtest::WriteBytes(path, bytes);
  const RewriteResult r = RewriteTimeOrigin(path, data::kBinaryTraceFile, 3, 0, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message,
            "Can not open " + path + " as Fluxora binary file\rThe file ends before its points.");
  EXPECT_EQ(fxtest::ReadBytes(path), bytes);
  EXPECT_EQ(RewriteTimeOrigin(dir.file("none.txt"), data::kAsciiTraceFile, 3, 0, 1).message,
            "Can not open " + dir.file("none.txt") + " as Fluxora ascii file\rNo such file.");
  // A name that leads round a loop of links says so.
  std::filesystem::create_directory(dir.file("c"));
  std::filesystem::create_symlink("b", dir.file("c/a"));
  std::filesystem::create_symlink("a", dir.file("c/b"));
  EXPECT_EQ(RewriteTimeOrigin(dir.file("c/a"), data::kAsciiTraceFile, 3, 0, 1).message,
            "Can not open " + dir.file("c/a") + " as Fluxora ascii file\rToo many symbolic links.");
}

// A new X that single precision cannot hold, where the file held the old one, leaves the file as
// it was: every kind of file, an X of a point or the first X of a step, beyond the largest single
// or not 0 and below the smallest.
TEST_F(Rewrite, AnXBeyondSinglePrecisionLeavesTheFileAsItWas) {
  const struct {
    const char* what;
    std::int16_t kind;
    bool xPerPoint;
    std::vector<double> x;
    double t0;
  } cases[] = {
      {"binary, X per point", data::kBinaryTraceFile, true, {0, 3e38, 1}, -1e38},
      {"binary, first X of a step", data::kBinaryTraceFile, false, {3e38, 3e38 + 1e32}, -1e38},
      {"ascii, X per point", data::kAsciiTraceFile, true, {0, 3e38, 1}, -1e38},
      {"ascii, first X of a step", data::kAsciiTraceFile, false, {3e38, 3e38 + 1e32}, -1e38},
      {"ascii, X per point not 0 and below the smallest",
       data::kAsciiTraceFile,
       true,
       {0, 1e-30, 2},
       std::nextafter(1e-30, 0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write("s.dat", c.kind, c.x, c.xPerPoint);
    const std::string bytes = fxtest::ReadBytes(path);
    const RewriteResult r =
        RewriteTimeOrigin(path, c.kind, static_cast<std::int32_t>(c.x.size()), c.x[0] - c.t0, c.t0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The time origin puts X of " + path +
                             " beyond the range of single-precision numbers.");
    EXPECT_TRUE(fxtest::ReadBytes(path) == bytes);
  }
}

// The rewrite itself, whoever calls it, keeps the file as it was where its X per point would
// merge or shift against their spacing in single precision, in which the readers of either kind
// take them.
TEST_F(Rewrite, XTheFileCouldNoLongerHoldApartLeaveTheFileAsItWas) {
  const struct {
    const char* what;
    std::int16_t kind;
    double t0;
    const char* refusal;
  } cases[] = {
      {"binary, merged", data::kBinaryTraceFile, 1000, "The time origin would merge X of "},
      {"binary, shifted", data::kBinaryTraceFile, 100, "The time origin would shift X of "},
      {"ascii, merged", data::kAsciiTraceFile, 1000, "The time origin would merge X of "},
      {"ascii, shifted", data::kAsciiTraceFile, 100, "The time origin would shift X of "},
  };
  const std::vector<double> x = {0, 1e-5, 3e-5};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write("xy.dat", c.kind, x, true);
    const std::string bytes = fxtest::ReadBytes(path);
    const RewriteResult r = RewriteTimeOrigin(path, c.kind, 3, -c.t0, c.t0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(c.refusal + path, 0), 0u) << r.message;
    EXPECT_TRUE(fxtest::ReadBytes(path) == bytes);
  }
}

// A change of time origin killed half-way leaves the trace as it was and a partial copy beside
// it, which goes at the next save into that folder, whichever file it saves.
TEST_F(Rewrite, APartialCopyOfAKilledChangeIsClearedByTheNextSaveInItsFolder) {
  std::vector<double> x;
  for (int i = 0; i < 20000; ++i) x.push_back(0.001 * i);
  const std::string path = write("big.fxw", data::kBinaryTraceFile, x, true);
  const std::string before = fxtest::ReadBytes(path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::testing::SetStepFunction([](platform::SafeWriteStep s) {
      if (s == platform::SafeWriteStep::BeforeFlush) ::raise(SIGKILL);
    });
    RewriteTimeOrigin(path, data::kBinaryTraceFile, 20000, -1, 1);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto leftovers = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      n += platform::IsSafeWriteLeftover(e.path().filename().string());
    return n;
  };
  ASSERT_EQ(leftovers(), 1);
  EXPECT_EQ(fxtest::ReadBytes(path), before);
  write("other.fxw", data::kBinaryTraceFile, {0, 1, 2}, false);
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(fxtest::ReadBytes(path), before);
}

// What runs while a change of origin has its new file written and is about to put it in place.
std::function<void()> gMeanwhile;

// Two changes of origin of one file at once (in this program, or in another one), or another
// program writing over the file meanwhile: at most one says it is done, and the file holds
// exactly what that one made, so that no shift is lost under two "done".
TEST_F(Rewrite, OneRewriteOfAFileAtATime) {
  const std::vector<double> x = {1, 1.5, 2, 2.5};
  const std::string refusal = std::string(data::kSaveFailureText) + "\r" +
                              data::ChangedSinceLoadedText(dir.file("a.fxw"));
  const struct {
    const char* what;
    std::function<void(const std::string& path, data::FileIdentity loaded)> meanwhile;
    bool firstDone;  // the first change is done, else the file is what `meanwhile` left
  } cases[] = {
      {"a second change in this program",
       [](const std::string& path, data::FileIdentity loaded) {
         const RewriteResult r =
             RewriteTimeOrigin(path, data::kBinaryTraceFile, 4, -1, 2, &loaded);
         EXPECT_FALSE(r.ok);
       },
       true},
      {"a second change in another program",
       [](const std::string& path, data::FileIdentity loaded) {
         const pid_t child = ::fork();
         ASSERT_GE(child, 0);
         if (child == 0)
           ::_exit(RewriteTimeOrigin(path, data::kBinaryTraceFile, 4, -1, 2, &loaded).ok ? 1 : 0);
         int status = 0;
         ASSERT_EQ(::waitpid(child, &status, 0), child);
         EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both said done";
       },
       true},
      {"another program writes over it and puts its time back",
       [this](const std::string& path, data::FileIdentity) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         const std::string other =
             fxtest::ReadBytes(write("o.fxw", data::kBinaryTraceFile, {7, 7.5, 8, 8.5}, false));
         fxtest::WriteBytes(path, other);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write("a.fxw", data::kBinaryTraceFile, x, false);
    const std::string shifted =
        fxtest::ReadBytes(write("b.fxw", data::kBinaryTraceFile, Shifted(x, 3), false));
    data::FileIdentity loaded = data::IdentityOfFile(path);
    gMeanwhile = [&] { c.meanwhile(path, loaded); };
    platform::testing::SetStepFunction([](platform::SafeWriteStep s) {
      if (s != platform::SafeWriteStep::BeforeRename || !gMeanwhile) return;
      const std::function<void()> act = std::move(gMeanwhile);
      gMeanwhile = nullptr;
      act();
    });
    const std::string before = fxtest::ReadBytes(path);
    data::FileIdentity source = loaded;
    const RewriteResult r = RewriteTimeOrigin(path, data::kBinaryTraceFile, 4, -2, 3, &source);
    const std::string left = fxtest::ReadBytes(path);
    platform::testing::SetStepFunction(nullptr);
    gMeanwhile = nullptr;
    EXPECT_EQ(r.ok, c.firstDone) << r.message;
    if (c.firstDone) {
      EXPECT_EQ(left, shifted);
      EXPECT_EQ(source, data::IdentityOfFile(path));
    } else {
      EXPECT_EQ(r.message, refusal);
      EXPECT_NE(left, before);
      EXPECT_NE(left, shifted);
      EXPECT_EQ(source, loaded);
    }
  }
}

// The file is replaced as every save replaces a file: under a name in any encoding, keeping its
// owner and leaving nothing beside it; a file that cannot be replaced is left as it was, with the
// file and the reason; a pipe under the name is refused without waiting on it.
TEST_F(Rewrite, TheFileIsReplacedLikeAnySaveOrLeftWithTheReason) {
  namespace fs = std::filesystem;
  // Where the plain user works.
  const fxtest::TempDir reach(fxtest::TempFor::PlainUser);
  const std::vector<double> x = {0, 0.25, 1, 4};
  // A Latin-1 name, not valid UTF-8.
  const std::string latin = write("r\xE9sultat.txt", data::kAsciiTraceFile, x, true);
  const std::string expected =
      fxtest::ReadBytes(write("b.txt", data::kAsciiTraceFile, Shifted(x, 2), true));
  ASSERT_EQ(::chown(latin.c_str(), 65534, 65534), 0);
  const RewriteResult r = RewriteTimeOrigin(latin, data::kAsciiTraceFile, 4, -2, 2);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(fxtest::ReadBytes(latin), expected);
  struct stat st {};
  ASSERT_EQ(::stat(latin.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(platform::IsSafeWriteLeftover(e.path().filename().string())) << e.path();

  const std::string failed = std::string(data::kSaveFailureText) + "\rFile: ";
  const struct {
    const char* what;
    std::function<std::string()> make;  // the trace's path
    bool plainUser;
    std::string says;  // after the path
  } cases[] = {
      {"write-protected",
       [&] {
         const std::string p = write("p.txt", data::kAsciiTraceFile, x, true);
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return p;
       },
       false, "\rThe file is write-protected."},
      {"folder that cannot be written",
       [&] {
         fs::create_directory(reach.file("ro"));
         const std::string p = reach.file("ro/t.txt");
         fxtest::WriteBytes(p, fxtest::ReadBytes(write("t.txt", data::kAsciiTraceFile, x, true)));
         const fs::perms read =
             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
         const fs::perms search =
             fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
         fs::permissions(reach.path(), fs::perms::owner_all | read | search);
         fs::permissions(reach.file("ro"), read | search);
         fs::permissions(p, fs::perms::owner_write | read);
         return p;
       },
       true, "\rPermission denied."},
      // The user's own file in a folder closed to new files: the folder is named as the cause.
      {"user's file in a folder that cannot be written",
       [&] {
         const std::string p = reach.file("ro/own.txt");
         fs::permissions(reach.file("ro"), fs::perms::owner_all, fs::perm_options::add);
         fxtest::WriteBytes(p, fxtest::ReadBytes(write("t.txt", data::kAsciiTraceFile, x, true)));
         fs::permissions(reach.file("ro"), fs::perms::owner_write, fs::perm_options::remove);
         EXPECT_EQ(::chown(p.c_str(), fxtest::kPlainUserId, fxtest::kPlainUserId), 0);
         return p;
       },
       true, "\rPermission denied: the folder does not allow this user to make files in it."},
  };
  for (const auto& c : cases) {
    const std::string path = c.make();
    const std::string before = fxtest::ReadBytes(path);
    const fs::perms mode = fs::status(path).permissions();
    RewriteResult f;
    {
      std::optional<fxtest::AsPlainUser> user;
      if (c.plainUser) user.emplace();
      f = RewriteTimeOrigin(path, data::kAsciiTraceFile, 4, -2, 2);
    }
    EXPECT_FALSE(f.ok) << c.what;
    EXPECT_EQ(f.message, failed + path + c.says) << c.what;
    EXPECT_EQ(fxtest::ReadBytes(path), before) << c.what;
    EXPECT_EQ(fs::status(path).permissions(), mode) << c.what;
  }
  fs::permissions(reach.file("ro"), fs::perms::owner_all);

  const std::string pipe = dir.file("pipe.txt");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(
      RewriteTimeOrigin(pipe, data::kAsciiTraceFile, 4, -2, 2).message,
      "Can not open " + pipe + " as Fluxora ascii file\rThis is a device or a pipe, not a file.");
  EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace analysis
