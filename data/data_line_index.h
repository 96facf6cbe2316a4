#pragma once
// Where the data lines of recently read ASCII trace files start. Finding data line k of a text
// file means passing every line before it; with these positions a zoom starts reading close to
// its range instead. The load of a huge trace notes them as it passes the lines it keeps, and
// each zoom adds what it learns. At most about 1000 positions per file, for the last few files:
// memory stays bounded whatever the files' lengths. A file whose stamp changed is indexed anew.

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "data/text_lines.h"

namespace data {

struct DataLineIndex {
  std::string path;
  FileStamp stamp;
  std::int64_t lines = 0;      // data lines of the file
  std::int64_t dataStart = 0;  // offset of data line 1
  double step = 0;             // the X step, as the re-read takes it from the key lines
  std::int64_t stride = 1;
  // offset[i]: where data line i x stride + 1 starts, for i = 0 .. as far as known.
  std::vector<std::int64_t> offset;
  // maxBefore[i]: the largest X of the data lines before that line (files with X per point).
  std::vector<double> maxBefore;
};

// The spacing of the positions kept for a file of n data lines: the spacing of the points its
// load keeps, so that the load notes exactly the lines it reads.
std::int64_t DataLineStride(std::int64_t lines);

class DataLineIndexCache {
 public:
  // The index of the file when one was made for this stamp and line count, else nullptr.
  // Hold mutex() while using what it returns.
  DataLineIndex* find(const std::string& path, const FileStamp& stamp, std::int64_t lines);
  // Keeps the index (in place of any other of the same path) and returns it.
  DataLineIndex& put(DataLineIndex index);
  void clear();
  std::mutex& mutex() { return mutex_; }

 private:
  std::list<DataLineIndex> files_;  // most recently used first
  std::mutex mutex_;
};

DataLineIndexCache& DataLineIndexes();

}  // namespace data
