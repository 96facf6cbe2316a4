#include "walker.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <qcustomplot.h>

#include "app/ui/main_window.h"
#include "display_input.h"
#include "layout_faults.h"
#include "platform/ui/msgbox_widget.h"

namespace walk {
namespace {

using Steady = std::chrono::steady_clock;

// The process's start: the test runner's time for the walk counts from about then.
const Steady::time_point kStarted = Steady::now();

// Where the walk is, for the messages of a walk that stops or is held: the line of the walk and
// the step taken there (the outermost: a click's own waits are part of it), what it waits for
// now, and since when. The walk's thread writes it; a guard may read it from another.
struct Where {
  std::mutex mutex;
  std::string line;
  std::string step;
  std::string waitingFor;
  Steady::time_point since;
  int depth = 0;  // the walk's thread's only
};
Where& where() {
  static Where w;
  return w;
}

std::string LineOf(const std::source_location& at) {
  return std::filesystem::path(at.file_name()).filename().string() + ':' +
         std::to_string(at.line());
}

// A step of the walk at a line of its own, for as long as it lasts.
class Doing {
 public:
  Doing(const std::source_location& at, const std::string& step) {
    Where& w = where();
    if (w.depth++ > 0) return;
    const std::lock_guard<std::mutex> lock(w.mutex);
    w.line = LineOf(at);
    w.step = step;
    w.waitingFor.clear();
    w.since = Steady::now();
  }
  ~Doing() { --where().depth; }
  Doing(const Doing&) = delete;
  Doing& operator=(const Doing&) = delete;
};

// The line and the step a failure happened at: "walk.cpp:12, click OK: ".
std::string Here() {
  Where& w = where();
  const std::lock_guard<std::mutex> lock(w.mutex);
  if (w.line.empty()) return {};
  return w.line + (w.step.empty() ? std::string() : ", " + w.step) + ": ";
}

[[noreturn]] void Stop(const std::string& why) {
  throw WalkStopped(Here() + why);
}

std::mutex& boxesMutex() {
  static std::mutex m;
  return m;
}
std::vector<QString>& boxes() {
  static std::vector<QString> b;
  return b;
}

bool matches(const QWidget* w, const Find& f) {
  if (!f.name.isEmpty()) return w->objectName() == f.name;
  QString caption;
  if (auto* b = qobject_cast<const QAbstractButton*>(w))
    caption = b->text();
  else if (auto* l = qobject_cast<const QLabel*>(w))
    caption = l->text();
  else if (auto* g = qobject_cast<const QGroupBox*>(w))
    caption = g->title();
  else
    return false;
  return Plain(caption) == Plain(f.caption);
}

bool isWindowFor(const QWidget* top, const QString& window) {
  return top->objectName() == window || Plain(top->windowTitle()) == Plain(window);
}

// Depth-first: the first visible match under `root` (a window inside the main window's working
// area counts as a window of its own).
QWidget* search(QWidget* root, const Find& f, bool inWindow) {
  if (!root->isVisible()) return nullptr;
  if (inWindow && matches(root, f)) return root;
  for (QObject* o : root->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    if (!f.window.isEmpty() && !inWindow) {
      if (isWindowFor(w, f.window)) {
        if (QWidget* found = search(w, f, true)) return found;
        continue;
      }
      if (QWidget* found = search(w, f, false)) return found;
      continue;
    }
    if (QWidget* found = search(w, f, inWindow)) return found;
  }
  return nullptr;
}

// A user scrolls a control that stands in a scrolled area into sight before clicking it.
void scrollIntoSight(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 4, 4);
  }
}

// Where a user clicks the control: its middle. A check box or a radio button takes a click on
// its box or its caption, at its left, not on the room its layout gives it beyond them.
QPoint centre(QWidget* w) {
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
    return QPoint(qMin(w->width() / 2, 8), w->height() / 2);
  return w->rect().center();
}

QString describe(const QWidget* w) {
  const QString what = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName();
  const QWidget* top = w->window();
  const QString window = top->windowTitle().isEmpty() ? top->objectName() : top->windowTitle();
  return what + QStringLiteral(" of \"") + window + QLatin1Char('"');
}

// What a user's click at the point `at` of the control reaches on the screen: empty when it is
// the control (or a part of it); else what lies there instead: the edge of the screen, another
// window over it, another control of its window, or nothing of the program.
QString unreachable(QWidget* w, QPoint at) {
  const QPoint global = w->mapToGlobal(at);
  if (!QGuiApplication::screenAt(global))
    return QStringLiteral("the edge of the screen (%1,%2)").arg(global.x()).arg(global.y());
  QWidget* hit = QApplication::widgetAt(global);
  if (!hit) return QStringLiteral("no window of the program");
  if (hit == w || w->isAncestorOf(hit)) return {};
  return describe(hit);
}

// Why a user could not hit or read the control: a side shorter than a check box's box, the least
// the style asks a user to hit, or its caption, or what its box shows, cut by its width (the
// window tests' rule). Empty when it is fit for a click.
QString unfit(QWidget* w) {
  const QStyle* style = w->style();
  const int least = std::min(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                             style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
  if (w->width() < least || w->height() < least)
    return QStringLiteral("%1 x %2 px, less than the %3 px a user can hit")
        .arg(w->width())
        .arg(w->height())
        .arg(least);
  std::vector<std::string> cut;
  fxtest::layout_detail::CutCaptions(w, cut);
  return cut.empty() ? QString() : QString::fromStdString(cut.front());
}

// Stops the walk at a control a user could not read or hit.
void requireFit(const std::function<QWidget*()>& control, const std::string& what) {
  const QString why = Gui<QString>([&] {
    QWidget* w = control();
    return w ? unfit(w) : QString();
  });
  if (!why.isEmpty()) Stop(what + " is unfit for a user's click: " + why.toStdString());
}

// The click itself, on what lies under that point of the screen (checked to be the control).
void clickAt(QWidget* w, QPoint at, bool twice = false) {
  const QPoint global = w->mapToGlobal(at);
  QWidget* hit = QApplication::widgetAt(global);
  if (!hit) return;
  const QPoint local = hit->mapFromGlobal(global);
  if (twice)
    QTest::mouseDClick(hit, Qt::LeftButton, {}, local);
  else
    QTest::mouseClick(hit, Qt::LeftButton, {}, local);
}

// Where the keys a user types go: the control that has the focus in its window.
QWidget* focusOf(QWidget* w) {
  return w ? w->window()->focusWidget() : nullptr;
}

bool hasFocus(QWidget* w) {
  QWidget* focus = focusOf(w);
  return focus && (focus == w || w->isAncestorOf(focus));
}

void require(bool ok, const std::string& what) {
  if (!ok) Stop(what);
}

}  // namespace

