/*
 * Arranges a dialog's existing boxes into two vertical layouts, puts a caption above four of them,
 * and hands both layouts back so that the caller can append more controls.
 */
#include "data/ui/file_box_columns.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/ui/file_dialog_controls.h"

namespace data {

namespace {

// A caption over the box it names, close to it.
void addCaptioned(QVBoxLayout& column, const char* caption, QWidget* box) {
  // The label gets the box's own parent, so it is deleted together with that widget.
  column.addWidget(new QLabel(QString::fromLatin1(caption), box->parentWidget()));
  column.addWidget(box);
}

}  // namespace

FileBoxColumns AddFileBoxColumns(QBoxLayout& row, const FileBoxes& boxes) {
  auto* files = new QVBoxLayout;
  auto* folders = new QVBoxLayout;
  addCaptioned(*files, "File Name :", boxes.name);
  // Stretch 1 gives the file list the column's spare height, as it does for the folder view below.
  files->addWidget(boxes.files, 1);
  addCaptioned(*files, "List of Files Type :", boxes.types);
  addCaptioned(*folders, "Directories :", boxes.path);
  boxes.path->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  folders->addWidget(boxes.folders, 1);
  addCaptioned(*folders, "Drives :", boxes.places);
  row.addLayout(files);
  row.addLayout(folders);
  return {files, folders};
}

}  // namespace data
