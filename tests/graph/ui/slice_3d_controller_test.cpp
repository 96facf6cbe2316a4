// The shared 3-D handlers: which angle each step turns and how the current angle is rounded,
// "Processing data" around every redraw, and the slice a click on the plot area chooses.

#include "graph/ui/slice_3d_controller.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <string>
#include <vector>

#include "graph/ui/graph3d.h"
#include "graph/window_events.h"

namespace graph {
namespace {

class Slice3DControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    byTime.setAutoExclusive(false);  // alone, it could not be cleared
    QObject::connect(&WindowSignals(), &WindowEvents::statusMessageShown,
                     [this](const std::string& t) { status.push_back(t); });
    // The angles as they stand when the notice goes: the redraw happened inside it.
    QObject::connect(&WindowSignals(), &WindowEvents::statusMessageHidden, [this] {
      status.push_back("hidden at " +
                       std::to_string(static_cast<int>(graph.horizontalViewAngle())) + "/" +
                       std::to_string(static_cast<int>(graph.verticalViewAngle())));
    });
  }
  void TearDown() override { WindowSignals().reset(); }

  Graph3D graph;
  QRadioButton byTime;
  QLineEdit at;
  float sliceTime = -1;
  float sliceWavelength = -1;
  Slice3DController controller{graph, byTime, at, {&sliceTime, &sliceWavelength}, nullptr};
  std::vector<std::string> status;
};

TEST_F(Slice3DControllerTest, StepsTurnOneAngleInsideTheProcessingNotice) {
  struct Case {
    const char* name;
    double h, v;
    void (Slice3DController::*step)(int);
    int index;
    double expectH, expectV;
  };
  const Case cases[] = {
      {"horizontal up", 50, 50, &Slice3DController::stepHorizontalAngle, 2, 70, 50},
      {"horizontal down past 0", 0, 90, &Slice3DController::stepHorizontalAngle, 1, 330, 90},
      {"vertical up", 50, 150, &Slice3DController::stepVerticalAngle, 2, 50, 180},
      {"vertical down", 30, 30, &Slice3DController::stepVerticalAngle, 1, 30, 0},
      // The current angle is rounded half to even before it steps.
      {"half to the even 30", 30.5, 50, &Slice3DController::stepHorizontalAngle, 2, 50, 50},
      {"half to the even 52", 50, 51.5, &Slice3DController::stepVerticalAngle, 1, 50, 32},
  };
  for (const Case& c : cases) {
    graph.setViewAngles(c.h, c.v);
    status.clear();
    (controller.*c.step)(c.index);
    EXPECT_EQ(graph.horizontalViewAngle(), c.expectH) << c.name;
    EXPECT_EQ(graph.verticalViewAngle(), c.expectV) << c.name;
    const std::string hidden = "hidden at " + std::to_string(static_cast<int>(c.expectH)) + "/" +
                               std::to_string(static_cast<int>(c.expectV));
    EXPECT_EQ(status, (std::vector<std::string>{"Processing data", hidden})) << c.name;
  }
}

TEST_F(Slice3DControllerTest, DefaultViewRestoresBothAngles) {
  graph.setViewAngles(230, 110);
  controller.restoreDefaultView();
  EXPECT_EQ(graph.horizontalViewAngle(), 50);
  EXPECT_EQ(graph.verticalViewAngle(), 50);
  EXPECT_EQ(status, (std::vector<std::string>{"Processing data", "hidden at 50/50"}));
}

// A left click keeps the coordinate of the chosen kind with 4 significant digits; the other kind
// and other buttons leave everything as it was.
TEST_F(Slice3DControllerTest, LeftClickChoosesTheSliceOfTheOptionsKind) {
  struct Case {
    bool byTime;
    int button;
    const char* text;
    float time, wavelength;
  };
  const Case cases[] = {
      {true, 1, "0.001235", 0.00123456f, -1},
      {false, 1, "432.1", -1, 432.123f},
      {true, 2, "kept", -1, -1},
      {false, 4, "kept", -1, -1},
  };
  for (const Case& c : cases) {
    byTime.setChecked(c.byTime);
    at.setText(QStringLiteral("kept"));
    sliceTime = sliceWavelength = -1;
    controller.pick(c.button, 0.00123456, 432.123);
    EXPECT_EQ(at.text().toStdString(), c.text) << c.byTime << " button " << c.button;
    EXPECT_FLOAT_EQ(sliceTime, c.time);
    EXPECT_FLOAT_EQ(sliceWavelength, c.wavelength);
  }
  EXPECT_TRUE(status.empty());
}

}  // namespace
}  // namespace graph
