// The extension a Save As gives a name typed without one: that of the file type chosen.

#include <gtest/gtest.h>

#include <QString>

#include "platform/ui/save_file_dialog.h"

namespace {

TEST(SaveFileDialogTest, ANameWithoutAnExtensionTakesTheChosenTypes) {
  const struct {
    const char* filter;
    const char* typed;
    const char* saved;
  } cases[] = {
      {"T.R. files (*.tpr)", "/d/ramp", "/d/ramp.tpr"},
      // The first pattern's, in its own letter case.
      {"TIT Files (*.TIT *.tit)", "/d/run", "/d/run.TIT"},
      {"HVX Files (*.HV3A *.hv3a)", "/d/mix", "/d/mix.HV3A"},
      // A dot in a folder's name is no extension of the file's.
      {"PDF files (*.pdf)", "/d/v1.2/graph", "/d/v1.2/graph.pdf"},
      // A name with an extension of its own keeps it.
      {"T.R. files (*.tpr)", "/d/ramp.old", "/d/ramp.old"},
      // A type of every file adds none.
      {"All Files (*)", "/d/ramp", "/d/ramp"},
      {"All Files (*.*)", "/d/ramp", "/d/ramp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(
        platform::WithFilterExtension(QString::fromLatin1(c.typed), QString::fromLatin1(c.filter)),
        QString::fromLatin1(c.saved));
  }
}

}  // namespace
