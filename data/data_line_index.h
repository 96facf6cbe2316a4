#pragma once
// Where the data lines of recently read text trace files start (an ASCII trace file, or the rows of
// a multi-column file). Finding data line k of a text file means passing every line before it;
// with these positions a zoom starts reading close to its range instead. The load of a huge trace
// notes them as it passes the lines it keeps, and each zoom adds what it learns. At most about
// 1000 positions per file, for the last few files: memory stays bounded whatever the files'
// lengths. A file whose stamp changed is indexed anew: where it may still be the file loaded (its
// status alone changed), by one read of the whole file beside the window's events, which also
// gives the digest that tells and the lines the zoom asks for (IndexWholeFile).
//
// A file with X on every line (or row) needs more: the range of a zoom starts after the line before
// the first X above its start, and X need not ascend, so a zoom must know the largest X before each
// position. After the load has shown the trace, a scan on a thread of its own reads the X of
// every line once and notes them (StartXScan); a zoom that needs them before the scan has come
// so far scans beside it, up to its range.
//
// The cache is one per process, under one lock (DataLineIndexCache::mutex()) that a zoom holds
// while it reads and a load takes to keep what it noted. Nothing takes that lock around a fork:
// a child forked while another thread holds it waits for ever at its first load or zoom of a
// long trace.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/text_lines.h"

namespace data {

class XScan;
// An index's hold on its scan: the scan is stopped when the index lets go of it.
struct XScanTicket {
  explicit XScanTicket(std::shared_ptr<XScan> scan);
  ~XScanTicket();
  XScanTicket(const XScanTicket&) = delete;
  XScanTicket& operator=(const XScanTicket&) = delete;
  std::shared_ptr<XScan> scan;
};

// What the key lines of a text trace file say of its data lines, as a zoom reads them.
struct TextKeys {
  double step = 0;    // the X step (0: X on every line)
  double firstX = 0;  // a multi-column file's first X ("_FIRSTX"; 0 without)
  int columns = 0;    // 0: an ASCII trace file; else the Y columns of a multi-column file
  // The fields a data line holds at least.
  linescan::DataFields fields() const {
    if (columns > 0) return linescan::DataFields::Columns(columns, step == 0);
    return step != 0 ? linescan::DataFields::Y : linescan::DataFields::XY;
  }
};

struct DataLineIndex {
  std::string path;
  // The file's identity as indexed; from a read of the whole file (IndexWholeFile), with the
  // digest of its contents that the read took.
  platform::FileIdentity stamp;
  std::int64_t lines = 0;      // data lines of the file
  std::int64_t dataStart = 0;  // offset of data line 1
  TextKeys keys;               // as the re-read takes them from the key lines
  std::int64_t stride = 1;
  // offset[i]: where data line i x stride + 1 starts, for i = 0 .. as far as known.
  std::vector<std::int64_t> offset;
  // maxBefore[i]: the largest X of the data lines before that line (files with X per point).
  std::vector<double> maxBefore;
  // The scan of every X under way, until a zoom takes its results.
  std::shared_ptr<XScanTicket> scan;
};

// The spacing of the positions kept for a file of n data lines: the spacing of the points its
// load keeps, so that the load notes exactly the lines it reads.
std::int64_t DataLineStride(std::int64_t lines);

class DataLineIndexCache {
 public:
  // The index of the file when one was made for this stamp and line count, else nullptr (and
  // any other of the path is forgotten). Hold mutex() while using what it returns.
  DataLineIndex* find(const std::string& path, const platform::FileIdentity& stamp,
                      std::int64_t lines);
  // The index kept of the path, whatever its stamp (nothing is forgotten), else nullptr: the
  // file as it was indexed, for a zoom that then reads the file whole to tell whether it still is.
  DataLineIndex* kept(const std::string& path);
  // Keeps the index (in place of any other of the same path) and returns it.
  DataLineIndex& put(DataLineIndex index);
  // Forgets every index; scans under way are stopped.
  void clear();
  std::mutex& mutex() { return mutex_; }

