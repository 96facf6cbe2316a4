// Start-up and shut-down of the program in this process: Main, the main window's load and
// unload, the profile chooser, the command-line file and the temporary files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "../catalogue_fixture.h"
#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "app/startup.h"
#include "app/ui/about_box.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "cond/cond_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "data/temp_folder.h"
#include "graph/window_registry.h"
#include "installed_controller.h"
#include "msgbox_answerer.h"
#include "platform/ini_file.h"
#include "platform/safe_write.h"
#include "platform/ui/msgbox_widget.h"
#include "programs/ui/program_editor.h"
#include "test_paths.h"
#include "titrator/ui/peltier_window.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/mixing_program.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using platform::MsgResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs `act` on the next modal dialog once it is shown.
void onNextModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start(5);
}

// The width to which the load road's boxes shorten a path.
constexpr int kBoxPathWidth = 55;

std::string iniKey(const std::string& path, const char* section, const char* key) {
  std::string out;
  platform::GetPrivateProfileString(section, key, "<missing>", out, path);
  return out;
}

// The section headers of a settings file's text, sorted.
std::vector<std::string> sections(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find('['); at != std::string::npos; at = text.find("\n[", at + 1))
    found.push_back(text.substr(text.find('[', at), text.find(']', at) - text.find('[', at) + 1));
  std::sort(found.begin(), found.end());
  return found;
}

// The box of a file named on the command line that is not there: the path as the box shortens
// it, whatever the length of the temporary folder it lies in.
std::string missingFileText(const std::string& path) {
  return "Can not read file " + data::ShortenPath(path, kBoxPathWidth) + "\rNo such file.";
}

class StartupWindowTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  fxtest::TempDir lockDir;
  int processEnds = 0;
  std::function<void()> previousEnd;
  InstrumentBench bench;  // the program's instruments; they outlive its windows

  void SetUp() override {
    fxtest::ResetAllSettingsState();
    previousEnd = startMDI::setProcessEndHandler([this] { ++processEnds; });
  }
  void TearDown() override {
    EndSession();
    startMDI::setProcessEndHandler(previousEnd);
    graph::RegisterWindowFactory(graph::kAnalysisWindow, nullptr);
    cond::gConductimeterConnected = 0;
    fxtest::ResetAllSettingsState();
  }

  StartupOptions options(std::string commandLine = "") {
    return {dir.path().string(), std::move(commandLine), lockDir.path().string()};
  }
  std::string fxsys() { return dir.file("FXSYS/fxsys.ini"); }
  std::string profile(const char* name) { return dir.file(std::string("FXSYS/") + name); }
  void writeSystem(const std::string& body) {
    std::filesystem::create_directory(dir.file("FXSYS"));
    fxtest::WriteBytes(fxsys(), body);
  }
};

TEST_F(StartupWindowTest, FirstStartInAnEmptyDirectory) {
  ASSERT_TRUE(Main(bench, options()));
  EXPECT_TRUE(std::filesystem::exists(fxsys()));
  EXPECT_TRUE(std::filesystem::exists(profile("fluxora.ini")));
  EXPECT_EQ(iniKey(fxsys(), "Fluxora", "IniFile"), "<missing>");
  startMDI* window = startMDI::instance();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), " Fluxora V1.08");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(core::gMainWindowLoaded, core::kTrue);
  EXPECT_EQ(core::gStartupDone, core::kTrue);
  // Nothing installed and no controller connected: nothing wakes the program for them.
  EXPECT_FALSE(window->TimerMeters->isActive());
  EXPECT_FALSE(window->Timer2->isActive());
  EXPECT_FALSE(window->Timerucn->isActive());
  // Without a command-line file the splash stays, with its 5-second timer running.
  ASSERT_NE(SplashWindow(), nullptr);
  EXPECT_TRUE(SplashWindow()->isVisible());
  EXPECT_TRUE(SplashWindow()->Timer1()->isActive());
  EXPECT_FALSE(SplashWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The program builds its syringe controller with the main window and installs it: the code of
// every library reaches that one, whose poll runs on its own timer once a controller is
// connected.
TEST_F(StartupWindowTest, TheInstalledShotControllerIsTheOneTheProgramBuilt) {
  EXPECT_EQ(fxtest::InstalledController(), nullptr);
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(fxtest::InstalledController(), &window->shots());
  EXPECT_EQ(window->Timer2, window->shots().pollTimer());
  EXPECT_EQ(window->Timerucn, window->shots().countdownTimer());
  EXPECT_FALSE(window->shots().pollTimer()->isActive());
  EndSession();
  EXPECT_EQ(fxtest::InstalledController(), nullptr) << "the controller went with the program";
}

// The timers that wake the idle program run only for what is there: the poll and the countdowns
// while a controller is connected, the meters while there is a board, a meter device or a
// connected controller's temperature to read.
TEST_F(StartupWindowTest, TheTimersRunOnlyForWhatIsThere) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  ASSERT_NE(window, nullptr);
  const auto running = [window] {
    return std::vector<bool>{window->Timer2->isActive(), window->Timerucn->isActive(),
                             window->TimerMeters->isActive()};
  };
  EXPECT_THAT(running(), ElementsAre(false, false, false));
  core::gBoardPresent = core::kTrue;
  window->followMeters();
  EXPECT_THAT(running(), ElementsAre(false, false, true)) << "a board";
  core::gBoardPresent = core::kFalse;
  core::gPeltierInstalled = core::kTrue;
  window->followMeters();
  EXPECT_THAT(running(), ElementsAre(false, false, true)) << "a meter device";
  core::gPeltierInstalled = core::kFalse;
  window->followMeters();
  EXPECT_THAT(running(), ElementsAre(false, false, false));
  // A controller on line: its poll, its countdowns and its temperature read-out.
  ucn::LinkOf(ucn::Shots()).UcnConnected = core::kTrue;
  window->shots().wakePolling();
  EXPECT_THAT(running(), ElementsAre(true, true, true));
  // The next pass finds no port behind the link: it is down, and everything stops.
  window->Timer2_Timer();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnConnected, 0);
  EXPECT_THAT(running(), ElementsAre(false, false, false));
}

