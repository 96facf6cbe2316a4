#pragma once
// The reads of data files that a user's command sets off (the zooms of huge traces in every form,
// with the read of a whole file that tells whether it is still the one loaded, the copies of a
// huge trace into a save, the read of a 3-D set) take as long as the file takes: they run on a
// thread the data library keeps, while the thread that waits for them runs the application's
// events. The windows draw and their timers run meanwhile; keys and clicks wait until the end, so
// that nothing the user does acts on a window whose contents are being read. One road for all of
// them: work that is already beside the events and reads again runs where it is.

#include <atomic>
#include <functional>

namespace data {

// `stop` asks the work to end (the program ends); `percent` is the share the work has done, 0 to
// 100, or -1 (as it starts) while it has nothing to show.
using WorkBesideEvents =
    std::function<void(const std::atomic<bool>& stop, std::atomic<int>& percent)>;

// Runs work(stop, percent) once on the data library's thread for commands while the calling thread
// waits, running its events where it runs the application's (keys and clicks excepted). `progress`
// (when set) receives the work's share on the calling thread once it is not -1: at once when the
// work tells it (TellProgress), and about every tenth of a second while it lasts; a share told is
// shown at least once, however soon the work ends after it. Called from work
// beside events, it runs the new work on the thread it is on, with the same stop and share.
// Without kept threads (a forked child) the work runs on the calling thread.
void RunBesideEvents(const WorkBesideEvents& work,
                     const std::function<void(int percent)>& progress = {});

// From work beside events: its share is `percent`, which the waiting thread shows at once the
// first time. Elsewhere nothing.
void TellProgress(int percent);

// Whether the calling thread is running work beside events.
bool InWorkBesideEvents();

}  // namespace data
