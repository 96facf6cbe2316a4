#include "platform/ini_file.h"

#include "platform/file_identity.h"
#include "platform/safe_write.h"
#include "platform/text_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// A line of a settings file, seen in the text that holds it (the file as read, or a line the
// writer made): a file of many lines costs no allocation per line.
struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

// Lines end with CR LF, LF or CR alone (a file saved by an editor that ends lines the old
// way): each is a line, never the whole file one line.
std::vector<Line> splitLines(std::string_view bytes) {
  std::vector<Line> lines;
  lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t at = bytes.find_first_of("\r\n", pos);
    if (at == std::string_view::npos) {
      lines.push_back({bytes.substr(pos), {}});
      break;
    }
    const std::size_t endLength =
        bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    lines.push_back({bytes.substr(pos, at - pos), bytes.substr(at, endLength)});
    pos = at + endLength;
  }
  return lines;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The section name when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  KeyValue kv{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
  if (kv.value.size() >= 2 && kv.value.front() == '"' && kv.value.back() == '"')
    kv.value = kv.value.substr(1, kv.value.size() - 2);
  return kv;
}

}  // namespace

// A settings file as the reader and writer see them: a UTF-8 byte-order mark at the start is
// set apart, so that it hides no section and a rewrite keeps it; the rest is split into lines,
// with an index of the sections and keys that a look-up finds (the first section of a name, the
// first key of a name in it), built when first needed and again after a line is inserted.
struct IniDoc {
  enum class State { Read, Missing, Unreadable };
  State state = State::Missing;
  int error = 0;  // why an Unreadable file could not be read
  std::string bom;
  bool utf16 = false;  // UTF-16 text (its byte-order mark says so): no line is a setting
  std::vector<Line> lines;
  // The texts the lines are views of; shared with every copy, never changed.
  std::vector<std::shared_ptr<const std::string>> texts;

  struct Section {
    std::size_t header = 0;
    std::size_t end = 0;  // first line of the next section, or lines.size()
    bool keysIndexed = false;
    std::unordered_map<std::string, std::size_t> keys;
  };
  std::unordered_map<std::string, Section> sections;
  bool indexed = false;

  // A line of new text, kept alive with the document.
  std::string_view keep(std::string text) {
    texts.push_back(std::make_shared<const std::string>(std::move(text)));
    return *texts.back();
  }
};

// Writes held by the active IniWriteBatch, by path: the file with every held write made.
struct HeldFile {
  IniDoc doc;
  bool changed = false;
};
struct BatchState {
  std::map<std::string, HeldFile> files;
  std::map<std::string, int> refused;  // files left as they were, with the reason
};

namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128) c = static_cast<char>(std::tolower(u));
  }
  return out;
}

// The sections: the first of each name (a later one of the same name is not looked in). The
// keys of a section are indexed when it is first looked in.
void buildIndex(IniDoc& doc) {
  doc.sections.clear();
  IniDoc::Section* current = nullptr;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const std::string_view t = doc.lines[i].text;
    const std::size_t first = t.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || t[first] != '[') continue;
    auto name = sectionName(t);
    if (!name) continue;
    if (current) current->end = i;
    auto [it, added] = doc.sections.try_emplace(lowerAscii(*name));
    current = added ? &it->second : nullptr;
    if (current) current->header = i;
  }
  if (current) current->end = doc.lines.size();
  doc.indexed = true;
}

IniDoc::Section* findSection(IniDoc& doc, std::string_view section) {
  if (!doc.indexed) buildIndex(doc);
  auto it = doc.sections.find(lowerAscii(section));
  if (it == doc.sections.end()) return nullptr;
  IniDoc::Section& span = it->second;
  if (!span.keysIndexed) {
    for (std::size_t i = span.header + 1; i < span.end; ++i)
      if (auto kv = keyValue(doc.lines[i].text)) span.keys.try_emplace(lowerAscii(kv->key), i);
    span.keysIndexed = true;
  }
  return &span;
}

std::optional<std::size_t> findKey(const IniDoc::Section& span, std::string_view key) {
  auto it = span.keys.find(lowerAscii(key));
  if (it == span.keys.end()) return std::nullopt;
  return it->second;
}

