#pragma once
// The profile chooser shown at start-up when other profiles exist, and the dialog that makes a
// new profile from the current one.

#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace app {

// Chooser. On return gProfileName is the chosen profile, or empty when the user cancelled.
class GetINIT : public QDialog {
  Q_OBJECT
 public:
  explicit GetINIT(QWidget* parent = nullptr);

  void reject() override;

 private:
  void fillCombo();
  // The bytes of the profile chosen in the list.
  std::string chosenItem() const;
  void onOk();
  void onDelete();

  QComboBox* Combo1;
};

// " Create new user's profile".
class User : public QDialog {
  Q_OBJECT
 public:
  explicit User(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onOk();

  QLineEdit* tFile;
};

}  // namespace app
