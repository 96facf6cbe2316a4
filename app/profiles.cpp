#include "app/profiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/app_state.h"
#include "core/dialog_helpers.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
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
  platform::GetPrivateProfileString(kSection, key, kAbsent, out, core::gSystemSettingsPath);
  return out != kAbsent;
}

// Index of the entry, or the last index when it is not in the list.
std::int16_t indexInList(const std::string& fileName) {
  for (std::int16_t i = 1; i <= core::gProfileCount; ++i) {
    if (core::gProfileList[i] == fileName) return i;
  }
  return core::gProfileCount;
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
  return data::JoinPath(core::gSettingsFolder, fileName);
}

std::string ReadCurrentProfileName() {
  std::string name =
      core::ReadIniText(kSection, "IniFile", kDefaultProfileName, core::gSystemSettingsPath);
  return IsValidProfileFileName(name) ? name : std::string(kDefaultProfileName);
}

void ReadProfileList() {
  core::gProfileList.assign(1, std::string());
  core::gProfileCount = 0;
  std::string joined;
  for (int k = 0;; ++k) {
    std::string piece = core::ReadIniText(kSection, listKey(k), "", core::gSystemSettingsPath);
    if (piece.empty()) break;
    // A cut next to the blank of ", " lost that blank to the trimming of values: put it back.
    if (!joined.empty() && joined.back() == ',' && piece.front() != ' ') joined += ' ';
    joined += piece;
  }
  while (!joined.empty()) {
    std::string item;
    core::SplitAtSeparator(joined, item, ", ");
    if (item == core::gProfileName || item.size() < 5 || !IsValidProfileFileName(item)) continue;
    if (std::find(core::gProfileList.begin() + 1, core::gProfileList.end(), item) !=
        core::gProfileList.end()) {
      continue;
    }
    core::gProfileList.push_back(item);
  }
  core::gProfileCount = static_cast<std::int16_t>(core::gProfileList.size() - 1);
}

void WriteProfileList() {
  core::WriteIniValue(kSection, "IniFile", core::gProfileName, core::gSystemSettingsPath);
  std::string rest;
  for (std::int16_t i = 1; i <= core::gProfileCount; ++i) {
    if (i > 1) rest += ", ";
    rest += core::gProfileList[i];
  }
  int k = 0;
  while (rest.size() > kPieceLength) {
    // A blank at either end of a piece would be trimmed away when read: cut before the ", ".
    std::size_t cut = kPieceLength;
    while (cut > 1 && (rest[cut - 1] == ' ' || rest[cut] == ' ')) --cut;
    core::WriteIniValue(kSection, listKey(k++), rest.substr(0, cut), core::gSystemSettingsPath);
    rest.erase(0, cut);
  }
  core::WriteIniValue(kSection, listKey(k), rest, core::gSystemSettingsPath);
  // Pieces of an earlier, longer list would be read back as part of this one.
  for (int stale = k + 1; keyExists(listKey(stale)); ++stale) {
    platform::DeletePrivateProfileKey(kSection, listKey(stale), core::gSystemSettingsPath);
  }
}

std::vector<std::string> ProfileChooserItems() {
  std::vector<std::string> items;
  items.push_back(ProfileItemOf(core::gProfileName));
  for (std::int16_t i = 1; i <= core::gProfileCount; ++i)
    items.push_back(ProfileItemOf(core::gProfileList[i]));
  return items;
}

void AcceptChosenProfile(const std::string& item) {
  const std::string chosen = item + std::string(kExtension);
  if (chosen != core::gProfileName && core::gProfileCount > 0) {
    core::gProfileList[indexInList(chosen)] = core::gProfileName;
    core::gProfileName = chosen;
    WriteProfileList();
  }
  core::gProfilePath = ProfilePathOf(core::gProfileName);
}

void CancelProfileChoice() {
  core::gProfileName.clear();
}

bool DeleteProfile(const std::string& item) {
  if (item == kDefaultProfileItem) {
    platform::MsgBox(item + "  profile cannot be deleted");
    return false;
  }
  auto answer = platform::MsgBox("Do you really want to delete  " + item + "  profile ?",
                                 platform::MsgButtons::YesNo);
  if (answer != platform::MsgResult::Yes || core::gProfileCount <= 0) return false;
  const std::string file = item + std::string(kExtension);
  std::int16_t index = 1;
  if (file != core::gProfileName) {
    index = indexInList(file);
  } else {
    core::gProfileName = core::gProfileList[1];
  }
  core::gProfileList.erase(core::gProfileList.begin() + index);
  --core::gProfileCount;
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
    core::BeepMessage("Empty file name", core::kMsgExclamation, dialogCaption);
    return false;
  }
  if (!IsValidProfileBaseName(name)) {
    platform::Beep();
    return false;
  }
  const std::string file = name + std::string(kExtension);
  const bool listed = std::find(core::gProfileList.begin() + 1, core::gProfileList.end(), file) !=
                      core::gProfileList.end();
  if (listed || file == core::gProfileName) {
    platform::MsgBox("Profile already exists.", platform::MsgButtons::Ok, platform::MsgIcon::None,
                     " Error");
    return false;
  }
  const std::string target = ProfilePathOf(file);
  platform::MayReplace replaces;
  if (!data::MayReplaceNamedFile(
          target, " Warning",
          [&] {
            return platform::MsgBox(
                       file + " file already exists.\r\nDo you really want to overwrite it ?",
                       platform::MsgButtons::YesNo, platform::MsgIcon::None,
                       " Warning") == platform::MsgResult::Yes;
          },
          replaces))
    return false;
  // A current profile that cannot be read is not copied: the new one starts on the defaults. The
  // copy replaces the target only once it is complete, and only the file the user let go, as it
  // was then: a file another program made under a name that was free, or wrote while the question
  // was open, is neither replaced nor taken for the new profile, whose settings would go over it
  // at Exit. A copy that cannot be written (a read-only disk) says why, and the profile is not
  // made: its settings would be lost at Exit.
  if (std::ifstream in{core::gProfilePath, std::ios::binary}) {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.bad()) {
      platform::SafeFileWriter out(target);
      replaces.setOn(out);
      if (!(out.open() && out.write(bytes) && out.commit())) {
        platform::MsgBox(platform::WriteFailureDetail(target, out.error()),
                         platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, dialogCaption);
        return false;
      }
    }
  }
  core::gProfileList.push_back(core::gProfileName);
  ++core::gProfileCount;
  core::gProfileName = file;
  core::gProfilePath = target;
  WriteProfileList();
  return true;
}

}  // namespace app
