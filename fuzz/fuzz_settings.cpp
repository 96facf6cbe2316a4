// Any bytes given as a settings file or a profile of FXSYS/, through the readers every setting
// goes through: the check of the whole file at start-up and its repair, each typed read of a key
// and the number lists. No crash; a value is never longer than the reader's buffer; a key written
// reads back as written, and the write leaves the file readable by the same check.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_access.h"
#include "fuzz_input.h"
#include "platform/ini_file.h"

namespace {

// The first section and key the input names, so that the reads reach what it holds.
void FirstNames(std::string_view text, std::string& section, std::string& key) {
  const std::size_t open = text.find('[');
  const std::size_t close = open == std::string_view::npos ? open : text.find(']', open);
  if (close != std::string_view::npos && close - open < 64) {
    section = std::string(text.substr(open + 1, close - open - 1));
  }
  const std::size_t line = close == std::string_view::npos ? 0 : close + 1;
  const std::size_t equals = text.find('=', line);
  if (equals != std::string_view::npos) {
    std::size_t start = text.rfind('\n', equals);
    start = start == std::string_view::npos || start < line ? line : start + 1;
    if (equals - start < 64) key = std::string(text.substr(start, equals - start));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string path = fuzz::WorkFile("fluxora.ini");
  fuzz::WriteInput(path, bytes, size);
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::string section = "Settings", key = "Value";
  FirstNames(text, section, key);

  const platform::IniFileCheck check = platform::CheckIniFile(path);
  fuzz::Check(check.state != platform::IniFileCheck::State::Missing);

  std::string value;
  const std::size_t n = platform::GetPrivateProfileString(section, key, "", value, path);
  fuzz::Check(n == value.size() && n < platform::kIniBufferSize);
  core::ReadIniInt16(section, key, 0, path);
  core::ReadIniInt32(section, key, 0, path);
  core::ReadIniSingle(section, key, 0, path);
  core::ReadIniDouble(section, key, 0, path);
  core::ReadIniText(section, key, "", path);
  core::ReadIniValue(section, key, 0, core::kIniCurrency, path);
  core::ReadIniValue(section, key, "", core::kIniFlag, path);
  std::vector<std::int16_t> integers(17);
  std::int16_t count = 0;
  core::ReadIntegerList(section, key, "1, 2", integers, count, path);
  fuzz::Check(count >= 0 && static_cast<std::size_t>(count) < integers.size());
  std::vector<float> reals;
  core::ReadRealList(section, key, "1, 2", reals, path);

  // A write of a plain key reads back, and the file stays one the check can read.
  if (platform::WritePrivateProfileString("FuzzWritten", "Key", "42", path)) {
    std::string back;
    platform::GetPrivateProfileString("FuzzWritten", "Key", "", back, path);
    fuzz::Check(back == "42");
  }

  // A damaged file is kept aside and rewritten with its readable lines only, as at start-up.
  if (check.state == platform::IniFileCheck::State::Truncated ||
      check.state == platform::IniFileCheck::State::Garbled) {
    fuzz::WriteInput(path, bytes, size);
    if (platform::RewriteReadableIniLines(path)) {
      const auto again = platform::CheckIniFile(path).state;
      fuzz::Check(again != platform::IniFileCheck::State::Garbled &&
                  again != platform::IniFileCheck::State::Truncated);
    }
  }
  return 0;
}
