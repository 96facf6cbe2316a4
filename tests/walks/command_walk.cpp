#include "command_walk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include <qcustomplot.h>

#include "app/ui/main_window.h"
#include "platform/ui/msgbox_widget.h"

namespace walk {
namespace {

// The commands a walk does not take, by object name, and why: each would end the walk's subject
// (the program, the window walked) or start an instrument's run rather than open a window.
struct LeftOut {
  const char* name;
  const char* why;
};
constexpr LeftOut kLeftOut[] = {
    {"mExit", "it leaves the program"},
    {"mClose", "it closes the window walked"},
    {"bClose", "it closes the window walked"},
    {"brun", "it starts a run of the window's instrument"},
    {"gRun", "it starts a scan"},
    {"gStop", "it stops a scan"},
    {"bstopnow", "it stops a run"},
    {"bstopend", "it stops a run"},
    {"bstop", "it stops a run"},
    {"bpause", "it pauses a run"},
    {"Commandmoni", "it starts the diode array's monitoring run"},
    {"CommandRdark", "it records a dark spectrum with the instrument"},
    {"Commandrref", "it records a reference spectrum with the instrument"},
    {"bSingleShot", "it loads the program into the syringe controller for shots"},
    {"bMultipleShots", "it loads the program into the syringe controller for shots"},
};

const char* WhyLeftOut(const Command& c) {
  for (const LeftOut& l : kLeftOut)
    if (c.name == QLatin1String(l.name)) return l.why;
  return nullptr;
}

QMdiSubWindow* FrameOf(const QWidget* w) {
  return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

// A window's key for a Find: its object name, else its title.
QString KeyOf(const QWidget* w) {
  if (!w) return {};
  return w->objectName().isEmpty() ? Plain(w->windowTitle()) : w->objectName();
}

std::string Describe(const QWidget* w) {
  if (!w) return "a window gone";
  const QString title = Plain(w->windowTitle());
  std::string out = '"' + title.toStdString() + '"';
  if (!w->objectName().isEmpty()) out += " (" + w->objectName().toStdString() + ")";
  return out;
}

void AddItems(QAction* a, QStringList path, const QString& bar, std::vector<Command>& out) {
  if (a->isSeparator() || !a->isVisible()) return;
  path << a->text();
  if (QMenu* menu = a->menu()) {
    for (QAction* item : menu->actions()) AddItems(item, path, bar, out);
    return;
  }
  out.push_back(
      Command{a->objectName().isEmpty() ? Plain(a->text()) : a->objectName(), path, false, bar});
}

bool IsCommandButton(const QAbstractButton* b) {
  if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) return false;
  if (b->objectName().startsWith(QLatin1String("qt_"))) return false;
  return !b->objectName().isEmpty() || !Plain(b->text()).isEmpty();
}

void AddButton(QAbstractButton* b, std::vector<Command>& out) {
  if (!b->isVisible() || !IsCommandButton(b)) return;
  out.push_back(Command{b->objectName().isEmpty() ? Plain(b->text()) : b->objectName(),
                        {b->text()}, true, {}});
}

bool InToolBar(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const QToolBar*>(p)) return true;
  return false;
}

// The windows shown now: those of their own (menus, lists and tips aside) and the frames of the
// main window's area.
std::vector<QPointer<QWidget>> WindowsShown() {
  std::vector<QPointer<QWidget>> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    shown.emplace_back(top);
    for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>())
      if (sub->isVisible()) shown.emplace_back(sub);
  }
  return shown;
}

bool Among(const std::vector<QPointer<QWidget>>& windows, const QWidget* w) {
  return std::any_of(windows.begin(), windows.end(),
                     [w](const QPointer<QWidget>& p) { return p == w; });
}

// The windows shown now that were not before, the last opened last.
std::vector<QPointer<QWidget>> NewSince(const std::vector<QPointer<QWidget>>& before) {
  std::vector<QPointer<QWidget>> opened;
  for (const QPointer<QWidget>& w : WindowsShown())
    if (!Among(before, w)) opened.push_back(w);
  return opened;
}

// How a user closes a window.
enum class Way { OwnButton, OwnMenu, Escape, CloseBox };

const char* WayName(Way way) {
  switch (way) {
    case Way::OwnButton:
      return "its own button";
    case Way::OwnMenu:
      return "its own menu's Close";
    case Way::Escape:
      return "Escape";
    case Way::CloseBox:
      return "its frame's close box";
  }
  return "";
}

