/*
 * Edits one user formula at a time in text boxes and keeps the shared list in fit::gFormulas and
 * fit::gCurrentFormula in step with them. A stored formula is loaded into the boxes, changed
 * there, and written back only by the save, which checks the texts, compiles a candidate, stores
 * it and then compiles it again as the current formula. modified_ records that the boxes hold
 * unsaved work and drives the question asked through unsavedWork_. suppressListClick_ is raised
 * around changes the code makes itself, so that the signals they send are not taken for the
 * user's. The end of the dialog passes through done(), which compiles the formula that is current
 * by then.
 */
#include "analysis/ui/formula_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ui/fit_dialogs.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "fit/fit_state.h"
#include "fit/formula_compiler.h"
#include "fit/formula_list.h"
#include "graph/print_page.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/window_menus.h"
#include "platform/beep.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

using graph::Named;
constexpr const char* kTitle = " Simplex Formula";

// The boxes hold Unicode and the stored formulas Windows-1252 bytes. Texts cross between the two
// through Q and S, so names are compared and formulas compiled in the stored encoding.
QString Q(const std::string& s) {
  return platform::FromCp1252(s);
}
std::string S(const QString& s) {
  return platform::ToCp1252(s);
}

void Warn(const std::string& text) {
  core::ShowMessage(text, core::kMsgExclamation, kTitle);
}

}  // namespace

