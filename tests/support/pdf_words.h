#pragma once
// The words of a PDF page and where they stand, read back with pdftotext (poppler-utils), so
// that a test can check what a print-out says and where it lies on the paper.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

namespace fxtest {

struct PdfWord {
  double xMin, yMin, xMax, yMax;  // points from the top-left corner of the paper
  QString text;
};

struct PdfPage {
  double width = 0, height = 0;  // points; 0: pdftotext missing or the file unreadable
  std::vector<PdfWord> words;

  bool read() const { return width > 0; }
  QString text() const {
    QStringList all;
    for (const PdfWord& w : words) all << w.text;
    return all.join(QLatin1Char(' '));
  }
  const PdfWord* find(const QString& text, int nth = 0) const {
    for (const PdfWord& w : words) {
      if (w.text == text && nth-- == 0) return &w;
    }
    return nullptr;
  }
  // The first word of a line holding the given words side by side, left to right.
  const PdfWord* line(const QStringList& texts) const {
    for (const PdfWord& first : words) {
      if (first.text != texts[0]) continue;
      const PdfWord* previous = &first;
      for (qsizetype j = 1; j < texts.size() && previous; ++j) {
        const PdfWord* next = nullptr;
        for (const PdfWord& w : words) {
          if (w.text == texts[j] && std::abs(w.yMin - first.yMin) < 1 && w.xMin > previous->xMax &&
              (!next || w.xMin < next->xMin)) {
            next = &w;
          }
        }
        previous = next;
      }
      if (previous) return &first;
    }
    return nullptr;
  }
};

// The words of page 1.
inline PdfPage ReadPdfWords(const QString& pdf) {
  PdfPage page;
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
           QStringLiteral("1"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return page;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
  const auto pm = pageRe.match(html);
  if (pm.hasMatch()) {
    page.width = pm.captured(1).toDouble();
    page.height = pm.captured(2).toDouble();
  }
  const QRegularExpression wordRe(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">(.*?)</word>"));
  for (auto it = wordRe.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    page.words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble(), m.captured(4).toDouble(),
                          m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
  }
  return page;
}

}  // namespace fxtest
