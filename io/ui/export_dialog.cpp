/*
 * Builds a dialog for the protein parameters and the file name, and writes the spectrum as a
 * Dicroprot text file. The constructor fills the boxes from gDicroprotParams, and the Export
 * button runs OK_Click. That method checks the form, settles the path, asks before replacing a
 * file, fetches the points from the source window and only then writes. Each stage returns at its
 * first failure, so the order decides which message the user sees.
 */
#include "io/ui/export_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/app_state.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/loaded_file.h"
#include "data/ui/file_dialog_controls.h"
#include "graph/analysis_window.h"
#include "graph/graph_window.h"
#include "graph/save_dispatch.h"
#include "io/dicroprot_export.h"
#include "io/io_state.h"
#include "io/ui/file_picker.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"

namespace io {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

// The window title has to be set before the picker is created, because caption() reads it back.
Export::Export(graph::GraphWindow* source, QWidget* parent) : QDialog(parent), source_(source) {
  setObjectName(QStringLiteral("Export"));
  setWindowTitle(QStringLiteral(" Export File"));
  auto* layout = new QGridLayout(this);
  picker = new FilePicker(caption(), this);
  picker->FileName->setObjectName(QStringLiteral("Filesnames"));
  picker->Combo1->hide();
  layout->addWidget(picker, 0, 0, 1, 2);

  Framedicroprot =
      named(new QGroupBox(QStringLiteral("Dicroprot parameters"), this), "Framedicroprot");
  auto* f = new QGridLayout(Framedicroprot);
  int row = 0;
  // Adds one labelled row to the group and moves row on, so the order of the calls is the order on
  // screen. A maxLength of 0 leaves Qt's own limit in place.
  auto box = [&](const char* caption, const char* name, int maxLength) {
    QLabel* label = new QLabel(QString::fromLatin1(caption), Framedicroprot);
    f->addWidget(label, row, 0);
    QLineEdit* e = named(new QLineEdit(Framedicroprot), name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    f->addWidget(e, row++, 1);
    return std::pair{label, e};
  };
  Tname = box("Name of protein ", "Tname", 0).second;
  Tpath = box("Light path (mm)", "Tpath", 8).second;
  Tresidu = box("Number of residues (n)", "Tresidu", 6).second;
  Tconc = box("Concentration", "Tconc", 8).second;
  // The two unit buttons share the group box as parent, which makes Qt treat them as exclusive.
  Optmgml = named(new QRadioButton(QStringLiteral("mg/mL"), Framedicroprot), "Optmgml");
  Optum = named(new QRadioButton(
                    core::gEastAsianLocale ? QStringLiteral("uM") : QString::fromUtf8("\xC2\xB5M"),
                    Framedicroprot),
                "Optum");
  f->addWidget(Optmgml, row, 0);
  f->addWidget(Optum, row++, 1);
  auto molec = box("Molecular weight (Da)", "Tmolec", 8);
  Labelmolec = named(molec.first, "Labelmolec");
  Tmolec = molec.second;
  layout->addWidget(Framedicroprot, 1, 0, 1, 2);
  platform::InstallKeyFilter(Tpath, ".");
  platform::InstallKeyFilter(Tconc, ".");
  platform::InstallKeyFilter(Tmolec, ".");
  platform::InstallKeyFilter(Tresidu, "");

  OK = named(new QPushButton(QStringLiteral("Export"), this), "OK");
  OK->setDefault(true);
  Cancel = named(new QPushButton(QStringLiteral("&Close"), this), "Cancel");
  layout->addWidget(OK, 2, 0);
  layout->addWidget(Cancel, 2, 1);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
  // Qt emits clicked when the user presses a button but not on setChecked, so the constructor has
  // to call showMolecularWeight itself after choosing the initial unit.
  connect(Optmgml, &QRadioButton::clicked, this, [this] { showMolecularWeight(true); });
  connect(Optum, &QRadioButton::clicked, this, [this] { showMolecularWeight(false); });

  if (gExportKind == 1) {
    const DicroprotParams& p = gDicroprotParams;
    Tname->setText(platform::FromCp1252(p.ProteinName));
    Tconc->setText(QString::fromStdString(core::ShownNumber(p.Concentration)));
    Tresidu->setText(QString::number(p.ResidueCount));
    Tmolec->setText(QString::fromStdString(core::ShownNumber(p.MolecularWeight)));
    Tpath->setText(QString::fromStdString(core::ShownNumber(p.LightPathMm)));
    const bool mg = p.ConcentrationIsMgPerMl != 0;
    (mg ? Optmgml : Optum)->setChecked(true);
    showMolecularWeight(mg);
  } else {
    Framedicroprot->hide();
  }
  // The name box starts with the pattern itself, not with a file name, so the user has to pick or
  // type one.
  picker->openFolder(data::gFilePath);
  picker->File1->setPattern("*.dic");
  picker->setNameText("*.dic");
}

std::string Export::caption() const {
  return platform::ToCp1252(windowTitle());
}

// Hides the box together with its label. OK_Click still reads the text of a hidden box, so its
// contents reach the form check with either unit.
void Export::showMolecularWeight(bool on) {
  Tmolec->setVisible(on);
  Labelmolec->setVisible(on);
}

// Leaves the dialog open on every path, so the user can correct an entry or export again; Close
// ends it.
void Export::OK_Click() {
  DicroprotForm form;
  form.FileName = picker->nameText();
  form.Name = platform::ToCp1252(Tname->text());
  // The three decimal boxes go through WithDotMark before the check, while the residue count is
  // passed on as typed.
  form.LightPath = core::WithDotMark(platform::ToCp1252(Tpath->text()));
  form.Residues = platform::ToCp1252(Tresidu->text());
  form.Concentration = core::WithDotMark(platform::ToCp1252(Tconc->text()));
  form.MolecularWeight = core::WithDotMark(platform::ToCp1252(Tmolec->text()));
  form.MgPerMl = Optmgml->isChecked();
  const DicroprotCheck check = CheckDicroprotForm(form, gDicroprotParams);
  if (!check.ok) {
    platform::MsgBox(check.message);
    return;
  }
  // Stored once the form is accepted, so the next dialog opens in this folder even if the export
  // is then given up.
  data::gFilePath = picker->folder();
  // An absolute name is used as it stands and the picker's folder is ignored; any other name is
  // joined to that folder.
  const std::string path = data::IsAbsolutePath(check.fileName)
                               ? check.fileName
                               : data::JoinPath(picker->folder(), check.fileName);
  // A name that cannot be created says why: a missing folder, no right to write there.
  if (const int error = data::CreateFileError(path); error != 0) {
    platform::MsgBox(data::CannotCreateFileText(path, error), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return;
  }
  // Only the file the user agreed to replace, as it was when asked: a name free when looked at
  // is taken only while it still is, and a file another program makes there meanwhile stays.
  platform::MayReplace replaces;
  // The question is handed over as a callback, and answering No ends the export without a further
  // message.
  if (!data::MayReplaceNamedFile(
          path, caption(),
          [&] {
            return platform::MsgBox(graph::RewriteQuestion(path), platform::MsgButtons::YesNo,
                                    platform::MsgIcon::Question,
                                    caption()) == platform::MsgResult::Yes;
          },
          replaces))
    return;
  std::vector<double> x, y;
  std::int32_t n = 0;
  // The cast gives null when the source is absent or is not an analysis window. The points are
  // fetched before the writer is created, so a source without an exportable trace ends the export
  // before any writing starts.
  auto* traces = dynamic_cast<graph::AnalysisWindow*>(source_);
  if (!traces || !traces->GetExportParam(x, y, n)) return;
  const std::string text = DicroprotFileText(gDicroprotParams, check.concentrationUM, x, y, n);
  platform::SafeFileWriter out(path);
  // The user's answer must reach the writer before open(), since it decides whether an existing
  // file may be replaced.
  replaces.setOn(out);
  // The chain stops at the first step that fails, so commit() runs only after the whole text was
  // written, and error() is read from the same writer for the message.
  if (!(out.open() && out.write(text) && out.commit())) {
    platform::MsgBox(data::CannotCreateFileText(path, out.error()), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
    return;
  }
  platform::MsgBox("Dicroprot file has been successfully created.");
}

}  // namespace io
