// Keys typed into every kind of graph window, opened by the program itself: punctuation, as in a
// decimal number, reaches no graph key (a "." is not Delete, "%" ... "(" are not the arrows),
// while the real moving and editing keys still work.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "graph/graph_colors.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "program_session.h"

// What the platform does with a key before it is pressed in the window: the application's
// shortcuts (a menu bar's Alt+letter) take it first.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {

class GraphWindowKeysTest : public fxtest::ProgramSessionTest {
 protected:
  void SetUp() override {
    ProgramSessionTest::SetUp();
    start();
  }

  // Two plots of three points in free slots, the first one active; gives that slot.
  static int addTwoPlots(graph::GraphWindowBase& w) {
    data::PlotSet& set = w.state().Plots;
    int first = 0;
    for (int k = 1, added = 0; k <= data::kMaxSlots && added < 2; ++k) {
      data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
      if (!d.FileName.empty()) continue;
      d.X = {0, 1, 2, 3};
      d.Y = {0, 1.0 * k, 2.0 * k, 3.0 * k};
      d.PointCount = 3;
      d.FileName = "/data/t" + std::to_string(k) + ".fxw";
      d.Header.YUnit = "Volt";
      graph::AddSlotPlot(set, *w.CWGraph1, k, graph::gTraceColors[static_cast<std::size_t>(k)],
                         d.PointCount);
      if (++added == 1) first = k;
    }
    set.ActiveSlot = static_cast<std::int16_t>(first);
    return first;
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
    const int active = addTwoPlots(*w);
    if (auto* erase = w->findChild<QAbstractButton*>(QStringLiteral("Remove"))) {
      erase->setEnabled(true);
    }
    const std::int16_t plots = w->state().Plots.PlotCount;
    w->state().CursorIndex = 2;
    answers.clear();  // what the window said as it opened (no instrument here)
    for (const Key& k : keys) {
      type(*w, k.key, QString::fromLatin1(k.text), k.modifiers);
      const data::PlotSet& set = w->state().Plots;
      EXPECT_EQ(set.PlotCount, plots) << "kind " << kind << " key " << k.text;
      EXPECT_EQ(set.ActiveSlot, active) << "kind " << kind << " key " << k.text;
      EXPECT_EQ(w->state().CursorIndex, 2) << "kind " << kind << " key " << k.text;
    }
    EXPECT_TRUE(answers.texts().empty()) << "kind " << kind << ": " << answers.texts().front();
    answers.clear();

    answers.answer(platform::MsgResult::Yes);
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The real Delete key still erases the active plot where it does (analysis and spectra
// windows), after a "." has not.
TEST_F(GraphWindowKeysTest, DeleteStillErasesTheActivePlot) {
  for (std::int16_t kind : {graph::kAnalysisWindow, graph::kSpectraWindow}) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    addTwoPlots(*w);
    auto* erase = w->findChild<QAbstractButton*>(QStringLiteral("Remove"));
    ASSERT_NE(erase, nullptr);
    erase->setEnabled(true);
    const std::int16_t plots = w->state().Plots.PlotCount;
    type(*w, Qt::Key_Period, QStringLiteral("."));
    EXPECT_EQ(w->state().Plots.PlotCount, plots) << kind;
    type(*w, Qt::Key_Delete, QString());
    EXPECT_EQ(w->state().Plots.PlotCount, plots - 1) << kind;
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Every kind, opened by the program, hands the shared routines each of its boxes and panels
// that they work on: none left out (null where the window has it) and none mistaken.
TEST_F(GraphWindowKeysTest, EveryKindHandsTheSharedRoutinesItsBoxesAndPanels) {
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    ASSERT_NE(w, nullptr) << kind;
    const graph::AxisBoxes boxes = w->axisBoxes();
    const graph::WindowPanels& panels = w->Panels;
    const std::pair<const char*, QWidget*> handed[] = {
        {"TextXmin", boxes.TextXmin},
        {"TextXmax", boxes.TextXmax},
        {"TextYmin", boxes.TextYmin},
        {"TextYmax", boxes.TextYmax},
        {"FalseText", boxes.FalseText},
        {"textY3dmin", boxes.textY3dmin},
        {"textY3dmax", boxes.textY3dmax},
        {"Framefile", panels.Framefile},
        {"FrameMarkers", panels.FrameMarkers},
        {"ShowMarkerOpt", panels.ShowMarkerOpt},
        {"Remove", panels.Remove},
        {"UndoRemove", panels.UndoRemove},
        {"LegendButton", panels.LegendButton},
        {"CommentsButton", panels.CommentsButton},
    };
    for (const auto& [name, control] : handed) {
      EXPECT_EQ(control, w->findChild<QWidget*>(QString::fromLatin1(name)))
          << "kind " << kind << " " << name;
    }
    for (std::size_t i = 0; i < panels.PanelVert.size(); ++i) {
      const QString name = QStringLiteral("PanelVert_%1").arg(i);
      EXPECT_EQ(panels.PanelVert[i], w->findChild<QWidget*>(name))
          << "kind " << kind << " line " << i;
    }
    EXPECT_EQ(panels.ScrollPanel, w->findChild<QWidget*>(QStringLiteral("ScrollPanel"))) << kind;
    for (std::size_t i = 0; i < panels.Markers.size(); ++i) {
      const QString name = QStringLiteral("Curfile_%1").arg(i + 1);
      EXPECT_EQ(panels.Markers[i], w->findChild<QLabel*>(name))
          << "kind " << kind << " marker " << i + 1;
    }
    for (int p = 1; p <= data::kMaxSlots; ++p) {
      const QString name = QStringLiteral("FilesName_%1").arg(p);
      QLabel* handedLabel = p <= static_cast<int>(panels.Legend.size())
                                ? panels.Legend[static_cast<std::size_t>(p - 1)]
                                : nullptr;
      EXPECT_EQ(handedLabel, w->findChild<QLabel*>(name)) << "kind " << kind << " legend " << p;
    }
    EXPECT_NE(boxes.TextXmin, nullptr) << kind;
    EXPECT_NE(panels.CommentsButton, nullptr) << kind;

    answers.answer(platform::MsgResult::Yes);
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Alt+F opens the File menu of every kind of window, wherever its focus is: on the hidden box
// that takes the window's keys, or in an axis box.
TEST_F(GraphWindowKeysTest, AltFOpensTheFileMenuOfEveryKind) {
  for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
    fxtest::MsgBoxAnswerer answers({platform::MsgResult::Yes, platform::MsgResult::Yes});
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    ASSERT_NE(w, nullptr) << kind;
    QApplication::processEvents();
    for (QLineEdit* focus : {w->FalseText, w->TextYmax}) {
      SCOPED_TRACE(std::to_string(kind) + " " + focus->objectName().toStdString());
      w->window()->activateWindow();
      focus->setFocus();
      QApplication::processEvents();
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : focus;
      if (!qt_sendShortcutOverrideEvent(target, 0, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"),
                                        false, 1)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
        QApplication::sendEvent(target, &press);
      }
      QApplication::processEvents();
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->title(), QStringLiteral("&File"));
      menu->close();
      QApplication::processEvents();
    }
    answers.answer(platform::MsgResult::Yes);
    w->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