// Builds the controls, connects them and then loads the current formula. The load comes last
// because it writes into the boxes and raises signals that the handlers must already be able to
// answer.
EditSplx::EditSplx(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditSplx"));
  setWindowTitle(QString::fromLatin1(kTitle));
  auto* top = new QVBoxLayout(this);
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("Name :"), this), 0, 0);
  tName = Named(new QLineEdit(this), "tName");
  form->addWidget(tName, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("Formula (f(x)) :"), this), 1, 0);
  tFormula = Named(new QLineEdit(this), "tFormula");
  form->addWidget(tFormula, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("Comments :"), this), 2, 0);
  tComments = Named(new QPlainTextEdit(this), "tComments");
  tComments->setMaximumHeight(80);
  form->addWidget(tComments, 2, 1);
  top->addLayout(form);

  top->addWidget(new QLabel(QStringLiteral("Parameters :"), this));
  auto* panel = Named(new QWidget(this), "PanelParameters");
  auto* rows = new QGridLayout(panel);
  rows->addWidget(new QLabel(QStringLiteral("Name"), panel), 0, 0);
  rows->addWidget(new QLabel(QStringLiteral("Value"), panel), 0, 1);
  rows->addWidget(new QLabel(QStringLiteral("Lock"), panel), 0, 2);
  // The rows for all ten parameters are created once, and ShowParameterRows later shows as many as
  // the count asks for. The index i starts at 1, so element 0 of the arrays stays null, and grid
  // row 0 is left to the headings.
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    tLabel[u] = new QLineEdit(panel);
    tLabel[u]->setObjectName(QStringLiteral("tLabel_%1").arg(i));
    tParam[u] = new QLineEdit(QStringLiteral("1"), panel);
    tParam[u]->setObjectName(QStringLiteral("tParam_%1").arg(i));
    OptLock[u] = new QCheckBox(panel);
    OptLock[u]->setObjectName(QStringLiteral("OptLock_%1").arg(i));
    rows->addWidget(tLabel[u], i, 0);
    rows->addWidget(tParam[u], i, 1);
    rows->addWidget(OptLock[u], i, 2);
    // textEdited is sent for typing but not for setText, so filling the boxes from a stored
    // formula does not mark them as changed. The clicked signal of the lock box likewise ignores
    // setChecked.
    for (QLineEdit* box : {tLabel[u], tParam[u]})
      connect(box, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    connect(OptLock[u], &QCheckBox::clicked, this, [this] { modified_ = true; });
  }
  top->addWidget(panel);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel(QStringLiteral("Number of Parameters :"), this));
  DecNbParam = Named(new QPushButton(QStringLiteral("<"), this), "DecNbParam");
  pNbParam = Named(new QLabel(QStringLiteral("1"), this), "pNbParam");
  IncNbParam = Named(new QPushButton(QStringLiteral(">"), this), "IncNbParam");
  countRow->addWidget(DecNbParam);
  countRow->addWidget(pNbParam);
  countRow->addWidget(IncNbParam);
  top->addLayout(countRow);
  top->addWidget(new QLabel(QStringLiteral("List :"), this));
  ListFormula = Named(new QListWidget(this), "ListFormula");
  ListFormula->setMaximumHeight(90);
  top->addWidget(ListFormula);
  auto* buttons = new QHBoxLayout;
  bNew = Named(new QPushButton(QStringLiteral("&New"), this), "bNew");
  bSave = Named(new QPushButton(QStringLiteral("&Save"), this), "bSave");
  bErase = Named(new QPushButton(QStringLiteral("&Erase"), this), "bErase");
  bPrint = Named(new QPushButton(QStringLiteral("&Print"), this), "bPrint");
  bClose = Named(new QPushButton(QStringLiteral("&Close"), this), "bClose");
  for (QPushButton* b : {bNew, bSave, bErase, bPrint, bClose}) {
    // Without this, Enter in one of the line edits would press a button of the dialog, because
    // push buttons in a QDialog are auto-default.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);

  for (QLineEdit* box : {tName, tFormula})
    connect(box, &QLineEdit::textEdited, this, [this] { modified_ = true; });
  // QPlainTextEdit has no signal for typing alone: textChanged is sent for setPlainText and clear
  // as well. The flag tells the two apart, so code that writes the comments must raise it first.
  connect(tComments, &QPlainTextEdit::textChanged, this, [this] {
    if (!suppressListClick_) modified_ = true;
  });
  connect(DecNbParam, &QPushButton::clicked, this, [this] {
    if (count() > 1) {
      setCount(count() - 1);
      ShowParameterRows();
    } else {
      platform::Beep();
    }
  });
  connect(IncNbParam, &QPushButton::clicked, this, [this] {
    if (count() < 10) {
      setCount(count() + 1);
      ShowParameterRows();
    } else {
      platform::Beep();
    }
  });
  connect(ListFormula, &QListWidget::currentRowChanged, this, [this] { ListFormula_Click(); });
  connect(bNew, &QPushButton::clicked, this, &EditSplx::bNew_Click);
  connect(bSave, &QPushButton::clicked, this, [this] { bSave_Click(); });
  connect(bErase, &QPushButton::clicked, this, &EditSplx::bErase_Click);
  connect(bPrint, &QPushButton::clicked, this, &EditSplx::bPrint_Click);
  connect(bClose, &QPushButton::clicked, this, &QDialog::close);

  // Load.
  const int n = fit::gFormulaCount;
  // With no formula stored, or a current number outside 1 to n, there is nothing to show, and the
  // editor starts with blank boxes.
  if (n < 1 || fit::gCurrentFormula < 1 || fit::gCurrentFormula > n) {
    bNew_Click();
  } else {
    suppressListClick_ = true;
    for (int k = 1; k <= n; ++k)
      ListFormula->addItem(Q(fit::gFormulas[static_cast<std::size_t>(k)].Name));
    suppressListClick_ = false;
    // List rows count from 0 and formulas from 1, so formula 3 is row 2. The flag is down again
    // here, so this change of row reaches ListFormula_Click, which finds the formula already
    // current and asks nothing.
    ListFormula->setCurrentRow(fit::gCurrentFormula - 1);
    LoadFormulaIntoEditor(fit::gCurrentFormula);
  }
  // Filling the boxes during the load does not count as a change by the user.
  modified_ = false;
}

// The label is the only place where the number of parameters is kept. Loading, saving, printing
// and the two count buttons go through it, so its text must stay a plain integer.
int EditSplx::count() const {
  return pNbParam->text().toInt();
}

void EditSplx::setCount(int n) {
  pNbParam->setText(QString::number(n));
}

// Rows above the count are hidden but not cleared, so lowering the count from 4 to 3 and raising
// it again brings back the fourth row with its texts. The dialog is then resized to the rows left
// visible.
void EditSplx::ShowParameterRows() {
  const int n = count();
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    for (QWidget* w : std::initializer_list<QWidget*>{tLabel[u], tParam[u], OptLock[u]})
      w->setVisible(i <= n);
  }
  adjustSize();
}