TEST_F(StartupWindowTest, ASettingsFolderThatCannotBeMadeEndsStartUp) {
  fxtest::MsgBoxAnswerer answers;
  StartupOptions o = options();
  o.currentDir = dir.file("no/such/folder");
  EXPECT_FALSE(Main(bench, o));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_THAT(answers.shown()[0].text, HasSubstr("Impossible to create the settings folder"));
  EXPECT_EQ(startMDI::instance(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// Started in a folder whose name is not UTF-8, the program finds its settings folder there by
// the bytes of the name.
TEST_F(StartupWindowTest, AStartInAFolderWhoseNameIsNotUtf8) {
  const std::string folder = dir.file("caf\xE9");
  std::filesystem::create_directory(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  fxtest::MsgBoxAnswerer answers;
  StartupOptions o = options();
  o.currentDir.reset();
  const bool started = Main(bench, o);
  std::filesystem::current_path(previous);
  EXPECT_TRUE(started);
  EXPECT_TRUE(answers.shown().empty()) << answers.shown().at(0).text;
  EXPECT_EQ(core::gSettingsFolder, folder + "/FXSYS");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/FXSYS/fxsys.ini"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/FXSYS/fluxora.ini"));
}

TEST_F(StartupWindowTest, AnEmptySettingsFolderIsCompletedAsAFirstStart) {
  // A first start cut short after the folder was made: its files are written now.
  std::filesystem::create_directory(dir.file("FXSYS"));
  fxtest::MsgBoxAnswerer answers;
  ASSERT_TRUE(Main(bench, options()));
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_NE(iniKey(fxsys(), "AnisotropySP", "m"), "<missing>");
  EXPECT_NE(iniKey(profile("fluxora.ini"), "Version", "Software"), "<missing>");
  // The profile is written again at exit.
  data::gFilePath = "/data/run 7";
  startMDI::instance()->close();
  EXPECT_EQ(processEnds, 1);
  EXPECT_EQ(iniKey(profile("fluxora.ini"), "Files", "FilePath"), "/data/run 7");
  EXPECT_EQ(iniKey(profile("fluxora.ini"), "Version", "Software"), "1.08");
}

TEST_F(StartupWindowTest, RecentFilesOfTheProfileAreInTheFileMenu) {
  std::filesystem::create_directory(dir.file("FXSYS"));
  // A name longer than the menu's room shows its end and its extension.
  fxtest::WriteBytes(
      profile("fluxora.ini"),
      "[Files]\r\nLastFile1=/data/a.fxw\r\n"
      "LastFile2=/data/2026.12.17_a_long_description_of_the_run_that_goes_on.fxw\r\n");
  fxtest::MsgBoxAnswerer answers;  // the profile's other sections are completed, and said
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  EXPECT_TRUE(window->mLastFile(1)->isVisible());
  EXPECT_EQ(window->mLastFile(1)->text(), "&1 /data/a.fxw");
  EXPECT_EQ(window->mLastFile(2)->text(),
            "&2 2026.12.17_a_long...ription_of_the_run_that_goes_on.fxw");
  EXPECT_FALSE(window->mLastFile(3)->isVisible());
  EXPECT_TRUE(window->findChild<QAction*>("m2")->isVisible());
}

TEST_F(StartupWindowTest, ChooserCancelEndsBeforeAnythingIsWritten) {
  const std::string system = "[Fluxora]\r\nIniFile=fluxora.ini\r\nLastIniFiles0=anna.ini\r\n";
  writeSystem(system);
  std::vector<std::string> items;
  onNextModal([&](QWidget* modal) {
    EXPECT_EQ(modal->objectName(), "GetINIT");
    auto* combo = modal->findChild<QComboBox*>("Combo1");
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(combo->currentText(), "fluxora");
    modal->findChild<QPushButton*>("Cancel")->click();
  });
  EXPECT_FALSE(Main(bench, options()));
  EXPECT_THAT(items, ElementsAre("anna", "fluxora"));
  EXPECT_EQ(startMDI::instance(), nullptr);
  EXPECT_EQ(core::gProfileName, "");
  EXPECT_EQ(fxtest::ReadBytes(fxsys()), system);
  EXPECT_FALSE(std::filesystem::exists(profile("fluxora.ini")));
  // The instance lock was given back.
  EXPECT_EQ(AcquireInstanceLock(lockDir.path().string()).state, InstanceLock::State::Held);
}

TEST_F(StartupWindowTest, ChooserOkStartsOnTheChosenProfile) {
  writeSystem("[Fluxora]\r\nLastIniFiles0=anna.ini, bob.ini\r\n");
  fxtest::WriteBytes(profile("anna.ini"), "[Files]\r\nFilePath=/anna\r\n");
  fxtest::MsgBoxAnswerer answers;  // the profile's other sections are completed, and said
  onNextModal([](QWidget* modal) {
    modal->findChild<QComboBox*>("Combo1")->setCurrentText("anna");
    modal->findChild<QPushButton*>("OK")->click();
  });
  ASSERT_TRUE(Main(bench, options()));
  EXPECT_EQ(core::gProfileName, "anna.ini");
  EXPECT_EQ(data::gFilePath, "/anna");
  EXPECT_EQ(iniKey(fxsys(), "Fluxora", "IniFile"), "anna.ini");
  EXPECT_EQ(iniKey(fxsys(), "Fluxora", "LastIniFiles0"), "fluxora.ini, bob.ini");
}

TEST_F(StartupWindowTest, ProfileNamesLeavingTheSettingsFolderAreIgnored) {
  writeSystem("[Fluxora]\r\nIniFile=../../outside.ini\r\nLastIniFiles0=../evil.ini\r\n");
  ASSERT_TRUE(Main(bench, options()));  // no chooser: the only other entry is not a profile name
  EXPECT_EQ(core::gProfileName, "fluxora.ini");
  startMDI::instance()->close();
  EXPECT_TRUE(std::filesystem::exists(profile("fluxora.ini")));
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.ini"));
}

TEST_F(StartupWindowTest, ASecondInstanceIsRefusedBeforeAnyFileIsTouched) {
  InstanceLock first = AcquireInstanceLock(lockDir.path().string());
  ASSERT_EQ(first.state, InstanceLock::State::Held);
  fxtest::MsgBoxAnswerer answers;
  EXPECT_FALSE(Main(bench, options()));
  // Named with the lock file and the program that holds it, for whoever wonders which instance
  // that is: nobody then takes the lock for a leftover.
  ASSERT_THAT(answers.texts(),
              ElementsAre("Only one instance of FLUX-ORA can be loaded\rThe lock file " +
                          lockDir.file("fxqtr200.lock") +
                          " is held by the instance that is running (the program " +
                          std::filesystem::read_symlink("/proc/self/exe").filename().string() +
                          ", process " + std::to_string(::getpid()) + ")."));
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Critical);
  EXPECT_EQ(answers.shown()[0].title, "fluxora");
  EXPECT_FALSE(std::filesystem::exists(dir.file("FXSYS")));
  EXPECT_EQ(startMDI::instance(), nullptr);
}

TEST_F(StartupWindowTest, NoInstanceLockEndsStartUpBeforeAnyFileIsTouched) {
  fxtest::MsgBoxAnswerer answers;
  StartupOptions o = options();
  o.lockFolder = dir.file("no-such-folder");
  EXPECT_FALSE(Main(bench, o));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_THAT(answers.shown()[0].text, HasSubstr("cannot check that no other instance"));
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Critical);
  EXPECT_FALSE(std::filesystem::exists(dir.file("FXSYS")));
  EXPECT_EQ(startMDI::instance(), nullptr);
}