void OnGui(const std::function<void()>& fn) {
  if (QThread::currentThread() == qApp->thread()) return fn();
  QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

void Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

QString Plain(const QString& text) {
  QString t = text;
  t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return t.trimmed();
}

std::string Find::describe() const {
  std::string out = name.isEmpty() ? "\"" + caption.toStdString() + "\"" : name.toStdString();
  if (!window.isEmpty()) out += " in " + window.toStdString();
  if (in) out += " in \"" + Plain(in->windowTitle()).toStdString() + "\"";
  return out;
}

QWidget* Locate(const Find& f) {
  if (f.in) return f.in->isVisible() ? search(f.in, f, true) : nullptr;
  std::vector<QWidget*> order;
  if (QWidget* modal = QApplication::activeModalWidget()) order.push_back(modal);
  if (QWidget* active = QApplication::activeWindow()) order.push_back(active);
  for (QWidget* top : QApplication::topLevelWidgets()) order.push_back(top);
  for (QWidget* top : order) {
    if (!top->isVisible()) continue;
    const bool inWindow = f.window.isEmpty() || isWindowFor(top, f.window);
    if (QWidget* found = search(top, f, inWindow)) return found;
  }
  return nullptr;
}

std::vector<platform::MessageDialog*> ShownBoxes() {
  std::vector<platform::MessageDialog*> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<platform::MessageDialog*>(top);
    if (box && box->isVisible()) shown.push_back(box);
  }
  return shown;
}

namespace {
ScreenWatch* gWatch = nullptr;
}  // namespace

namespace {
// Waits on the walk's thread until `holds` answers true on the program's thread, or until the
// deadline. The program's thread asks each time its event loop has run the events it had and is
// about to wait for more, so the walk wakes as soon as the program's state allows, without
// looking at a clock in between.
bool WaitOnProgram(const std::function<bool()>& holds,
                   std::chrono::steady_clock::time_point deadline) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable changed;
    bool yes = false;
  };
  const auto answer = std::make_shared<Answer>();
  const auto ask = [answer, &holds] {
    if (!holds()) return;
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->yes = true;
    answer->changed.notify_all();
  };
  QObject* asker = nullptr;
  OnGui([&] {
    asker = new QObject;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     asker, ask);
    ask();
  });
  bool yes = false;
  {
    std::unique_lock<std::mutex> lock(answer->mutex);
    yes = answer->changed.wait_until(lock, deadline, [&] { return answer->yes; });
  }
  // Deleted on its own thread, before `holds` goes out of scope.
  OnGui([&] { delete asker; });
  return yes;
}
}  // namespace

namespace {
// A wait's allowance on a machine busy with other work: the program (built with the sanitizers)
// gets a share of the processors, so what takes seconds alone takes that many times longer.
// The allowance grows with the load per processor, never shrinks, and stays bounded.
int ScaledToLoad(int ms) {
  double load = 0;
  const double processors = std::max(1u, std::thread::hardware_concurrency());
  if (::getloadavg(&load, 1) != 1) return ms;
  const double factor = std::clamp(load / processors, 1.0, 4.0);
  return static_cast<int>(ms * factor);
}

// The test runner's time for a walk when it names none: the walks' entries give 300 s.
constexpr int kRunnerSeconds = 300;
// Of it, what the display's start takes before the process starts, and what ending the
// program, reporting and tearing down take after the walk's last wait.
constexpr std::chrono::seconds kBeforeStart{10};
constexpr std::chrono::seconds kAfterWalk{30};
// And what the report of a held walk takes: the debugger's look at the program's thread.
constexpr std::chrono::seconds kReport{30};

Steady::time_point gNearerEnd = Steady::time_point::max();

std::string Seconds(int ms) {
  std::ostringstream out;
  out.precision(ms < 10000 ? 2 : 3);
  out << ms / 1000.0 << " s";
  return out.str();
}

// Each kind of wait (in the order of Wait): its name in a message, and its allowance on a
// machine with nothing else to do.
struct WaitKind {
  const char* name;
  int ms;
};
constexpr WaitKind kWaitKinds[] = {
    {"a glance", 3000}, {"a moment", 8000}, {"a step", 20000}, {"an instrument's work", 60000},
    {"a run", 120000},
};
const WaitKind& KindOf(Wait kind) {
  return kWaitKinds[static_cast<std::size_t>(kind)];
}
}  // namespace

Steady::time_point Deadline() {
  int seconds = kRunnerSeconds;
  if (const char* given = std::getenv("FLUXORA_WALK_SECONDS")) seconds = std::atoi(given);
  if (seconds <= 0) seconds = kRunnerSeconds;
  return kStarted + std::chrono::seconds(seconds) - kBeforeStart - kReport;
}

Steady::time_point WalkEnd() {
  return std::min(Deadline() - kAfterWalk, gNearerEnd);
}

NearerEnd::NearerEnd(std::chrono::milliseconds left) : previous_(gNearerEnd) {
  gNearerEnd = std::min(gNearerEnd, Steady::now() + left);
}

NearerEnd::~NearerEnd() {
  gNearerEnd = previous_;
}

