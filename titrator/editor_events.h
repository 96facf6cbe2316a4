#pragma once
// What a read or a write of a titrator file tells the lines editor window, which connects while
// it exists; with nothing connected the model alone is read and written (tests, no display).

#include <QObject>

namespace titrator {

class EditorEvents : public QObject {
  Q_OBJECT

 signals:
  // A read starts, the lines just cleared: the editor shows them and comes to the front.
  void readStarting();
  // The model changed under the window: grid, layout, caption, totals, sequence boxes.
  void modelChanged();
  // A write starts: a pending edit in the floating edit box is closed first (box hidden, grid
  // enabled).
  void writeStarting();
};

// The one object of the process.
EditorEvents& Editor();

}  // namespace titrator
