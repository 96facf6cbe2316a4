#include "data/data_line_index.h"

#include <algorithm>

#include "data/trace_data.h"

namespace data {
namespace {
constexpr std::size_t kIndexedFiles = 16;
}

std::int64_t DataLineStride(std::int64_t lines) {
  return std::max<std::int64_t>(1, lines / kDecimatedPoints);
}

DataLineIndex* DataLineIndexCache::find(const std::string& path, const FileStamp& stamp,
                                        std::int64_t lines) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (it->path != path) continue;
    if (it->stamp == stamp && it->lines == lines && !it->offset.empty()) {
      files_.splice(files_.begin(), files_, it);
      return &files_.front();
    }
    files_.erase(it);
    return nullptr;
  }
  return nullptr;
}

DataLineIndex& DataLineIndexCache::put(DataLineIndex index) {
  files_.remove_if([&](const DataLineIndex& i) { return i.path == index.path; });
  if (files_.size() >= kIndexedFiles) files_.pop_back();
  files_.push_front(std::move(index));
  return files_.front();
}

void DataLineIndexCache::clear() {
  files_.clear();
}

DataLineIndexCache& DataLineIndexes() {
  static DataLineIndexCache cache;
  return cache;
}

}  // namespace data
