// A save over the file a data set knows (read from it, or last saved to it): a question only
// when that file changed since, and each writer then replaces only the file it was told of, so
// that another program's write after the question is not lost either.

#include "data/loaded_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core_app.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/multi_y_file.h"
#include "msgbox_answerer.h"
#include "platform/file_identity.h"
#include "platform/safe_write.h"
#include "test_paths.h"

namespace {

using data::FileIdentity;
using data::MayReplaceKnownFile;
using platform::MsgResult;

class LoadedFile : public ::testing::Test {
 protected:
  void TearDown() override { data::ResetDataState(); }
  fxtest::TempDir dir;
};

TEST_F(LoadedFile, AsksOnlyOverTheKnownFileChangedSince) {
  const std::string path = dir.file("a.fxw");
  fxtest::WriteBytes(path, "0123456789");
  const FileIdentity known = platform::KeptIdentityOfFile(path);
  FileIdentity replaces;
  fxtest::MsgBoxAnswerer boxes({MsgResult::No, MsgResult::Yes});
  // Another file, or a data set that knows no file: anything may be replaced, unasked.
  EXPECT_TRUE(MayReplaceKnownFile(dir.file("b.fxw"), path, known, "T", replaces));
  EXPECT_FALSE(replaces.known());
  EXPECT_TRUE(MayReplaceKnownFile(path, "", known, "T", replaces));
  EXPECT_TRUE(MayReplaceKnownFile(path, path, FileIdentity{}, "T", replaces));
  EXPECT_FALSE(replaces.known());
  // The file as known: that file alone.
  EXPECT_TRUE(MayReplaceKnownFile(path, path, known, "T", replaces));
  EXPECT_EQ(replaces, known);
  // Its permissions or a new name changed, its contents not: that file as it is now.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(MayReplaceKnownFile(path, path, known, "T", replaces));
  EXPECT_EQ(replaces, data::IdentityOfFile(path));
  std::filesystem::create_hard_link(path, dir.file("second"));
  EXPECT_TRUE(MayReplaceKnownFile(path, path, known, "T", replaces));
  EXPECT_EQ(replaces, data::IdentityOfFile(path));
  EXPECT_TRUE(boxes.shown().empty());
  std::filesystem::remove(dir.file("second"));
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);

  // Written over by another program, the same length, its time put back, after the data set
  // knew it with its new permissions; the same file named another way is still that file.
  const FileIdentity again = platform::KeptIdentityOfFile(path);
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "9876543210"));
  EXPECT_FALSE(MayReplaceKnownFile(path, path, again, "T", replaces));
  EXPECT_FALSE(replaces.known());
  const std::string otherName = dir.path().string() + "/./a.fxw";
  EXPECT_TRUE(MayReplaceKnownFile(otherName, path, again, "T", replaces));
  EXPECT_EQ(replaces, data::IdentityOfFile(path));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{data::ChangedOnDiskQuestion(path),
                                                     data::ChangedOnDiskQuestion(otherName)}));
  for (const platform::MsgRequest& box : boxes.shown()) {
    EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(box.title, "T");
    EXPECT_EQ(box.defaultButton, 2);  // No: a box nobody answers keeps the file
  }

  // Gone: writing it anew loses nothing.
  std::filesystem::remove(path);
  EXPECT_TRUE(MayReplaceKnownFile(path, path, known, "T", replaces));
  EXPECT_FALSE(replaces.known());
  EXPECT_EQ(boxes.shown().size(), 2u);
}

// Another program's rewrite of the same length with the file's times put back, done with a
// change of permissions or a second name as well: the change time those explain does not
// excuse the rewrite, so the save asks; the change of attributes alone asks nothing.
TEST_F(LoadedFile, ARewriteIsNotExcusedByAChangeOfAttributesMadeWithIt) {
  const std::string path = dir.file("a.fxa");
  const std::string second = dir.file("second");
  const struct {
    const char* what;
    std::function<void()> attributes;
  } attributes[] = {
      {"permissions",
       [&] {
         std::filesystem::permissions(
             path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
       }},
      {"second name", [&] { std::filesystem::create_hard_link(path, second); }},
  };
  for (const auto& a : attributes) {
    for (const bool rewritten : {false, true}) {
      SCOPED_TRACE(std::string(a.what) + (rewritten ? ", rewritten" : ""));
      fxtest::WriteBytes(path, "0123456789");
      const FileIdentity known = platform::KeptIdentityOfFile(path);
      if (rewritten) {
        ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "0123455789"));
      }
      a.attributes();
      FileIdentity replaces;
      fxtest::MsgBoxAnswerer boxes({MsgResult::No});
      EXPECT_EQ(MayReplaceKnownFile(path, path, known, "T", replaces), !rewritten);
      EXPECT_EQ(boxes.texts().size(), rewritten ? 1u : 0u);
      std::filesystem::remove(second);
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
  }
}

