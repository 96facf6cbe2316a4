// The menu bar of every kind of graph window as the program opens it, item by item (object
// name, caption, shortcut, order, visibility and check/enable state), against the record in
// tests/fixtures/graph_menu_bars.txt; and what an acquisition locks in each kind.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/instrument_bench.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/ui/acquisition_lock.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_window_base.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "program_session.h"
#include "test_paths.h"
#include "titrator/ui/peltier_window.h"

namespace {

std::string Utf8(const QString& s) {
  return s.toStdString();
}

// One line per item: indentation for the menu depth, then name, "caption", shortcut and flags.
void Describe(const QList<QAction*>& actions, int depth, std::ostringstream& out) {
  for (QAction* a : actions) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out << (a->isSeparator() ? "---- " : "") << Utf8(a->objectName()) << " \"" << Utf8(a->text())
        << "\"";
    if (!a->shortcut().isEmpty()) out << " [" << Utf8(a->shortcut().toString()) << "]";
    if (!a->isVisible()) out << " hidden";
    if (!a->isEnabled()) out << " disabled";
    if (a->isCheckable()) out << (a->isChecked() ? " checked" : " checkable");
    if (QMenu* menu = a->menu()) {
      if (menu->objectName() != a->objectName()) out << " menu=" << Utf8(menu->objectName());
      out << "\n";
      Describe(menu->actions(), depth + 1, out);
    } else {
      out << "\n";
    }
  }
}

// The recorded menu bars, by window kind.
std::map<int, std::string> RecordedMenuBars() {
  std::istringstream in(fxtest::ReadBytes(fxtest::FixturePath("graph_menu_bars.txt")));
  std::map<int, std::string> bars;
  int kind = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[kind ", 0) == 0) {
      kind = std::stoi(line.substr(6));
    } else if (kind != 0) {
      bars[kind] += line + "\n";
    }
  }
  return bars;
}

class GraphMenuBarsTest : public fxtest::ProgramSessionTest {
 protected:
  void SetUp() override {
    ProgramSessionTest::SetUp();
    start();
  }

  static graph::GraphWindowBase* open(std::int16_t kind) {
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    QApplication::processEvents();
    return w;
  }

  static void close(graph::GraphWindowBase* w) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static std::string menuBarOf(QWidget& w) {
    std::ostringstream out;
    for (QMenuBar* bar : w.findChildren<QMenuBar*>()) Describe(bar->actions(), 0, out);
    return out.str();
  }
};

TEST_F(GraphMenuBarsTest, EveryKindOpensWithItsRecordedMenuBar) {
  const std::map<int, std::string> recorded = RecordedMenuBars();
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    graph::GraphWindowBase* w = open(kind);
    ASSERT_NE(w, nullptr) << kind;
    const auto it = recorded.find(kind);
    EXPECT_EQ(menuBarOf(*w), it == recorded.end() ? "(no record)" : it->second) << "kind " << kind;
    close(w);
  }
}

// With the diode array alone installed, every window but the diode array's own hides its
// kinetics item and offers the diode array, whatever the window names its kinetics item.
TEST_F(GraphMenuBarsTest, TheDeviceMenuFollowsTheInstalledDevicesInEveryKind) {
  core::gBoardPresent = core::kFalse;
  core::gJ810Installed = core::kFalse;
  core::gConductimeterInstalled = core::kFalse;
  core::gOrvexInstalled = core::kTrue;
  for (std::int16_t kind = 1; kind < core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    graph::GraphWindowBase* w = open(kind);
    ASSERT_NE(w, nullptr) << kind;
    ASSERT_NE(w->Menus.mKinetics, nullptr) << kind;
    EXPECT_FALSE(w->Menus.mKinetics->isVisible()) << "kind " << kind;
    EXPECT_TRUE(w->Menus.mDiode->isVisible()) << "kind " << kind;
    close(w);
  }
}

