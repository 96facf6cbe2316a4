#include "platform/ini_file.h"

#include "platform/safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <optional>
#include <vector>

namespace platform {
namespace {

struct Line {
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({bytes.substr(pos), ""});
      break;
    }
    std::size_t textEnd = nl;
    std::string end = "\n";
    if (textEnd > pos && bytes[textEnd - 1] == '\r') {
      --textEnd;
      end = "\r\n";
    }
    lines.push_back({bytes.substr(pos, textEnd - pos), end});
    pos = nl + 1;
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

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca < 128) ca = static_cast<unsigned char>(std::tolower(ca));
    if (cb < 128) cb = static_cast<unsigned char>(std::tolower(cb));
    if (ca != cb) return false;
  }
  return true;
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

// The bytes of a settings file as the reader and writer see them: a UTF-8 byte-order mark at the
// start is set apart, so that it hides no section and a rewrite keeps it.
struct IniBytes {
  enum class State { Read, Missing, Unreadable };
  State state = State::Missing;
  std::string bom;
  std::string text;
};

// Writes held by the active IniWriteBatch, by path: the file's bytes with every held write made.
struct HeldFile {
  IniBytes bytes;
  bool changed = false;
};
struct BatchState {
  std::map<std::string, HeldFile> files;
};

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

IniBytes splitBom(std::string bytes) {
  IniBytes b;
  b.state = IniBytes::State::Read;
  if (bytes.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
    b.bom = std::string(kUtf8Bom);
    bytes.erase(0, kUtf8Bom.size());
  }
  b.text = std::move(bytes);
  return b;
}

// A file that does not exist reads as empty; one that exists but cannot be read (no permission,
// a folder, an I/O error) is told apart, so that a write never replaces it.
IniBytes readFile(const std::string& path) {
  IniBytes b;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    b.state = errno == ENOENT || errno == ENOTDIR ? IniBytes::State::Missing
                                                  : IniBytes::State::Unreadable;
    return b;
  }
  std::string bytes;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      b.state = IniBytes::State::Unreadable;
      return b;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return splitBom(std::move(bytes));
}

thread_local BatchState* gBatch = nullptr;

// The current bytes of the file: those held by the batch, else those on disk.
IniBytes currentBytes(const std::string& path) {
  if (gBatch) {
    auto it = gBatch->files.find(path);
    if (it != gBatch->files.end()) return it->second.bytes;
  }
  return readFile(path);
}

// Stores the new bytes: held by the batch, or written at once through a temporary file.
bool storeBytes(const std::string& path, const IniBytes& before, std::string text) {
  if (gBatch) {
    HeldFile& held = gBatch->files[path];
    held.bytes.state = IniBytes::State::Read;
    held.bytes.bom = before.bom;
    held.bytes.text = std::move(text);
    held.changed = true;
    return true;
  }
  return WriteFileReplacing(path, before.bom + text);
}

// Index range [first, last) of the section's body (the lines after its header), or nullopt.
struct SectionSpan {
  std::size_t header;
  std::size_t end;  // first line of the next section, or lines.size()
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = sectionName(lines[i].text);
    if (!name || !equalNoCase(*name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !sectionName(lines[j].text)) ++j;
    return SectionSpan{i, j};
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    auto kv = keyValue(lines[i].text);
    if (kv && equalNoCase(kv->key, key)) return i;
  }
  return std::nullopt;
}

std::string joinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) {
    out += l.text;
    out += l.end;
  }
  return out;
}

}  // namespace

std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string& out, const std::string& path,
                                    std::size_t bufferSize) {
  std::string_view value = def;
  const IniBytes bytes = currentBytes(path);
  if (bytes.state == IniBytes::State::Read) {
    std::vector<Line> lines = splitLines(bytes.text);
    if (auto span = findSection(lines, section)) {
      if (auto idx = findKey(lines, *span, key)) {
        // Copy out before `lines` goes away.
        std::string v(keyValue(lines[*idx].text)->value);
        out = v.substr(0, bufferSize > 0 ? bufferSize - 1 : 0);
        return out.size();
      }
    }
  }
  std::string v(value);
  out = v.substr(0, bufferSize > 0 ? bufferSize - 1 : 0);
  return out.size();
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  const IniBytes bytes = currentBytes(path);
  // A file that is there but cannot be read is left as it is: writing would lose all of it.
  if (bytes.state == IniBytes::State::Unreadable) return false;
  std::vector<Line> lines = splitLines(bytes.text);
  // A line break inside a value would end it there and turn the rest into a key of its own.
  std::string safeValue(value);
  std::replace(safeValue.begin(), safeValue.end(), '\r', ' ');
  std::replace(safeValue.begin(), safeValue.end(), '\n', ' ');
  value = safeValue;
  const std::string newLine = std::string(key) + "=" + std::string(value);

  if (auto span = findSection(lines, section)) {
    if (auto idx = findKey(lines, *span, key)) {
      // Keep the key as it is spelt in the file; only the value changes.
      std::string_view old = lines[*idx].text;
      std::size_t eq = old.find('=');
      std::string keyText(trim(old.substr(0, eq)));
      lines[*idx].text = keyText + "=" + std::string(value);
    } else {
      // After the last non-blank line of the section.
      std::size_t at = span->end;
      while (at > span->header + 1 && trim(lines[at - 1].text).empty()) --at;
      if (lines[at - 1].end.empty()) lines[at - 1].end = "\r\n";
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{newLine, "\r\n"});
    }
  } else {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
    lines.push_back({"[" + std::string(section) + "]", "\r\n"});
    lines.push_back({newLine, "\r\n"});
  }
  return storeBytes(path, bytes, joinLines(lines));
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& path) {
  const IniBytes bytes = currentBytes(path);
  if (bytes.state == IniBytes::State::Missing) return true;
  if (bytes.state == IniBytes::State::Unreadable) return false;
  std::vector<Line> lines = splitLines(bytes.text);
  auto span = findSection(lines, section);
  if (!span) return true;
  auto idx = findKey(lines, *span, key);
  if (!idx) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*idx));
  return storeBytes(path, bytes, joinLines(lines));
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
    if (!WriteFileReplacing(path, held.bytes.bom + held.bytes.text)) failed_.push_back(path);
  }
  own_.reset();
  return failed_.empty();
}

}  // namespace platform
