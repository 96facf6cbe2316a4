#include "app/profiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/app_state.h"
#include "app/dialog_helpers.h"
#include "app/numeric.h"
#include "app/settings_access.h"
#include "data/file_paths.h"
#include "platform/beep.h"
#include "platform/ini_file.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace app {
namespace {

constexpr const char* kSection = "Fluxora";
constexpr std::string_view kExtension = ".ini";
constexpr std::size_t kPieceLength = 254;

std::string listKey(int k) {
  return "LastIniFiles" + std::to_string(k);
}

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool allNameChars(std::string_view s) {
  return std::all_of(s.begin(), s.end(), isNameChar);
}

bool keyExists(const std::string& key) {
  // A missing key gives the default back; no stored value can be this text.
  static const std::string kAbsent("\x01\x02");
  std::string out;
  platform::GetPrivateProfileString(kSection, key, kAbsent, out, gSystemSettingsPath);
  return out != kAbsent;
}

// Index of the entry, or the last index when it is not in the list.
std::int16_t indexInList(const std::string& fileName) {
  for (std::int16_t i = 1; i <= gProfileCount; ++i) {
    if (gProfileList[i] == fileName) return i;
  }
  return gProfileCount;
}

}  // namespace

bool IsValidProfileFileName(std::string_view fileName) {
  if (fileName.size() <= kExtension.size()) return false;
  if (fileName.substr(fileName.size() - kExtension.size()) != kExtension) return false;
  return allNameChars(fileName.substr(0, fileName.size() - kExtension.size()));
}

bool IsValidProfileBaseName(std::string_view name) {
  return !name.empty() && name.size() <= kProfileNameMaxLength && allNameChars(name);
}

std::string ProfileItemOf(std::string_view fileName) {
  if (fileName.size() <= 4) return std::string(fileName);
  return std::string(fileName.substr(0, fileName.size() - 4));
}

std::string ProfilePathOf(std::string_view fileName) {
  return data::JoinPath(gSettingsFolder, fileName);
}

std::string ReadCurrentProfileName() {
  std::string name = ReadIniText(kSection, "IniFile", kDefaultProfileName, gSystemSettingsPath);
  return IsValidProfileFileName(name) ? name : std::string(kDefaultProfileName);
}

void ReadProfileList() {
  gProfileList.assign(1, std::string());
  gProfileCount = 0;
  std::string joined;
  for (int k = 0;; ++k) {
    std::string piece = ReadIniText(kSection, listKey(k), "", gSystemSettingsPath);
    if (piece.empty()) break;
    // A cut next to the blank of ", " lost that blank to the trimming of values: put it back.
    if (!joined.empty() && joined.back() == ',' && piece.front() != ' ') joined += ' ';
    joined += piece;
  }
  while (!joined.empty()) {
    std::string item;
    SplitAtSeparator(joined, item, ", ");
    if (item == gProfileName || item.size() < 5 || !IsValidProfileFileName(item)) continue;
    if (std::find(gProfileList.begin() + 1, gProfileList.end(), item) != gProfileList.end()) {
      continue;
    }
    gProfileList.push_back(item);
  }
  gProfileCount = static_cast<std::int16_t>(gProfileList.size() - 1);
}

void WriteProfileList() {
  WriteIniValue(kSection, "IniFile", gProfileName, gSystemSettingsPath);
  std::string rest;
  for (std::int16_t i = 1; i <= gProfileCount; ++i) {
    if (i > 1) rest += ", ";
    rest += gProfileList[i];
  }
  int k = 0;
  while (rest.size() > kPieceLength) {
    // A blank at either end of a piece would be trimmed away when read: cut before the ", ".
    std::size_t cut = kPieceLength;
    while (cut > 1 && (rest[cut - 1] == ' ' || rest[cut] == ' ')) --cut;
    WriteIniValue(kSection, listKey(k++), rest.substr(0, cut), gSystemSettingsPath);
    rest.erase(0, cut);
  }
  WriteIniValue(kSection, listKey(k), rest, gSystemSettingsPath);
  // Pieces of an earlier, longer list would be read back as part of this one.
  for (int stale = k + 1; keyExists(listKey(stale)); ++stale) {
    platform::DeletePrivateProfileKey(kSection, listKey(stale), gSystemSettingsPath);
  }
}

std::vector<std::string> ProfileChooserItems() {
  std::vector<std::string> items;
  items.push_back(ProfileItemOf(gProfileName));
  for (std::int16_t i = 1; i <= gProfileCount; ++i) items.push_back(ProfileItemOf(gProfileList[i]));
  return items;
}

void AcceptChosenProfile(const std::string& item) {
  const std::string chosen = item + std::string(kExtension);
  if (chosen != gProfileName && gProfileCount > 0) {
    gProfileList[indexInList(chosen)] = gProfileName;
    gProfileName = chosen;
    WriteProfileList();
  }
  gProfilePath = ProfilePathOf(gProfileName);
}

void CancelProfileChoice() {
  gProfileName.clear();
}

bool DeleteProfile(const std::string& item) {
  if (item == kDefaultProfileItem) {
    platform::MsgBox(item + "  profile cannot be deleted");
    return false;
  }
  auto answer = platform::MsgBox("Do you really want to delete  " + item + "  profile ?",
                                 platform::MsgButtons::YesNo);
  if (answer != platform::MsgResult::Yes || gProfileCount <= 0) return false;
  const std::string file = item + std::string(kExtension);
  std::int16_t index = 1;
  if (file != gProfileName) {
    index = indexInList(file);
  } else {
    gProfileName = gProfileList[1];
  }
  gProfileList.erase(gProfileList.begin() + index);
  --gProfileCount;
  // Failures from here on are ignored: the list changes all the same.
  if (IsValidProfileFileName(file)) {
    std::error_code ec;
    std::filesystem::remove(ProfilePathOf(file), ec);
  }
  WriteProfileList();
  return true;
}

bool CreateProfile(const std::string& name, const std::string& dialogCaption) {
  if (name.empty()) {
    BeepMessage("Empty file name", kMsgExclamation, dialogCaption);
    return false;
  }
  if (!IsValidProfileBaseName(name)) {
    platform::Beep();
    return false;
  }
  const std::string file = name + std::string(kExtension);
  const bool listed =
      std::find(gProfileList.begin() + 1, gProfileList.end(), file) != gProfileList.end();
  if (listed || file == gProfileName) {
    platform::MsgBox("Profile already exists.", platform::MsgButtons::Ok, platform::MsgIcon::None,
                     " Error");
    return false;
  }
  const std::string target = ProfilePathOf(file);
  if (data::FileExists(target)) {
    auto answer =
        platform::MsgBox(file + " file already exists.\r\nDo you really want to overwrite it ?",
                         platform::MsgButtons::YesNo, platform::MsgIcon::None, " Warning");
    if (answer != platform::MsgResult::Yes) return false;
  }
  // Failures from here on are ignored. The copy replaces the target only once it is complete.
  if (std::ifstream in{gProfilePath, std::ios::binary}) {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.bad()) platform::WriteFileReplacing(target, bytes);
  }
  gProfileList.push_back(gProfileName);
  ++gProfileCount;
  gProfileName = file;
  gProfilePath = target;
  WriteProfileList();
  return true;
}

}  // namespace app
