#pragma once
// What the mixing-program code announces to the windows above it: the recent-file list changed,
// the mixer captions to show, the keyboard to go back to the main window. Nothing is shown while
// nothing is connected (tests).

#include <QObject>

#include "programs/readouts.h"

namespace programs {

class ProgramEvents : public QObject {
  Q_OBJECT

 signals:
  // data::gLastFiles changed.
  void recentFilesChanged();
  void mixerCaptionsChanged(const programs::MixerCaptions& captions);
  void mainPanelFocusRequested();
};

// The one object of the process.
ProgramEvents& Events();

}  // namespace programs
