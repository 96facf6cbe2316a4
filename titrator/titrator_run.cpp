#include "titrator/titrator_run.h"

#include <cmath>
#include <optional>
#include <utility>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "titrator/line_checks.h"
#include "titrator/run_events.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace titrator {
namespace {

bool warn(const std::string& text) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                   ucn::MixerName());
  return false;
}

std::string number(double v) {
  return std::to_string(static_cast<long long>(v));
}

}  // namespace

TitratorRun::TitratorRun(ucn::ShotController* shots) : shots_(shots) {
  compile = [this](const ucn::PhaseCells& cells, std::int16_t rows, std::int16_t cols) {
    // The line's download goes on only while the run's turn lasts: after a Stop (or once the run
    // has gone) nothing more of it is sent.
    return shots_ && ucn::CompileAndLoadProgram(*shots_, cells, rows, cols,
                                                ucn::ProgramGridView{}, "1(1:20)", core::kTrue,
                                                core::kFalse, life_.whileHere());
  };
  waitTenths = [](std::int16_t n) { ucn::WaitTenths(n); };
}

TitratorRun::~TitratorRun() {
  // A run that goes while its lines are fired leaves no shot of its own running and the
  // controller out of automatic mode, as Stop does, without waiting: nothing of the run is told
  // any more.
  if ((!TimerEnabled && !Stopping) || !shots_) return;
  if (shots_->running()) shots_->raiseStopRequest();
  if (shots_->autoMode()) shots_->raiseLeaveAutoRequest();
}

bool TitratorRun::BuildShotProgram(std::int16_t L, ucn::PhaseCells& cells) {
  const TitratorGrid& g = gTitratorGrid;
  if (!(L > 0 && L < kGridRows && L <= gTitratorLineCount)) {
    return warn("Invalid Titrator line :" + MsgNumber(L) + " !");
  }
  const int N = std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions);
  const bool stopped = ucn::gMixerModel >= 0 && ucn::gMixerModel < ucn::kMixerModelCount &&
                       ucn::gMixerModels[static_cast<std::size_t>(ucn::gMixerModel)].kind == "S";
  for (auto& row : cells) {
    for (auto& c : row) c.clear();
  }
  for (int p = 1; p <= ucn::kPhaseCount; ++p) {
    cells[static_cast<std::size_t>(N + 2)][static_cast<std::size_t>(p)] = stopped ? "Off" : "Waste";
    cells[static_cast<std::size_t>(N + 3)][static_cast<std::size_t>(p)] = "Off";
  }
  const double v1 = SafeVal(g.at(L, 2));
  const double vb = gSyr2As1 ? v1 : SafeVal(g.at(L, g.volumeBCol()));
  const TitratorSteps& s = gTitratorSteps;
  const int count = std::clamp<int>(s.StepCount, 0, kMaxSteps);
  for (int j = 1; j <= count; ++j) {
    const int a = s.StepAction[static_cast<std::size_t>(j - 1)];
    const std::int32_t p = s.StepParam[static_cast<std::size_t>(j - 1)];
    auto& duration = cells[1][static_cast<std::size_t>(j)];
    const bool last = j == count;
    if (a > kTrigger) return warn("Step" + MsgNumber(j) + " invalid action !");
    if (a != kTrigger && !((a == kWait || a == kMeasure) && last) && p < 1) {
      return warn("Step" + MsgNumber(j) + " invalid Parameter !");
    }
    switch (a) {
      case kPullA:
      case kPushA:
      case kPullB:
      case kPushB: {
        const bool onA = a <= kPushA;
        const double v = onA ? v1 : vb;
        duration = core::FormatWithDot(v / p * 1000, "0.0");
        const double signedV = (a == kPullA || a == kPullB) ? -v : v;
        cells[static_cast<std::size_t>(onA ? 2 : N + 1)][static_cast<std::size_t>(j)] =
            core::FormatWithDot(signedV, "0.0##");
        break;
      }
      case kWait:
      case kMeasure:
        if (!last) duration = core::FormatWithDot(static_cast<double>(p) * 1000, "0.0");
        break;
      case kTrigger:
        duration = "1.0";
        cells[static_cast<std::size_t>(stopped ? N + 2 : N + 3)][static_cast<std::size_t>(j)] =
            "On";
        break;
      default:
        break;
    }
  }
  return true;
}

