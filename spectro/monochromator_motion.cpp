/*
 * Keeps a count of moves under way and a list of claims, which together decide whether a new move
 * may begin. A successful begin() hands out a Move token; its destruction lowers the count, and
 * reaching zero emits stopped(), which wakes the actions waiting for stillness. Mover and claims
 * hold plain pointers to each other, so whichever goes first detaches itself from the other. The
 * position accessors reach process-wide variables, so all records see the same position.
 */
#include "spectro/monochromator_motion.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/question_hold.h"
#include "platform/msgbox.h"
#include "spectro/driver_record.h"
#include "spectro/spectro_state.h"

namespace spectro {

std::array<float, 2>& MonochromatorPosition::wavelengths() {
  return gCurrentWavelengths;
}

const std::array<float, 2>& MonochromatorPosition::wavelengths() const {
  return gCurrentWavelengths;
}

std::int16_t& MonochromatorPosition::ready() {
  return gMonochromatorsReady;
}

std::int16_t MonochromatorPosition::ready() const {
  return gMonochromatorsReady;
}

DekControl& DriverRecord::dekControl() const {
  return gDekControl;
}

MotionClaim::MotionClaim(MonochromatorMotion* motion, const platform::AcquisitionHold& hold)
    : motion_(motion), hold_(&hold) {
  if (motion_) motion_->claims_.push_back(this);
}

MotionClaim::~MotionClaim() {
  if (motion_) std::erase(motion_->claims_, this);
}

MonochromatorMotion::MonochromatorMotion() : events_(std::make_unique<MotionEvents>()) {}

// Claims and tokens point at the original mover; a copied count would have no token to lower it,
// and the copy would stay moving for good.
MonochromatorMotion::MonochromatorMotion(const MonochromatorMotion&) : MonochromatorMotion() {}

// The target keeps its own count, claims and events, because its outstanding tokens and waiting
// actions still refer to it.
MonochromatorMotion& MonochromatorMotion::operator=(const MonochromatorMotion&) {
  return *this;
}

MonochromatorMotion::~MonochromatorMotion() {
  for (MotionClaim* claim : claims_) claim->motion_ = nullptr;
}

MonochromatorMotion::Move::Move(MonochromatorMotion& motion) : motion_(&motion) {
  ++motion.movesUnderWay_;
}

// The source is left with null, so that one begin() leads to one ended() even when the token is
// passed out through the optional.
MonochromatorMotion::Move::Move(Move&& other) noexcept
    : motion_(std::exchange(other.motion_, nullptr)) {}

MonochromatorMotion::Move::~Move() {
  if (motion_) motion_->ended();
}

namespace {

void refuse(const char* text) {
  platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

}  // namespace

bool MonochromatorMotion::claimedAgainst(const MotionClaim* by) const {
  // A registered claim whose hold has lost the right to acquire blocks nobody, and the asking
  // run's own claim is skipped.
  return std::any_of(claims_.begin(), claims_.end(),
                     [by](const MotionClaim* claim) { return claim != by && claim->inForce(); });
}

bool MonochromatorMotion::mayBegin(const MotionClaim* by) {
  // Tested before the claims and without regard to `by`: even the run that holds the claim cannot
  // overlap two moves.
  if (moving()) {
    refuse(kMoveUnderWayText);
    return false;
  }
  if (claimedAgainst(by)) {
    refuse(kMonochromatorsClaimedText);
    return false;
  }
  return true;
}

std::optional<MonochromatorMotion::Move> MonochromatorMotion::begin(const MotionClaim* by) {
  if (!mayBegin(by)) return std::nullopt;
  return Move(*this);
}

void MonochromatorMotion::reset() {
  events_->reset();
}

void MonochromatorMotion::ended() {
  // The count is already zero when the signal goes out, so a slot asking moving() gets false.
  if (--movesUnderWay_ == 0) emit events_->stopped();
}

void WhenMonochromatorsStill(MonochromatorMotion& motion, QObject* context,
                             std::function<void()> action) {
  if (!motion.moving()) {
    action();
    return;
  }
  // Queued: the handler that moved finishes first (it may still record the position). Another
  // move may have started by then: the action waits for that one too.
  QPointer<MotionEvents> events = &motion.events();
  QObject::connect(
      events, &MotionEvents::stopped, context,
      [&motion, events, context, action = std::move(action)]() mutable {
        // The mover owns the events object, so a null pointer here means `motion` is a dangling
        // reference and must not be touched.
        if (!events) return;
        WhenMonochromatorsStill(motion, context, std::move(action));
      },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

namespace {

// Put off in `round` of the hold: dropped once the owner has closed since.
void whenStillFor(MonochromatorMotion& motion, core::QuestionHold& hold, std::uint64_t round,
                  std::function<void()> action) {
  WhenMonochromatorsStill(motion, &hold.owner(),
                          [&motion, &hold, round, action = std::move(action)] {
                            if (hold.droppedSince(round)) return;
                            // Kept through a question, the mover may go meanwhile (with the
                            // drivers that own it): nothing is asked of it then.
                            QPointer<MotionEvents> events = &motion.events();
                            if (hold.held([&motion, events, &hold, round, action] {
                                  // Starts over from the wait, since a move may have begun while
                                  // the question was open. The original round goes along, so a
                                  // close in the meantime still drops the action.
                                  if (events) whenStillFor(motion, hold, round, action);
                                }))
                              return;
                            const core::QuestionHold::Asking asking(hold);
                            action();
                          });
}

}  // namespace

void WhenMonochromatorsStill(MonochromatorMotion& motion, core::QuestionHold& hold,
                             std::function<void()> action) {
  // The round is read now, when the action is put off, and not when it runs; otherwise a close
  // during the wait would go unnoticed.
  whenStillFor(motion, hold, hold.round(), std::move(action));
}

}  // namespace spectro
