#include "platform/path_bytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <string>

#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// The text a window gets for a path, which Qt makes from its bytes.
QString shown(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Folders and files whose names are not UTF-8 are found again by their own bytes; a new name in
// such a folder keeps its own; a text that could be either of two entries gives no path at all.
TEST(PathBytes, NamesThatAreNotUtf8AreFoundByTheirBytes) {
  fxtest::TempDir dir;
  const std::string folder = dir.file("caf\xE9");
  fs::create_directory(folder);
  fxtest::WriteBytes(folder + "/r\xE9sum\xE9.pdf", "old");
  fs::create_directory(dir.file("two\xE8"));
  fs::create_directory(dir.file("two\xE9"));
  const std::string utf8 = dir.file("caf\xC3\xA9.pdf");

  const struct {
    const char* what;
    std::string bytes;     // the path on the disk
    std::string expected;  // what the path's text gives back
  } cases[] = {
      {"existing file", folder + "/r\xE9sum\xE9.pdf", folder + "/r\xE9sum\xE9.pdf"},
      {"new file", folder + "/graph.pdf", folder + "/graph.pdf"},
      {"UTF-8 name", utf8, utf8},
      {"two entries alike", dir.file("two\xE9/g.pdf"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PathBytes(shown(c.bytes)), c.expected) << c.what;
}

}  // namespace
