#pragma once
// The about box: the splash while the program starts, and the About box of the menus.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QTimer;
class QFrame;

namespace app {

// Address of the support page that "Here" opens.
inline constexpr const char* kSupportPageAddress = "https://fluxora.example.org/support";
inline constexpr const char* kReleaseDateText = "September 10, 2014";

class AboutFlx : public QDialog {
  Q_OBJECT
 public:
  explicit AboutFlx(QWidget* owner = nullptr);
  ~AboutFlx() override;

  // Starts the 5-second timer that closes the box (the end of the splash).
  void startCloseTimer();
  QTimer* Timer1() const { return timer1_; }

  // How the support page is opened (the platform's browser by default); returns the previous.
  static std::function<void(const QString&)> setPageOpener(std::function<void(const QString&)>);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A click, a key or a loss of focus: closes the box once start-up is over.
  void closeWhenStarted();
  void followLink();
  void setLinkColor(bool over);

  QFrame* Shape1;
  QLabel* Image1;
  QLabel* Image3;
  QLabel* Image4;
  QLabel* Label1;
  QLabel* label_version;
  QLabel* Label_release;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Labelweb;
  QLineEdit* FalseText;
  QTimer* timer1_;
};

// The About box of the menus, modal; any failure is ignored.
void ShowAboutBox(QWidget* owner);

}  // namespace app
