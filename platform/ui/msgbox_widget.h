#pragma once
// The message box the program shows. Its text breaks between words and, for a word longer than a
// line (a path deep in the tree), within the word; it keeps every character, so that what the
// user selects and copies is the name itself. The box is laid out once, when it is made: as wide
// as its text asks, up to what the screen leaves beside the window manager's frame, and as high,
// up to what the screen leaves above its buttons; a longer text scrolls, so the buttons stay in
// sight. Shown, it does nothing until the user answers: a click, Enter, Escape, or the letter a
// button underlines, with Alt or alone.

#include <QDialog>
#include <QList>
#include <QString>
#include <vector>

#include "platform/msgbox.h"

class QAbstractButton;
class QKeyEvent;
class QTextEdit;

namespace platform {

class MessageDialog : public QDialog {
  Q_OBJECT
 public:
  MessageDialog(const MsgRequest& request, QWidget* parent);

  // The text as shown (names as their bytes on the disk say).
  QString text() const { return text_; }
  // The area that shows it.
  const QTextEdit& textArea() const { return *textArea_; }
  // The buttons, in the order the request lists them.
  QList<QAbstractButton*> buttons() const;
  // The button clicked; closed otherwise (Escape, the close box): Cancel or No where the box has
  // one, else its first button.
  MsgResult answer() const { return answer_; }

 protected:
  // A letter typed alone presses the button it underlines, as a platform box answers it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fitTheScreen();

  QString text_;
  QTextEdit* textArea_ = nullptr;
  std::vector<std::pair<QAbstractButton*, MsgResult>> buttons_;
  MsgResult answer_ = MsgResult::Ok;
};

// Routes MsgBox to a MessageDialog. Called once by the program at start-up.
void InstallWidgetMsgHandler();

}  // namespace platform