void EditSplx::LoadFormulaIntoEditor(int k) {
  // A number outside the list leaves the boxes and modified_ as they were.
  if (k < 1 || k > fit::gFormulaCount) return;
  const fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(k)];
  suppressListClick_ = true;
  tName->setText(Q(f.Name));
  tFormula->setText(Q(f.Formula));
  // Comments are stored with CR LF line ends, while the box works with LF alone. bSave_Click makes
  // the opposite change.
  tComments->setPlainText(Q(f.Comments).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  suppressListClick_ = false;
  setCount(f.NbParam);
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // A row is filled only when the formula uses it and its arrays reach that far. The other rows
    // get the defaults of a new formula: no name, value 1, unlocked. With NbParam 2, rows 3 to 10
    // are reset, so nothing of the formula shown before lingers in them.
    const bool used = i <= f.NbParam && u < f.ParamName.size();
    tLabel[u]->setText(used ? Q(f.ParamName[u]) : QString());
    tParam[u]->setText(
        used && u < f.ParamValue.size()
            ? QString::fromStdString(core::FormatSignificant(f.ParamValue[u], 8, false))
            : QStringLiteral("1"));
    OptLock[u]->setChecked(used && u < f.ParamLocked.size() && f.ParamLocked[u] != 0);
  }
  ShowParameterRows();
  // The boxes now match the stored formula.
  modified_ = false;
}

// True lets the caller overwrite or leave the boxes. No gives true without saving, and Yes gives
// whatever the save returns, so a refused save also holds the caller back.
bool EditSplx::askToSaveFormula() {
  if (!modified_) return true;
  // The formula the boxes hold, which the Yes saves: the stored one of the list may be another.
  const std::int16_t answer =
      core::AskUser("Current formula not saved !\r\nSave " + S(tName->text()) + " formula ?",
                    core::kMsgYesNoCancel | core::kMsgQuestion, kTitle);
  if (answer == core::kAnswerCancel) return false;
  return answer != core::kAnswerYes || bSave_Click();
}

void EditSplx::ListFormula_Click() {
  // Row -1 means that the list has no current row, as when it is empty.
  if (suppressListClick_ || ListFormula->currentRow() < 0) return;
  const int chosen = ListFormula->currentRow() + 1;
  // The boxes' changes are asked about first; kept, the list shows the formula they belong to.
  const bool go = chosen == fit::gCurrentFormula || unsavedWork_.mayReplace("load");
  suppressListClick_ = true;
  // The row is set again in both cases. A refusal moves the highlight back: with formula 1 current
  // and row 2 clicked, it returns to row 0. After a Yes the save may have appended a formula and
  // selected its row, so the chosen row has to be selected once more.
  ListFormula->setCurrentRow(go ? chosen - 1 : fit::gCurrentFormula - 1);
  suppressListClick_ = false;
  if (!go) return;
  // The current number changes only after the question, because a save inside it sets
  // fit::gCurrentFormula to the formula it stored.
  fit::gCurrentFormula = static_cast<std::int16_t>(chosen);
  LoadFormulaIntoEditor(fit::gCurrentFormula);
}

// Blanks the boxes for a formula that joins the list only when it is saved. Until then
// fit::gCurrentFormula and the selected row still point to the earlier formula.
void EditSplx::bNew_Click() {
  if (!unsavedWork_.mayReplace("new")) return;
  suppressListClick_ = true;
  tName->clear();
  tFormula->clear();
  tComments->clear();
  suppressListClick_ = false;
  setCount(1);
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    tLabel[u]->clear();
    tParam[u]->setText(QStringLiteral("1"));
    OptLock[u]->setChecked(false);
  }
  ShowParameterRows();
  // Blank boxes hold nothing typed yet.
  modified_ = false;
}