// A lock that no running instance holds is taken over; one that cannot be judged from here is
// named with the reason, and start-up ends.
TEST_F(StartupWindowTest, LocksThatNoInstanceHoldsAreTakenOverOthersAreNamed) {
  const std::string lock = lockDir.file("fxqtr200.lock");
  const std::string host = QSysInfo::machineHostName().toStdString();
  const struct {
    const char* name;
    std::function<void()> make;
    const char* says;  // nullptr: taken over, the program starts
  } cases[] = {
      {"empty", [&] { fxtest::WriteBytes(lock, ""); }, nullptr},
      {"garbage", [&] { fxtest::WriteBytes(lock, std::string("\x7f\x01zz\n", 5)); }, nullptr},
      {"stale", [&] { fxtest::WriteBytes(lock, "2147483000\nfxqtr200\n" + host + "\n"); }, nullptr},
      {"another host", [&] { fxtest::WriteBytes(lock, "4242\nfxqtr200\nlab-pc-7\n"); },
       "was made on the computer lab-pc-7 (process 4242)"},
      {"dangling link", [&] { std::filesystem::create_symlink(lockDir.file("gone"), lock); },
       "is a symbolic link"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(lock);
    c.make();
    fxtest::MsgBoxAnswerer answers;
    const bool started = Main(bench, options());
    EXPECT_EQ(started, c.says == nullptr) << c.name;
    if (c.says) {
      ASSERT_EQ(answers.shown().size(), 1u) << c.name;
      EXPECT_THAT(answers.shown()[0].text, HasSubstr("the lock file " + lock + " " + c.says))
          << c.name;
      EXPECT_THAT(answers.shown()[0].text, ::testing::Not(HasSubstr(kOneInstanceText)));
    } else {
      EXPECT_TRUE(answers.shown().empty()) << c.name;
    }
    EndSession();
  }
}

// The private temporary folder of another user: named, with why, and start-up ends.
TEST_F(StartupWindowTest, APrivateFolderOfAnotherUserIsNamed) {
  fxtest::TempDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString(tmp.path().string()));
  const std::string folder = data::PrivateTempFolder();
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  fxtest::MsgBoxAnswerer answers;
  StartupOptions o = options();
  o.lockFolder.reset();
  EXPECT_FALSE(Main(bench, o));
  if (oldTmp.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", oldTmp);
  }
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_THAT(answers.shown()[0].text, HasSubstr("the private temporary folder " + folder +
                                                 " cannot be used: it belongs to another user"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("FXSYS")));
}

// Each kind of damaged settings file is told once at start, with what was done, before the
// file is rewritten; the settings it holds are read.
TEST_F(StartupWindowTest, DamagedSettingsFilesAreToldOnceBeforeTheyAreRewritten) {
  const std::string good = "[Files]\r\nFilePath=/data/kept\r\n";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
    const char* filePath;  // the FilePath read from it, if any
    bool copied;
  } cases[] = {
      {"truncated", [&](const std::string& p) { fxtest::WriteBytes(p, good + "SaveAsAscii=-"); },
       "ends in the middle of a line (the file was cut): the settings it holds were read",
       "/data/kept", true},
      {"garbage",
       [&](const std::string& p) {
         fxtest::WriteBytes(p, good + std::string("\x01\x02\x03\r\n", 5));
       },
       "holds 1 line that are not settings: the settings it holds were read", "/data/kept", true},
      {"empty", [](const std::string& p) { fxtest::WriteBytes(p, ""); },
       "is empty (a save was cut short): every setting it holds takes its default value", nullptr,
       false},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       "is a folder, not a settings file: every setting it holds takes its default value, and it "
       "is not written",
       nullptr, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.file("FXSYS"));
    writeSystem("[Fluxora]\r\nIniFile=fluxora.ini\r\n");
    const std::string p = profile("fluxora.ini");
    c.make(p);
    auto bytesOf = [&p] {
      return std::filesystem::is_directory(p) ? std::string("<folder>") : fxtest::ReadBytes(p);
    };
    const std::string before = bytesOf();
    std::vector<std::string> texts;
    std::string atMessage;
    struct Restore {
      platform::MsgHandler previous;
      ~Restore() { platform::SetMsgHandler(std::move(previous)); }
    } restore{platform::SetMsgHandler([&](const platform::MsgRequest& r) {
      texts.push_back(r.text);
      if (texts.size() == 1) atMessage = bytesOf();
      return platform::MsgResult::Ok;
    })};
    ASSERT_TRUE(Main(bench, options())) << c.name;
    ASSERT_GE(texts.size(), 1u) << c.name;
    EXPECT_THAT(texts[0], HasSubstr(p + " " + c.says)) << c.name;
    // A profile rewritten with what could be read is then completed, and that is said.
    for (std::size_t i = 1; i < texts.size(); ++i)
      EXPECT_THAT(texts[i], HasSubstr("restored to their default values")) << c.name;
    EXPECT_EQ(atMessage, before) << c.name << ": changed before the user was told";
    EXPECT_EQ(data::gFilePath == "/data/kept", c.filePath != nullptr) << c.name;
    if (c.copied) {
      EXPECT_THAT(texts[0], HasSubstr("the file as it was is kept as " + p + ".damaged."));
      EXPECT_EQ(fxtest::ReadBytes(p + ".damaged"), before) << c.name;
      EXPECT_EQ(platform::CheckIniFile(p).state, platform::IniFileCheck::State::Fine) << c.name;
    }
    EndSession();
    fxtest::ResetAllSettingsState();
  }
}

// A controller settings file that cannot be read is told once at start, with the reason and that
// it will not be written; the exit's writes to it do not tell it again.
TEST_F(StartupWindowTest, AnUnreadableControllerFileIsToldOnce) {
  std::filesystem::create_directories(dir.file("FXSYS/fxucn.ini"));
  fxtest::MsgBoxAnswerer answers;
  ASSERT_TRUE(Main(bench, options()));
  startMDI::instance()->close();
  EXPECT_EQ(processEnds, 1);
  std::vector<std::string> told;
  for (const std::string& t : answers.texts())
    if (t.find("fxucn.ini") != std::string::npos) told.push_back(t);
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  EXPECT_THAT(told[0], HasSubstr(profile("fxucn.ini") +
                                 " is a folder, not a settings file: every setting it holds takes "
                                 "its default value, and it is not written."));
  EXPECT_TRUE(std::filesystem::is_directory(profile("fxucn.ini")));
}