bool TitratorRun::ShotLine(std::int16_t L) {
  ucn::PhaseCells cells;
  if (!BuildShotProgram(L, cells)) return false;
  if (!shots_) return warn(kNoControllerText);
  if (shots_->running())
    return warn("The UCN is still running (previous line shot not finished) !");
  const int N = std::clamp<int>(ucn::gSyringeCount, 1, ucn::kMaxPositions);
  // The download and the wait after it let events run: the run may go in them, or be stopped
  // (false: nothing is fired, and the tick sees its turn over).
  const std::optional<bool> compiled = life_.call([&] {
    return compile(cells, static_cast<std::int16_t>(N + 4),
                   static_cast<std::int16_t>(gTitratorSteps.StepCount + 1));
  });
  if (!compiled || !*compiled) return false;
  if (!life_.call([&] { waitTenths(6); })) return false;
  if (!shots_->autoMode()) {
    return warn("Line " + MsgNumber(L) + ": can not switch to Automatic mode !");
  }
  if (shots_->shotsLeft() > 0) {
    shots_->fireArmedSequence();
    return true;
  }
  return warn("No shot avaliable !");
}

void TitratorRun::IncCurLine() {
  if (RepeatLine >= GetRepeatNb(gTitratorGrid, CurLine)) {
    RepeatLine = 1;
    ++CurLine;
  } else {
    ++RepeatLine;
  }
}

double TitratorRun::ShotTime(std::int16_t line, std::int16_t repeat) const {
  const TitratorGrid& g = gTitratorGrid;
  if (line < 1 || line > kLastLine) return 0;
  const double start = MinSecTextToSeconds(g.at(line, 1));
  if (repeat <= 1) return start;
  const std::int32_t d = GetRepeatNb(g, line);
  double next = 0;
  if (line >= gTitratorLineCount || line >= kLastLine) {
    // The last line: its repeats spread over its own period, read from the check.
    const double vA = SafeVal(g.at(line, 2));
    const double vB = gSyr2As1 ? vA : SafeVal(g.at(line, g.volumeBCol()));
    next = start + static_cast<double>(SimulateShot(vA, vB).period) * d;
  } else {
    next = MinSecTextToSeconds(g.at(line + 1, 1));
  }
  return core::RoundHalfEven((next - start) / d * (repeat - 1) + start);
}

std::int64_t TitratorRun::nowMs() const {
  return (clock_ ? *clock_ : platform::SteadyClock()).nowMs();
}

bool TitratorRun::controllerBusy() const {
  return shots_ && (shots_->running() || shots_->autoMode());
}

void TitratorRun::shotFailed() {
  TimerEnabled = false;
  TimerBusy = false;
}

void TitratorRun::tick() {
  if (TimerBusy) return;
  // Stop, or Stop then Run, while a call below lets events run: the tick ends there, and the
  // new run's ticks take its lines from the first.
  const platform::RunBusy busy = life_.busy(TimerBusy);
  // The window's handlers, the shot's download and its messages let events run: the window may
  // close and delete the run in any of them.
  const auto shown = [this](const std::function<void()>& handler) {
    return !handler || life_.call(handler);
  };
  if (CurLine == 1 && RepeatLine == 1) {
    if (!controllerBusy() && !PauseRequested) {
      pCurLine = "1";
      pRepeat = "1";
      if (selectLine && !life_.call([&] { selectLine(1); })) return;
      pRunTime = "0:0:0";
      ElapsedSeconds = 0;
      clockOriginMs_ = nowMs();
      HalfSecondToggle = false;
      if (!shown(panelsChanged)) return;
      const std::optional<bool> shot = life_.call([&] { return ShotLine(1); });
      if (!shot) return;
      if (!*shot) return shotFailed();
      IncCurLine();
    }
  } else {
    HalfSecondToggle = !HalfSecondToggle;
    // Whole seconds since the first shot, less the time held in pause: ticks skipped while a
    // shot is downloaded lose nothing.
    if (!Paused) ElapsedSeconds = std::floor(static_cast<double>(nowMs() - clockOriginMs_) / 1000);
    const double shot = ShotTime(CurLine, RepeatLine);
    const double guard = shot - 1;
    const auto whole = static_cast<long long>(ElapsedSeconds);
    pRunTime = number(whole / 3600) + ":" + number((whole % 3600) / 60) + ":" + number(whole % 60);
    if (!shown(panelsChanged)) return;
    if (!controllerBusy()) {
      if (PauseRequested) Paused = true;
      if (Paused) {
        // Held at the next shot, which fires on the first tick after Run resumes.
        ElapsedSeconds = shot;
        clockOriginMs_ = nowMs() - static_cast<std::int64_t>(shot * 1000);
      } else if (ElapsedSeconds >= shot && CurLine <= gTitratorLineCount) {
        pCurLine = number(CurLine);
        pRepeat = number(RepeatLine);
        if (!shown(panelsChanged)) return;
        if (selectLine && !life_.call([&] { selectLine(CurLine); })) return;
        const std::optional<bool> shot = life_.call([&] { return ShotLine(CurLine); });
        if (!shot) return;
        if (!*shot) return shotFailed();
        IncCurLine();
      }
    } else if (ElapsedSeconds >= guard) {
      if (shots_->running() && shots_->autoMode()) {
        shots_->raiseStopRequest();
      } else if (shots_->autoMode()) {
        shots_->raiseLeaveAutoRequest();
      }
    }
  }
  (void)updateStatus();
}