// Works in stages: normalise the text, check the boxes, compile a candidate, settle the name,
// store, and compile as the current formula. The list of formulas is untouched until the name is
// settled, so a refusal before that point needs no undoing.
bool EditSplx::bSave_Click() {
  tFormula->setText(tFormula->text().trimmed().isEmpty() ? QString()
                                                         : Q(fit::Trimmed(S(tFormula->text()))));
  fit::FormulaBoxes b;
  b.Name = S(tName->text());
  b.Formula = S(tFormula->text());
  b.Comments = S(tComments->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
  b.NbParam = count();
  // All ten rows are handed over, hidden ones included, and NbParam tells how many of them count.
  for (int i = 1; i <= 10; ++i) {
    const auto u = static_cast<std::size_t>(i);
    b.ParamName[u] = S(tLabel[u]->text());
    b.ParamValue[u] = S(tParam[u]->text());
    b.ParamLocked[u] = OptLock[u]->isChecked();
  }
  if (const auto refusal = fit::CheckFormulaSave(b)) {
    replacing_ = false;
    Warn(*refusal);
    return false;
  }
  // A formula that does not compile is refused before the question over the formula of its name.
  const fit::UserFormula candidate = fit::FormulaFromBoxes(b);
  {
    fit::FormulaCode code;
    std::string token;
    std::int16_t error = 0, syntax = 0;
    // This compiles into local code and leaves the stored formulas alone. The call after storing
    // takes no formula, as it works on the current one.
    fit::CompileFormulaText(candidate.Formula, candidate.ParamName, candidate.NbParam, code, token,
                            error, syntax);
    if (const std::string message = fit::CompileErrorMessage(error, syntax, token);
        !message.empty()) {
      replacing_ = false;
      Warn(message);
      return false;
    }
  }
  // This is a notice and not a refusal: the save goes on.
  if (fit::CommentsBeyondProfile(b.Comments))
    Warn("Only the first four lines of 254 characters of the comments are kept.");

  // Replace an existing formula of the same name, or append.
  bool replaced = false;
  // Only the first formula of the same name is asked about, and names must match exactly, case
  // included. Yes overwrites it in place and keeps its number. No falls through to the append, so
  // two formulas may then share a name. Cancel ends the save with nothing stored.
  for (int k = 1; k <= fit::gFormulaCount; ++k) {
    const fit::UserFormula& f = fit::gFormulas[static_cast<std::size_t>(k)];
    if (f.Name != b.Name) continue;
    const std::int16_t answer = core::AskUser("Replace " + f.Name + " formula ?",
                                              core::kMsgYesNoCancel | core::kMsgQuestion, kTitle);
    if (answer == core::kAnswerCancel) return false;
    if (answer == core::kAnswerYes) {
      fit::gCurrentFormula = static_cast<std::int16_t>(k);
      // The copy is taken before the slot is overwritten below, and erase(false) puts it back if
      // the last compile fails.
      backup_ = f;
      replacing_ = true;
      replaced = true;
    }
    break;
  }
  if (!replaced) {
    // Element 0 is a filler that makes formula k sit at index k.
    if (fit::gFormulas.empty()) fit::gFormulas.resize(1);
    // An empty formula is appended first and filled by the assignment below, so that replacing and
    // appending share the same store.
    fit::gCurrentFormula = fit::AppendFormula(fit::gFormulas, fit::gFormulaCount, {});
    // Without the flag, selecting the new row would run ListFormula_Click and load the still empty
    // formula over the user's boxes.
    suppressListClick_ = true;
    ListFormula->addItem(Q(b.Name));
    ListFormula->setCurrentRow(fit::gFormulaCount - 1);
    suppressListClick_ = false;
  }
  fit::gFormulas[static_cast<std::size_t>(fit::gCurrentFormula)] = candidate;

  modified_ = false;
  std::string token;
  std::int16_t error = 0, syntax = 0;
  fit::CompileFormula(token, error, syntax);
  const std::string message = fit::CompileErrorMessage(error, syntax, token);
  if (message.empty()) {
    replacing_ = false;
    return true;
  }
  Warn(message);
  // The save is undone; the boxes keep the user's texts.
  erase(false);
  return false;
}

void EditSplx::bErase_Click() {
  erase(true);
}

// Serves two callers. With confirm it removes the current formula after a question; without it, it
// silently undoes a failed save, either by restoring the replaced formula or by removing the
// appended one.
void EditSplx::erase(bool confirm) {
  const int k = fit::gCurrentFormula;
  if (fit::gFormulaCount < 1 || k < 1 || k > fit::gFormulaCount) return;
  if (confirm) {
    const std::string text =
        "Erase " + fit::gFormulas[static_cast<std::size_t>(k)].Name + " formula ?";
    if (core::AskUser(text, core::kMsgOkCancel | core::kMsgQuestion, kTitle) != core::kAnswerOk)
      return;
  } else if (replacing_) {
    // A replaced formula kept its number and its list row, so putting back the copy is the whole
    // undo.
    fit::gFormulas[static_cast<std::size_t>(k)] = backup_;
    replacing_ = false;
    return;
  }
  fit::EraseFormula(fit::gFormulas, fit::gFormulaCount, static_cast<std::int16_t>(k));
  if (ListFormula->count() > 0) {
    suppressListClick_ = true;
    // takeItem hands the item over to the caller, which must delete it. Removing a row can move
    // the current row, hence the flag. Formula k is row k - 1.
    delete ListFormula->takeItem(k - 1);
    suppressListClick_ = false;
    if (confirm) {
      // After a confirmed erase the formula before the erased one is selected: erasing formula 3
      // selects row 1, which is formula 2.
      if (k > 1) {
        ListFormula->setCurrentRow(k - 2);
      } else if (ListFormula->count() > 0) {
        // Once the first row is gone its successor may already be the current row 0. Setting the
        // same row again sends no signal, so the handler is called directly to load the boxes.
        ListFormula->setCurrentRow(0);
        ListFormula_Click();
      }
    }
  }
  if (!confirm && fit::gFormulaCount > 0) {
    // The failed append is gone: the last formula is current again.
    fit::gCurrentFormula = std::min<std::int16_t>(fit::gCurrentFormula, fit::gFormulaCount);
  }
}

// Prints the boxes as they stand, so unsaved changes appear on paper too. The drawing is written
// once against QPagedPaintDevice, which lets the same code serve a printer or a PDF file.
void EditSplx::bPrint_Click() {
  auto printOn = [this](QPagedPaintDevice& device) {
    QPainter painter(&device);
    graph::PainterCanvas canvas(painter, device);
    // The margin is a tenth of the page width, so it scales with the resolution of the device.
    const double margin = canvas.pageWidth() / 10;
    auto block = [&](const char* head, const QString& text) {
      canvas.CurrentX = margin;
      graph::PrintWrappedText(canvas, head, margin, true);
      graph::PrintWrappedText(canvas, S(text), margin, true);
      graph::PrintWrappedText(canvas, "", margin, true);
    };
    block("Name :", tName->text());
    block("Formula (f(x)) :", tFormula->text());
    block("Comments :", tComments->toPlainText());
    graph::PrintWrappedText(canvas, "Parameters :", margin, true);
    // Only the rows in use are printed, with name, value and lock state separated by tabs.
    for (int i = 1; i <= count(); ++i) {
      const auto u = static_cast<std::size_t>(i);
      graph::PrintWrappedText(canvas,
                              S(tLabel[u]->text()) + "\t" + S(tParam[u]->text()) + "\t" +
                                  (OptLock[u]->isChecked() ? "Locked" : "Unlocked"),
                              margin, true);
    }
  };
  graph::PrintOnPrinterOrPdf(this, QStringLiteral("Print"), QStringLiteral("formula.pdf"),
                             [&printOn](QPagedPaintDevice& device) {
                               printOn(device);
                               return true;
                             });
}

void EditSplx::closeEvent(QCloseEvent* event) {
  // Cancel, or a Yes whose save was refused, keeps the dialog and the boxes.
  if (!closing_ && !unsavedWork_.mayGo()) {
    event->ignore();
    return;
  }
  event->accept();
  // QDialog::closeEvent ends in done(), so the flag has to be set before that call or the user
  // would be asked twice.
  closing_ = true;
  QDialog::closeEvent(event);
}

void EditSplx::done(int result) {
  // Escape closes the dialog without a close event: the boxes are asked about here as well.
  if (!closing_) {
    if (!unsavedWork_.mayGo()) return;
    closing_ = true;
  }
  // Unload: a valid current formula, compiled.
  if (fit::gFormulaCount >= 1) {
    // Erasing may leave the number out of range. With 3 formulas, 0 becomes 1 and 5 becomes 3. An
    // empty list is skipped, since the clamp needs an upper bound of at least 1.
    fit::gCurrentFormula = std::clamp<std::int16_t>(fit::gCurrentFormula, 1, fit::gFormulaCount);
    std::string token;
    std::int16_t error = 0, syntax = 0;
    // Choosing a formula in the list only loads it into the boxes, so the one chosen last is
    // compiled here.
    fit::CompileFormula(token, error, syntax);
  }
  QDialog::done(result);
}

}  // namespace analysis