namespace {
// A wait's allowance for its kind on this machine now, before the walk's end cuts it.
int FullAllowance(Wait kind) {
  return ScaledToLoad(KindOf(kind).ms);
}

int CutToWalkEnd(int ms) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(WalkEnd() - Steady::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, ms));
}
}  // namespace

int Allowance(Wait kind) {
  return CutToWalkEnd(FullAllowance(kind));
}

std::string WhereTheWalkIs() {
  Where& w = where();
  const std::lock_guard<std::mutex> lock(w.mutex);
  if (w.line.empty()) return "before its first step";
  const auto held =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - w.since).count();
  std::string out = "at " + w.line;
  if (!w.step.empty()) out += ", " + w.step;
  if (!w.waitingFor.empty()) out += ", waiting for " + w.waitingFor;
  return out + ", for " + Seconds(static_cast<int>(held));
}

void User::waitFor(const std::function<bool()>& pred, const std::string& what, Wait kind,
                   std::source_location at) {
  const Doing doing(at, "wait");
  const int full = FullAllowance(kind);
  const int ms = CutToWalkEnd(full);
  const auto end = Steady::now() + std::chrono::milliseconds(ms);
  std::string before;
  {
    const std::lock_guard<std::mutex> lock(where().mutex);
    before = std::exchange(where().waitingFor, what);
  }
  // The screen as it is at each look of the user's, besides the watch's own.
  const bool came = WaitOnProgram(
      [&] {
        if (gWatch) gWatch->look();
        return pred();
      },
      end);
  {
    const std::lock_guard<std::mutex> lock(where().mutex);
    where().waitingFor = before;
  }
  if (came) return;
  if (ms < full) Stop("waited " + Seconds(ms) + " for " + what + ", to the walk's own end");
  Stop("waited " + Seconds(ms) + " (" + KindOf(kind).name + "'s allowance) for " + what);
}

namespace {
// A window the program asked to minimise that the window manager has not taken off the screen
// yet: one it still shows. Without a window manager nothing takes it off.
bool MinimiseUnanswered() {
  if (!User::windowManaged()) return false;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const QWindow* handle = top->windowHandle();
    if (top->isVisible() && top->isMinimized() && handle && handle->isExposed()) return true;
  }
  return false;
}
}  // namespace

void User::settle(std::source_location at) {
  // Once the event loop has run what the last step set off, twice over: a step's events may
  // post more.
  const Doing doing(at, "settle");
  int idle = 0;
  waitFor([&] { return ++idle > 2; }, "the program to settle", Wait::Step);
  awaitWindowManager();
  lookAtNewWindows();
}

void User::awaitWindowManager() {
  // A user sees a window minimised go before moving on. The window manager answers in its own
  // time, and twm lays the window's icon where the pointer is then: the walk moving the pointer
  // before it answered would find the icon over what it points at next (a menu of the bar).
  waitFor([] { return !MinimiseUnanswered(); }, "the window manager to minimise the windows asked",
          Wait::Step);
}

void User::waitForControl(const Find& f, Wait kind, std::source_location at) {
  const Doing doing(at, "wait for " + f.describe());
  waitFor(
      [&] {
        QWidget* w = Locate(f);
        return w && w->isEnabled();
      },
      f.describe() + " to show, enabled", kind);
  lookAtWindowOf(f);
}

QWidget* WindowOf(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
  }
  return nullptr;
}

namespace {
// The windows the walk has looked at, each as it opened (a window closed and opened again is
// another).
std::vector<QPointer<QWidget>>& WindowsLookedAt() {
  static std::vector<QPointer<QWidget>> seen;
  return seen;
}

bool LookedAt(const QWidget* window) {
  for (const QPointer<QWidget>& seen : WindowsLookedAt())
    if (seen == window) return true;
  return false;
}

// The windows on the screen: those of their own (menus, lists and tips aside) and those of the
// main window's working area.
std::vector<QWidget*> WindowsShown() {
  std::vector<QWidget*> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->isMinimized()) continue;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    shown.push_back(top);
    for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>()) {
      if (sub->isVisible() && !sub->isMinimized() && sub->widget()) shown.push_back(sub->widget());
    }
  }
  return shown;
}
}  // namespace

void User::lookAtWindowOf(const Find& f) {
  // Seen by the look that follows the settling.
  if (Gui<bool>([&f] { return !LookedAt(WindowOf(Locate(f))); })) settle();
}

void User::lookAtNewWindows() {
  const std::string faults = Gui<std::string>([] {
    std::string found;
    for (QWidget* window : WindowsShown()) {
      if (LookedAt(window)) continue;
      WindowsLookedAt().emplace_back(window);
      std::vector<std::string> faults = fxtest::UnintendedLayoutFaults(*window);
      // The main window's toolbars change with the window shown in its working area.
      if (qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (app::startMDI* main = app::startMDI::instance()) {
          for (const std::string& fault : fxtest::UnintendedLayoutFaults(*main))
            faults.push_back("the main window: " + fault);
        }
      }
      if (faults.empty()) continue;
      found +=
          "\n" + describe(window).toStdString() + " opened with what a user cannot read or hit:";
      for (const std::string& fault : faults) found += "\n  " + fault;
    }
    return found;
  });
  if (!faults.empty()) Stop(faults.substr(1));
}

QMenuBar* BarOf(const QString& window) {
  if (window.isEmpty()) {
    app::startMDI* main = app::startMDI::instance();
    return main ? main->menuBar() : nullptr;
  }
  QWidget* w = Locate(Find::Named(window));
  if (!w) w = Locate(Find{{}, {}, window, {}});
  if (!w) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && (top->objectName() == window || Plain(top->windowTitle()) == window))
        w = top;
  }
  if (!w) return nullptr;
  for (QMenuBar* bar : w->findChildren<QMenuBar*>())
    if (bar->isVisible()) return bar;
  return nullptr;
}

