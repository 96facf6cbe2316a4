/*
 * Draws the shown graph as SVG and as a pixmap and hands the result to the clipboard or to a file.
 * Both routes take their size from the same helper and their SVG from GraphToSvg, so a copied and
 * a saved vector picture match. Saving runs in a fixed order: ask for a name, complete it, draw,
 * settle whether an existing file may be replaced, then open, write and commit. The name comes
 * from a replaceable function held in one static.
 */
#include "graph/ui/graph_image.h"

#include <qcustomplot.h>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QSvgGenerator>
#include <utility>

#include "data/loaded_file.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "platform/msgbox.h"
#include "platform/path_bytes.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/ui/save_file_dialog.h"

namespace graph {

namespace {

constexpr const char* kSvgFormat = "image/svg+xml";
constexpr const char* kPngFormat = "image/png";
constexpr const char* kQtImageFormat = "application/x-qt-image";

QString DefaultChooser(QWidget* parent, const QString& caption, const QString& filter) {
  return platform::ChooseSaveFile(parent, caption, QString(), filter);
}

// Built on first call, so it is ready for the registration below, which runs during static
// initialization.
SaveFileNameChooser& Chooser() {
  static SaveFileNameChooser chooser = DefaultChooser;
  return chooser;
}

const bool kChooserRegistered = platform::RegisterHookWithDefault<Chooser, DefaultChooser>(
    "graph save file name chooser", platform::kResetGraph);

QSize ShownSize(GraphWidget& graph) {
  const QCustomPlot* plot = graph.customPlot();
  QSize size = plot->size();
  // A plot without a usable size gets both defaults: 0 by 300 becomes 640 by 480, not 640 by 300.
  if (size.width() < 1 || size.height() < 1) size = QSize(640, 480);
  return size;
}

bool IsPictureFormat(const QString& format) {
  return format.startsWith(QLatin1String("image/")) || format == QLatin1String(kQtImageFormat);
}

}  // namespace

QByteArray GraphToSvg(GraphWidget& graph) {
  QCustomPlot* plot = graph.customPlot();
  const QSize size = ShownSize(graph);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(Controls().caption());
  QCPPainter painter;
  if (painter.begin(&generator)) {
    plot->toPainter(&painter, size.width(), size.height());
    // The generator writes the document out when the painter ends, so this must come before the
    // bytes are returned.
    painter.end();
  }
  return bytes;
}

void CopyGraphToClipboard(GraphWidget& graph, bool clearFirst) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* mime = new QMimeData;
  // Setting new mime data replaces the whole clipboard, so whatever should stay is copied over
  // first. Held text is carried along, while an old image/bmp is dropped, as it would contradict
  // the new picture.
  if (clearFirst) {
    clipboard->clear();
  } else if (const QMimeData* held = clipboard->mimeData()) {
    for (const QString& format : held->formats()) {
      if (!IsPictureFormat(format)) mime->setData(format, held->data(format));
    }
  }
  const QSize size = ShownSize(graph);
  const QPixmap pixmap = graph.toPixmap(size.width(), size.height());
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  mime->setData(QString::fromLatin1(kSvgFormat), GraphToSvg(graph));
  mime->setData(QString::fromLatin1(kPngFormat), png);
  mime->setImageData(pixmap.toImage());
  // The clipboard takes ownership of mime here.
  clipboard->setMimeData(mime);
}

SaveFileNameChooser SetSaveFileNameChooser(SaveFileNameChooser chooser) {
  // An empty function means the default, so Chooser() can be called without a check. The previous
  // one is returned for the caller to put back.
  if (!chooser) chooser = DefaultChooser;
  return std::exchange(Chooser(), std::move(chooser));
}

bool SaveGraphAsMetafile(GraphWidget& graph) {
  QString name = Chooser()(graph.window(), QStringLiteral("Save As Metafile"),
                           QStringLiteral("SVG picture (*.svg)"));
  if (name.isEmpty()) return false;
  // "plot" becomes "plot.svg", but "run.1" already has the suffix "1" and stays. This comes before
  // the replace question, which must concern the final name.
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".svg");
  const QByteArray svg = GraphToSvg(graph);
  // The name's own bytes: a folder or file whose name is not UTF-8 is the one chosen.
  const std::string path = platform::PathBytes(name);
  const std::string title = platform::ShownBytes(Controls().caption());
  // A file the name is taken by is replaced only as the user agreed to.
  platform::MayReplace agreed;
  if (!path.empty() && !data::MayReplaceChosenFile(path, title, agreed)) return false;
  platform::SafeFileWriter out(path);
  agreed.setOn(out);
  // An empty path stops the chain before open, and a failed step skips those after it, so commit
  // runs only on a fully written picture.
  if (path.empty() ||
      !(out.open() && out.write(std::string_view(svg.constData(), svg.size())) && out.commit())) {
    platform::MsgBox("Impossible to write the picture file " +
                         (path.empty() ? platform::ShownBytes(name) : path) + "\r" +
                         (path.empty() ? std::string(platform::kPathShownAlikeText)
                                       : platform::WriteErrorReason(out.error(), path)),
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, title);
    return false;
  }
  return true;
}

}  // namespace graph
