/*
 * Takes a formula from the editor's boxes to a 1-based list in two steps. CheckFormulaSave is the
 * step that can refuse, and FormulaFromBoxes then converts without reporting anything, clamping
 * the count instead. Comments are not part of the refusal; CommentsBeyondProfile answers for them
 * separately. No state is kept here: the caller owns the list and its count and must pass them
 * together, since entries 1..count are the live ones and later elements may be spare.
 */
#include "fit/formula_list.h"

#include <algorithm>
#include <cctype>

#include "fit/start_values.h"

namespace fit {

std::string Trimmed(const std::string& s) {
  // Only spaces are cut; a tab or line break counts as text. For "  ab " first is 2 and the last
  // is 3, so two characters are kept.
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

namespace {

bool BadParamName(const std::string& name) {
  const std::string t = Trimmed(name);
  if (t.empty()) return true;
  static const char* const kOperators[] = {"+", "-", "*", "/", "^", "(", ")"};
  // The whole name is compared, so "+" is refused but "a+b" passes.
  for (const char* op : kOperators)
    if (t == op) return true;
  std::string lower = t;
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can give.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const char* const kFunctions[] = {"exp", "log", "log10", "sqr", "sqrt", "sqrt3"};
  for (const char* f : kFunctions)
    if (lower == f) return true;
  return false;
}

}  // namespace

std::optional<std::string> CheckFormulaSave(const FormulaBoxes& b) {
  if (b.Name.empty()) return std::string("Empty formula name !");
  if (b.Formula.empty()) return std::string("Empty formula !");
  // Must come before the loop, which indexes an array of 11 elements by this count.
  if (b.NbParam < 1 || b.NbParam > 10) return std::string("Wrong number of parameters !");
  for (int i = 1; i <= b.NbParam; ++i)
    if (BadParamName(b.ParamName[static_cast<std::size_t>(i)]))
      return std::string("Bad Variable Name !");
  // The profile gives back 254 characters of a value: a longer text would come back as
  // another model at the next start.
  if (b.Name.size() > kProfileValueLength)
    return std::string("Formula name too long (254 characters at most) !");
  if (b.Formula.size() > kProfileValueLength)
    return std::string("Formula too long (254 characters at most) !");
  return std::nullopt;
}

std::string CompileErrorMessage(std::int16_t errorCode, std::int16_t syntaxError,
                                const std::string& token) {
  switch (errorCode) {
    // Only code 0 reaches the syntaxError test below; any other code decides the message alone.
    case 0:
      break;
    case 1:
      return "Formula wrong number of parenthesis !";
    case 2:
      return "Formula error\r\n" + token + " : unknown variable or operateur !";
    case 3:
      return "Empty formula !";
    case 4:
      return "Formula too long or too deeply nested !";
    default:
      return "Syntax error into current formula !";
  }
  return syntaxError != 0 ? "Syntax error into current formula !" : std::string();
}

bool CommentsBeyondProfile(const std::string& comments) {
  int lines = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = comments.find("\r\n", start);
    const std::size_t length = (end == std::string::npos ? comments.size() : end) - start;
    // Empty text counts as one line and a trailing line break opens another, so four lines each
    // ended by a break count as five.
    ++lines;
    if (length > kProfileValueLength) return true;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines > kProfileCommentLines;
}

UserFormula FormulaFromBoxes(const FormulaBoxes& b) {
  UserFormula f;
  f.Name = b.Name;
  f.Formula = b.Formula;
  f.Comments = b.Comments;
  // Keeps the indices below within the boxes' 11 elements even for an unchecked count.
  const int n = std::clamp(b.NbParam, 1, 10);
  f.NbParam = static_cast<std::int16_t>(n);
  f.ParamName.assign(static_cast<std::size_t>(n) + 1, "");
  f.ParamValue.assign(static_cast<std::size_t>(n) + 1, 0.0);
  f.ParamLocked.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    f.ParamName[u] = Trimmed(b.ParamName[u]);
    f.ParamValue[u] = ReadSimulNumber(b.ParamValue[u]);
    // Locked is stored as -1, so test it against 0, not against 1.
    f.ParamLocked[u] = b.ParamLocked[u] ? -1 : 0;
  }
  return f;
}

std::int16_t AppendFormula(std::vector<UserFormula>& list, std::int16_t& count, UserFormula f) {
  ++count;
  // A spare element left by EraseFormula is reused; the list is resized only when index count
  // would fall outside it.
  if (list.size() < static_cast<std::size_t>(count) + 1)
    list.resize(static_cast<std::size_t>(count) + 1);
  list[static_cast<std::size_t>(count)] = std::move(f);
  return count;
}

bool EraseFormula(std::vector<UserFormula>& list, std::int16_t& count, std::int16_t k) {
  if (k < 1 || k > count || static_cast<std::size_t>(count) >= list.size()) return false;
  // Ascending order reads each entry before it is overwritten: with k = 2 and count = 4, entry 3
  // moves to 2, then 4 to 3, and 4 is blanked.
  for (std::int16_t i = k; i < count; ++i)
    list[static_cast<std::size_t>(i)] = std::move(list[static_cast<std::size_t>(i) + 1]);
  list[static_cast<std::size_t>(count)] = UserFormula{};
  --count;
  return true;
}

}  // namespace fit
