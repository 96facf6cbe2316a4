#pragma once
// The file dialog of every Save As that asks the platform's dialog for a name (a temperature
// sequence, a titration, a mixing program, a graph as SVG or PDF, a trace): a name typed without
// an extension takes that of the file type chosen, so that "ramp" under "T.R. files (*.tpr)" is
// saved as ramp.tpr, which the Load dialog lists; a type of every file adds none. The dialog asks
// nothing about a file the name is taken by: the save asks, once it knows it can write there
// (data::MayReplaceChosenFile).

#include <QString>

class QWidget;

namespace platform {

// The path chosen (as Qt gives it: platform::PathBytes turns it into the names' bytes), empty
// when the dialog was cancelled. `start`: the folder, or a path whose name is proposed.
// `filters`: the file types, ";;" between them. `filter` (when given): the type chosen first,
// and then the type chosen.
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filters, QString* filter = nullptr);

// The extension, without its dot, that the file type `filter` ("T.R. files (*.tpr)") gives a
// name typed without one: that of its first pattern; empty for a type of every file ("(*)",
// "(*.*)").
QString FilterExtension(const QString& filter);

// `path` with the extension of `filter` when its name has none (no "."); unchanged otherwise.
QString WithFilterExtension(const QString& path, const QString& filter);

}  // namespace platform
