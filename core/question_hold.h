#pragma once
// What a window or a dialog put off until later (a click that waits for the monochromators to
// stop) must not go while the window asks a question or runs a modal child of its own: the
// question's loop lets events run, the action would go inside it, and the answer would then
// act on work the action changed under it (a calibration shown at the old position, an offset
// reset before it is stored, curves emptied while they are saved). The hold keeps what comes
// meanwhile and sends it once, queued on the owner, when the outermost question is over; what
// it keeps is dropped once the owner has closed, or with the owner.

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

namespace core {

class QuestionHold {
 public:
  // `owner` is the window or dialog whose questions hold, and the context of what is sent.
  explicit QuestionHold(QObject& owner) : owner_(owner) {}
  QuestionHold(const QuestionHold&) = delete;
  QuestionHold& operator=(const QuestionHold&) = delete;

  QObject& owner() const { return owner_; }

  // Lives while the owner asks a question, runs a modal child or acts on the answer. Nested
  // ones hold until the outermost ends.
  class Asking {
   public:
    explicit Asking(QuestionHold& hold);
    ~Asking();
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

   private:
    QuestionHold& hold_;
  };

  bool asking() const { return asked_ > 0; }
  // Whether what was put off must not go now: true once the owner has closed (it is dropped),
  // and while a question is open, when `again` is kept to go once it is over, after what was
  // kept before it.
  // Kept ones still to be sent hold what comes too: it goes after them, in the order it came.
  bool held(std::function<void()> again);
  // What was kept is answered by the question open now (the same click again): it is dropped.
  void dropKept();
  // The owner has closed for good: what is kept, and whatever comes later, is dropped.
  void close();
  bool closed() const { return closed_; }
  // The owner has closed but may be shown again (a dialog): what is kept or waits now is
  // dropped, and what is put off later goes as before.
  void dropWaiting();
  // Counts dropWaiting: what was put off in an earlier round is dropped.
  std::uint64_t round() const { return round_; }
  bool droppedSince(std::uint64_t round) const { return closed_ || round != round_; }

 private:
  QObject& owner_;
  int asked_ = 0;
  bool closed_ = false;
  std::uint64_t round_ = 0;
  bool sending_ = false;  // what was kept is posted to be sent
  // Counts what dropped the kept ones: the rest of a send under way goes with them.
  std::uint64_t drops_ = 0;
  std::vector<std::function<void()>> kept_;

  void sendKept();
};

}  // namespace core