// A file that changed since but that no save can write (write-protected, as on a read-only disk)
// is asked nothing about: the writer refuses it and says why, and no Yes leads to that refusal.
TEST_F(LoadedFile, AChangedFileThatCannotBeWrittenIsNotAskedAbout) {
  const std::string path = dir.file("a.fxw");
  fxtest::WriteBytes(path, "0123456789");
  const FileIdentity known = platform::KeptIdentityOfFile(path);
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "9876543210"));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  FileIdentity replaces;
  fxtest::MsgBoxAnswerer boxes;
  EXPECT_TRUE(MayReplaceKnownFile(path, path, known, "T", replaces));
  EXPECT_TRUE(boxes.shown().empty());
  int error = 0;
  FileIdentity written = known;
  EXPECT_EQ(data::WriteKnownFile(path, "new", path, written, "T", error),
            data::KnownFileWrite::Failed);
  EXPECT_EQ(error, platform::kErrWriteProtected);
  EXPECT_TRUE(boxes.shown().empty());
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(fxtest::ReadBytes(path), "9876543210");
}

// Each writer that can go over a data set's own file, told which file it replaces: another
// program's write after that (the same length, its time put back) is refused with the reason,
// and the other program's bytes stay; told of the file as it is, it writes.
TEST_F(LoadedFile, EachWriterReplacesOnlyTheFileItWasToldOf) {
  const std::vector<double> x = {0, 0, 0.5, 1}, y = {0, 1, 2, 3};
  data::DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  data::PlotSet set;
  set.Slot[1].X = x;
  set.Slot[1].Y = y;
  set.Slot[1].PointCount = 3;
  set.Slot[1].Header = h;
  set.SlotOrder[1] = 1;
  set.PlotCount = 1;
  data::gSaveOptions.Selected[1] = -1;
  data::gSaveOptions.SelectedCount = 1;
  data::Data3D d;
  d.Wavelengths = {400, 410};
  d.Times = {0, 1};
  d.Values = {1, 2, 3, 4};
  const struct {
    const char* what;
    std::function<bool(const std::string&, const FileIdentity&)> write;
  } writers[] = {
      {"binary trace",
       [&](const std::string& p, const FileIdentity& r) {
         return data::WriteBinaryData(p, x, y, 1, 3, h, {}, r).ok();
       }},
      {"text trace",
       [&](const std::string& p, const FileIdentity& r) {
         return data::WriteAsciiData(p, x, y, 1, 3, h, {}, false, r).ok();
       }},
      {"multi-column file",
       [&](const std::string& p, const FileIdentity& r) {
         return data::SaveMultiYFile(p, set, 1, {}, r).ok();
       }},
      {"3-D text file",
       [&](const std::string& p, const FileIdentity& r) {
         return data::Write3DTextFile(p, d, "s", "UA", nullptr, r);
       }},
      {"3-D binary file",
       [&](const std::string& p, const FileIdentity& r) {
         return data::Write3DBinaryFile(p, d, "UA", nullptr, nullptr, r);
       }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    const std::string path = dir.file("set");
    std::string bytes = "the file as the data set knows it";
    fxtest::WriteBytes(path, bytes);
    const FileIdentity known = data::IdentityOfFile(path);
    bytes[0] = 'T';
    ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, bytes));
    EXPECT_FALSE(w.write(path, known));
    EXPECT_EQ(fxtest::ReadBytes(path), bytes);
    EXPECT_TRUE(w.write(path, data::IdentityOfFile(path)));
    EXPECT_NE(fxtest::ReadBytes(path), bytes);
  }
}

// On a file system that keeps whole seconds, another program writes over the file in place (the
// same length) between the save's last look and its rename, in the second of the file's last
// write: every time stays as it was. The save is refused and the other program's bytes stay,
// whether the file was unchanged since it was read or the user said Yes to a change made since.
const char* gRewritePath = nullptr;
bool gRewritten = false;
bool gSameTimes = false;

void RewriteInPlaceBeforeRename(platform::SafeWriteStep s) {
  if (s != platform::SafeWriteStep::BeforeRename || gRewritten) return;
  gRewritten = true;
  const FileIdentity before = data::IdentityOfFile(gRewritePath);
  const int fd = ::open(gRewritePath, O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "OTHER-PROGRAM", 13, 0), 13);
  ::close(fd);
  gSameTimes = data::IdentityOfFile(gRewritePath) == before;
}