// File > Load data file and Import of every kind with its own handlers reach the dialogs for
// that window: its kind and instance, the clipboard or a text file, the Tramsel import.
TEST_F(GraphMenuBarsTest, LoadAndImportItemsServeTheirOwnWindowInEveryKind) {
  const graph::GraphWindowServices savedGraph = graph::gGraphWindowServices;
  const graph::MainWindowServices savedMain = graph::gMainWindowServices;
  std::vector<std::string> calls;
  graph::gGraphWindowServices.showLoadFileDialog = [&](graph::GraphWindow& w) {
    calls.push_back("load " + std::to_string(w.windowMode()));
  };
  graph::gGraphWindowServices.showImportDialog = [&](bool clipboard, std::int16_t kind,
                                                     std::int16_t index) {
    calls.push_back((clipboard ? "clipboard " : "text ") + std::to_string(kind) + " " +
                    std::to_string(index));
  };
  graph::gMainWindowServices.showTramselImport = [&] { calls.push_back("tramsel"); };
  // The analysis window opens its own load and import dialogs.
  for (std::int16_t kind = 2; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    graph::GraphWindowBase* w = open(kind);
    ASSERT_NE(w, nullptr) << kind;
    calls.clear();
    for (QAction* item :
         {w->Menus.mLoad, w->Menus.mClipboard, w->Menus.mTextFile, w->Menus.mImpTramsel}) {
      if (item->isEnabled()) item->trigger();
    }
    const std::string k = std::to_string(kind);
    const std::string i = std::to_string(w->state().WindowIndex);
    std::vector<std::string> expected = {"load " + k, "clipboard " + k + " " + i,
                                         "text " + k + " " + i};
    if (w->Menus.mImpTramsel->isEnabled()) expected.push_back("tramsel");
    EXPECT_EQ(calls, expected) << "kind " << kind;
    close(w);
  }
  graph::gGraphWindowServices = savedGraph;
  graph::gMainWindowServices = savedMain;
}

// Every control of the window with its enabled state, by object.
std::map<QObject*, bool> EnabledStates(QWidget& w) {
  std::map<QObject*, bool> states;
  for (QAction* a : w.findChildren<QAction*>()) states[a] = a->isEnabled();
  for (QWidget* c : w.findChildren<QWidget*>()) states[c] = c->isEnabled();
  return states;
}

// The controls whose state differs between two snapshots, as "name (class)".
std::set<std::string> Changed(const std::map<QObject*, bool>& before,
                              const std::map<QObject*, bool>& after) {
  std::set<std::string> names;
  for (const auto& [object, enabled] : after) {
    const auto it = before.find(object);
    if (it != before.end() && it->second != enabled) {
      names.insert(Utf8(object->objectName()) + " (" + object->metaObject()->className() + ")");
    }
  }
  return names;
}

// An acquisition locks the window's limit boxes and its File, Device, Analysis and Image menus
// and Close item, whatever each kind calls them, and frees the same controls at its end.
TEST_F(GraphMenuBarsTest, AnAcquisitionLocksTheSameControlsInEveryKind) {
  const std::set<std::string> locked = {
      "TextXmin (QLineEdit)", "TextXmax (QLineEdit)", "mFile (QAction)",  "mDevice (QAction)",
      "mAnalysis (QAction)",  "mImage (QAction)",     "mClose (QAction)",
  };
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    graph::GraphWindowBase* w = open(kind);
    ASSERT_NE(w, nullptr) << kind;
    // Start from everything shown and free, so that each lock shows (a hidden item is also
    // disabled).
    for (QAction* a : w->findChildren<QAction*>()) {
      a->setVisible(true);
      a->setEnabled(true);
    }
    for (QWidget* c : w->findChildren<QWidget*>()) c->setEnabled(true);
    const std::map<QObject*, bool> free = EnabledStates(*w);
    daq::LockAcquisitionControls(true, *w, bench->installation());
    const std::map<QObject*, bool> during = EnabledStates(*w);
    EXPECT_EQ(Changed(free, during), locked) << "kind " << kind;
    daq::LockAcquisitionControls(false, *w, bench->installation());
    EXPECT_EQ(Changed(during, EnabledStates(*w)), locked) << "kind " << kind;
    close(w);
  }
}

// Controls named like the locked ones (a dialog's item, a box of a panel) are none of the
// window's limit boxes or menus: the lock leaves them alone and still locks the window's own.
TEST_F(GraphMenuBarsTest, AnAcquisitionLeavesStraysOfTheSameNamesAlone) {
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    graph::GraphWindowBase* w = open(kind);
    ASSERT_NE(w, nullptr) << kind;
    // The window's own, found before any stray is there.
    const std::vector<QObject*> own = {w->findChild<QAction*>(QStringLiteral("mFile")),
                                       w->findChild<QAction*>(QStringLiteral("mClose")),
                                       w->findChild<QAction*>(QStringLiteral("mAnalysis")),
                                       w->TextXmin};
    std::vector<QObject*> strays;
    for (const char* name : {"mFile", "mClose", "mAnalysis"}) {
      auto* item = new QAction(w);
      item->setObjectName(QString::fromLatin1(name));
      strays.push_back(item);
    }
    auto* box = new QLineEdit(w);
    box->setObjectName(QStringLiteral("TextXmin"));
    strays.push_back(box);
    daq::LockAcquisitionControls(true, *w, bench->installation());
    const std::map<QObject*, bool> during = EnabledStates(*w);
    for (QObject* stray : strays) {
      EXPECT_TRUE(during.at(stray)) << "kind " << kind << " " << Utf8(stray->objectName());
    }
    for (QObject* control : own) {
      ASSERT_NE(control, nullptr) << kind;
      EXPECT_FALSE(during.at(control)) << "kind " << kind << " " << Utf8(control->objectName());
    }
    daq::LockAcquisitionControls(false, *w, bench->installation());
    close(w);
  }
}