// fxsys.ini with nothing that can be read (random bytes, or empty) is told once as such, kept
// aside when it held anything, and replaced by the first start's defaults: the next start finds
// it fine and says nothing.
TEST_F(StartupWindowTest, ASystemFileWithNothingToReadIsReplacedByTheDefaultsAndToldOnce) {
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
    bool copied;
  } cases[] = {
      {"random bytes", std::string("\x8f\x01\xff\x13zz\n\x02\xe9\x7f", 10),
       "cannot be read (not one line of it is a setting): every setting it holds takes its "
       "default value. It is replaced by the default settings; the file as it was is kept as ",
       true},
      {"empty", "",
       "is empty (a save was cut short): every setting it holds takes its default value. It is "
       "replaced by the default settings.",
       false},
      // Saved by another editor as "Unicode": its lines are not the file's bytes.
      {"UTF-16 text", std::string("\xFF\xFE[\0F\0i\0l\0e\0s\0]\0\r\0\n\0x\0=\0\x31\0\r\0\n\0", 30),
       "is UTF-16 (Unicode) text, from which no setting is read: every setting it holds takes its "
       "default value. It is replaced by the default settings; the file as it was is kept as ",
       true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.file("FXSYS"));
    writeSystem(c.bytes);
    fxtest::WriteBytes(profile("fluxora.ini"), "[Files]\r\nFilePath=/data/kept\r\n");
    {
      fxtest::MsgBoxAnswerer answers;
      ASSERT_TRUE(Main(bench, options())) << c.name;
      // The damaged file, then the profile's missing sections.
      ASSERT_EQ(answers.shown().size(), 2u) << c.name;
      EXPECT_THAT(answers.shown()[0].text, HasSubstr(fxsys() + " " + c.says)) << c.name;
      EXPECT_EQ(std::filesystem::exists(fxsys() + ".damaged"), c.copied) << c.name;
      if (c.copied) {
        EXPECT_EQ(fxtest::ReadBytes(fxsys() + ".damaged"), c.bytes);
      }
      EXPECT_EQ(platform::CheckIniFile(fxsys()).state, platform::IniFileCheck::State::Fine)
          << c.name;
      EXPECT_EQ(iniKey(fxsys(), "AnisotropySP", "m"), "0.25") << c.name;
      // The profile's own settings were kept.
      EXPECT_EQ(data::gFilePath, "/data/kept") << c.name;
    }
    EndSession();
    fxtest::ResetAllSettingsState();
    fxtest::MsgBoxAnswerer again;
    ASSERT_TRUE(Main(bench, options())) << c.name;
    EXPECT_TRUE(again.shown().empty()) << c.name << ": " << again.texts().at(0);
    EndSession();
    fxtest::ResetAllSettingsState();
  }
}

// A first start that cannot write the profile (a full disk, a size limit) leaves none, and the
// exit then writes it whole: never a part of it kept for good and read as the whole.
TEST_F(StartupWindowTest, AProfileIsWrittenWholeOrNotAtAll) {
  {
    struct RestoreFlush {
      ~RestoreFlush() { platform::testing::SetFlushFunction(nullptr); }
    } restore;
    platform::testing::SetFlushFunction([](int) {
      errno = EFBIG;
      return -1;
    });
    fxtest::MsgBoxAnswerer answers;
    ASSERT_TRUE(Main(bench, options()));
  }
  EXPECT_FALSE(std::filesystem::exists(profile("fluxora.ini")));
  fxtest::MsgBoxAnswerer answers;
  startMDI::instance()->close();
  EndSession();
  // A first start that could write it, elsewhere: the same sections.
  fxtest::TempDir other;
  fxtest::ResetAllSettingsState();
  ASSERT_TRUE(Main(bench, {other.path().string(), "", lockDir.path().string()}));
  EndSession();
  const std::vector<std::string> whole =
      sections(fxtest::ReadBytes(other.file("FXSYS/fluxora.ini")));
  ASSERT_GT(whole.size(), 10u);
  EXPECT_EQ(sections(fxtest::ReadBytes(profile("fluxora.ini"))), whole);
}

// A profile that lost its last sections (a first start under a file-size limit) is completed at
// the next start, which says so; the settings it kept keep their values.
TEST_F(StartupWindowTest, AProfileThatLacksSectionsIsCompletedAtTheNextStart) {
  ASSERT_TRUE(Main(bench, options()));
  EndSession();
  const std::string whole = fxtest::ReadBytes(profile("fluxora.ini"));
  ASSERT_GT(sections(whole).size(), 10u);
  // The file as a write cut short leaves it: its first sections, one value changed by the user.
  std::size_t cut = 0;
  for (int n = 0; n < 10; ++n) cut = whole.find("\n[", cut + 1);
  ASSERT_NE(cut, std::string::npos);
  const std::string kept = whole.substr(0, cut + 1);
  fxtest::WriteBytes(profile("fluxora.ini"), kept);
  ASSERT_NE(kept.find("[Files]"), std::string::npos);
  ASSERT_TRUE(platform::WritePrivateProfileString("Files", "SavePlusNumber", "4321",
                                                  profile("fluxora.ini")));
  const std::string before = fxtest::ReadBytes(profile("fluxora.ini"));

  fxtest::ResetAllSettingsState();
  {
    fxtest::MsgBoxAnswerer answers;
    ASSERT_TRUE(Main(bench, options()));
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_THAT(answers.texts()[0], HasSubstr(profile("fluxora.ini")));
    EXPECT_THAT(answers.texts()[0], HasSubstr("restored to their default values"));
    EndSession();
  }
  const std::string after = fxtest::ReadBytes(profile("fluxora.ini"));
  EXPECT_EQ(sections(after), sections(whole));
  EXPECT_EQ(iniKey(profile("fluxora.ini"), "Files", "SavePlusNumber"), "4321");
  // Every line it kept is kept as it was.
  EXPECT_EQ(after.substr(0, before.size()), before);

  // A whole profile gives no word, and is left as it is.
  fxtest::ResetAllSettingsState();
  fxtest::MsgBoxAnswerer answers;
  ASSERT_TRUE(Main(bench, options()));
  EXPECT_TRUE(answers.texts().empty());
  EndSession();
  EXPECT_EQ(fxtest::ReadBytes(profile("fluxora.ini")), after);
}

