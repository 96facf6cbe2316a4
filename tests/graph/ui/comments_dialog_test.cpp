// The Comments window of the graph windows: opened by an analysis window's Comments button, it
// edits and stores the active trace's comment, follows the active trace, shows the stopped-flow
// panel of a trace that has one, and cuts, copies and pastes through the clipboard.

#include "graph/ui/comments_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "dialog_fixture.h"
#include "graph/ui/plot_legend.h"

namespace data {
namespace {

// An analysis window with a plain trace (slot 1) and a stopped-flow shot (slot 2), slot 1
// active and the window the main window's active one.
class CommentsDialogTest : public fxtest::FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    graph::PlotExchange& ex = graph::gPlotExchange;
    for (int k : {1, 2}) {
      data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
      d.X = {0, 0, 1, 2};
      d.Y = {0, 1, 2, 3};
      d.PointCount = 3;
      d.FileName = "/data/trace" + std::to_string(k) + ".fxw";
      d.Header.XUnit = "s";
      d.Header.YUnit = "Volts";
      d.Header.LastX = 2;
      d.Header.XAscending = -1;
      ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    }
    ex.Slot[1].Header.Comment = "buffer";
    ex.Slot[2].Header.Comment = "shot";
    ex.Slot[2].Header.SfTitle = "HVX-62";
    ex.Slot[2].Header.SfSequence = "phase 1  100 ul";
    ex.Slot[2].Header.SfConfig = "cuvette 1.5 mm";
    ex.PlotCount = 2;
    w = dynamic_cast<analysis::Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    ASSERT_NE(w, nullptr);
    graph::SelectActivePlot(*w, 1, 0);
    core::gActiveWindowMode = graph::kAnalysisWindow;
    core::gActiveWindowIndex = w->state().WindowIndex;
    QApplication::clipboard()->clear();
  }
  Comments* open() {
    w->CommentsButton->click();
    return qobject_cast<Comments*>(graph::CommentsWindow());
  }
  static void select(QPlainTextEdit* box, int from, int to) {
    QTextCursor c = box->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
  }
  DataSetHeader& header(int k) { return w->Plots().Slot[static_cast<std::size_t>(k)].Header; }

  analysis::Graph1* w = nullptr;
};

TEST_F(CommentsDialogTest, EditsAndStoresTheCommentOfTheActiveTrace) {
  Comments* c = open();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(c->windowTitle().toStdString(), " Comments");
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "buffer");
  EXPECT_FALSE(c->HVX->isEnabled());
  EXPECT_TRUE(c->HVXPanel->isHidden());

  c->Text1->setPlainText(QStringLiteral("buffer\ndegassed"));
  c->Valid->click();
  EXPECT_EQ(header(1).Comment, "buffer\r\ndegassed");
  EXPECT_TRUE(graph::CommentsWindowOpen());  // Valid leaves it open

  // The window follows the active trace; an edit not confirmed stays with the trace it was
  // made on.
  c->Text1->setPlainText(QStringLiteral("edited"));
  graph::SelectActivePlot(*w, 2, 0);
  EXPECT_EQ(header(1).Comment, "edited");
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "shot");
  ASSERT_TRUE(c->HVX->isEnabled());
  EXPECT_EQ(c->Label1->text().toStdString(), "HVX-62");
  c->HVX->click();
  EXPECT_FALSE(c->HVXPanel->isHidden());
  EXPECT_EQ(c->Text2->toPlainText().toStdString(), "phase 1  100 ul");
  EXPECT_EQ(c->Text3->toPlainText().toStdString(), "cuvette 1.5 mm");
  EXPECT_TRUE(c->Text2->isReadOnly());
  c->HVX->click();
  EXPECT_TRUE(c->HVXPanel->isHidden());

  c->Text1->setPlainText(QString());
  c->Valid->click();
  EXPECT_EQ(header(2).Comment, "");

  c->bClose->click();
  EXPECT_FALSE(graph::CommentsWindowOpen());
  EXPECT_NE(open(), nullptr);  // the button opens it again at once
  w->CommentsButton->click();
  EXPECT_FALSE(graph::CommentsWindowOpen());
}

TEST_F(CommentsDialogTest, CutCopyAndPasteGoThroughTheClipboard) {
  Comments* c = open();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->Paste->isEnabled());  // nothing on the clipboard yet
  EXPECT_FALSE(c->Cut->isEnabled());
  EXPECT_FALSE(c->Copy->isEnabled());

  c->Text1->setPlainText(QStringLiteral("abcdef"));
  select(c->Text1, 2, 4);
  EXPECT_TRUE(c->Cut->isEnabled());
  EXPECT_TRUE(c->Copy->isEnabled());
  c->Copy->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "cd");
  EXPECT_TRUE(c->Paste->isEnabled());
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "abcdef");

  c->Cut->click();
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "abef");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "cd");
  EXPECT_FALSE(c->Cut->isEnabled());

  select(c->Text1, 4, 4);  // caret at the end
  c->Paste->click();
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "abefcd");
  select(c->Text1, 0, 2);  // a selection is replaced
  c->Paste->click();
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "cdefcd");

  // Lines travel with plain line breaks; text pasted from elsewhere may bring CR LF.
  c->Text1->setPlainText(QStringLiteral("x\ny"));
  select(c->Text1, 0, 3);
  c->Copy->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "x\ny");
  QApplication::clipboard()->setText(QStringLiteral("1\r\n2"));
  select(c->Text1, 3, 3);
  c->Paste->click();
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "x\ny1\n2");
  c->Valid->click();
  EXPECT_EQ(header(1).Comment, "x\r\ny1\r\n2");
}

TEST_F(CommentsDialogTest, TextOnTheClipboardEnablesPasteAtOnce) {
  QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
  Comments* c = open();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Paste->isEnabled());
  select(c->Text1, 0, 0);
  c->Paste->click();
  EXPECT_EQ(c->Text1->toPlainText().toStdString(), "from elsewherebuffer");
}

}  // namespace
}  // namespace data
