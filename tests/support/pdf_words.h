#pragma once
// The words of a PDF page and where they stand, read back with pdftotext (poppler-utils), so
// that a test can check what a print-out says and that it lies inside the page's margins.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace fxtest {

struct PdfWord {
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left corner
};

struct PdfPage {
  double width = 0, height = 0;  // points
  std::vector<PdfWord> words;
  bool read = false;  // false: pdftotext missing or the file unreadable
  QString text() const {
    QStringList all;
    for (const PdfWord& w : words) all << w.text;
    return all.join(QLatin1Char(' '));
  }
};

// The first page of the file.
inline PdfPage ReadPdfWords(const QString& path) {
  PdfPage page;
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
           QStringLiteral("1"), path, QStringLiteral("-")});
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return page;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression pageTag(
      QStringLiteral(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re"));
  static const QRegularExpression wordTag(QStringLiteral(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
  if (auto m = pageTag.match(html); m.hasMatch()) {
    page.width = m.captured(1).toDouble();
    page.height = m.captured(2).toDouble();
  }
  for (auto it = wordTag.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    page.words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  page.read = page.width > 0;
  return page;
}

}  // namespace fxtest