IniDoc parse(std::string bytes) {
  IniDoc d;
  d.state = IniDoc::State::Read;
  auto text = std::make_shared<const std::string>(std::move(bytes));
  std::string_view view = *text;
  std::size_t markLength = 0;
  const TextMark mark = TextMarkOf(view, markLength);
  if (mark == TextMark::Utf8) {
    d.bom = std::string(view.substr(0, markLength));
    view.remove_prefix(markLength);
  }
  d.utf16 = IsUtf16(mark);
  d.lines = splitLines(view);
  d.texts.push_back(std::move(text));
  return d;
}

// A file that does not exist reads as empty; one that exists but cannot be read (no permission,
// a folder, an I/O error) is told apart, so that a write never replaces it.
IniDoc readFile(const std::string& path) {
  IniDoc d;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    d.state =
        errno == ENOENT || errno == ENOTDIR ? IniDoc::State::Missing : IniDoc::State::Unreadable;
    d.error = errno;
    return d;
  }
  // Read in one piece where the size is known: a large file is not copied as it grows.
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      d.error = errno;
      ::close(fd);
      d.state = IniDoc::State::Unreadable;
      return d;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return parse(std::move(bytes));
}

thread_local BatchState* gBatch = nullptr;

// Files read lately, parsed and indexed, with what identified their content on the disk: a
// reader of many keys parses each file once, and a file changed since is read again.
struct CachedDoc {
  FileIdentity identity;
  std::shared_ptr<IniDoc> doc;
};
constexpr std::size_t kCachedFiles = 8;
thread_local std::map<std::string, CachedDoc> gReadCache;

std::shared_ptr<IniDoc> cachedRead(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    gReadCache.erase(path);
    return std::make_shared<IniDoc>(readFile(path));
  }
  const FileIdentity identity = IdentityOfStat(st);
  auto it = gReadCache.find(path);
  if (it != gReadCache.end() && it->second.identity == identity) return it->second.doc;
  auto doc = std::make_shared<IniDoc>(readFile(path));
  if (doc->state != IniDoc::State::Read) return doc;
  if (gReadCache.size() >= kCachedFiles && it == gReadCache.end()) gReadCache.clear();
  gReadCache[path] = CachedDoc{identity, doc};
  return doc;
}

std::string joinLines(const std::vector<Line>& lines) {
  std::string out;
  std::size_t size = 0;
  for (const Line& l : lines) size += l.text.size() + l.end.size();
  out.reserve(size);
  for (const Line& l : lines) {
    out += l.text;
    out += l.end;
  }
  return out;
}

// The file to change: the batch's copy (made from the disk on first use), or a fresh copy.
// Null when the file is there but cannot be read.
IniDoc* docToChange(const std::string& path, IniDoc& own) {
  if (gBatch) {
    auto it = gBatch->files.find(path);
    if (it == gBatch->files.end()) {
      IniDoc doc = *cachedRead(path);
      if (doc.state == IniDoc::State::Unreadable) {
        gBatch->refused.emplace(path, doc.error);
        return nullptr;
      }
      it = gBatch->files.emplace(path, HeldFile{std::move(doc), false}).first;
    }
    return &it->second.doc;
  }
  own = *cachedRead(path);
  return own.state == IniDoc::State::Unreadable ? nullptr : &own;
}

// Whether the file holds these very bytes now. Writing them again would change nothing but the
// file itself: a new file in its place, which leaves its other names (hard links) behind with the
// old one, and new times for everything that watches it.
bool holdsAlready(const std::string& path, std::string_view bytes) {
  const std::shared_ptr<IniDoc> now = cachedRead(path);
  return now->state == IniDoc::State::Read && !now->texts.empty() && *now->texts.front() == bytes;
}

// Writes the file's new bytes through a temporary file, unless it holds them already.
bool writeChanged(const std::string& path, const IniDoc& doc, int* error = nullptr) {
  const std::string bytes = doc.bom + joinLines(doc.lines);
  if (holdsAlready(path, bytes)) return true;
  return WriteFileReplacing(path, bytes, error);
}