namespace {
// The visible window of its own (not one of the main window's area) by object name or title.
QWidget* TopWindowFor(const QString& window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && isWindowFor(w, window)) return w;
  return nullptr;
}

// The window's title as a user reads it.
std::string TitleOf(const QPointer<QWidget>& window) {
  return Gui<std::string>(
      [&window] { return window ? Plain(window->windowTitle()).toStdString() : "a window gone"; });
}

// Asks the window to close as its frame's close box does: the window manager's request reaches
// the window as a close from outside the program; a question it asks leaves the walk free to
// answer it.
void AskToClose(const QPointer<QWidget>& window) {
  Post([window] {
    if (window && window->windowHandle()) window->windowHandle()->close();
  });
}

// A menu that did not open when its title or item was clicked (a popup closed by a window that
// took the focus meanwhile): the user clicks through the menu again.
struct MenuNotOpen : WalkStopped {
  using WalkStopped::WalkStopped;
};
}  // namespace

void User::menu(const QStringList& path, const QString& window, std::source_location at) {
  const Doing doing(at, "menu " + path.join(QStringLiteral(" > ")).toStdString());
  for (int attempt = 1;; ++attempt) {
    try {
      menuOnce(path, window);
      return;
    } catch (const MenuNotOpen&) {
      if (attempt == 3) throw;
      Post([] {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      });
      settle();
    }
  }
}

void User::menuOnce(const QStringList& path, const QString& window) {
  require(!path.isEmpty(), "an empty menu path");
  QPointer<QMenu> open;
  waitFor(
      [&] {
        QMenuBar* bar = BarOf(window);
        if (!bar) return false;
        for (QAction* a : bar->actions()) {
          if (a->isVisible() && a->isEnabled() && Plain(a->text()) == Plain(path[0]) && a->menu())
            return true;
        }
        return false;
      },
      "the menu " + path[0].toStdString() + " in the menu bar, enabled");
  clickBarItem(path[0], window);
  try {
    waitFor(
        [&] {
          QMenuBar* bar = BarOf(window);
          if (!bar) return false;
          for (QAction* a : bar->actions()) {
            if (Plain(a->text()) == Plain(path[0]) && a->menu() && a->menu()->isVisible()) {
              open = a->menu();
              return true;
            }
          }
          return false;
        },
        "the menu " + path[0].toStdString() + " to open", Wait::Glance);
  } catch (const WalkStopped& e) {
    throw MenuNotOpen(e.what());
  }
  for (int i = 1; i < path.size(); ++i) {
    const QString item = path[i];
    const bool last = i + 1 == path.size();
    try {
      waitFor(
          [&] {
            if (!open) return false;
            for (QAction* a : open->actions())
              if (a->isVisible() && a->isEnabled() && Plain(a->text()) == Plain(item)) return true;
            return false;
          },
          "the item " + item.toStdString() + " in its menu, enabled");
    } catch (const WalkStopped& stopped) {
      const QString items = Gui<QString>([&] {
        QStringList out;
        if (open) {
          for (QAction* a : open->actions())
            if (a->isVisible() && !a->isSeparator())
              out << Plain(a->text()) + (a->isEnabled() ? "" : " (greyed)");
        }
        return out.join(", ");
      });
      throw WalkStopped(std::string(stopped.what()) + "; it offers " + items.toStdString());
    }
    QPointer<QMenu> submenu;
    OnGui([&] {
      for (QAction* a : open->actions())
        if (Plain(a->text()) == Plain(item)) submenu = a->menu();
    });
    const auto itemAt = [item](QWidget* w) {
      auto* menu = static_cast<QMenu*>(w);
      for (QAction* a : menu->actions())
        if (Plain(a->text()) == Plain(item)) return menu->actionGeometry(a).center();
      return QPoint();
    };
    try {
      reach([open]() -> QWidget* { return open && open->isVisible() ? open.data() : nullptr; },
            itemAt, "the item " + item.toStdString() + " of its menu");
    } catch (const WalkStopped& e) {
      // A menu closed meanwhile (a window that took the focus) is opened again.
      if (!Gui<bool>([&] { return open && open->isVisible(); })) throw MenuNotOpen(e.what());
      throw;
    }
    // The click lands only on a menu still open under the item: one that closed between the
    // look and the click (a window that took the focus) is opened again, never clicked through.
    // A menu takes a command's item by closing; one still open a while after the click did not
    // take it (a busy display), and the user clicks again.
    enum Click : int { Pending, Landed, Missed };
    for (int tries = 1;; ++tries) {
      const auto click = std::make_shared<std::atomic<int>>(Pending);
      Post([open, itemAt, click] {
        if (!open || !open->isVisible()) {
          *click = Missed;
          return;
        }
        const QPoint at = itemAt(open);
        if (QApplication::widgetAt(open->mapToGlobal(at)) != open.data()) {
          *click = Missed;
          return;
        }
        *click = Landed;  // before the click: the item's command may run a dialog of its own
        QTest::mouseMove(open, at);
        clickAt(open, at);
      });
      waitFor([&] { return *click != Pending; }, "the click on " + item.toStdString());
      if (*click == Missed)
        throw MenuNotOpen(Here() + "the menu closed before its item " + item.toStdString() +
                          " was clicked");
      if (!last || tries == 3) break;
      try {
        waitFor([&] { return !open || !open->isVisible(); },
                "the menu to take its item " + item.toStdString(), Wait::Glance);
        break;
      } catch (const WalkStopped&) {
        reach([open]() -> QWidget* { return open && open->isVisible() ? open.data() : nullptr; },
              itemAt, "the item " + item.toStdString() + " of its menu");
      }
    }
    if (!last) {
      require(submenu != nullptr, item.toStdString() + " opens no menu");
      try {
        waitFor([&] { return submenu && submenu->isVisible(); },
                "the menu " + item.toStdString() + " to open", Wait::Glance);
      } catch (const WalkStopped& e) {
        throw MenuNotOpen(e.what());
      }
      open = submenu;
    }
  }
}

