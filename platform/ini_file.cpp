#include "platform/ini_file.h"

#include "platform/safe_write.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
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

std::optional<std::string> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  std::string bytes;
  if (auto content = readAll(path)) {
    bytes = std::move(*content);
    std::vector<Line> lines = splitLines(bytes);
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
  std::string bytes = readAll(path).value_or(std::string());
  std::vector<Line> lines = splitLines(bytes);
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
  return WriteFileReplacing(path, joinLines(lines));
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                             const std::string& path) {
  auto bytes = readAll(path);
  if (!bytes) return true;
  std::vector<Line> lines = splitLines(*bytes);
  auto span = findSection(lines, section);
  if (!span) return true;
  auto idx = findKey(lines, *span, key);
  if (!idx) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*idx));
  return WriteFileReplacing(path, joinLines(lines));
}

}  // namespace platform
