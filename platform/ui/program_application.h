#pragma once
// The program's application: the rules that hold in every window of the program, whichever
// window or dialog shows the control, set once where the application is made (the program's
// main, and the mains of its window tests and walks, so that they meet the program's windows as
// a user does).
//
// The wheel changes no value the user did not choose: a box that the wheel would change (a list
// box, a spin box, a slider) takes the wheel only while it has the focus. Under the pointer of a
// user scrolling a window past it, it passes the wheel on to what holds it, which scrolls; the
// wheel no longer gives it the focus on the way.

#include <QApplication>

namespace platform {

class ProgramApplication : public QApplication {
 public:
  ProgramApplication(int& argc, char** argv);
  ~ProgramApplication() override;
};

}  // namespace platform