// Every settings file the exit could not write is told, once, with why, before the end.
TEST_F(StartupWindowTest, TheExitTellsEverySettingsFileItCouldNotWrite) {
  ASSERT_TRUE(Main(bench, options()));
  struct RestoreFlush {
    ~RestoreFlush() { platform::testing::SetFlushFunction(nullptr); }
  } restore;
  platform::testing::SetFlushFunction([](int) {
    errno = ENOSPC;
    return -1;
  });
  const std::string profileBefore = fxtest::ReadBytes(profile("fluxora.ini"));
  data::gFilePath = "/data/lost";
  fxtest::MsgBoxAnswerer answers;
  startMDI::instance()->close();
  EXPECT_EQ(processEnds, 1);
  std::vector<std::string> told;
  for (const std::string& t : answers.texts())
    if (t.find("could not all be saved") != std::string::npos) told.push_back(t);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0],
              HasSubstr("File: " + profile("fluxora.ini") + "\rNo space left on the disk."));
  EXPECT_THAT(told[0], HasSubstr("File: " + profile("fxucn.ini") + "\rNo space left on the disk."));
  EXPECT_EQ(fxtest::ReadBytes(profile("fluxora.ini")), profileBefore);
}

TEST_F(StartupWindowTest, ASettingsPathThatIsAFileEndsStartUp) {
  fxtest::WriteBytes(dir.file("FXSYS"), "kept");
  fxtest::MsgBoxAnswerer answers;
  EXPECT_FALSE(Main(bench, options()));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_THAT(answers.shown()[0].text, HasSubstr(dir.file("FXSYS") + " is a file"));
  EXPECT_EQ(fxtest::ReadBytes(dir.file("FXSYS")), "kept");
  EXPECT_EQ(startMDI::instance(), nullptr);
  // The instance lock was given back.
  EXPECT_EQ(AcquireInstanceLock(lockDir.path().string()).state, InstanceLock::State::Held);
}

struct LoadSeen {
  bool called = false;
  std::string folder, name;
  std::int16_t count = 0;
  std::string kept;  // the folder the file dialogs open on next
};

// What a new analysis window was opened on.
LoadSeen seenOf(const graph::WindowSource& source) {
  const data::FileSelection& files = source.Files;
  return {true, files.Folder, files.Names.empty() ? std::string() : files.Names.front(),
          static_cast<std::int16_t>(files.Names.size()), data::gFilePath};
}

// A factory of analysis windows that opens none and keeps in `seen` what the last was opened on.
graph::WindowFactory Recording(LoadSeen& seen) {
  return [&seen](std::int16_t, const graph::WindowSource& source) -> graph::GraphWindow* {
    seen = seenOf(source);
    return nullptr;
  };
}

TEST_F(StartupWindowTest, CommandLineFileGoesToANewAnalysisWindow) {
  std::filesystem::create_directory(dir.file("data"));
  const std::string file = dir.file("data/k 1.fxw");
  // A real trace: the load road reads the file's units before it opens a window.
  fxtest::WriteBytes(file, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
  for (const std::string& line : {"\"" + file + "\"", file, "  \"" + file + "  "}) {
    LoadSeen seen;
    graph::RegisterWindowFactory(graph::kAnalysisWindow, Recording(seen));
    ASSERT_TRUE(Main(bench, options(line))) << line;
    EXPECT_TRUE(seen.called) << line;
    EXPECT_EQ(seen.folder, dir.file("data"));
    EXPECT_EQ(seen.kept, dir.file("data"));
    EXPECT_EQ(seen.name, "k 1.fxw");
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(!SplashWindow() || !SplashWindow()->isVisible());  // closed at once
    EndSession();
  }
}

// The program's own start: each argument is one file, taken as it is (a file manager's "Open
// with" on several files passes one argument each, and a name may end in a blank); each file
// there is loaded, and one that is not is named as given. The simulated bench's options (the
// ones that start nothing without --sim-bench) name no file, wherever they stand among the files.
TEST_F(StartupWindowTest, EachCommandLineArgumentIsOneFile) {
  std::filesystem::create_directory(dir.file("data"));
  const std::string trace = fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw"));
  for (const char* name : {"a.fxw", "b 2.fxw", "c.fxw "})
    fxtest::WriteBytes(dir.file(std::string("data/") + name), trace);
  const std::string a = dir.file("data/a.fxw"), b = dir.file("data/b 2.fxw"),
                    gone = dir.file("data/gone.fxw"), c = dir.file("data/c.fxw ");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } lines[] = {
      {"files alone", {"fxqtr200", a, b, gone, c}},
      {"an option before the files", {"fxqtr200", kSimTitratorOption, a, b, gone, c}},
      {"options between the files",
       {"fxqtr200", a, kSimBenchQtr200Option, b, gone, kSimTitratorOption, c}},
      {"an option after the files", {"fxqtr200", a, b, gone, c, kSimBenchQtr200Option}},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.what);
    std::vector<std::string> loaded;
    graph::RegisterWindowFactory(
        graph::kAnalysisWindow,
        [&](std::int16_t, const graph::WindowSource& source) -> graph::GraphWindow* {
          const LoadSeen seen = seenOf(source);
          EXPECT_EQ(seen.folder, dir.file("data"));
          EXPECT_EQ(seen.kept, dir.file("data"));
          EXPECT_EQ(seen.count, 1);
          loaded.push_back(seen.name);
          return nullptr;
        });
    fxtest::MsgBoxAnswerer answers;
    StartupOptions own;
    own.currentDir = dir.path().string();
    own.lockFolder = lockDir.path().string();
    ASSERT_TRUE(StartProgram(bench, line.arguments, own));
    EXPECT_EQ(loaded, (std::vector<std::string>{"a.fxw", "b 2.fxw", "c.fxw "}));
    EXPECT_EQ(answers.texts(), (std::vector<std::string>{missingFileText(gone)}));
    EXPECT_TRUE(!SplashWindow() || !SplashWindow()->isVisible());
    EndSession();
  }
}

// A file in a folder whose name is UTF-8, missing: the box names it as the file dialogs do.
TEST_F(StartupWindowTest, AMissingFileIsNamedInTheBoxAsItsBytesSay) {
  std::filesystem::create_directory(dir.file("Donn\xC3\xA9" "es"));
  const std::string missing = dir.file("Donn\xC3\xA9" "es/caf\xC3\xA9.fxw");
  QString shown;
  const platform::MsgHandler previous = platform::SetMsgHandler(nullptr);
  platform::InstallWidgetMsgHandler();
  onNextModal([&shown](QWidget* modal) {
    auto* box = qobject_cast<platform::MessageDialog*>(modal);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->reject();
  });
  StartupOptions own;
  own.currentDir = dir.path().string();
  own.lockFolder = lockDir.path().string();
  const bool started = StartProgram(bench, {"fxqtr200", missing}, own);
  platform::SetMsgHandler(previous);
  ASSERT_TRUE(started);
  EXPECT_EQ(shown, QString::fromUtf8(missingFileText(missing)));
}