 private:
  std::list<DataLineIndex> files_;  // most recently used first
  std::mutex mutex_;
};

DataLineIndexCache& DataLineIndexes();
// Forgets every file's index under the cache's lock (scans under way are stopped).
void ForgetDataLineIndexes();

// Starts reading the X of every data line of the index's file (X per point) on the scanning
// thread (one for all scans, started by the first), a block of lines between two of the
// index's positions at a time; the largest X it finds go into the index when XScanUntil or
// FinishXScan take them. Nothing is started unless the index knows every position (the load
// notes them all). A scan is stopped when its index is forgotten.
void StartXScan(DataLineIndex& index);
// True while the index has a scan whose results are not yet taken and not yet complete.
bool XScanRunning(const DataLineIndex& index);
// The share of the file's lines that the index's scan has passed, 0 to 100 (100 without a scan).
int XScanPercent(const DataLineIndex& index);
// Takes blocks of the index's scan on the calling thread, beside helper threads at the caller's
// priority (the scanning thread gives back the blocks it holds and waits meanwhile), until `enough`
// holds for the largest X of the lines scanned from the first on, or every line is scanned; then
// notes the largest X before each position so far known in the index. The scan goes on for the
// rest. `progress` as for FinishXScan. False when the index has no scan.
bool XScanUntil(DataLineIndex& index, const std::function<bool(double most)>& enough,
                const std::function<void(int percent)>& progress = {});
// Scans the rest of the index's scan, if it has one, in the same way, and takes its results: the
// largest X before each position. `progress` (when set) receives the share of lines scanned, 0
// to 100, about every tenth of a second while the wait lasts. A scan that could not complete
// (the file changed, a read failed) leaves the index as it was. True when the index now knows
// the largest X before every position.
bool FinishXScan(DataLineIndex& index, const std::function<void(int percent)>& progress = {});

// Runs part(0) .. part(count - 1), each once, on the calling thread with its reader `own` (open
// on the file at `path`) and on the helper threads beside it, each with a reader of its own
// opened on the same file (a file whose stamp changed fails). Returns once every part has
// ended; false when one failed (those not yet begun are then left out). The helpers are started
// by the first scan, or else by the first call, and kept.
bool ShareParts(std::int64_t count, const std::string& path, TextLineReader& own,
                const std::function<bool(std::int64_t part, TextLineReader& in)>& part);

// The key lines of a text trace file up to its "_DATA" line, `in` at the file's start, read as a
// zoom reads them. An ASCII trace file: the step from the first step line (0 without one); a
// multi-column file: its column count, its step and its first X. NotThisKind: another first line;
// NoData: a key that holds no number, no column, or no "_DATA" line; Read: the reader is on the
// first data line.
enum class KeyLines { Read, NotThisKind, NoData };
KeyLines ReadTextKeyLines(TextLineReader& in, TextKeys& keys);

// An index of the file `in` reads, of `lines` data lines, begun where ReadTextKeyLines left `in`
// (on data line 1) with the keys it read: no position noted yet.
DataLineIndex IndexFromDataStart(const std::string& path, const TextLineReader& in,
                                 std::int64_t lines, const TextKeys& keys);

// Waits until a check of the file `id` would confirm its contents for good (platform::SettledAt),
// or `stop` is set: for work beside events, which may wait.
void WaitUntilSettled(const platform::FileIdentity& id, const std::atomic<bool>& stop);

// Data lines that a read of a whole file hands over on its way: wanted[0..count), strictly
// increasing line numbers, each to visit(line, text) as it passes.
struct LinesToKeep {
  const std::int64_t* wanted = nullptr;
  std::size_t count = 0;
  std::function<void(std::int64_t line, std::string_view text)> visit;
};

// One read of the whole text trace file at `path` (an ASCII trace file, or a multi-column file
// when `columns` says it is one: TextKeys), of `lines` data lines, as RunBesideEvents runs work:
// where every stride-th data line starts (DataLineStride) and, for a file with X on every line,
// the largest X before each such line, into `index` (a complete index of the file as read); the
// lines `keep` asks for, handed over as they pass; and the identity of the file as read, its
// digest taken from every byte of it, in `read` (and as the index's stamp). The read begins once
// a check confirms the file's contents for good (platform::SettledAt), so that a change of its
// status alone is told once.
// Indexed, or NotThisKind (the file is not of that kind), or Failed (it holds fewer lines, or
// could not be read: not the file loaded).
enum class WholeRead { Indexed, NotThisKind, Failed };
WholeRead IndexWholeFile(const std::string& path, bool multiColumn, std::int64_t lines,
                         DataLineIndex& index, platform::FileIdentity& read,
                         const LinesToKeep& keep = {},
                         const std::function<void(int percent)>& progress = {});

namespace testing {
// Runs `hook` on the thread of IndexWholeFile's read as it begins (none: nothing), so that a test
// can tell where it runs and hold it. Tests start without one.
void SetWholeReadHook(std::function<void()> hook);
// Holds every scan at its start (true) until released (false), so that a test can zoom while a
// scan has not ended. Tests start released.
void HoldXScans(bool hold);
// Holds the scanning thread inside the next block it starts until a zoom begins, so that a test
// can zoom while the scan holds blocks in its hands; WaitForXScanInBlock waits (at most
// `timeout`) until it is held there. HoldXScans(false) disarms it.
void ArmXScanHoldInBlock();
bool WaitForXScanInBlock(std::chrono::milliseconds timeout);
// Waits (at most `timeout`) until the scan of the ticket has ended or been stopped; true then.
bool WaitForXScanEnd(const std::shared_ptr<XScanTicket>& ticket, std::chrono::milliseconds timeout);
// Makes the zooms and scans share their work with this many helpers (at most seven; 0: one
// fewer than the processors idle at the moment), so that a test runs the shared path on any
// machine. Tests start at 0.
void SetZoomHelpers(unsigned helpers);
}  // namespace testing

}  // namespace data
