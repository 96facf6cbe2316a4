/*
 * Builds the window for editing a trace's comment and connects its buttons. It keeps no trace
 * data: the graph side fills and reads the controls by object name, and Valid hands over to the
 * active graph window. The window registers itself as the Comments tool window when constructed
 * and withdraws on closing or destruction, whichever comes first. Cut and Copy follow the text
 * selection, while Paste depends on clipboard text.
 */
#include "graph/ui/comments_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/widget_names.h"
#include "graph/graph_window.h"
#include "graph/ui/comments_window.h"
#include "graph/window_registry.h"

namespace data {

namespace {

using core::Named;

// Text boxes paint their background with the Base role and labels with Window; setting both lets
// one helper serve either kind.
void setBackground(QWidget* w, const QColor& color) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, color);
  p.setColor(QPalette::Window, color);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Clipboard data may be absent or hold no text; both cases give an empty string.
QString clipboardText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasText() ? data->text() : QString();
}

}  // namespace

// These hints leave a title bar without its usual buttons, so the window is closed with the Close
// button or Escape.
Comments::Comments(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Comments"));
  setWindowTitle(QStringLiteral(" Comments"));
  // graph/ui/comments_window.cpp finds controls by these names with findChild(), so a renamed
  // control would no longer be filled or read.
  Text1 = Named(new QPlainTextEdit(this), "Text1");
  graph::SetHeightInLines(*Text1, 5);
  setBackground(Text1, QColor(0xE0, 0xE0, 0xE0));
  Cut = Named(new QPushButton(QStringLiteral("Cut"), this), "Cut");
  Copy = Named(new QPushButton(QStringLiteral("Copy"), this), "Copy");
  Paste = Named(new QPushButton(QStringLiteral("Paste"), this), "Paste");
  HVX = Named(new QPushButton(QStringLiteral("HVX info"), this), "HVX");
  Valid = Named(new QPushButton(QStringLiteral("Valid"), this), "Valid");
  bClose = Named(new QPushButton(QStringLiteral("Close"), this), "bClose");
  for (QPushButton* b : {Cut, Copy, Paste}) b->setEnabled(false);

  HVXPanel = Named(new QGroupBox(QStringLiteral("Stopped flow info"), this), "HVXPanel");
  const QColor grey(0xC0, 0xC0, 0xC0);
  QFont fixed(QStringLiteral("Courier New"));
  // Asks for another typewriter font where Courier New is not installed.
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setPointSizeF(9.75);
  fixed.setBold(true);
  Label4 = Named(new QLabel(QStringLiteral(" Device"), HVXPanel), "Label4");
  Label1 = Named(new QLabel(QStringLiteral(" HVX300"), HVXPanel), "Label1");
  Label2 = Named(new QLabel(QStringLiteral("Sequence"), HVXPanel), "Label2");
  Text2 = Named(new QPlainTextEdit(HVXPanel), "Text2");
  Label3 = Named(new QLabel(QStringLiteral("Config"), HVXPanel), "Label3");
  Text3 = Named(new QPlainTextEdit(HVXPanel), "Text3");
  for (QPlainTextEdit* box : {Text2, Text3}) {
    box->setReadOnly(true);
    box->setFont(fixed);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  graph::SetHeightInLines(*Text2, 3);
  graph::SetHeightInLines(*Text3, 2);
  for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label1),
                     static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3)}) {
    setBackground(w, grey);
  }
  // Each nullptr becomes a stretch, which separates the clipboard buttons, HVX, and the Valid and
  // Close pair.
  graph::ArrangeCommentsForm(*this, *Text1,
                             {Cut, Copy, Paste, nullptr, HVX, nullptr, Valid, bClose}, *HVXPanel,
                             {{Label4, Label1}, {Label2, Text2}, {Label3, Text3}});
  // Unless hidden explicitly, the panel would appear along with the window.
  HVXPanel->hide();

  connect(Text1, &QPlainTextEdit::selectionChanged, this, [this] { selectionChanged(); });
  connect(Cut, &QPushButton::clicked, this, [this] { Cut_Click(); });
  connect(Copy, &QPushButton::clicked, this, [this] { Copy_Click(); });
  connect(Paste, &QPushButton::clicked, this, [this] { Paste_Click(); });
  connect(HVX, &QPushButton::clicked, this, [this] { HVX_Click(); });
  connect(Valid, &QPushButton::clicked, this, [this] { Valid_Click(); });
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
  // A plain QWidget does not close on Escape as a QDialog does. The shortcut clicks Close, so both
  // take the same path.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, bClose, &QPushButton::click);

  // Loading.
  core::SetToolWindow(core::ToolWindow::Comments, this);
  Paste->setEnabled(!clipboardText().isEmpty());
}

Comments::~Comments() {
  // Withdraws only its own entry: by the time this window is deleted, another one may have
  // registered in its place.
  if (core::ToolWindowOf(core::ToolWindow::Comments) == this)
    core::SetToolWindow(core::ToolWindow::Comments, nullptr);
}

void Comments::closeEvent(QCloseEvent* event) {
  if (core::ToolWindowOf(core::ToolWindow::Comments) == this)
    core::SetToolWindow(core::ToolWindow::Comments, nullptr);
  QWidget::closeEvent(event);
}

void Comments::selectionChanged() {
  const bool any = Text1->textCursor().hasSelection();
  Cut->setEnabled(any);
  Copy->setEnabled(any);
}

// Also the first half of Cut_Click(). A click on the button can move the focus there, so it is
// returned to the text.
void Comments::Copy_Click() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  // The selection as plain text, its line breaks as "\n".
  clipboard->setText(Text1->textCursor().selection().toPlainText());
  Paste->setEnabled(true);
  core::SafeSetFocus(Text1);
}

void Comments::Cut_Click() {
  // Copying has to come first, because the removal clears the selection.
  Copy_Click();
  QTextCursor cursor = Text1->textCursor();
  cursor.removeSelectedText();
  Text1->setTextCursor(cursor);
  core::SafeSetFocus(Text1);
}

void Comments::Paste_Click() {
  QString text = clipboardText();
  // Windows line ends become single breaks: "a\r\nb" is inserted as "a\nb".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QTextCursor cursor = Text1->textCursor();
  cursor.insertText(text);  // replaces the selection
  Text1->setTextCursor(cursor);
  core::SafeSetFocus(Text1);
}

void Comments::HVX_Click() {
  // Toggles the panel: hidden gives true and shows it. SizeCommentsWindow() also refits the window
  // to the controls left showing.
  graph::SizeCommentsWindow(HVXPanel->isHidden());
}

void Comments::Valid_Click() {
  // The target is looked up at the moment of the click; without an active graph window nothing
  // happens.
  if (graph::GraphWindow* w = graph::WindowAt(core::gActiveWindowMode, core::gActiveWindowIndex))
    w->CommentsOK();
}

}  // namespace data
