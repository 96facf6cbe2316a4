#pragma once
// Copies of a graph's image: to the clipboard (Image > Copy) and to a picture file (Image > Save
// As Metafile). The picture is the graph as shown, drawn as SVG;
// the clipboard also gets a PNG of it for programs that take no vector picture.

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace graph {

class GraphWidget;

// The graph as shown, as an SVG document.
QByteArray GraphToSvg(GraphWidget& graph);

// Puts the graph's picture (image/svg+xml and image/png) on the clipboard. With clearFirst the
// clipboard is emptied first; without it, what the clipboard holds besides pictures stays.
void CopyGraphToClipboard(GraphWidget& graph, bool clearFirst);

// Asks for the name of the picture file: returns the chosen path, or an empty text when the
// user cancelled. The program shows the Save dialog; tests install their own answer.
using SaveFileNameChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
SaveFileNameChooser SetSaveFileNameChooser(SaveFileNameChooser chooser);

// Asks for a file name and writes the graph there as SVG (".svg" added to a name without an
// extension). Cancelling writes nothing. The file is replaced only once the new picture is
// complete; a failed write keeps the old file and says so. True when a file was written.
bool SaveGraphAsMetafile(GraphWidget& graph);

}  // namespace graph