// The first of the buttons captioned so, in that order, in the window itself.
QAbstractButton* ButtonOf(QWidget* window, std::initializer_list<const char*> captions) {
  for (const char* caption : captions) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (b->window() != window || !b->isVisible() || !b->isEnabled()) continue;
      if (Plain(b->text()).compare(QLatin1String(caption), Qt::CaseInsensitive) == 0) return b;
    }
  }
  return nullptr;
}

// How a message box is answered: leaving things as they are, or letting what asked go on.
enum class Answer { Keep, LetGo };

QAbstractButton* AnsweringButton(QWidget* box, Answer answer) {
  return answer == Answer::Keep ? ButtonOf(box, {"No", "Cancel", "OK", "Close"})
                                : ButtonOf(box, {"Yes", "OK"});
}

// The button that closes the window without doing anything else: Close or Cancel; in a message
// box, the answer that leaves things as they are.
QAbstractButton* ClosingButton(QWidget* window) {
  if (qobject_cast<platform::MessageDialog*>(window)) return AnsweringButton(window, Answer::Keep);
  return ButtonOf(window, {"Close", "Cancel", "Exit"});
}

// A window with a menu bar of its own and no such button: its menu's Close, by the captions
// that lead to it.
QStringList ClosingMenuItem(QWidget* window) {
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    if (bar->window() != window || !bar->isVisible()) continue;
    for (QAction* title : bar->actions()) {
      if (!title->menu() || !title->isVisible() || !title->isEnabled()) continue;
      for (QAction* item : title->menu()->actions())
        if (item->isVisible() && item->isEnabled() &&
            Plain(item->text()).compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0)
          return {title->text(), item->text()};
    }
  }
  return {};
}

bool TakesEscape(QWidget* window) {
  if (qobject_cast<QDialog*>(window)) return true;
  const QKeySequence escape(Qt::Key_Escape);
  for (QShortcut* s : window->findChildren<QShortcut*>())
    if (s->key() == escape && s->isEnabled()) return true;
  for (QAction* a : window->findChildren<QAction*>())
    if (a->shortcut() == escape && a->isEnabled()) return true;
  return false;
}

std::vector<Way> WaysFor(QWidget* window) {
  std::vector<Way> ways;
  if (FrameOf(window) || qobject_cast<QMdiSubWindow*>(window)) return {Way::CloseBox};
  if (ClosingButton(window))
    ways.push_back(Way::OwnButton);
  else if (!ClosingMenuItem(window).isEmpty())
    ways.push_back(Way::OwnMenu);
  if (TakesEscape(window)) ways.push_back(Way::Escape);
  if (User::windowManaged()) ways.push_back(Way::CloseBox);
  return ways;
}

// A control whose middle lies in sight: under no other window, inside the screen.
bool InSight(QWidget* control) {
  if (!control->isVisible() || control->width() < 4 || control->height() < 4) return false;
  QWidget* hit = QApplication::widgetAt(control->mapToGlobal(control->rect().center()));
  return hit && (hit == control || control->isAncestorOf(hit));
}

// The control a user clicks first in a window: its graph, else its first box or list in the
// order its keyboard takes them, of those in sight.
QWidget* FirstControl(QWidget* window) {
  for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
    if (InSight(plot)) return plot;
  const auto takesTyping = [](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<QAbstractItemView*>(w) != nullptr;
  };
  QWidget* w = window;
  for (int guard = 0; guard < 500; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == window) break;
    if (w->window() != window || !w->isEnabled() || !InSight(w)) continue;
    if (takesTyping(w)) return w;
  }
  return nullptr;
}

// Why a command cannot be taken now (greyed, or gone from its menu), or empty.
QString NotOffered(const Command& c) {
  if (c.button) {
    QWidget* b = Locate(Find::Named(c.name));
    if (!b) return QStringLiteral("not shown");
    return b->isEnabled() ? QString() : QStringLiteral("greyed");
  }
  QMenuBar* bar = BarOf(c.bar);
  if (!bar) return QStringLiteral("no menu bar");
  QList<QAction*> level = bar->actions();
  for (int i = 0; i < c.path.size(); ++i) {
    QAction* found = nullptr;
    for (QAction* a : level)
      if (a->isVisible() && Plain(a->text()) == Plain(c.path[i])) found = a;
    if (!found) return QStringLiteral("not in its menu");
    if (!found->isEnabled()) return QStringLiteral("greyed");
    if (i + 1 < c.path.size()) {
      if (!found->menu()) return QStringLiteral("not in its menu");
      level = found->menu()->actions();
    }
  }
  return {};
}