// Stores the changed file: held by the batch, or written at once.
bool store(const std::string& path, IniDoc& doc) {
  doc.state = IniDoc::State::Read;
  if (gBatch) {
    gBatch->files[path].changed = true;
    return true;
  }
  return writeChanged(path, doc);
}

}  // namespace

std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string& out, const std::string& path,
                                    std::size_t bufferSize) {
  const std::size_t keep = bufferSize > 0 ? bufferSize - 1 : 0;
  std::shared_ptr<IniDoc> cached;
  IniDoc* doc = nullptr;
  if (gBatch) {
    auto it = gBatch->files.find(path);
    if (it != gBatch->files.end()) doc = &it->second.doc;
  }
  if (!doc) {
    cached = cachedRead(path);
    doc = cached.get();
  }
  if (doc->state == IniDoc::State::Read) {
    if (const IniDoc::Section* span = findSection(*doc, section)) {
      if (auto idx = findKey(*span, key)) {
        out = std::string(keyValue(doc->lines[*idx].text)->value.substr(0, keep));
        return out.size();
      }
    }
  }
  out = std::string(def.substr(0, keep));
  return out.size();
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  IniDoc own;
  // A file that is there but cannot be read is left as it is: writing would lose all of it.
  IniDoc* doc = docToChange(path, own);
  if (!doc) return false;
  std::vector<Line>& lines = doc->lines;
  // A line break inside a value would end it there and turn the rest into a key of its own.
  std::string safeValue(value);
  std::replace(safeValue.begin(), safeValue.end(), '\r', ' ');
  std::replace(safeValue.begin(), safeValue.end(), '\n', ' ');
  value = safeValue;
  const std::string newLine = std::string(key) + "=" + std::string(value);

  if (IniDoc::Section* span = findSection(*doc, section)) {
    if (auto idx = findKey(*span, key)) {
      // Keep the key as it is spelt in the file; only the value changes.
      std::string_view old = lines[*idx].text;
      std::size_t eq = old.find('=');
      std::string keyText(trim(old.substr(0, eq)));
      lines[*idx].text = doc->keep(keyText + "=" + std::string(value));
    } else {
      // After the last non-blank line of the section.
      std::size_t at = span->end;
      while (at > span->header + 1 && trim(lines[at - 1].text).empty()) --at;
      if (lines[at - 1].end.empty()) lines[at - 1].end = kCrLf;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   Line{doc->keep(newLine), kCrLf});
      doc->indexed = false;
    }
  } else {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = kCrLf;
    lines.push_back({doc->keep("[" + std::string(section) + "]"), kCrLf});
    lines.push_back({doc->keep(newLine), kCrLf});
    doc->indexed = false;
  }
  return store(path, *doc);
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& path) {
  IniDoc own;
  IniDoc* doc = docToChange(path, own);
  if (!doc) return false;
  if (doc->state == IniDoc::State::Missing) return true;
  const IniDoc::Section* span = findSection(*doc, section);
  if (!span) return true;
  auto idx = findKey(*span, key);
  if (!idx) return true;
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(*idx));
  doc->indexed = false;
  return store(path, *doc);
}

namespace {

// A line that a settings reader can make sense of, or that holds nothing.
bool readableLine(std::string_view line) {
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\r') return false;
  }
  const std::string_view t = trim(line);
  return t.empty() || t.front() == ';' || sectionName(t) || keyValue(t);
}

}  // namespace