TEST_F(LoadedFile, ASaveDoesNotLoseAnotherProgramsWriteMadeInTheSameSecond) {
  const std::int64_t resolution = platform::SetFileTimeResolution(1000000000);
  const std::string path = dir.file("mix.prg");
  gRewritePath = path.c_str();
  for (const bool changedSince : {false, true}) {
    SCOPED_TRACE(changedSince ? "changed since it was read, the user's Yes" : "as read");
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
      fxtest::WriteBytes(path, "loaded-points");
      FileIdentity known = platform::KeptIdentityOfFile(path);
      if (changedSince) fxtest::WriteBytes(path, "points-of-another");
      gRewritten = gSameTimes = false;
      platform::testing::SetStepFunction(RewriteInPlaceBeforeRename);
      fxtest::MsgBoxAnswerer yes({MsgResult::Yes});
      int error = 0;
      const data::KnownFileWrite w =
          data::WriteKnownFile(path, "the-users-new", path, known, "Save", error);
      platform::testing::SetStepFunction(nullptr);
      ASSERT_TRUE(gRewritten);
      EXPECT_EQ(yes.texts().size(), changedSince ? 1u : 0u);
      sameSecond = gSameTimes;
      if (!sameSecond) continue;
      EXPECT_EQ(w, data::KnownFileWrite::Failed);
      EXPECT_EQ(error, platform::kErrTargetChanged);
      EXPECT_EQ(fxtest::ReadBytes(path).substr(0, 13), "OTHER-PROGRAM");
    }
    EXPECT_TRUE(sameSecond) << "no write landed within the second";
  }
  platform::SetFileTimeResolution(resolution);
}

