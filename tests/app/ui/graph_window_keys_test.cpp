// Keys typed into every kind of graph window, opened by the program itself: punctuation, as in a
// decimal number, reaches no graph key (a "." is not Delete, "%" ... "(" are not the arrows),
// while the real moving and editing keys still work.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "../catalogue_fixture.h"
#include "app/ui/start_mdi.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "graph/graph_colors.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;

class GraphWindowKeysTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  fxtest::TempDir lockDir;
  std::function<void()> previousEnd;

  void SetUp() override {
    fxtest::ResetAllSettingsState();
    ucn::ResetUcnState();
    previousEnd = startMDI::setProcessEndHandler([] {});
    InstallWindowHandlers();
    ASSERT_TRUE(Main({dir.path().string(), "", lockDir.path().string()}));
    if (SplashWindow()) SplashWindow()->close();
    QApplication::processEvents();
  }
  void TearDown() override {
    EndSession();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startMDI::setProcessEndHandler(previousEnd);
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind)
      graph::RegisterWindowFactory(kind, nullptr);
    ucn::ResetUcnState();
    fxtest::ResetAllSettingsState();
  }

  // Two plots of three points, the first one active.
  static void addTwoPlots(graph::GraphWindowBase& w) {
    data::PlotSet& set = w.state().Plots;
    for (int k = 1; k <= 2; ++k) {
      data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
      d.X = {0, 1, 2, 3};
      d.Y = {0, 1.0 * k, 2.0 * k, 3.0 * k};
      d.PointCount = 3;
      d.FileName = "/data/t" + std::to_string(k) + ".fxw";
      d.Header.YUnit = "Volt";
      graph::AddSlotPlot(set, *w.CWGraph1, k, graph::gTraceColors[static_cast<std::size_t>(k)],
                         d.PointCount);
    }
    set.ActiveSlot = 1;
  }

  static void type(graph::GraphWindowBase& w, int key, const QString& text,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    w.FalseText->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w.FalseText, &press);
    QApplication::processEvents();
  }
};

TEST_F(GraphWindowKeysTest, PunctuationTypedInAnyGraphWindowLeavesItsPlotsAlone) {
  struct Key {
    int key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
  };
  // "." and "-" of a decimal number (main keys and keypad), and the characters whose codes are
  // those of the arrow keys, Insert and Delete.
  const Key keys[] = {
      {Qt::Key_Period, ".", Qt::NoModifier},        {Qt::Key_Period, ".", Qt::KeypadModifier},
      {Qt::Key_Minus, "-", Qt::NoModifier},         {Qt::Key_Minus, "-", Qt::KeypadModifier},
      {Qt::Key_Percent, "%", Qt::ShiftModifier},    {Qt::Key_Ampersand, "&", Qt::ShiftModifier},
      {Qt::Key_Apostrophe, "'", Qt::NoModifier},    {Qt::Key_ParenLeft, "(", Qt::ShiftModifier},
      {Qt::Key_ParenRight, ")", Qt::ShiftModifier}, {Qt::Key_Comma, ",", Qt::NoModifier},
      {Qt::Key_Plus, "+", Qt::ShiftModifier},       {Qt::Key_E, "e", Qt::NoModifier},
  };
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    ASSERT_NE(w, nullptr) << kind;
    QApplication::processEvents();
    addTwoPlots(*w);
    w->state().CursorIndex = 2;
    for (const Key& k : keys) {
      type(*w, k.key, QString::fromLatin1(k.text), k.modifiers);
      const data::PlotSet& set = w->state().Plots;
      EXPECT_EQ(set.PlotCount, 2) << "kind " << kind << " key " << k.text;
      EXPECT_EQ(set.ActiveSlot, 1) << "kind " << kind << " key " << k.text;
      EXPECT_EQ(w->state().CursorIndex, 2) << "kind " << kind << " key " << k.text;
    }
    EXPECT_TRUE(answers.texts().empty()) << "kind " << kind << ": " << answers.texts().front();
    answers.clear();

    // The real Down key still moves the active plot where the window has the graph keys (all
    // but the global-mode window).
    type(*w, Qt::Key_Down, QString());
    EXPECT_EQ(w->state().Plots.ActiveSlot, kind == graph::kGlobalModeWindow ? 1 : 2)
        << "kind " << kind;
    answers.answer(platform::MsgResult::Yes);
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Delete still erases the active plot where it does (analysis and spectra windows).
TEST_F(GraphWindowKeysTest, DeleteStillErasesTheActivePlotOfTheAnalysisWindow) {
  fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
  auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(graph::kAnalysisWindow));
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  addTwoPlots(*w);
  type(*w, Qt::Key_Period, QStringLiteral("."));
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  type(*w, Qt::Key_Delete, QString());
  EXPECT_EQ(w->state().Plots.PlotCount, 1);
}

}  // namespace