IniFileCheck CheckIniFile(const std::string& path) {
  IniFileCheck check;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    check.state = IniFileCheck::State::Folder;
    return check;
  }
  const IniDoc doc = readFile(path);
  if (doc.state == IniDoc::State::Missing) {
    check.state = IniFileCheck::State::Missing;
    return check;
  }
  if (doc.state == IniDoc::State::Unreadable) {
    check.state =
        doc.error == EISDIR ? IniFileCheck::State::Folder : IniFileCheck::State::Unreadable;
    check.error = doc.error;
    return check;
  }
  if (doc.lines.empty() && doc.bom.empty()) {
    check.state = IniFileCheck::State::Empty;
    return check;
  }
  if (doc.utf16) {
    check.state = IniFileCheck::State::Utf16Text;
    return check;
  }
  std::size_t settingLines = 0;
  for (const Line& l : doc.lines) {
    if (!readableLine(l.text)) {
      ++check.badLines;
    } else if (!trim(l.text).empty()) {
      ++settingLines;
    }
  }
  const bool cut = !doc.lines.empty() && doc.lines.back().end.empty();
  const bool lastOnlyBad =
      check.badLines == 0 || (check.badLines == 1 && !readableLine(doc.lines.back().text));
  if (settingLines == 0 && check.badLines > 0) {
    check.state = IniFileCheck::State::NoSettings;
  } else if (cut && lastOnlyBad) {
    // Only its end is wrong: a write stopped there.
    check.state = IniFileCheck::State::Truncated;
  } else if (check.badLines > 0) {
    check.state = IniFileCheck::State::Garbled;
  }
  return check;
}

std::string KeepDamagedIniCopy(const std::string& path) {
  IniDoc doc = readFile(path);
  if (doc.state != IniDoc::State::Read) return {};
  std::string bytes = doc.bom + joinLines(doc.lines);
  // The copy, under a name no file has, never seen there without all of its bytes.
  for (int n = 1; n < 100; ++n) {
    const std::string copy = path + ".damaged" + (n > 1 ? std::to_string(n) : std::string());
    int error = 0;
    const int fd = CreateFileHolding(copy, bytes, 0600, error);
    if (fd < 0) {
      if (error == EEXIST) continue;
      return {};
    }
    // On the disk before the file it was copied from is rewritten.
    const bool ok = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
      ::unlink(copy.c_str());
      return {};
    }
    return copy;
  }
  return {};
}

bool RewriteReadableIniLines(const std::string& path) {
  IniDoc doc = readFile(path);
  if (doc.state != IniDoc::State::Read) return false;
  std::vector<Line> kept;
  for (const Line& l : doc.lines) {
    if (!readableLine(l.text)) continue;
    kept.push_back(l);
    if (kept.back().end.empty()) kept.back().end = kCrLf;
  }
  return WriteFileReplacing(path, doc.bom + joinLines(kept));
}

IniWriteBatch::IniWriteBatch() {
  if (!gBatch) {
    own_ = std::make_unique<BatchState>();
    gBatch = own_.get();
  }
}

IniWriteBatch::~IniWriteBatch() {
  commit();
}

bool IniWriteBatch::commit() {
  if (done_) return failed_.empty();
  done_ = true;
  if (!own_) return true;  // the outer batch writes
  gBatch = nullptr;
  for (auto& [path, held] : own_->files) {
    if (!held.changed) continue;
    int error = 0;
    if (!writeChanged(path, held.doc, &error)) {
      failed_.push_back(path);
      details_.push_back(WriteFailureDetail(path, error));
      unread_.push_back(false);
    }
  }
  for (const auto& [path, error] : own_->refused) {
    failed_.push_back(path);
    details_.push_back(WriteFailureDetail(path, error) +
                       " The file can not be read, so it was left as it is.");
    unread_.push_back(true);
  }
  own_.reset();
  return failed_.empty();
}

std::vector<std::string> IniWriteBatch::addedSections(const std::string& path) const {
  std::vector<std::string> added;
  if (!gBatch) return added;
  auto it = gBatch->files.find(path);
  if (it == gBatch->files.end()) return added;
  IniDoc onDisk = readFile(path);
  if (!onDisk.indexed) buildIndex(onDisk);
  IniDoc& held = it->second.doc;
  if (!held.indexed) buildIndex(held);
  for (const Line& line : held.lines) {
    auto name = sectionName(line.text);
    if (name && !onDisk.sections.count(lowerAscii(*name)) &&
        std::find(added.begin(), added.end(), *name) == added.end())
      added.emplace_back(*name);
  }
  return added;
}

void IniWriteBatch::discard() {
  if (done_ || !own_) return;
  done_ = true;
  gBatch = nullptr;
  own_.reset();
}

}  // namespace platform
