#pragma once
// The Comments window (" Comments"): the comment of the active trace of a graph window, with
// the clipboard commands, and for a stopped-flow trace the panel with the device, the mixing
// sequence and the configuration. Not modal; the graph windows open, fill, size and place it
// (graph/ui/comments_window.h) and it registers itself as the Comments tool window while it is
// loaded.

#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace data {

class Comments : public QWidget {
  Q_OBJECT
 public:
  explicit Comments(QWidget* parent = nullptr);
  ~Comments() override;

  QPlainTextEdit* Text1;
  QPushButton* Cut;
  QPushButton* Copy;
  QPushButton* Paste;
  QPushButton* HVX;
  QPushButton* Valid;
  QPushButton* bClose;
  QGroupBox* HVXPanel;
  QLabel* Label4;
  QLabel* Label1;
  QLabel* Label2;
  QPlainTextEdit* Text2;
  QLabel* Label3;
  QPlainTextEdit* Text3;

  void Cut_Click();
  void Copy_Click();
  void Paste_Click();
  void HVX_Click();
  void Valid_Click();

 protected:
  // Closed (unloaded): no longer the open Comments window, even before it is deleted.
  void closeEvent(QCloseEvent* event) override;

 private:
  void selectionChanged();
};

}  // namespace data