void User::menuItem(const QString& item, const QString& window, std::source_location at) {
  const Doing doing(at, "menu " + item.toStdString());
  waitFor(
      [&] {
        QMenuBar* bar = BarOf(window);
        if (!bar) return false;
        for (QAction* a : bar->actions())
          if (a->isVisible() && a->isEnabled() && Plain(a->text()) == Plain(item)) return true;
        return false;
      },
      "the item " + item.toStdString() + " in the menu bar, enabled");
  clickBarItem(item, window);
}

void User::clickBarItem(const QString& item, const QString& window) {
  const auto itemAt = [item](QWidget* w) {
    auto* bar = static_cast<QMenuBar*>(w);
    for (QAction* a : bar->actions())
      if (a->isVisible() && Plain(a->text()) == Plain(item)) return bar->actionGeometry(a).center();
    return QPoint();
  };
  const auto bar = [window]() -> QWidget* { return BarOf(window); };
  // The pointer moves only once the window manager has done what the last step asked.
  awaitWindowManager();
  reach(bar, itemAt, "the menu " + item.toStdString() + " in the menu bar");
  // The user's pointer goes to the menu before the click: a window manager whose focus follows
  // the pointer hands the focus over on the way there, not once the menu is open (a change of
  // the active window closes an open menu).
  Post([bar, itemAt] {
    if (QWidget* b = bar()) QCursor::setPos(b->mapToGlobal(itemAt(b)));
  });
  waitFor(
      [&] {
        QWidget* b = bar();
        return b && QCursor::pos() == b->mapToGlobal(itemAt(b));
      },
      "the pointer on the menu " + item.toStdString(), Wait::Moment);
  settle();
  Post([bar, itemAt] {
    if (QWidget* b = bar()) clickAt(b, itemAt(b));
  });
}

void User::reach(const std::function<QWidget*()>& control,
                 const std::function<QPoint(QWidget*)>& at, const std::string& what) {
  OnGui([&] {
    if (QWidget* w = control()) scrollIntoSight(w);
  });
  // A window just shown or raised is on the screen once the display has drawn it, and the
  // program's splash goes after its few seconds: the user looks again for a while before calling
  // the control out of reach.
  QString cover;
  try {
    waitFor(
        [&] {
          QWidget* w = control();
          cover = w ? unreachable(w, at(w)) : QStringLiteral("nothing");
          return cover.isEmpty();
        },
        what + " in reach", Wait::Moment);
  } catch (const WalkStopped&) {
    Stop(what + " is out of the user's reach: under its point lies " + cover.toStdString() +
         "; the windows:\n" + windows());
  }
}

void User::click(const Find& f, std::source_location at) {
  const Doing doing(at, "click " + f.describe());
  waitForControl(f);
  reach([f] { return Locate(f); }, centre, f.describe());
  requireFit([f] { return Locate(f); }, f.describe());
  Post([f] {
    if (QWidget* w = Locate(f)) clickAt(w, centre(w));
  });
}

void User::see(const Find& f, std::source_location at) {
  const Doing doing(at, "look at " + f.describe());
  waitFor([&] { return Locate(f) != nullptr; }, f.describe() + " to show");
  lookAtWindowOf(f);
  reach([f] { return Locate(f); }, [](QWidget* w) { return w->rect().center(); }, f.describe());
}

void User::doubleClick(const Find& f, std::source_location at) {
  const Doing doing(at, "double-click " + f.describe());
  waitForControl(f);
  reach([f] { return Locate(f); }, centre, f.describe());
  requireFit([f] { return Locate(f); }, f.describe());
  Post([f] {
    if (QWidget* w = Locate(f)) clickAt(w, centre(w), true);
  });
}

void User::tick(const Find& f, bool on, std::source_location at) {
  const Doing doing(at, (on ? "tick " : "clear ") + f.describe());
  waitForControl(f);
  const bool checked = Gui<bool>([&] {
    auto* b = qobject_cast<QAbstractButton*>(Locate(f));
    return b && b->isChecked();
  });
  if (checked != on) click(f);
  waitFor(
      [&] {
        auto* b = qobject_cast<QAbstractButton*>(Locate(f));
        return b && b->isChecked() == on;
      },
      f.describe() + (on ? " to be ticked" : " to be cleared"), Wait::Moment);
}

void User::type(const Find& f, const QString& text, bool enter, std::source_location at) {
  const Doing doing(at, "type \"" + text.toStdString() + "\" into " + f.describe());
  // The box takes the focus from the user's click, and the keys go where the focus is.
  click(f);
  waitFor([&] { return hasFocus(Locate(f)); }, f.describe() + " to take the focus from the click",
          Wait::Moment);
  Post([f, text, enter] {
    QWidget* focus = focusOf(Locate(f));
    if (!focus) return;
    // What the box holds selected with the editing keys every box takes.
    QTest::keyClick(focus, Qt::Key_End);
    QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(focus, text);
    if (enter) QTest::keyClick(focus, Qt::Key_Return);
  });
  // The keys are in before the walk goes on.
  OnGui([] {});
}

void User::key(const Find& f, int k, Qt::KeyboardModifiers mods, std::source_location at) {
  const Doing doing(at, "a key in " + f.describe());
  waitForControl(f);
  waitFor([&] { return hasFocus(Locate(f)); }, f.describe() + " to have the focus", Wait::Moment);
  Post([f, k, mods] {
    if (QWidget* focus = focusOf(Locate(f))) QTest::keyClick(focus, static_cast<Qt::Key>(k), mods);
  });
}

