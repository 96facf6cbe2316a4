#pragma once
// Answers Print's question for a PDF file, printers left out, while it lives.

#include <QString>

#include "graph/ui/graph_print.h"

namespace fxtest {

class PdfAnswerer {
 public:
  PdfAnswerer() {
    graph::gPrintToPdfOnly = true;
    graph::gAskPdfPath = [this](const QString&, const QString&) {
      ++asked;
      return answer;
    };
  }
  ~PdfAnswerer() {
    graph::gAskPdfPath = nullptr;
    graph::gPrintToPdfOnly = false;
  }
  PdfAnswerer(const PdfAnswerer&) = delete;
  PdfAnswerer& operator=(const PdfAnswerer&) = delete;

  QString answer;  // the file named; empty: none
  int asked = 0;
};

}  // namespace fxtest