// The checked state of a toggle (a checkable item or button), or -1.
int ToggleState(const Command& c) {
  if (c.button) {
    auto* b = qobject_cast<QAbstractButton*>(Locate(Find::Named(c.name)));
    return b && b->isCheckable() ? b->isChecked() : -1;
  }
  QMenuBar* bar = BarOf(c.bar);
  if (!bar) return -1;
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->objectName() == c.name && a->isCheckable()) return a->isChecked();
  for (QMenu* m : bar->findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (a->objectName() == c.name && a->isCheckable()) return a->isChecked();
  return -1;
}

// What the walk saw, said at its end: what each command opened and how it was closed.
struct Report {
  std::vector<std::string> walked;
  std::vector<std::string> nothing;
  std::vector<std::string> notOffered;
  std::vector<std::string> leftOut;
};

class Walk {
 public:
  Walk(User& u, const WindowKind& kind, std::string folder)
      : u_(u), kind_(kind), folder_(std::move(folder)) {
    const char* ways = std::getenv("FLUXORA_WALK_WAYS");
    oneWay_ = ways && std::string(ways) == "one";
  }

  void run(int share, int shares) {
    const std::vector<Command> commands = Gui<std::vector<Command>>(
        [this] { return CommandsOffered(kind_.window); });
    if (commands.empty()) throw WalkStopped("the window " + kind_.window.toStdString() +
                                            " offers no command");
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (static_cast<int>(i % static_cast<std::size_t>(shares)) != share - 1) continue;
      take(commands[i]);
    }
  }

  const Report& report() const { return report_; }

 private:
  QWidget* walked() const { return Locate(Find::Named(kind_.window)); }

  // The window walked back in front, its menus in the main window's bar; opened again when a
  // command took it away.
  void bringBackWalked() {
    if (!Gui<bool>([this] { return walked() != nullptr; })) kind_.open(u_, folder_);
    OnGui([this] {
      QMdiSubWindow* frame = FrameOf(walked());
      if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() != frame)
        frame->mdiArea()->setActiveSubWindow(frame);
    });
    u_.settle();
  }

  void invoke(const Command& c) {
    if (c.button) {
      u_.click(Find::Named(c.name));
    } else if (c.path.size() == 1) {
      u_.menuItem(c.path.front(), c.bar);
    } else {
      u_.menu(c.path, c.bar);
    }
  }

  void take(const Command& c) {
    if (const char* why = WhyLeftOut(c)) {
      report_.leftOut.push_back(c.describe() + ": " + why);
      return;
    }
    bringBackWalked();
    const QString notOffered = Gui<QString>([&c] { return NotOffered(c); });
    if (!notOffered.isEmpty()) {
      report_.notOffered.push_back(c.describe() + ": " + notOffered.toStdString());
      return;
    }
    const int toggle = Gui<int>([&c] { return ToggleState(c); });
    std::vector<Way> ways;
    std::vector<std::string> closedBy;
    std::string opened;
    for (std::size_t round = 0;; ++round) {
      const std::vector<QPointer<QWidget>> before = Gui<std::vector<QPointer<QWidget>>>(WindowsShown);
      invoke(c);
      u_.settle();
      // A command that works a while first (an instrument's start, the monochromators' search)
      // shows the hourglass meanwhile, and what it opens comes after.
      u_.waitFor(
          [&before] { return !QApplication::overrideCursor() || !NewSince(before).empty(); },
          c.describe() + " to finish what it began", Wait::Instrument);
      u_.settle();
      const QPointer<QWidget> window = Gui<QPointer<QWidget>>([&before] {
        const std::vector<QPointer<QWidget>> opened = NewSince(before);
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && Among(opened, modal)) return QPointer<QWidget>(modal);
        return opened.empty() ? QPointer<QWidget>() : opened.back();
      });
      if (!window) {
        if (round == 0) {
          report_.nothing.push_back(c.describe());
          // A toggle is put back as it was.
          if (toggle >= 0 && Gui<int>([&c] { return ToggleState(c); }) != toggle) {
            invoke(c);
            u_.settle();
          }
          return;
        }
        // What it did the first time changed what it does (a file now written): said as it is.
        closedBy.push_back("taken again, it opened nothing");
        break;
      }
      if (round == 0) {
        ways = Gui<std::vector<Way>>([&window] { return WaysFor(window); });
        if (oneWay_ && ways.size() > 1) ways.resize(1);
        opened = Gui<std::string>([&window] { return Describe(window); });
        if (ways.empty())
          throw WalkStopped(c.describe() + " opened " + opened +
                            ", which a user has no way to close");
      }
      use(window);
      close(window, ways[round]);
      closeTheRest(before);
      closedBy.push_back(WayName(ways[round]));
      if (round + 1 == ways.size()) break;
      bringBackWalked();
      if (!Gui<QString>([&c] { return NotOffered(c); }).isEmpty())
        throw WalkStopped(c.describe() + " is no longer offered after " + opened + " closed");
    }
    std::string line = c.describe() + ": " + opened + ", closed by ";
    for (std::size_t i = 0; i < closedBy.size(); ++i)
      line += (i ? ", " : "") + closedBy[i];
    report_.walked.push_back(line);
  }

  // Clicks its graph or its first control (else the walked window's graph), gives the focus to
  // the main window and back, opens and closes a menu.
  void use(const QPointer<QWidget>& window) {
    const bool modal = Gui<bool>([&window] { return window && window->isModal(); });
    const bool box = Gui<bool>(
        [&window] { return qobject_cast<platform::MessageDialog*>(window.data()) != nullptr; });
    if (!box) {
      const Find first = Gui<Find>([&window, this, modal] {
        QWidget* w = window.data();
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) w = frame->widget();
        QWidget* control = w ? FirstControl(w) : nullptr;
        // A tool window is used on the walked window's graph, where no modal dialog bars it
        // and the tool window leaves it in reach.
        if (!control && !modal && walked()) control = FirstControl(walked());
        if (!control || control->objectName().isEmpty()) return Find{};
        return Find::NamedIn(control->objectName(), WindowOf(control));
      });
      if (!first.name.isEmpty()) {
        u_.click(first);
        u_.settle();
      }
    }
    const bool own = Gui<bool>([&window] { return window && window->isWindow(); });
    if (own && !modal) {
      u_.focus(QStringLiteral("startMDI"));
      u_.focus(window);
    }
    const QString title = Gui<QString>([&window, modal] {
      // The bar the glance below opens its menu in.
      QMenuBar* bar = !modal ? BarOf(QString()) : window ? BarOf(KeyOf(window)) : nullptr;
      if (!bar) return QString();
      for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && a->menu()) return a->text();
      return QString();
    });
    if (!title.isEmpty())
      u_.glanceAtMenu(title, modal ? Gui<QString>([&window] { return KeyOf(window); }) : QString());
  }

  void close(const QPointer<QWidget>& window, Way way) {
    // A question the closing asks is answered first so as to leave things as they are (No to
    // a save); where that keeps the window open (No to "still close ?"), it is closed again and
    // the question answered so as to let it go.
    for (const Answer answer : {Answer::Keep, Answer::LetGo}) {
      closeBy(window, way);
      bool asked = false;
      for (int question = 0; question < 4; ++question) {
        u_.settle();
        if (Gui<bool>([&window] { return !window || !window->isVisible(); })) return;
        if (!Gui<bool>([] { return !ShownBoxes().empty(); })) break;
        answerBox(answer);
        asked = true;
      }
      if (!asked) break;
    }
    u_.waitFor([&window] { return !window || !window->isVisible(); },
               Gui<std::string>([&window] { return Describe(window); }) + " to close by " +
                   WayName(way));
  }

  void closeBy(const QPointer<QWidget>& window, Way way) {
    switch (way) {
      case Way::OwnButton: {
        const QString caption = Gui<QString>([&window] {
          QAbstractButton* b = window ? ClosingButton(window) : nullptr;
          return b ? b->text() : QString();
        });
        u_.clickArriving(Find::CaptionedIn(caption, window));
        break;
      }
      case Way::OwnMenu: {
        const QStringList path =
            Gui<QStringList>([&window] { return window ? ClosingMenuItem(window) : QStringList(); });
        u_.menu(path, Gui<QString>([&window] { return KeyOf(window); }));
        break;
      }
      case Way::Escape:
        u_.escape(window);
        break;
      case Way::CloseBox:
        if (Gui<bool>([&window] { return qobject_cast<QMdiSubWindow*>(window.data()); })) {
          // The close box of its frame in the main window's area.
          Post([window] {
            if (window) window->close();
          });
        } else {
          u_.closeBox(window);
        }
        break;
    }
  }

  void answerBox(Answer answer) {
    const QString button = Gui<QString>([answer] {
      for (platform::MessageDialog* box : ShownBoxes())
        if (QAbstractButton* b = AnsweringButton(box, answer)) return b->text();
      return QString();
    });
    if (button.isEmpty()) throw WalkStopped("a message box that nothing closes");
    u_.answer(Plain(button));
  }

  // Whatever else the command or the closing opened: closed too, the last first.
  void closeTheRest(const std::vector<QPointer<QWidget>>& before) {
    for (int left = 0; left < 6; ++left) {
      const QPointer<QWidget> extra = Gui<QPointer<QWidget>>([&before] {
        const std::vector<QPointer<QWidget>> opened = NewSince(before);
        return opened.empty() ? QPointer<QWidget>() : opened.back();
      });
      if (!extra) return;
      if (Gui<bool>([] { return !ShownBoxes().empty(); })) {
        answerBox(Answer::Keep);
        continue;
      }
      const std::vector<Way> ways = Gui<std::vector<Way>>([&extra] { return WaysFor(extra); });
      if (ways.empty())
        throw WalkStopped(Gui<std::string>([&extra] { return Describe(extra); }) +
                          " stays open: a user has no way to close it");
      close(extra, ways.front());
    }
    throw WalkStopped("windows keep opening as others close");
  }

  User& u_;
  const WindowKind& kind_;
  const std::string folder_;
  bool oneWay_ = false;
  Report report_;
};

}  // namespace

