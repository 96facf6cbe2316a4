#include "diodearray/spectra_saving.h"

#include <cctype>
#include <cstdio>

#include "data/data3d.h"
#include "data/file_paths.h"
#include "data/loaded_file.h"
#include "graph/save_dispatch.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/safe_write.h"

namespace diodearray {
namespace {

constexpr int kNumbers = 1000;

int nextNumber(int n) {
  return n >= kNumbers - 1 || n < 0 ? 0 : n + 1;
}

enum class Written { Yes, NameTaken, No };

// The set written to path. Over the set's own file (`name`, as this program last saved it)
// another program's work is not lost unseen; the set then knows its file (the path, when it
// `renames` the set) as written; elsewhere the file replaces only what `agreed` lets it. With
// MayReplace::Nothing() the file is written only where nothing has its name: a name taken is said
// to the caller, not to the user.
Written writeSet(data::Data3D& set, const std::string& name, bool renames,
                 const data::DataSetHeader& header, const std::string& path,
                 const std::string& xUnit, const std::string& yUnit,
                 const platform::MayReplace& agreed = {}) {
  platform::MayReplace replaces;
  if (!data::MayReplaceForSave(path, name, set.Header.Source, std::string(), agreed, replaces))
    return Written::No;
  data::Data3D copy;
  const data::Data3D* out = &set;
  if (&set.Header != &header) {
    // The header of the data set goes with the average too.
    copy.Wavelengths = set.Wavelengths;
    copy.Times = set.Times;
    copy.Values = set.Values;
    copy.Header = header;
    out = &copy;
  }
  std::string detail, notice;
  data::FileIdentity written;
  if (data::Save3DFile(path, *out, xUnit, yUnit, &detail, &notice, replaces, &written)) {
    if (renames || data::SameFile(path, name)) set.Header.Source = written;
    if (!notice.empty())
      platform::MsgBox(notice, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return Written::Yes;
  }
  if (detail == platform::WriteFailureDetail(path, platform::kErrNameTaken))
    return Written::NameTaken;
  // The reason is the second line of the detail ("File: <path>" CR <reason>).
  const std::size_t cr = detail.find('\r');
  platform::MsgBox(std::string(kSpectraSaveFailedMessage) + path +
                       (cr == std::string::npos ? std::string() : detail.substr(cr)),
                   platform::MsgButtons::Ok,
                   platform::MsgIcon::Exclamation);
  return Written::No;
}

}  // namespace

bool AddToAverageMatrix(DiodeArraySpectra& s) {
  data::Data3D& a = s.Average;
  const data::Data3D& m = s.Spectra;
  if (!m.isConsistent()) return false;
  if (s.AverageCount >= 1 && (a.wavelengthCount() != m.wavelengthCount() ||
                              a.timeCount() != m.timeCount() || !a.isConsistent()))
    return false;
  ++s.AverageCount;
  if (s.AverageCount == 1) {
    a.Wavelengths = m.Wavelengths;
    a.Times = m.Times;
    a.Values.assign(m.Values.size(), 0.0);
  }
  const double n = s.AverageCount;
  for (std::size_t k = 0; k < a.Values.size(); ++k)
    a.Values[k] = ((n - 1) * a.Values[k] + m.Values[k]) / n;
  return true;
}

std::string SavePlusSpectraName(const std::string& prefix, int number, bool average, bool text) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number);
  std::string name = prefix + (average ? "_avg_" : "_") + digits;
  name += average && text ? ".fx3a" : ".dat";
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

SaveResult SavePlusSpectra(DiodeArraySpectra& s, bool averageWanted, bool spectraForced,
                           const std::string& xUnit, const std::string& yUnit,
                           data::SavePlusSettings& plus, std::string* savedPath) {
  if (s.NothingAcquired == -1) {
    platform::Beep();
    return SaveResult::Nothing;
  }
  const bool average = (averageWanted || s.AverageShown == -1) && !spectraForced;
  const bool text = data::gSaveOptions.SaveAsAscii3D != 0;
  auto pathOf = [&](int number) {
    return data::JoinPath(plus.Folder, SavePlusSpectraName(plus.Prefix, number, average, text));
  };
  const bool keptNumber = average && plus.AverageNumber != -1;
  int number = keptNumber ? plus.AverageNumber : plus.Counter;
  // An automatic save never replaces a file: the first number whose file is free, its file
  // written only while the name still is, and the next free number where another program took
  // it meanwhile.
  const bool replaceNothing = !keptNumber && plus.ConfirmOverwrite == 0;
  data::Data3D& set = average ? s.Average : s.Spectra;
  const std::string& own = average ? s.AverageName : s.DataName;
  Written written = Written::NameTaken;
  for (int tries = 0; tries < kNumbers && written == Written::NameTaken; ++tries) {
    if (replaceNothing && data::FileExists(pathOf(number))) {
      number = nextNumber(number);
      continue;
    }
    platform::MayReplace agreed =
        replaceNothing ? platform::MayReplace::Nothing() : platform::MayReplace();
    // With the question on, a file of that name other than the set's own is replaced only as the
    // user agreed to; a No skips it, and the next Save + takes the next number.
    if (plus.ConfirmOverwrite != 0 && !data::SameFile(pathOf(number), own) &&
        !data::MayReplaceNamedFile(
            pathOf(number), kWindowCaption,
            [&] {
              return platform::MsgBox(graph::SavePlusOverwriteQuestion(pathOf(number)),
                                      platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                                      kWindowCaption) == platform::MsgResult::Yes;
            },
            agreed)) {
      if (!keptNumber) plus.Counter = static_cast<std::int16_t>(nextNumber(number));
      return SaveResult::Nothing;
    }
    written =
        writeSet(set, own, true, s.Spectra.Header, pathOf(number), xUnit, yUnit, agreed);
    if (written == Written::NameTaken) number = nextNumber(number);
  }
  if (written == Written::NameTaken) {
    platform::MsgBox(kSavePlusNamesTakenMessage, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return SaveResult::Failed;
  }
  if (written == Written::No) return SaveResult::Failed;
  const std::string path = pathOf(number);
  s.DataSaved = -1;
  if (average) {
    s.AverageName = path;
    if (!keptNumber) plus.AverageNumber = number;
  } else {
    s.DataName = path;
  }
  if (!keptNumber) plus.Counter = static_cast<std::int16_t>(nextNumber(number));
  if (savedPath) *savedPath = path;
  return SaveResult::Saved;
}

bool SaveShownSet(DiodeArraySpectra& s, const std::string& path, const std::string& xUnit,
                  const std::string& yUnit, bool rename, const platform::MayReplace& agreed) {
  const bool average = s.AverageShown == -1;
  if (writeSet(average ? s.Average : s.Spectra, average ? s.AverageName : s.DataName, rename,
               s.Spectra.Header, path, xUnit, yUnit, agreed) != Written::Yes)
    return false;
  s.DataSaved = -1;
  if (rename) (average ? s.AverageName : s.DataName) = path;
  return true;
}

}  // namespace diodearray