void User::choose(const Find& f, const QString& item, std::source_location at) {
  const Doing doing(at, "choose " + item.toStdString() + " in " + f.describe());
  waitForControl(f);
  const int index = Gui<int>([&] {
    auto* box = qobject_cast<QComboBox*>(Locate(f));
    if (!box) return -2;
    for (int i = 0; i < box->count(); ++i)
      if (Plain(box->itemText(i)) == Plain(item)) return i;
    return -1;
  });
  require(index >= 0, f.describe() + " offers no item " + item.toStdString());
  const auto box = [f] { return qobject_cast<QComboBox*>(Locate(f)); };
  if (Gui<bool>([&] { return box() && box()->currentIndex() == index; })) return;
  // The list opens at the user's click, and the user clicks the item in it.
  click(f);
  waitFor([&] { return box() && box()->view()->isVisible(); }, f.describe() + " to open its list",
          Wait::Moment);
  // A list takes no click in the moment after it opens (a double click's time).
  pause(QApplication::doubleClickInterval() + 200);
  const auto list = [box]() -> QWidget* { return box() ? box()->view()->viewport() : nullptr; };
  const auto itemAt = [box, index](QWidget*) {
    QComboBox* b = box();
    if (!b) return QPoint();
    const QModelIndex entry = b->model()->index(index, b->modelColumn(), b->rootModelIndex());
    b->view()->scrollTo(entry);
    return b->view()->visualRect(entry).center();
  };
  reach(list, itemAt, "the item " + item.toStdString() + " of " + f.describe());
  Post([list, itemAt] {
    if (QWidget* v = list()) clickAt(v, itemAt(v));
  });
  waitFor(
      [&] {
        auto* box = qobject_cast<QComboBox*>(Locate(f));
        return box && box->currentIndex() == index;
      },
      f.describe() + " to show " + item.toStdString(), Wait::Moment);
}

void User::clickCell(const Find& table, int row, int column, bool twice) {
  waitForControl(table);
  const auto cells = [table]() -> QWidget* {
    auto* t = qobject_cast<QTableWidget*>(Locate(table));
    return t ? t->viewport() : nullptr;
  };
  const auto cellAt = [table, row, column](QWidget*) {
    auto* t = qobject_cast<QTableWidget*>(Locate(table));
    if (!t) return QPoint();
    const QModelIndex cell = t->model()->index(row, column);
    t->scrollTo(cell);
    return t->visualRect(cell).center();
  };
  reach(cells, cellAt,
        table.describe() + " cell " + std::to_string(row) + "," + std::to_string(column));
  Post([cells, cellAt, twice] {
    QWidget* v = cells();
    if (!v) return;
    clickAt(v, cellAt(v));
    if (twice) clickAt(v, cellAt(v), true);
  });
  OnGui([] {});
}

void User::typeCell(const Find& table, int row, int column, const QString& text,
                    std::source_location at) {
  const Doing doing(at, "type \"" + text.toStdString() + "\" into " + table.describe() + " cell " +
                            std::to_string(row) + "," + std::to_string(column));
  clickCell(table, row, column, false);
  waitFor([&] { return hasFocus(Locate(table)); },
          table.describe() + " to take the focus from the click", Wait::Moment);
  Post([table, text] {
    // The first key opens the cell's box, which takes the focus and the rest.
    QWidget* t = Locate(table);
    if (QWidget* focus = focusOf(t)) QTest::keyClicks(focus, text.left(1));
    QWidget* box = focusOf(t);
    if (!box) return;
    if (text.size() > 1) QTest::keyClicks(box, text.mid(1));
    QTest::keyClick(box, Qt::Key_Return);
  });
  OnGui([] {});
}

void User::doubleClickCell(const Find& table, int row, int column, std::source_location at) {
  const Doing doing(at, "double-click " + table.describe() + " cell " + std::to_string(row) + "," +
                            std::to_string(column));
  clickCell(table, row, column, true);
}

void User::drag(const Find& f, QPoint from, QPoint to, std::source_location at) {
  const Doing doing(at, "drag across " + f.describe());
  waitForControl(f);
  reach([f] { return Locate(f); }, [from](QWidget*) { return from; }, f.describe());
  reach([f] { return Locate(f); }, [to](QWidget*) { return to; }, f.describe());
  Post([f, from, to] {
    QWidget* w = Locate(f);
    if (!w) return;
    const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
      QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held,
                        Qt::NoModifier);
      QApplication::sendEvent(w, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 8; ++step)
      send(QEvent::MouseMove, from + (to - from) * step / 8, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  });
  OnGui([] {});
}

bool User::windowManaged() {
  const char* wm = std::getenv("FLUXORA_WALK_WM");
  return wm && std::string(wm) != "none";
}

void User::closeBox(const QString& window, std::source_location at) {
  const Doing doing(at, "the close box of " + window.toStdString());
  require(windowManaged(), "no window manager frames " + window.toStdString() + ": no close box");
  QPointer<QWidget> top;
  waitFor([&] { return (top = TopWindowFor(window)) != nullptr; },
          window.toStdString() + " to show");
  AskToClose(top);
}

void User::clickArriving(const Find& f, std::source_location at) {
  const Doing doing(at, "click " + f.describe() + " on arriving");
  if (!windowManaged()) return click(f, at);
  waitForControl(f);
  reach([f] { return Locate(f); }, centre, f.describe());
  requireFit([f] { return Locate(f); }, f.describe());
  // On the way the pointer leaves the program's windows, and the program its focus: a moment
  // to see it gone, where a window of the program does not take it straight back.
  display::FocusToBackground();
  try {
    waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
            "the program to lose the focus", Wait::Glance);
  } catch (const WalkStopped&) {
  }
  struct Target {
    unsigned long window = 0;
    QPoint local, global;
  };
  const Target target = Gui<Target>([&f] {
    QWidget* w = Locate(f);
    if (!w || !w->window()->windowHandle()) return Target{};
    QWidget* top = w->window();
    // The display counts in its own pixels.
    const qreal ratio = top->windowHandle()->devicePixelRatio();
    const QPoint c = centre(w);
    return Target{static_cast<unsigned long>(top->winId()), w->mapTo(top, c) * ratio,
                  w->mapToGlobal(c) * ratio};
  });
  require(target.window != 0, f.describe() + " has no window of the display");
  display::ClickThenFocus(target.window, target.local.x(), target.local.y(), target.global.x(),
                          target.global.y());
}