bool TitratorRun::updateStatus() {
  std::string caption;
  std::int32_t color = 0;
  const bool autoMode = shots_ && shots_->autoMode();
  const bool running = shots_ && shots_->running();
  const bool firePending = shots_ && shots_->firePending();
  if (autoMode && PauseRequested) {
    caption = "E N D I N G   S E Q U E N C E ...";
    color = kStatusOrange;
  } else if (autoMode && running) {
    caption = "R U N N I N G ...";
    color = kStatusRed;
  } else if (autoMode && firePending) {
    caption = "L O A D I N G   S E Q U E N C E ...";
    color = kStatusRed;
  } else if (autoMode) {
    caption = "R U N   F I N I S H E D";
    color = kStatusRed;
  } else if (Paused) {
    caption = "P A U S E  ...";
    color = kStatusOrange;
  } else if (CurLine > gTitratorLineCount) {
    caption = kReadyCaption;
    color = kStatusGrey;
  } else {
    caption = "W A I T I N G   N E X T   S T E P ...";
    color = kStatusCyan;
  }
  if (autoMode && !running && !firePending) shots_->raiseLeaveAutoRequest();
  if (caption != statusCaption || color != statusColor) {
    statusCaption = caption;
    statusColor = color;
    if (statusChanged && !life_.call(statusChanged)) return false;
  }
  if (caption == kReadyCaption) TimerEnabled = false;
  return true;
}

void TitratorRun::runClick(bool value) {
  // Refused while Stop waits for the shot to end: the controller is then told to leave
  // automatic mode, and the run would go on without it.
  if (!value || Stopping) return;
  if (PauseRequested) {
    Paused = false;
    PauseRequested = false;
    return;
  }
  life_.next();
  CurLine = 1;
  RepeatLine = 1;
  TimerEnabled = true;
  gTitrationCut = 0;
}

void TitratorRun::pauseClick(bool value) {
  if (value) PauseRequested = true;
}

bool TitratorRun::cut() {
  // A run not started or over goes on as it is. One that has taken lines keeps the cut, paused
  // by the user or not: the next kinetics run must ask before it runs from line 1 again.
  if (!TimerEnabled) return false;
  if (CurLine > 1 || RepeatLine > 1) gTitrationCut = core::kTrue;
  if (PauseRequested) return false;
  pauseClick(true);
  return true;
}

void TitratorRun::startAgain() {
  PauseRequested = false;
  Paused = false;
}

void TitratorRun::stop() {
  // Stop pressed again while Stop waits for the shot: the first one ends the run.
  if (Stopping) return;
  life_.next();
  TimerEnabled = false;
  if (ucn::ShotController* shots = shots_) {
    if (shots->running()) {
      shots->raiseStopRequest();
      Stopping = true;
      platform::Clock& clock = clock_ ? *clock_ : platform::SteadyClock();
      if (life_.waitUntil(clock, [shots] { return !shots->running(); }, kRunStopDeadlineMs) ==
          platform::RunWait::Gone)
        return;
      Stopping = false;
    }
    shots->raiseLeaveAutoRequest();
  }
  statusCaption = kReadyCaption;
  statusColor = kStatusGrey;
  pCurLine = "1";
  pRunTime = "0:0:0";
  if (statusChanged && !life_.call(statusChanged)) return;
  if (panelsChanged) panelsChanged();
}

}  // namespace titrator
