#include "programs/ui/print_program.h"

#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include "data/ui/file_dialog_controls.h"
#include "graph/ui/graph_print.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "programs/print_lines.h"
#include "programs/programs_state.h"
#include "programs/titrator_peer.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace programs {

bool PrintProgram(int gridRows, int gridCols, double totalVolume) {
  if (TitratorModeOn()) {
    Titrator()->print();
    return true;
  }
  const bool phase = gPrgstdOpen != 0 || gPrgk400Open != 0;
  if (!phase && gMix1Open == 0) return true;
  const std::vector<std::string> lines =
      phase ? PhaseProgramPrintLines(gridRows, gridCols)
            : RatioProgramPrintLines(totalVolume, platform::ToCp1252(QLocale::system().toString(
                                                      QDate::currentDate(), QLocale::ShortFormat)));
  // The program's file leads the lines: its path is the disk's bytes, shown as the messages show
  // names; every other line is the program's own text.
  const bool pathFirst = !ucn::gMixingProgram.filePath.empty();
  return graph::PrintOnPrinterOrPdf(
      nullptr, QStringLiteral("Print"), QStringLiteral("mixing-program.pdf"),
      [&lines, pathFirst](QPagedPaintDevice& device) {
        QPainter painter;
        if (!painter.begin(&device)) {
          platform::MsgBox("The printer could not be started.", platform::MsgButtons::Ok,
                           platform::MsgIcon::Exclamation, ucn::MixerName());
          return false;
        }
        QFont font("Courier New", 10);
        if (!QFontInfo(font).fixedPitch()) {
          font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
          font.setPointSize(10);
        }
        painter.setFont(font);
        const int lineHeight = painter.fontMetrics().lineSpacing();
        const QRect page = painter.viewport();
        int y = lineHeight;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (y > page.height() - lineHeight) {
            device.newPage();
            y = lineHeight;
          }
          // A line wider than the page loses the middle of its text, not its end past the
          // margin; the file's path is shortened as every shown path is, keeping its name.
          const QFontMetrics font = painter.fontMetrics();
          painter.drawText(0, y,
                           pathFirst && i == 0 ? data::ShownPathWithin(lines[i], font, page.width())
                                               : font.elidedText(platform::FromCp1252(lines[i]),
                                                                 Qt::ElideMiddle, page.width()));
          y += lineHeight;
        }
        return painter.end();
      });
}

}  // namespace programs