// A path relative to the folder the program was started from, as the command line text or as
// the program's own argument: the folder kept for the file dialogs (which open on the home
// folder for one that is not whole) and the file's name are whole.
TEST_F(StartupWindowTest, ARelativePathOnTheCommandLineIsMadeWhole) {
  std::filesystem::create_directory(dir.file("data"));
  fxtest::WriteBytes(dir.file("data/h.fxw"), fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
  for (const char* named : {"data/h.fxw", "./data/h.fxw"}) {
    for (const bool argument : {false, true}) {
      SCOPED_TRACE(std::string(named) + (argument ? " as an argument" : " as the command line"));
      LoadSeen seen;
      graph::RegisterWindowFactory(graph::kAnalysisWindow, Recording(seen));
      const QString previous = QDir::currentPath();
      QDir::setCurrent(QString::fromStdString(dir.path().string()));
      // Handed as an argument, the file comes with no command line text, as a process gets it.
      StartupOptions own = options(named);
      if (argument) own.commandLine.reset();
      const bool started = argument ? StartProgram(bench, {"fxqtr200", named}, own)
                                    : Main(bench, own);
      QDir::setCurrent(previous);
      ASSERT_TRUE(started);
      EXPECT_TRUE(seen.called);
      EXPECT_EQ(seen.folder, dir.file("data"));
      EXPECT_EQ(seen.kept, dir.file("data"));
      EXPECT_EQ(seen.name, "h.fxw");
      EndSession();
    }
  }
}

// A name without a folder, as a terminal types it in the folder that holds the file, whatever its
// length: the file of that name in the folder the program started in, loaded as its whole path.
TEST_F(StartupWindowTest, ANameWithoutAFolderIsTheFileInTheFolderStartedIn) {
  const std::string trace = fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw"));
  for (const char* named : {"t.fxw", "ab", "k"}) {
    fxtest::WriteBytes(dir.file(named), trace);
    for (const bool argument : {false, true}) {
      SCOPED_TRACE(std::string(named) + (argument ? " as an argument" : " as the command line"));
      LoadSeen seen;
      graph::RegisterWindowFactory(graph::kAnalysisWindow, Recording(seen));
      fxtest::MsgBoxAnswerer answers;
      StartupOptions own = options(named);
      if (argument) own.commandLine.reset();
      ASSERT_TRUE(argument ? StartProgram(bench, {"fxqtr200", named}, own) : Main(bench, own));
      EXPECT_TRUE(seen.called);
      EXPECT_EQ(seen.folder, dir.path().string());
      EXPECT_EQ(seen.kept, dir.path().string());
      EXPECT_EQ(seen.name, named);
      EXPECT_EQ(seen.count, 1);
      EXPECT_THAT(answers.texts(), ::testing::IsEmpty());
      EXPECT_TRUE(!SplashWindow() || !SplashWindow()->isVisible());  // closed at once
      EndSession();
    }
  }
}

// A name that is there but cannot be loaded (a folder, a file that is no trace) is said by the load
// road, named by its whole path; no window opens.
TEST_F(StartupWindowTest, ANameThatCannotBeLoadedIsSaid) {
  std::filesystem::create_directory(dir.file("da"));
  fxtest::WriteBytes(dir.file("x"), "x");
  for (const char* named : {"da", "x"}) {
    SCOPED_TRACE(named);
    bool opened = false;
    graph::RegisterWindowFactory(
        graph::kAnalysisWindow,
        [&](std::int16_t, const graph::WindowSource&) -> graph::GraphWindow* {
          opened = true;
          return nullptr;
        });
    fxtest::MsgBoxAnswerer answers;
    ASSERT_TRUE(Main(bench, options(named)));
    EXPECT_FALSE(opened);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_THAT(answers.texts()[0],
                ::testing::StartsWith("Can not read file " +
                                      data::ShortenPath(dir.file(named), kBoxPathWidth)));
    EndSession();
  }
}

// A file that is not there is said, as the load road says it, however short its name: the user
// who named it would otherwise see nothing happen. The splash stays as without a file.
TEST_F(StartupWindowTest, CommandLineOfAMissingFileSaysSoAndKeepsTheSplash) {
  for (const std::string& line : {std::string("ab"), std::string("/no/such/file.fxw")}) {
    const std::string whole = line.front() == '/' ? line : dir.file(line);
    fxtest::MsgBoxAnswerer answers;
    ASSERT_TRUE(Main(bench, options(line)));
    EXPECT_EQ(answers.texts(), std::vector<std::string>{missingFileText(whole)}) << line;
    ASSERT_NE(SplashWindow(), nullptr) << line;
    EXPECT_TRUE(SplashWindow()->Timer1()->isActive()) << line;
    EndSession();
  }
}

struct TempCase {
  std::int16_t clearAtExit;
  std::int16_t start, now;
  MsgResult answer;
  bool asked;
  std::vector<const char*> left;  // of fx9998, fx9999, fx0000, fx0001, fx0002
};

TEST_F(StartupWindowTest, ExitOffersToClearTheTemporaryFilesOfTheRun) {
  const TempCase cases[] = {
      {-1, 9998, 2, MsgResult::Yes, true, {"fx0002.tmp"}},
      {-1,
       9998,
       2,
       MsgResult::No,
       true,
       {"fx9998.tmp", "fx9999.tmp", "fx0000.tmp", "fx0001.tmp", "fx0002.tmp"}},
      {-1,
       2,
       2,
       MsgResult::Yes,
       false,
       {"fx9998.tmp", "fx9999.tmp", "fx0000.tmp", "fx0001.tmp", "fx0002.tmp"}},
      {0,
       9998,
       2,
       MsgResult::Yes,
       false,
       {"fx9998.tmp", "fx9999.tmp", "fx0000.tmp", "fx0001.tmp", "fx0002.tmp"}},
  };
  for (const TempCase& c : cases) {
    fxtest::TempDir temp;
    for (const char* name :
         {"fx9998.tmp", "fx9999.tmp", "fx0000.tmp", "fx0001.tmp", "fx0002.tmp"}) {
      fxtest::WriteBytes(temp.file(name), "t");
    }
    ASSERT_TRUE(Main(bench, options()));
    data::gTempFolder = temp.path().string();
    data::gTempFiles.Letters = "fx";
    data::gTempFiles.ClearAtExit = c.clearAtExit;
    data::gTempFiles.StartNumber = c.start;
    data::gTempFiles.Number = c.now;
    fxtest::MsgBoxAnswerer answers({c.answer});
    startMDI::instance()->close();
    if (c.asked) {
      ASSERT_THAT(answers.texts(), ElementsAre("Clear temporary files ?"));
      EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::YesNo);
      EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Question);
      EXPECT_EQ(answers.shown()[0].title, " Fluxora V1.08");
    } else {
      EXPECT_TRUE(answers.shown().empty());
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(temp.path())) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_THAT(left, ::testing::UnorderedElementsAreArray(c.left));
    // The counter reached the profile.
    EXPECT_EQ(iniKey(profile("fluxora.ini"), "Files", "TemporaryFileNumber"),
              std::to_string(c.now));
    EndSession();
  }
}