void User::focus(const QPointer<QWidget>& window, std::source_location at) {
  const Doing doing(at, "give the focus to " + TitleOf(window));
  Post([window] {
    if (window) window->activateWindow();
  });
  waitFor([&] { return window && QApplication::activeWindow() == window; },
          "the window to have the focus", Wait::Moment);
}

void User::closeBox(const QPointer<QWidget>& window, std::source_location at) {
  const Doing doing(at, "the close box of " + TitleOf(window));
  require(windowManaged(), "no window manager frames the window: no close box");
  AskToClose(window);
}

void User::focus(const QString& window, std::source_location at) {
  const Doing doing(at, "give the focus to " + window.toStdString());
  QPointer<QWidget> top;
  waitFor([&] { return (top = TopWindowFor(window)) != nullptr; },
          window.toStdString() + " to show");
  focus(top, at);
}

void User::glanceAtMenu(const QString& title, const QString& window, std::source_location at) {
  const Doing doing(at, "open and close the menu " + title.toStdString());
  for (int attempt = 1;; ++attempt) {
    clickBarItem(title, window);
    try {
      waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
              "the menu " + title.toStdString() + " to open", Wait::Glance);
      break;
    } catch (const WalkStopped&) {
      // A menu closed at once by a window that took the focus meanwhile is opened again.
      if (attempt == 3) throw;
      settle();
    }
  }
  Post([] {
    if (QWidget* popup = QApplication::activePopupWidget())
      QTest::keyClick(popup, Qt::Key_Escape);
  });
  waitFor([] { return QApplication::activePopupWidget() == nullptr; },
          "the menu " + title.toStdString() + " to close", Wait::Moment);
}

void User::escape(const QPointer<QWidget>& window, std::source_location at) {
  const Doing doing(at, "Escape");
  // The key goes to the window the user has been working in.
  focus(window);
  Post([window] {
    QWidget* w = window.data();
    if (!w) return;
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
  });
  OnGui([] {});
}

QString User::answer(const QString& button, Wait kind, std::source_location at) {
  const Doing doing(at, "answer " + button.toStdString());
  QString text;
  waitFor(
      [&] {
        const std::vector<platform::MessageDialog*> shown = ShownBoxes();
        if (shown.empty()) return false;
        text = shown.front()->text();
        return true;
      },
      "a message box", kind);
  // Looked at as it opened.
  settle();
  const auto buttonOf = [button]() -> QWidget* {
    for (platform::MessageDialog* box : ShownBoxes()) {
      for (QAbstractButton* b : box->buttons())
        if (Plain(b->text()) == Plain(button)) return b;
    }
    return nullptr;
  };
  require(Gui<bool>([&] { return buttonOf() != nullptr; }),
          "the message box \"" + text.toStdString() + "\" has no button " + button.toStdString());
  reach(buttonOf, centre, "the button " + button.toStdString() + " of the message box");
  requireFit(buttonOf, "the button " + button.toStdString() + " of the message box");
  Post([buttonOf] {
    if (QWidget* b = buttonOf()) clickAt(b, centre(b));
  });
  waitFor(
      [&] {
        for (platform::MessageDialog* box : ShownBoxes())
          if (box->text() == text) return false;
        return true;
      },
      "the message box to close", Wait::Moment);
  return text;
}

std::vector<QString> User::boxesShown() const {
  std::lock_guard<std::mutex> lock(boxesMutex());
  return boxes();
}

QString User::text(const Find& f, std::source_location at) {
  const Doing doing(at, "read " + f.describe());
  waitFor([&] { return Locate(f) != nullptr; }, f.describe() + " to show");
  lookAtWindowOf(f);
  return Gui<QString>([&] {
    QWidget* w = Locate(f);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return w ? w->windowTitle() : QString();
  });
}

bool User::visible(const Find& f) {
  return Gui<bool>([&] { return Locate(f) != nullptr; });
}

std::string User::windows() {
  return Gui<std::string>([] {
    std::ostringstream out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      const QRect g = top->frameGeometry();
      out << "  \"" << top->windowTitle().toStdString() << "\" " << top->objectName().toStdString()
          << " (" << top->metaObject()->className() << ") " << g.x() << ',' << g.y() << ' '
          << g.width() << 'x' << g.height() << (top->isModal() ? " modal" : "")
          << (top->isMinimized() ? " minimised" : "") << '\n';
    }
    return out.str();
  });
}

void User::pause(int ms, std::source_location at) {
  const Doing doing(at, "pause " + Seconds(ms));
  // A recording of the walk's length on the instrument's own time: nothing in the program tells
  // when it is long enough, so the walk waits for the time and looks at the screen meanwhile.
  const auto end = std::min(Steady::now() + std::chrono::milliseconds(ms), WalkEnd());
  WaitOnProgram(
      [] {
        if (gWatch) gWatch->look();
        return false;
      },
      end);
}

struct ScreenWatch::Impl : QObject {
  QTimer timer;
  ScreenWatch::Clock now;
  mutable std::mutex mutex;
  std::vector<std::string> outside;
  std::set<std::string> seen;
  // The windows beyond the screen at the last look, by window (a title may change while it stays
  // there): since when, and what they were seen as then (caption and class name each once).
  struct Beyond {
    QPointer<QWidget> window;
    Steady::time_point since;
    std::string key;
    std::string what;
  };
  std::map<const QWidget*, Beyond> beyond;
  std::vector<std::string> commas;
  std::set<std::string> commasSeen;
  int looks = 0;
  std::set<const QObject*> boxesSeen;