// The main window's part of the lock follows the installation the window hands, not the
// profile: acquiring, the Device button names the device installed (the last that applies
// winning) and the wavelength and HV boxes are locked; at rest the boxes are free only with a
// spectrometer.
TEST_F(GraphMenuBarsTest, TheMainWindowLockFollowsTheInstallationHanded) {
  core::SetInstalledDevices(core::kZel450Device | core::kExternalDevice);  // the profile differs
  struct Case {
    const char* name;
    bool core::Installation::*devices[2];
    const char* caption;  // acquiring; null: left as it was
    bool boxesAtRest;
  };
  using I = core::Installation;
  const Case cases[] = {
      {"nothing", {nullptr, nullptr}, nullptr, false},
      {"ZEL-250", {&I::zel250, nullptr}, "ZEL-250", true},
      {"ZEL-250 and J-810", {&I::zel250, &I::j810}, "J-810", true},
      {"J-810 and ZEL-450", {&I::j810, &I::zel450}, "ZEL-450", true},
      {"ZEL-200/M", {&I::zel200, nullptr}, nullptr, true},
      {"ZEL-450 and ORVEX", {&I::zel450, &I::orvex}, "ORVEX", true},
      {"ORVEX and device", {&I::orvex, &I::externalDevice}, "Device", false},
  };
  graph::GraphWindowBase* w = open(graph::kAnalysisWindow);
  ASSERT_NE(w, nullptr);
  graph::MainControls& controls = graph::Controls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::Installation installed;
    for (bool I::*device : c.devices) {
      if (device) installed.*device = true;
    }
    controls.setPanelText(graph::MainPanel::Control, QStringLiteral("before"));
    daq::LockAcquisitionControls(true, *w, installed);
    EXPECT_EQ(controls.panelText(graph::MainPanel::Control).toStdString(),
              c.caption ? c.caption : "before");
    EXPECT_FALSE(controls.buttonEnabled(graph::MainButton::Control));
    EXPECT_FALSE(controls.panelEnabled(graph::MainPanel::TextWave0));
    daq::LockAcquisitionControls(false, *w, installed);
    for (graph::MainPanel box :
         {graph::MainPanel::TextWave0, graph::MainPanel::TextWave1, graph::MainPanel::TextHT}) {
      EXPECT_EQ(controls.panelEnabled(box), c.boxesAtRest);
    }
  }
  close(w);
}

// While the Peltier controller window is open no graph window offers it again, whether it was
// open before or opened meanwhile; all offer it once it closes.
TEST_F(GraphMenuBarsTest, PeltierItemsAreOffWhileThePeltierWindowIsOpen) {
  fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
  std::vector<graph::GraphWindowBase*> windows = {open(graph::kAnalysisWindow)};
  ASSERT_NE(windows.front(), nullptr);
  windows.front()->findChild<QAction*>(QStringLiteral("mPeltier"))->trigger();
  static app::InstalledPeltierOutputs outputs{platform::BoardInUse()};
  QPointer<titrator::TempReg> peltier = titrator::ShowPeltierWindow(outputs);
  ASSERT_TRUE(peltier);
  for (std::int16_t kind = 2; kind <= core::kWindowKinds; ++kind) {
    windows.push_back(open(kind));
    ASSERT_NE(windows.back(), nullptr) << kind;
  }
  const auto peltierItem = [](graph::GraphWindowBase* w) {
    return w->findChild<QAction*>(QStringLiteral("mPeltier"));
  };
  for (graph::GraphWindowBase* w : windows) {
    EXPECT_FALSE(peltierItem(w)->isEnabled()) << "kind " << w->windowMode();
  }
  peltier->close();
  QApplication::processEvents();
  for (graph::GraphWindowBase* w : windows) {
    EXPECT_TRUE(peltierItem(w)->isEnabled()) << "kind " << w->windowMode();
  }
  for (graph::GraphWindowBase* w : windows) close(w);
}

}  // namespace