// A chart record that a crash cut short is completed at the next start, and the user is told
// that it was kept and where; the exit's clearing of temporary files leaves it.
TEST_F(StartupWindowTest, AChartRecordKeptFromACrashIsToldWithWhereItIs) {
  const std::string record = lockDir.file("fx0004.tmp");
  data::DataSetHeader header;
  header.XUnit = "s";
  header.YUnit = "Volts";
  const float values[] = {0.25f, 0.5f, 0.75f};
  fxtest::WriteBytes(record, data::BinaryHeaderBytes(header, {}, 0, 0.5f, 0.0) +
                                 std::string(reinterpret_cast<const char*>(values), sizeof values));
  fxtest::MsgBoxAnswerer answers({MsgResult::Ok, MsgResult::Yes});
  ASSERT_TRUE(Main(bench, options()));
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Information);
  EXPECT_THAT(answers.shown()[0].text, HasSubstr("\r" + record + "\r"));
  EXPECT_THAT(answers.shown()[0].text,
              HasSubstr("from the temporary folder " + lockDir.path().string()));
  EXPECT_EQ(data::ReadBinaryTrace(record).trace.Count, 3);

  data::gTempFolder = lockDir.path().string();
  data::gTempFiles.Letters = "fx";
  data::gTempFiles.ClearAtExit = -1;
  data::gTempFiles.StartNumber = 4;
  data::gTempFiles.Number = 6;
  startMDI::instance()->close();
  EXPECT_THAT(answers.texts(), ElementsAre(answers.texts()[0], "Clear temporary files ?"));
  EXPECT_TRUE(std::filesystem::exists(record));
}

TEST_F(StartupWindowTest, ExitAskedFromInsideThePollDoesNotWaitForIt) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  ucn::gUcnReceiveTimeout = 30;
  window->setPollPass([window] { window->close(); });
  const auto start = std::chrono::steady_clock::now();
  window->Timer2_Timer();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(processEnds, 1);
  EXPECT_FALSE(window->Timer2->isActive());
}

TEST_F(StartupWindowTest, AChildWindowThatRefusesToCloseCancelsTheExit) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  bool refuse = true;
  std::vector<std::int16_t> closingSeen;
  struct Child : QWidget {
    std::function<void(QCloseEvent*)> onClose;
    void closeEvent(QCloseEvent* e) override { onClose(e); }
  };
  auto* child = new Child;
  child->onClose = [&](QCloseEvent* e) {
    closingSeen.push_back(core::gMainWindowClosing);
    if (refuse) e->ignore();
  };
  window->addGraphWindow(child);
  window->close();
  EXPECT_EQ(processEnds, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(core::gMainWindowClosing, core::kFalse);
  refuse = false;
  window->close();
  EXPECT_EQ(processEnds, 1);
  EXPECT_THAT(closingSeen, ElementsAre(core::kTrue, core::kTrue));
}

// Every change of the titrator's lines that no file holds is asked about at Exit, as traces are:
// lines typed, a line's cell cleared, a sequence made by Create Sequence, and a load whose
// automatic sequence made the lines again otherwise than the file has them. Cancel keeps the
// program running, and so does a Yes whose save wrote nothing (its file dialog cancelled, or the
// file another program changed kept); No lets it end.
TEST_F(StartupWindowTest, ExitAsksBeforeUnsavedTitratorLinesAreLost) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  titrator::ShowTitratorEditor(core::kFalse, bench.shotController());
  QPointer<titrator::Titrator> editor = titrator::TitratorWindow();
  ASSERT_NE(editor, nullptr);
  const std::string saved = dir.file("lines.TIT");
  struct SeamsBack {
    ~SeamsBack() { titrator::gEditorSeams = {}; }
  } seamsBack;
  titrator::gEditorSeams.chooseFileToSave = [&](const std::string&) { return saved; };
  titrator::gEditorSeams.chooseFileToOpen = [&](const std::string&) { return saved; };
  const auto press = [&](int key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(
        editor->TextGrid1->isVisible() ? static_cast<QWidget*>(editor->TextGrid1) : editor->Grid1,
        &event);
  };
  const auto type = [&](int line, const std::string& text) {
    editor->Grid1->setCurrentCell(line - 1, 1);
    for (const char c : text) press(c, QString(QChar(c)));
    press(Qt::Key_Return, QString());
  };
  fxtest::MsgBoxAnswerer answers;
  // Save As to the file already there: Yes to replacing it.
  const auto saveAs = [&] {
    if (data::FileExists(saved)) answers.answer(MsgResult::Yes);
    editor->bsaveasclassic->click();
  };
  const auto createSequence = [&] {
    editor->Command5->click();
    editor->Optiontit->click();
    editor->createseq->click();
    editor->Command4->click();
  };
  struct Change {
    const char* name;
    std::function<void()> make;
  } const changes[] = {
      {"lines typed", [&] { type(1, "25"); }},
      {"a line's cell cleared",
       [&] {
         editor->Grid1->setCurrentCell(0, 1);
         press(Qt::Key_Delete, QString());
       }},
      {"Create Sequence", createSequence},
      {"a load that made its sequence again",
       [&] {
         // The file keeps a first line edited after its sequence was made.
         type(1, "99");
         saveAs();
         answers.clear();
         ASSERT_EQ(ucn::gMixingProgram.modified, 0);
         editor->bloadclassic->click();
         ASSERT_EQ(editor->Grid1->item(0, 1)->text(), "51");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    saveAs();
    ASSERT_EQ(ucn::gMixingProgram.modified, 0) << "saved";
    answers.clear();

    change.make();
    answers.answer(MsgResult::Cancel);
    window->close();
    ASSERT_EQ(answers.texts(),
              std::vector<std::string>{"Save Titrator sequence lines before exiting ?"});
    EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(answers.shown()[0].title, ucn::MixerName()) << "no padding blanks";
    EXPECT_EQ(processEnds, 0);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(editor);
  }

  // Yes, then No to saving over the file another program changed: nothing was saved, so the
  // program keeps running with the lines.
  fxtest::WriteBytes(saved, fxtest::ReadBytes(saved) + "\r\n");
  const std::string theirs = fxtest::ReadBytes(saved);
  answers.clear();
  answers.answer(MsgResult::Yes);
  answers.answer(MsgResult::Yes);
  answers.answer(MsgResult::No);
  window->close();
  EXPECT_EQ(answers.texts(),
            (std::vector<std::string>{"Save Titrator sequence lines before exiting ?",
                                      data::ReplaceExistingFileQuestion(saved),
                                      data::ChangedOnDiskQuestion(saved)}));
  EXPECT_EQ(processEnds, 0);
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(editor);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  EXPECT_EQ(fxtest::ReadBytes(saved), theirs);

  // Yes, then the file dialog cancelled: the lines stay, as the program editor keeps its program.
  titrator::gEditorSeams.chooseFileToSave = [](const std::string&) { return std::string(); };
  answers.clear();
  answers.answer(MsgResult::Yes);
  window->close();
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Save Titrator sequence lines before exiting ?"});
  EXPECT_EQ(processEnds, 0);
  ASSERT_TRUE(editor);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);

  answers.clear();
  answers.answer(MsgResult::No);
  window->close();
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Save Titrator sequence lines before exiting ?"});
  EXPECT_EQ(processEnds, 1);
  if (editor) editor->close();
  EXPECT_EQ(answers.texts().size(), 1u) << "asked once";
}