  void count(const Beyond& b) {
    if (seen.insert(b.key).second) outside.push_back(b.what);
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      if (auto* box = qobject_cast<platform::MessageDialog*>(o)) {
        if (boxesSeen.insert(box).second) {
          std::lock_guard<std::mutex> lock(boxesMutex());
          boxes().push_back(box->text());
        }
      }
    } else if (e->type() == QEvent::Destroy || e->type() == QEvent::Hide) {
      boxesSeen.erase(o);
    }
    return false;
  }
};

ScreenWatch::ScreenWatch(Clock now) : impl_(new Impl) {
  impl_->now = now ? std::move(now) : Clock([] { return Steady::now(); });
  gWatch = this;
  qApp->installEventFilter(impl_);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] { look(); });
  impl_->timer.start(50);
}

ScreenWatch::~ScreenWatch() {
  gWatch = nullptr;
  qApp->removeEventFilter(impl_);
  delete impl_;
}

void ScreenWatch::look() {
  // Every window's texts, a few times a second: enough to see what stays on the screen.
  if (impl_->looks++ % 8 == 0) lookForDecimalCommas();
  const Steady::time_point at = impl_->now();
  std::set<const QWidget*> beyondNow, insideNow;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // A window asked to be minimised stays on the screen where no window manager takes it
    // off: what counts is whether the display shows it.
    if (!top->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed()) continue;
    // Where one does, it shows an icon in its place: until the window is taken off, the frame
    // the program reads of it is the window manager's passing state (a size below nothing), as
    // it is while the window manager takes a window off or puts it back: no window is shown so.
    if (top->isMinimized() && User::windowManaged()) continue;
    if (top->windowType() == Qt::ToolTip || top->windowType() == Qt::Desktop) continue;
    QScreen* screen = top->screen();
    if (!screen) continue;
    // A maximised window fills the screen with its own area; where the window manager cannot
    // maximise (twm), its frame lies beyond the screen's edges, out of the program's hands.
    const QRect frame = top->isMaximized() ? top->geometry() : top->frameGeometry();
    if (frame.width() <= 0 || frame.height() <= 0) continue;
    if (screen->geometry().contains(frame)) {
      insideNow.insert(top);
      continue;
    }
    std::ostringstream what;
    const QString caption = top->windowTitle().isEmpty() ? top->objectName() : top->windowTitle();
    what << '"' << caption.toStdString() << "\" (" << top->metaObject()->className() << ") at "
         << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height()
         << " on a screen of " << screen->geometry().width() << 'x' << screen->geometry().height();
    const std::string key = caption.toStdString() + top->metaObject()->className();
    beyondNow.insert(top);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const auto [it, first] = impl_->beyond.try_emplace(top, Impl::Beyond{top, at, key, {}});
    // Another window made where a closed one was: that one was beyond the screen to its end.
    if (!it->second.window) {
      impl_->count(it->second);
      it->second = Impl::Beyond{top, at, key, {}};
    }
    it->second.key = key;
    it->second.what = what.str();
    if (at - it->second.since >= kStays) impl_->count(it->second);
  }
  // Only a window seen back inside the screen within kStays passed through its frame: one
  // closed, hidden or no longer shown meanwhile was beyond the screen at its last look.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::erase_if(impl_->beyond, [&](const auto& b) {
    if (b.second.window && beyondNow.contains(b.first)) return false;
    if (!b.second.window || !insideNow.contains(b.first)) impl_->count(b.second);
    return true;
  });
}

namespace {
// Every text a control shows: its caption or contents, a window's title, the entries of a list
// or a table, the tick labels of a graph.
QStringList TextsShown(QWidget* w) {
  QStringList texts;
  if (w->isWindow()) texts << w->windowTitle();
  if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
  else if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    const QAbstractItemModel* model = view->model();
    // The rows a window shows at once, not a whole data set.
    for (int r = 0; model && r < std::min(model->rowCount(), 200); ++r)
      for (int c = 0; c < std::min(model->columnCount(), 50); ++c)
        texts << model->index(r, c).data(Qt::DisplayRole).toString();
    if (auto* table = qobject_cast<QTableView*>(w)) {
      for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
        if (!header->isVisible() || !model) continue;
        const int n = std::min(header->count(), 200);
        for (int i = 0; i < n; ++i)
          texts << model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
      }
    }
  } else if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
    for (QCPAxisRect* rect : plot->axisRects())
      for (QCPAxis* axis : rect->axes())
        if (axis->visible() && axis->tickLabels())
          for (const QString& tick : axis->tickVectorLabels()) texts << tick;
  }
  return texts;
}
}  // namespace

void ScreenWatch::lookForDecimalCommas() {
  // In a session whose own mark is the comma, every number the program shows still has the point
  // (the mark the boxes read back, the files and the instruments use).
  if (QLocale().decimalPoint() != QStringLiteral(",")) return;
  static const QRegularExpression comma(QStringLiteral(R"((?<![\w.,])\d+,\d+(?![\w,]))"));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    std::vector<QWidget*> shown{top};
    for (QWidget* w : top->findChildren<QWidget*>()) shown.push_back(w);
    const QString caption = top->windowTitle().isEmpty() ? top->objectName() : top->windowTitle();
    for (QWidget* w : shown) {
      if (!w->isVisible()) continue;
      for (const QString& text : TextsShown(w)) {
        if (text.isEmpty() || !comma.match(text).hasMatch()) continue;
        const std::string what = '"' + text.toStdString() + "\" (" +
                                 w->objectName().toStdString() + ") in \"" +
                                 caption.toStdString() + '"';
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->commasSeen.insert(what).second) impl_->commas.push_back(what);
      }
    }
  }
}

std::vector<std::string> ScreenWatch::decimalCommas() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->commas;
}

std::vector<std::string> ScreenWatch::outside() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<std::string> seen = impl_->outside;
  std::set<std::string> still;
  for (const auto& [window, b] : impl_->beyond)
    if (!impl_->seen.contains(b.key) && still.insert(b.key).second) seen.push_back(b.what);
  return seen;
}

}  // namespace walk
