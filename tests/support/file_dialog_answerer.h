#pragma once
// Answers the next file dialog that the code under test opens itself (no seam in between): notes
// the folder the dialog shows and chooses a name there, as a user clicks it.

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QTimer>
#include <utility>

namespace fxtest {

class FileDialogAnswerer {
 public:
  explicit FileDialogAnswerer(QString name) : name_(std::move(name)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer_.stop();
      shownFolder = dialog->directory().absolutePath();
      dialog->selectFile(name_);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, which checks the name
    });
    timer_.start(10);
  }
  FileDialogAnswerer(const FileDialogAnswerer&) = delete;
  FileDialogAnswerer& operator=(const FileDialogAnswerer&) = delete;

  QString shownFolder;  // the folder the dialog showed; empty until one was answered

 private:
  QString name_;
  QTimer timer_;
};

}  // namespace fxtest
