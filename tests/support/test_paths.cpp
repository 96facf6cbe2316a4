#include "test_paths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fxtest {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "fxtest-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FixturePath(std::string_view name) {
  return (std::filesystem::path(FLUXORA_FIXTURES) / name).string();
}

std::string BinPath(std::string_view name) {
  return (std::filesystem::path(FLUXORA_BIN_DIR) / name).string();
}

}  // namespace fxtest
