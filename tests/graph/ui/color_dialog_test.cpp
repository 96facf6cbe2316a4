// The colour dialog on its real controls: element labels, swatches, scroll bars and buttons.

#include "graph/ui/color_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include "graph/graph_state.h"

namespace graph {
namespace {

// Drives the colour dialog through its child controls and checks which colours reach the graph's
// globals, and when. Pressing an element label selects what to colour, and a swatch or the scroll
// bars then change only a preview. Apply writes the preview to the globals, Default restores them
// at once, and Exit drops whatever was not applied. Press sends a mouse event because a QLabel has
// no click().
void Press(QWidget* w) {
  // A fatal assertion returns only from Press; the calling test carries on.
  ASSERT_NE(w, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

class ColorDialogTest : public ::testing::Test {
 protected:
  // Reset before as well as after, since the dialog starts from the current global colours.
  void SetUp() override { ResetGraphState(); }
  void TearDown() override { ResetGraphState(); }

  template <typename T>
  T* child(color& dialog, const char* name) {
    T* w = dialog.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST_F(ColorDialogTest, OpensOnThePlotAreaWithItsColourInTheScrollBars) {
  color dialog;
  EXPECT_EQ(dialog.windowTitle(), " Colors settings");
  EXPECT_EQ(dialog.model().selectedObject(), ColorDialogModel::kPlotArea);
  // 7231054: R 78, G 86, B 110.
  EXPECT_EQ(child<QScrollBar>(dialog, "HScrollred")->value(), 78);
  EXPECT_EQ(child<QScrollBar>(dialog, "HScrollgreen")->value(), 86);
  EXPECT_EQ(child<QScrollBar>(dialog, "HScrollblue")->value(), 110);
  // Label names count from 0 and captions from 1.
  EXPECT_EQ(child<QLabel>(dialog, "lplot_9")->text(), "Plot 10");
}

TEST_F(ColorDialogTest, SwatchOnThirdTraceThenApply) {
  color dialog;
  // The label numbered 2 is the third trace, whose colour is at index 3 of gTraceColors.
  Press(child<QLabel>(dialog, "lplot_2"));
  Press(child<QLabel>(dialog, "lcolor_17"));
  EXPECT_EQ(gTraceColors[3], kDefaultTraceColors[3]);  // not before Apply
  EXPECT_EQ(child<QScrollBar>(dialog, "HScrollred")->value(), 255);
  EXPECT_EQ(child<QScrollBar>(dialog, "HScrollgreen")->value(), 0);
  child<QPushButton>(dialog, "Apply")->click();
  EXPECT_EQ(gTraceColors[3], 255);
  EXPECT_EQ(gTraceColors[4], kDefaultTraceColors[4]);
}

TEST_F(ColorDialogTest, ScrollBarsOnBorderThenApply) {
  color dialog;
  Press(child<QLabel>(dialog, "Labelborder"));
  child<QScrollBar>(dialog, "HScrollred")->setValue(10);
  child<QScrollBar>(dialog, "HScrollgreen")->setValue(20);
  child<QScrollBar>(dialog, "HScrollblue")->setValue(30);
  child<QPushButton>(dialog, "Apply")->click();
  // Red is the lowest byte: 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(gGraphColor, 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(gPlotAreaColor, kDefaultPlotAreaColor);
}

TEST_F(ColorDialogTest, ApplyOfALightPlotAreaGivesGreyCursors) {
  color dialog;
  Press(child<QLabel>(dialog, "Labelbg"));
  Press(child<QLabel>(dialog, "lcolor_0"));  // white
  child<QPushButton>(dialog, "Apply")->click();
  EXPECT_EQ(gPlotAreaColor, 16777215);
  // Apply also derives the cursor colour from the plot area; this value is 128 in each channel.
  EXPECT_EQ(gCursorColor, 8421504);
}

TEST_F(ColorDialogTest, DefaultActsAtOnceAndExitDropsUnappliedPreviews) {
  // Marker values, so that each colour Default restores can be told from one it leaves alone.
  gPlotAreaColor = 1;
  gTraceColors[5] = 2;
  gGridColor = 3;
  gBaseLineColor = 4;
  gGraphColor = 5;
  gBlankColor = 6;
  {
    color dialog;
    child<QPushButton>(dialog, "Default")->click();
    // Default refreshes the dialog's previews too, not only the globals.
    EXPECT_EQ(dialog.model().preview(5), kDefaultTraceColors[5]);
    Press(child<QLabel>(dialog, "Labelgrid"));
    Press(child<QLabel>(dialog, "lcolor_22"));  // previewed, never applied
    child<QPushButton>(dialog, "Exit")->click();
  }
  EXPECT_EQ(gPlotAreaColor, kDefaultPlotAreaColor);
  EXPECT_EQ(gTraceColors, kDefaultTraceColors);
  EXPECT_EQ(gGridColor, kDefaultGridColor);
  EXPECT_EQ(gBaseLineColor, kDefaultBaseLineColor);
  EXPECT_EQ(gGraphColor, kDefaultGraphColor);
  // Default does not touch the blank colour, so the marker survives.
  EXPECT_EQ(gBlankColor, 6);
}

}  // namespace
}  // namespace graph
