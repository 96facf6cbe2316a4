/*
 * Runs a save dialog and completes the chosen name from its file type: the dialog's default suffix
 * follows the selected type, and the accepted path is checked against that type once more.
 */
#include "platform/ui/save_file_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace platform {

QString FilterExtension(const QString& filter) {
  // The capture runs through dots but stops at a space, semicolon, wildcard or closing bracket:
  // "(*.tar.gz *.zip)" gives "tar.gz", and "(*.*)" does not match.
  static const QRegularExpression pattern(QStringLiteral("\\(\\s*\\*\\.([^\\s;*?)]+)"));
  const QRegularExpressionMatch m = pattern.match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}

QString WithFilterExtension(const QString& path, const QString& filter) {
  const QString extension = FilterExtension(filter);
  // Dots in folder names do not count: "/a.b/ramp" still gains its extension. With no slash, -1 +
  // 1 takes the whole path.
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  if (extension.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + extension;
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                       const QString& filters, QString* filter) {
  QFileDialog dialog(parent, caption, start, filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The name's file is asked about by the save itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (filter && !filter->isEmpty()) dialog.selectNameFilter(*filter);
  dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FilterExtension(chosen)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString chosen = dialog.selectedNameFilter();
  // Written only on acceptance, so a cancelled dialog leaves the caller's type as it was.
  if (filter) *filter = chosen;
  // A dialog of the platform's own may leave the name as typed.
  return WithFilterExtension(dialog.selectedFiles().first(), chosen);
}

}  // namespace platform