std::string Command::describe() const {
  if (button) return "the button " + Plain(path.value(0)).toStdString() + " (" + name.toStdString() + ")";
  QStringList plain;
  for (const QString& p : path) plain << Plain(p);
  return plain.join(QStringLiteral(" > ")).toStdString() + " (" + name.toStdString() + ")";
}

std::vector<Command> CommandsOffered(const QString& window) {
  std::vector<Command> out;
  QWidget* w = Locate(Find::Named(window));
  if (!w) return out;
  QWidget* top = w->window();
  app::startMDI* main = app::startMDI::instance();
  const bool inArea = FrameOf(w) != nullptr || (main && w == main);
  QMenuBar* bar = nullptr;
  QString barOwner;
  if (inArea) {
    bar = main ? main->menuBar() : nullptr;
  } else {
    for (QMenuBar* b : top->findChildren<QMenuBar*>())
      if (b->isVisible() && b->window() == top) bar = b;
    barOwner = window;
  }
  if (bar)
    for (QAction* a : bar->actions()) AddItems(a, {}, barOwner, out);
  // The main window's toolbars for a window of its area; the window's own.
  std::vector<QToolBar*> toolbars;
  if (inArea && main)
    for (QToolBar* t : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      toolbars.push_back(t);
  if (!(main && w == main))
    for (QToolBar* t : w->findChildren<QToolBar*>()) toolbars.push_back(t);
  for (QToolBar* t : toolbars) {
    if (!t->isVisible()) continue;
    for (QAbstractButton* b : t->findChildren<QAbstractButton*>()) AddButton(b, out);
  }
  if (!(main && w == main))
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (!InToolBar(b) && b->window() == top) AddButton(b, out);
  std::vector<Command> unique;
  std::set<std::string> seen;
  for (const Command& c : out)
    if (seen.insert(c.describe()).second) unique.push_back(c);
  return unique;
}

void WalkCommands(BenchWalk& w, const WindowKind& kind) {
  int share = 1;
  int shares = 1;
  if (const char* given = std::getenv("FLUXORA_WALK_SHARE")) {
    if (std::sscanf(given, "%d/%d", &share, &shares) != 2 || shares < 1 || share < 1 ||
        share > shares)
      FAIL() << "FLUXORA_WALK_SHARE=" << given << " is not k/n, with k from 1 to n";
  }
  Report report;
  w.run(kind.options, kind.prepare, [&](User& u) {
    kind.open(u, w.folder());
    u.settle();
    Walk walk(u, kind, w.folder());
    try {
      walk.run(share, shares);
    } catch (...) {
      report = walk.report();
      throw;
    }
    report = walk.report();
  });
  const auto say = [](const char* what, const std::vector<std::string>& lines) {
    std::cout << what << " (" << lines.size() << "):\n";
    for (const std::string& l : lines) std::cout << "  " << l << '\n';
  };
  say("walked", report.walked);
  say("opened nothing", report.nothing);
  say("not offered", report.notOffered);
  say("left out", report.leftOut);
}

}  // namespace walk