// Every window beside the main one that holds unsaved work asks at Exit what its own close asks,
// in the order the windows opened: a typed mixing program that no file holds, and a temperature
// sequence not saved. Cancel keeps the program running with the work in place; once the exit is
// answered, no window asks again as it goes.
TEST_F(StartupWindowTest, ExitAsksEveryWindowThatHoldsUnsavedWork) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  programs::ShowProgramEditor(core::kFalse, bench.shotController());
  QPointer<programs::ProgramEditor> editor = programs::ProgramEditor::instance();
  ASSERT_NE(editor, nullptr);
  // Typed as a user types it: the first key opens the cell's box, Return stores it.
  editor->SetGridCell(1, 1);
  for (const char c : std::string("200")) {
    QKeyEvent key(QEvent::KeyPress, c, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(editor->TextGrid1->isVisible() ? static_cast<QWidget*>(editor->TextGrid1)
                                                           : editor->Grid1,
                            &key);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor->TextGrid1, &enter);
  ASSERT_TRUE(editor->programChanged());
  QPointer<titrator::TempReg> peltier = titrator::ShowPeltierWindow(bench.peltierLink());
  ASSERT_NE(peltier, nullptr);
  peltier->Sequence.SequenceSaved = false;

  fxtest::MsgBoxAnswerer answers;
  answers.answer(MsgResult::Cancel);
  window->close();
  ASSERT_EQ(answers.texts(), std::vector<std::string>{"Do you want to save program file ?"});
  EXPECT_EQ(processEnds, 0);
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->programChanged()) << "the program is kept as typed";
  ASSERT_TRUE(peltier);

  answers.clear();
  answers.answer(MsgResult::No);
  answers.answer(MsgResult::No);
  window->close();
  EXPECT_EQ(answers.texts(), (std::vector<std::string>{"Do you want to save program file ?",
                                                        "Save sequence before exiting ?"}));
  EXPECT_EQ(processEnds, 1);
  if (editor) editor->close();
  if (peltier) peltier->close();
  EXPECT_EQ(answers.texts().size(), 2u) << "asked once";
}

// The mixer's catalogue name pads its field with blanks; the boxes titled with it show the name
// alone: a drive sequence the program editor refuses, a titration run refused at its first line,
// a file the titrator's lines editor cannot read or write.
TEST_F(StartupWindowTest, BoxesTitledWithTheMixerShowItsNameWithoutPadding) {
  ASSERT_TRUE(Main(bench, options()));
  startMDI* window = startMDI::instance();
  ASSERT_NE(ucn::MixerTitle().find("  "), std::string::npos) << "the catalogue pads the name";
  const std::string notTitrator = dir.file("lines.TIT");
  fxtest::WriteBytes(notTitrator, "MIXING\r\n");
  struct SeamsBack {
    ~SeamsBack() { titrator::gEditorSeams = {}; }
  } seamsBack;
  titrator::gEditorSeams.chooseFileToOpen = [&](const std::string&) { return notTitrator; };
  titrator::gEditorSeams.chooseFileToSave = [&](const std::string&) {
    return dir.file("no folder/lines.TIT");
  };
  const auto titratorEditor = [&] {
    titrator::ShowTitratorEditor(core::kFalse, &window->shots());
    return titrator::TitratorWindow();
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string text;  // how the box begins
  } const cases[] = {
      {"program editor, a drive sequence of no phase",
       [&] {
         programs::ShowProgramEditor(0, &window->shots());
         programs::ProgramEditor* editor = programs::ProgramEditor::instance();
         ASSERT_NE(editor, nullptr);
         editor->SetGridCell(1, 1);
         for (const char c : std::string("10")) {
           QKeyEvent press(QEvent::KeyPress, c, Qt::NoModifier, QString(QChar(c)));
           QApplication::sendEvent(c == '1' ? static_cast<QWidget*>(editor->Grid1)
                                            : static_cast<QWidget*>(editor->TextGrid1),
                                   &press);
         }
         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(editor->TextGrid1, &enter);
         editor->DriveSeq->setText(QStringLiteral("1(1)"));
         // On line, with no poll to find the port closed meanwhile.
         window->shots().stopPolling();
         ucn::LinkOf(ucn::Shots()).UcnConnected = ucn::LinkOf(ucn::Shots()).UcnPortOpen =
             core::kTrue;
         editor->bSingleShot->click();
       },
       "Bad Drive sequence"},
      {"titrator run with no line",
       [&] {
         titrator::ShowRunTitrator(&window->shots());
         titrator::RunTitrator* run = titrator::RunTitratorWindow();
         ASSERT_NE(run, nullptr);
         run->gRun->click();
         run->tick();
       },
       "Invalid Titrator line : 1 !"},
      {"titrator lines loaded from another kind of file",
       [&] { titratorEditor()->bloadclassic->click(); },
       data::ShortenPath(notTitrator, 55) + " is not a titrator file !"},
      {"titrator lines saved into a missing folder",
       [&] { titratorEditor()->bsaveasclassic->click(); }, "Impossible to write "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::MsgBoxAnswerer answers;
    c.act();
    ASSERT_FALSE(answers.shown().empty());
    EXPECT_THAT(answers.shown()[0].text, ::testing::StartsWith(c.text));
    EXPECT_EQ(answers.shown()[0].title, "HVX-3 /S");
  }
  fxtest::MsgBoxAnswerer answers;
  answers.answer(MsgResult::No);
  programs::CloseProgramEditors(true, true);
  for (QWidget* w : std::initializer_list<QWidget*>{titrator::RunTitratorWindow(),
                                                     titrator::TitratorWindow()}) {
    if (w) w->close();
  }
  QApplication::processEvents();
}

TEST_F(StartupWindowTest, ConnectedConductimeterIsDisconnectedAtExit) {
  ASSERT_TRUE(Main(bench, options()));
  core::gConductimeterInstalled = core::kTrue;
  cond::gConductimeterConnected = 1;
  startMDI::instance()->close();
  EXPECT_EQ(cond::gConductimeterConnected, 0);
}

}  // namespace