// A save to a name the user chose replaces only the file the user agreed to replace: the file as
// it was when asked, asked about again when another program rewrote it while the question was
// open (the same length, its times put back: only the contents tell), and refused when rewritten
// after the last answer. A name free when chosen is taken only while it stays free, so a file
// another program makes there meanwhile stays. What no save replaces (a pipe, a file without any
// write permission) asks nothing: the writer says why.
TEST_F(LoadedFile, ASaveToAChosenNameReplacesOnlyTheFileAgreedTo) {
  const std::string path = dir.file("x.fxw");
  const std::string ours = "ours, written by the save";
  const auto rewrite = [&] {
    ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, "THEIRS, rewritten!"));
  };
  const std::string theirs = "theirs, read by the user";
  const std::string again = data::ChangedWhileAskedQuestion(path);
  enum class There { Nothing, File, Pipe, WriteProtected };
  const struct {
    const char* what;
    There there;
    std::vector<std::function<MsgResult()>> answers;  // the dialog's question, then ours
    std::function<void()> meanwhile;                  // after the answers, before the write
    bool goes;
    std::vector<std::string> asked;  // the questions after the dialog's own
    int error;                       // of the write
    std::string left;                // at the path; empty: ours
  } cases[] = {
      {"a free name", There::Nothing, {}, {}, true, {}, 0, ""},
      {"a free name taken meanwhile",
       There::Nothing,
       {},
       [&] { fxtest::WriteBytes(path, theirs); },
       true,
       {},
       platform::kErrNameTaken,
       theirs},
      {"No", There::File, {[] { return MsgResult::No; }}, {}, false, {}, 0, theirs},
      {"Yes", There::File, {[] { return MsgResult::Yes; }}, {}, true, {}, 0, ""},
      {"rewritten while asked, then No",
       There::File,
       {[&] {
          rewrite();
          return MsgResult::Yes;
        },
        [] { return MsgResult::No; }},
       {},
       false,
       {again},
       0,
       "THEIRS, rewritten!"},
      {"rewritten while asked, then Yes",
       There::File,
       {[&] {
          rewrite();
          return MsgResult::Yes;
        },
        [] { return MsgResult::Yes; }},
       {},
       true,
       {again},
       0,
       ""},
      {"rewritten after the Yes",
       There::File,
       {[] { return MsgResult::Yes; }},
       rewrite,
       true,
       {},
       platform::kErrTargetChanged,
       "THEIRS, rewritten!"},
      {"gone while asked",
       There::File,
       {[&] {
         std::filesystem::remove(path);
         return MsgResult::Yes;
       }},
       {},
       true,
       {},
       0,
       ""},
      {"a pipe", There::Pipe, {}, {}, true, {}, platform::kErrNotAFile, ""},
      {"a write-protected file",
       There::WriteProtected,
       {},
       {},
       true,
       {},
       platform::kErrWriteProtected,
       theirs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (c.there == There::File || c.there == There::WriteProtected)
      fxtest::WriteBytes(path, theirs);
    if (c.there == There::WriteProtected)
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    if (c.there == There::Pipe) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    int asked = 0;
    fxtest::MsgBoxAnswerer boxes;
    for (std::size_t k = 1; k < c.answers.size(); ++k) boxes.answerWith(c.answers[k]);
    platform::MayReplace replaces;
    const bool goes = data::MayReplaceNamedFile(
        path, "Save",
        [&] {
          ++asked;
          return c.answers.at(0)() == MsgResult::Yes;
        },
        replaces);
    EXPECT_EQ(goes, c.goes);
    EXPECT_EQ(asked, c.answers.empty() ? 0 : 1);
    EXPECT_EQ(boxes.texts(), c.asked);
    for (const platform::MsgRequest& box : boxes.shown()) {
      EXPECT_EQ(box.title, "Save");
      EXPECT_EQ(box.defaultButton, 2) << "No by default";
    }
    if (goes) {
      if (c.meanwhile) c.meanwhile();
      FileIdentity none;
      int error = -1;
      const data::KnownFileWrite w =
          data::WriteKnownFile(path, ours, "", none, "Save", error, replaces);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(w, c.error == 0 ? data::KnownFileWrite::Written : data::KnownFileWrite::Failed);
    }
    if (c.there != There::Pipe) {
      EXPECT_EQ(fxtest::ReadBytes(path), c.left.empty() ? ours : c.left);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::filesystem::remove(path);
}

}  // namespace

// An editor's whole file: written when unchanged and then known as written; another program's
// write after the user's Yes (the same length, its time put back) is refused with the reason and
// kept; the user's No writes nothing.
TEST_F(LoadedFile, AnEditorsFileIsReplacedOnlyAsAsked) {
  const std::string path = dir.file("p.HV3");
  fxtest::WriteBytes(path, "first");
  FileIdentity known = data::IdentityOfFile(path);
  int error = -1;
  EXPECT_EQ(data::WriteKnownFile(path, "ours!", path, known, "T", error),
            data::KnownFileWrite::Written);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(known, data::IdentityOfFile(path));

  fxtest::WriteBytes(path, "theirs");
  {
    fxtest::MsgBoxAnswerer no({MsgResult::No});
    EXPECT_EQ(data::WriteKnownFile(path, "ours!", path, known, "T", error),
              data::KnownFileWrite::Kept);
    EXPECT_EQ(no.texts(), std::vector<std::string>{data::ChangedOnDiskQuestion(path)});
  }
  EXPECT_EQ(fxtest::ReadBytes(path), "theirs");
  const FileIdentity before = known;
  const platform::MsgHandler previous = platform::SetMsgHandler([&](const platform::MsgRequest&) {
    fxtest::WriteOverKeepingTimes(path, "THEIRS");
    return MsgResult::Yes;
  });
  EXPECT_EQ(data::WriteKnownFile(path, "ours!", path, known, "T", error),
            data::KnownFileWrite::Failed);
  platform::SetMsgHandler(previous);
  EXPECT_EQ(error, platform::kErrTargetChanged);
  EXPECT_EQ(known, before) << "nothing written: the file known is still the one read";
  EXPECT_EQ(fxtest::ReadBytes(path), "THEIRS");
}

// A save over a 3-D set's own file after another program changed its status: the digests that
// tell whether it is still the file the set was read from (for the question of a Save As, then
// for the set's own check) read it beside the window's events, none of it on the window's thread.
TEST_F(LoadedFile, TheDigestsOfASaveOverItsOwnFileAreReadBesideTheWindowsEvents) {
  fxtest::ScopedCoreApp app;
  data::Data3D d;
  for (int w = 0; w < 200; ++w) d.Wavelengths.push_back(300 + w);
  for (int t = 0; t < 1500; ++t) d.Times.push_back(0.002 * t);
  d.Values.assign(d.Wavelengths.size() * d.Times.size(), 0.5f);
  const std::string path = dir.file("set.dat");
  ASSERT_TRUE(data::Write3DBinaryFile(path, d, "Volts"));
  data::Data3D set;
  std::string timeUnit, valueUnit;
  ASSERT_TRUE(data::Read3DFile(path, set, timeUnit, valueUnit));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  fxtest::MsgBoxAnswerer boxes({MsgResult::Yes});
  const std::int64_t onThisThread = fxtest::BytesReadOnThisThread();
  platform::MayReplace agreed, rule;
  ASSERT_TRUE(data::MayReplaceChosenFile(path, "Save", agreed));
  ASSERT_TRUE(data::MayReplaceForSave(path, path, set.Header.Source, "Save", agreed, rule));
  EXPECT_LT(fxtest::BytesReadOnThisThread() - onThisThread, 4096);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(path)});
}
