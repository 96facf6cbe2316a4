#pragma once
// The files one load command reads, handed along the load road from where they were chosen (the
// Load dialog, a recent-file entry, the command line) to the window that reads them.

#include <cstddef>
#include <string>
#include <vector>

#include "data/file_paths.h"

namespace data {

struct FileSelection {
  std::string Folder;              // the folder of every name
  std::vector<std::string> Names;  // without folder, in the order chosen
  bool Is3D = false;               // one 3-D data set (the first name), not traces

  bool empty() const { return Names.empty(); }
  // The i-th file (0-based) with its folder.
  std::string path(std::size_t i) const { return JoinPath(Folder, Names[i]); }
};

// The one file at `path`; no name when the path has no folder part.
inline FileSelection SingleFile(const std::string& path) {
  FileSelection files;
  std::string name;
  if (SplitPath(path, files.Folder, name)) files.Names.push_back(name);
  return files;
}

}  // namespace data
