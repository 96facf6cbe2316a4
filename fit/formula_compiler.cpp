#include "fit/formula_compiler.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "fit/block_exp.h"
#include "fit/fit_state.h"

namespace fit {

namespace {

enum class TokenKind { Open, Close, Operator, X, Function, Parameter, Number };

struct Token {
  TokenKind kind;
  char op = 0;            // Operator: + - * / ^
  std::int16_t code = 0;  // Function: opcode; Parameter: number
  double value = 0;       // Number
};

bool isOperatorChar(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '(' || c == ')';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::int16_t functionOpcode(std::string_view word) {
  static constexpr std::pair<std::string_view, std::int16_t> kFunctions[] = {
      {"exp", kOpExp}, {"log", kOpLog},   {"log10", kOpLog10},
      {"sqr", kOpSqr}, {"sqrt", kOpSqrt}, {"sqrt3", kOpSqrt3},
  };
  for (const auto& [name, op] : kFunctions) {
    if (equalNoCase(word, name)) return op;
  }
  return 0;
}

// A decimal number with "." as the mark and an optional exponent without sign (a sign is an
// operator token): 2, 2.5, .5, 5., 2.5E3. The comma is never a decimal mark.
bool parseNumber(std::string_view word, double& value) {
  std::size_t i = 0;
  bool digits = false;
  while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i, digits = true;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    const std::size_t expStart = i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    if (i == expStart) return false;
  }
  if (i != word.size()) return false;
  // from_chars does not take a leading "." with every library; read "0" in front of it.
  std::string text = word.front() == '.' ? "0" + std::string(word) : std::string(word);
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(value);
}

// Splits the text into tokens and classifies them. Returns the error code (0, 1, 2).
std::int16_t tokenize(const std::string& text, const std::vector<std::string>& paramNames,
                      std::int16_t paramCount, std::vector<Token>& tokens, std::string& last) {
  tokens.clear();
  std::int32_t opens = 0;
  std::int32_t closes = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n) break;
    std::size_t start = i;
    if (isOperatorChar(text[i])) {
      ++i;
    } else {
      while (i < n && !isBlank(text[i]) && !isOperatorChar(text[i])) ++i;
    }
    const std::string_view word(text.data() + start, i - start);
    last.assign(word);
    Token t{TokenKind::Number};
    if (word == "(") {
      t.kind = TokenKind::Open;
      ++opens;
    } else if (word == ")") {
      t.kind = TokenKind::Close;
      ++closes;
    } else if (word.size() == 1 && isOperatorChar(word[0])) {
      t.kind = TokenKind::Operator;
      t.op = word[0];
    } else if (word == "x") {
      t.kind = TokenKind::X;
    } else if (std::int16_t op = functionOpcode(word); op != 0) {
      t.kind = TokenKind::Function;
      t.code = op;
    } else {
      std::int16_t k = 0;
      for (std::int16_t p = 1; p <= paramCount && p <= 10; ++p) {
        if (static_cast<std::size_t>(p) >= paramNames.size()) break;
        if (equalNoCase(word, paramNames[static_cast<std::size_t>(p)])) {
          k = p;
          break;
        }
      }
      if (k != 0) {
        // The variable x in any letter case wins over a parameter of that name.
        t.kind = equalNoCase(word, "x") ? TokenKind::X : TokenKind::Parameter;
        t.code = k;
      } else if (parseNumber(word, t.value)) {
        t.kind = TokenKind::Number;
      } else {
        return 2;
      }
    }
    tokens.push_back(t);
  }
  return opens == closes ? 0 : 1;
}

// Expression tree built by the parser; rows are numbered from it afterwards.
struct Node {
  std::int16_t op;  // opcode; constants: kOpConstant with value
  std::int32_t left = -1;
  std::int32_t right = -1;
  double value = 0;
};

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::vector<Node>& nodes)
      : tokens_(tokens), nodes_(nodes), match_(tokens.size(), -1) {
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind == TokenKind::Open) {
        stack.push_back(i);
      } else if (tokens[i].kind == TokenKind::Close && !stack.empty()) {
        match_[stack.back()] = static_cast<std::ptrdiff_t>(i);
        stack.pop_back();
      }
    }
  }

  // Root node, or -1 on a syntax error (tooDeep tells a nesting beyond the limit).
  std::int32_t parse() {
    const std::int32_t root = expression();
    if (root < 0 || pos_ != tokens_.size()) return -1;
    return root;
  }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool atOperator(char op) const {
    return pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::Operator &&
           tokens_[pos_].op == op;
  }
  std::int32_t add(std::int16_t op, std::int32_t left, std::int32_t right, double value = 0) {
    nodes_.push_back(Node{op, left, right, value});
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }

  // term (("+" | "-") term)*
  std::int32_t expression() {
    std::int32_t left = term();
    while (left >= 0 && (atOperator('+') || atOperator('-'))) {
      const std::int16_t op = atOperator('+') ? kOpAdd : kOpSub;
      ++pos_;
      const std::int32_t right = term();
      if (right < 0) return -1;
      left = add(op, left, right);
    }
    return left;
  }

  // A sign opening a term covers the product that follows.
  std::int32_t term() {
    if (atOperator('+') || atOperator('-')) {
      const std::int16_t op = atOperator('+') ? kOpAdd : kOpSub;
      ++pos_;
      const std::int32_t operand = product();
      if (operand < 0) return -1;
      return add(op, operand, -1);
    }
    return product();
  }

  // factor (("*" | "/") factor)*
  std::int32_t product() {
    std::int32_t left = factor();
    while (left >= 0 && (atOperator('*') || atOperator('/'))) {
      const std::int16_t op = atOperator('*') ? kOpMul : kOpDiv;
      ++pos_;
      const std::int32_t right = factor();
      if (right < 0) return -1;
      left = add(op, left, right);
    }
    return left;
  }

  // ("+" | "-") factor | primary ["^" factor]
  std::int32_t factor() {
    if (++depth_ > kMaxFormulaDepth) {
      tooDeep_ = true;
      return -1;
    }
    std::int32_t result;
    if (atOperator('+') || atOperator('-')) {
      const std::int16_t op = atOperator('+') ? kOpAdd : kOpSub;
      ++pos_;
      const std::int32_t operand = factor();
      result = operand < 0 ? -1 : add(op, operand, -1);
    } else {
      result = primary();
      if (result >= 0 && atOperator('^')) {
        ++pos_;
        const std::int32_t exponent = factor();
        result = exponent < 0 ? -1 : add(kOpPow, result, exponent);
      }
    }
    --depth_;
    return result;
  }

  // Contents of the parentheses opening at pos_, which must close at their match.
  std::int32_t enclosed() {
    const std::size_t open = pos_;
    const std::ptrdiff_t close = match_[open];
    if (close < 0) return -1;
    ++pos_;
    const std::int32_t inner = expression();
    if (inner < 0 || pos_ != static_cast<std::size_t>(close)) return -1;
    ++pos_;
    return inner;
  }

  std::int32_t primary() {
    if (pos_ >= tokens_.size()) return -1;
    const Token& t = tokens_[pos_];
    switch (t.kind) {
      case TokenKind::X:
        ++pos_;
        return add(kOpX, -1, -1);
      case TokenKind::Parameter:
        ++pos_;
        return add(t.code, -1, -1);
      case TokenKind::Number:
        ++pos_;
        return add(kOpConstant, -1, -1, t.value);
      case TokenKind::Function: {
        ++pos_;
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::Open) return -1;
        const std::int32_t argument = enclosed();
        return argument < 0 ? -1 : add(t.code, argument, -1);
      }
      case TokenKind::Open: {
        // One pair of parentheses around a group: ((a)) is refused, (a) and exp((a)) are not.
        const std::size_t open = pos_;
        const std::ptrdiff_t close = match_[open];
        if (close > 0 && open + 1 < tokens_.size() && tokens_[open + 1].kind == TokenKind::Open &&
            match_[open + 1] == close - 1) {
          return -1;
        }
        return enclosed();
      }
      default:
        return -1;
    }
  }

  const std::vector<Token>& tokens_;
  std::vector<Node>& nodes_;
  std::vector<std::ptrdiff_t> match_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false;
};

// Numbers the rows as the compiler always has: a node's operands take the next two free rows
// (left, then right), the right operand is filled first, and row 1 is the root.
bool emitRows(const std::vector<Node>& nodes, std::int32_t root, FormulaCode& code) {
  struct Work {
    std::int32_t node;
    std::int32_t row;
  };
  std::vector<Work> stack{{root, 1}};
  std::int32_t nextRow = 2;
  std::int32_t constants = 0;
  code.CodeRows.assign(nodes.size() + 2, {0, 0, 0});
  code.Constants.assign(1, 0.0);
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    const Node& n = nodes[static_cast<std::size_t>(w.node)];
    auto& row = code.CodeRows[static_cast<std::size_t>(w.row)];
    if (n.op == kOpConstant) {
      ++constants;
      if (kOpConstant + constants > INT16_MAX) return false;
      code.Constants.push_back(n.value);
      row = {static_cast<std::int16_t>(kOpConstant + constants), 0, 0};
      continue;
    }
    if (n.left < 0) {
      row = {n.op, 0, 0};
      continue;
    }
    const std::int32_t l = nextRow;
    const std::int32_t r = n.right >= 0 ? nextRow + 1 : 0;
    nextRow += n.right >= 0 ? 2 : 1;
    if (nextRow - 1 > INT16_MAX) return false;
    row = {n.op, static_cast<std::int16_t>(l), static_cast<std::int16_t>(r)};
    stack.push_back({n.left, l});
    if (n.right >= 0) stack.push_back({n.right, r});
  }
  code.RowCount = static_cast<std::int16_t>(nextRow - 1);
  code.NextRow = static_cast<std::int16_t>(nextRow);
  code.ConstantCount = static_cast<std::int16_t>(constants);
  code.CodeRows.resize(static_cast<std::size_t>(code.RowCount) + 1);
  code.NodeValues.assign(static_cast<std::size_t>(code.RowCount) + 1, 0.0);
  code.BlockValues.assign((static_cast<std::size_t>(code.RowCount) + 1) * kFormulaBlock, 0.0);
  code.BlockRows.assign(static_cast<std::size_t>(code.RowCount) + 1, nullptr);
  code.BlockLeafFilled.assign(static_cast<std::size_t>(code.RowCount) + 1, 0);
  code.BlockLeafValue.assign(static_cast<std::size_t>(code.RowCount) + 1, 0.0);
  code.BlockPlan.assign(static_cast<std::size_t>(code.RowCount) + 1, FormulaRowPlan{});
  code.PlannedRows.assign(static_cast<std::size_t>(code.RowCount) + 1, {-1, -1, -1});
  code.PlannedWork = code.PlannedScaledExps = 0;
  return true;
}

void clearCode(FormulaCode& code) {
  code.RowCount = 0;
  code.NextRow = 2;
  code.ConstantCount = 0;
}

inline bool finite(double v) {
  return std::fabs(v) <= DBL_MAX;
}

// Checks that the rows reference only later rows, known opcodes and existing constants, and
// that every parameter has an entry in both maps. Done once per evaluation call.
// Every parameter of `params` (bit k: parameter k) has an entry in both maps.
bool paramsUsable(std::uint16_t params, std::span<const double> values,
                  std::span<const std::int16_t> index) {
  for (std::size_t k = 1; k <= 10; ++k) {
    if ((params >> k & 1u) == 0) continue;
    if (k >= index.size()) return false;
    const std::int16_t p = index[k];
    if (p < 1 || static_cast<std::size_t>(p) >= values.size()) return false;
  }
  return true;
}

// Checks that the rows reference only later rows, known opcodes and existing constants; sets in
// `params` the parameters they read.
bool rowsUsable(const FormulaCode& code, std::uint16_t& params) {
  params = 0;
  const std::int32_t rows = code.RowCount;
  if (code.CodeRows.size() <= static_cast<std::size_t>(rows) ||
      code.NodeValues.size() <= static_cast<std::size_t>(rows)) {
    return false;
  }
  for (std::int32_t i = 1; i <= rows; ++i) {
    const auto& r = code.CodeRows[static_cast<std::size_t>(i)];
    const std::int16_t op = r[0];
    if (op >= 1 && op <= 10) {
      params |= static_cast<std::uint16_t>(1u << op);
    } else if (op > kOpConstant) {
      if (op - kOpConstant > code.ConstantCount ||
          static_cast<std::size_t>(op - kOpConstant) >= code.Constants.size()) {
        return false;
      }
    } else if (op >= kOpAdd && op <= kOpSqrt3) {
      const bool binary = op == kOpMul || op == kOpDiv || op == kOpPow ||
                          ((op == kOpAdd || op == kOpSub) && r[2] != 0);
      if (r[1] <= i || r[1] > rows) return false;
      if (binary && (r[2] <= i || r[2] > rows)) return false;
    } else if (op != kOpX) {
      return false;
    }
  }
  return true;
}

// The rows usable, and every parameter they read in both maps.
bool codeUsable(const FormulaCode& code, std::span<const double> values,
                std::span<const std::int16_t> index) {
  std::uint16_t params = 0;
  return rowsUsable(code, params) && paramsUsable(params, values, index);
}

// Whole powers up to this one are taken as products, at a fraction of the cost of pow: x^2 is
// x*x, correctly rounded; x^3 and x^4 take two roundings and stay within two units in the last
// place of pow's value. Higher powers would stray further.
constexpr int kMostWholePower = 4;

// The power as a product by squaring, with the sign, zeros and overflow of pow for every base.
inline double WholePower(double a, int n) {
  double r = 1, s = a;
  for (;;) {
    if (n & 1) r *= s;
    n >>= 1;
    if (n == 0) return r;
    s *= s;
  }
}

// n when the exponent is a whole number 0..kMostWholePower, else -1.
inline int WholeExponent(double b) {
  if (!(b >= 0 && b <= kMostWholePower)) return -1;
  const int n = static_cast<int>(b);
  return n == b ? n : -1;
}

inline double PowerOf(double a, double b) {
  const int n = WholeExponent(b);
  return n >= 0 ? WholePower(a, n) : std::pow(a, b);
}

inline double unary(std::int16_t op, double a) {
  switch (op) {
    case kOpExp:
      // The block exponential, so that one point and a block of points give the same value.
      ExpInPlace(&a, 1);
      return a;
    case kOpLog:
      return std::log(a);
    case kOpLog10:
      return std::log(a) / std::log(10.0);
    case kOpSqr:
      return std::sqrt(a);
    case kOpSqrt:
      return std::pow(a, 0.5);
    default:  // kOpSqrt3
      return std::pow(a, 1.0 / 3.0);
  }
}

inline double leafValue(const FormulaCode& code, std::int16_t op,
                        std::span<const double> values, std::span<const std::int16_t> index) {
  return op <= 10 ? values[static_cast<std::size_t>(index[static_cast<std::size_t>(op)])]
                  : code.Constants[static_cast<std::size_t>(op - kOpConstant)];
}

// Works out code.BlockPlan, with whether the rows are usable (rowsUsable) and the parameters
// they read, unless it was made from these rows and constants. False where the plan has no room
// (then every row is taken alone and checked, and the rows are checked at each call).
bool planRows(FormulaCode& code) {
  const std::size_t rows = static_cast<std::size_t>(code.RowCount);
  if (code.BlockPlan.size() < rows + 1 || code.CodeRows.size() < rows + 1 ||
      code.PlannedRows.size() != code.CodeRows.size()) {
    return false;
  }
  const std::size_t rowBytes = code.CodeRows.size() * sizeof(code.CodeRows[0]);
  if (code.PlannedWork > 0 && code.PlannedConstants == code.ConstantCount &&
      code.PlannedConstantsSize == code.Constants.size() &&
      std::memcmp(code.CodeRows.data(), code.PlannedRows.data(), rowBytes) == 0) {
    return true;
  }
  code.PlannedWork = code.PlannedScaledExps = 0;
  code.PlannedUsable = rowsUsable(code, code.PlannedParams);
  if (!code.PlannedUsable) return true;
  std::memcpy(code.PlannedRows.data(), code.CodeRows.data(), rowBytes);
  code.PlannedConstants = code.ConstantCount;
  code.PlannedConstantsSize = code.Constants.size();
  FormulaRowPlan* const plan = code.BlockPlan.data();
  const auto& rowsOf = code.CodeRows;
  const auto opOf = [&](std::size_t row) { return rowsOf[row][0]; };
  for (std::size_t i = 0; i <= rows; ++i) plan[i] = FormulaRowPlan{};
  for (std::size_t i = 1; i <= rows; ++i) {
    const std::int16_t op = opOf(i);
    if (op < kOpAdd || op > kOpSqrt3) continue;
    const auto left = static_cast<std::size_t>(rowsOf[i][1]);
    const auto right = static_cast<std::size_t>(rowsOf[i][2]);
    const bool binary =
        op == kOpMul || op == kOpDiv || op == kOpPow || ((op == kOpAdd || op == kOpSub) && right);
    plan[left].parent = static_cast<std::int16_t>(i);
    plan[left].unchecked = op == kOpAdd || op == kOpSub || op == kOpMul || op == kOpDiv;
    if (binary) {
      plan[right].parent = static_cast<std::int16_t>(i);
      plan[right].unchecked = op == kOpAdd || op == kOpSub || op == kOpMul;
    }
  }
  const auto isLeafValue = [&](std::size_t row) {
    const std::int16_t op = opOf(row);
    return (op >= 1 && op <= 10) || op > kOpConstant;
  };
  for (std::size_t e = 1; e <= rows; ++e) {
    if (opOf(e) != kOpExp) continue;
    std::size_t neg = 0, s = static_cast<std::size_t>(rowsOf[e][1]);
    if (opOf(s) == kOpSub && rowsOf[s][2] == 0) {
      neg = s;
      s = static_cast<std::size_t>(rowsOf[s][1]);
    }
    const auto l = static_cast<std::size_t>(rowsOf[s][1]);
    const auto r = static_cast<std::size_t>(rowsOf[s][2]);
    std::size_t rate = 0, xRow = 0;
    bool divide = false;
    if (opOf(s) == kOpMul && opOf(l) == kOpX && isLeafValue(r)) {
      xRow = l, rate = r;
    } else if (opOf(s) == kOpMul && isLeafValue(l) && opOf(r) == kOpX) {
      xRow = r, rate = l;
    } else if (opOf(s) == kOpDiv && opOf(l) == kOpX && isLeafValue(r)) {
      xRow = l, rate = r, divide = true;
    } else {
      continue;
    }
    std::size_t head = e, scale = 0;
    if (const auto p = static_cast<std::size_t>(plan[e].parent); p != 0 && opOf(p) == kOpMul) {
      const auto pl = static_cast<std::size_t>(rowsOf[p][1]);
      const auto pr = static_cast<std::size_t>(rowsOf[p][2]);
      const std::size_t other = pl == e ? pr : pl;
      if (isLeafValue(other)) head = p, scale = other;
    }
    for (const std::size_t covered : {e, neg, s, xRow, rate, scale}) {
      if (covered != 0) plan[covered].scaledExp = -1;
    }
    FormulaRowPlan& h = plan[head];
    h.scaledExp = 1;
    h.negate = neg != 0;
    h.divide = divide;
    h.scaleRow = static_cast<std::int16_t>(scale);
    h.rateRow = static_cast<std::int16_t>(rate);
  }
  code.PlannedWork = code.PlannedScaledExps = 0;
  for (std::size_t i = 1; i <= rows; ++i) {
    code.PlannedWork += plan[i].scaledExp >= 0;
    code.PlannedScaledExps += plan[i].scaledExp > 0;
  }
  return true;
}

}  // namespace

void CompileFormulaText(const std::string& formula, const std::vector<std::string>& paramNames,
                        std::int16_t paramCount, FormulaCode& code, std::string& token,
                        std::int16_t& errorCode, std::int16_t& syntaxError) {
  token.clear();
  syntaxError = 0;
  clearCode(code);
  if (formula.find_first_not_of(" \t") == std::string::npos) {
    errorCode = 3;
    return;
  }
  if (formula.size() > kMaxFormulaLength) {
    errorCode = 4;
    return;
  }
  std::vector<Token> tokens;
  errorCode = tokenize(formula, paramNames, paramCount, tokens, token);
  if (errorCode != 0) return;

  std::vector<Node> nodes;
  nodes.reserve(tokens.size());
  Parser parser(tokens, nodes);
  const std::int32_t root = parser.parse();
  if (parser.tooDeep()) {
    errorCode = 4;
    return;
  }
  if (root < 0) {
    syntaxError = -1;
    return;
  }
  if (!emitRows(nodes, root, code)) {
    clearCode(code);
    errorCode = 4;
  }
}

void CompileFormula(std::string& token, std::int16_t& errorCode, std::int16_t& syntaxError) {
  const bool current = gFormulaCount >= 1 && gCurrentFormula >= 1 &&
                       gCurrentFormula <= gFormulaCount &&
                       static_cast<std::size_t>(gCurrentFormula) < gFormulas.size();
  if (!current) {
    token.clear();
    syntaxError = 0;
    clearCode(gFormulaCode);
    errorCode = 3;
    return;
  }
  const UserFormula& f = gFormulas[static_cast<std::size_t>(gCurrentFormula)];
  CompileFormulaText(f.Formula, f.ParamName, f.NbParam, gFormulaCode, token, errorCode,
                     syntaxError);
}

double EvaluateFormula(FormulaCode& code, double x, std::span<const double> ParamValues,
                       std::span<const std::int16_t> ParamIndex, std::int16_t& Failed) {
  if (code.RowCount <= 0) return 0;
  if (!codeUsable(code, ParamValues, ParamIndex)) {
    Failed = -1;
    return 0;
  }
  double* v = code.NodeValues.data();
  for (std::int32_t i = code.RowCount; i >= 1; --i) {
    const auto& r = code.CodeRows[static_cast<std::size_t>(i)];
    const std::int16_t op = r[0];
    double value;
    if (op == kOpX) {
      value = x;
    } else if (op <= 10) {
      value = ParamValues[static_cast<std::size_t>(ParamIndex[static_cast<std::size_t>(op)])];
    } else if (op > kOpConstant) {
      value = code.Constants[static_cast<std::size_t>(op - kOpConstant)];
    } else {
      const double a = v[r[1]];
      const double b = r[2] != 0 ? v[r[2]] : 0.0;
      switch (op) {
        case kOpAdd:
          value = r[2] != 0 ? a + b : a;
          break;
        case kOpSub:
          value = r[2] != 0 ? a - b : -a;
          break;
        case kOpMul:
          value = a * b;
          break;
        case kOpDiv:
          if (b == 0) {
            Failed = -1;
            return 0;
          }
          value = a / b;
          break;
        case kOpPow:
          value = PowerOf(a, b);
          break;
        default:
          value = unary(op, a);
          break;
      }
    }
    if (!finite(value)) {
      Failed = -1;
      return 0;
    }
    v[i] = value;
  }
  Failed = 0;
  return v[1];
}

double EvaluateFormula(double x, const std::vector<double>& ParamValues,
                       const std::vector<std::int16_t>& ParamIndex, std::int16_t& Failed) {
  return EvaluateFormula(gFormulaCode, x, ParamValues, ParamIndex, Failed);
}

FIT_VECTOR_CLONES bool EvaluateFormulaPoints(FormulaCode& code, const double* x, std::size_t count,
                                             std::span<const double> ParamValues,
                                             std::span<const std::int16_t> ParamIndex,
                                             double* out, OrderedSum* beside) {
  // Whatever the way out, `beside` has added all its values.
  struct AddAllAtReturn {
    OrderedSum* sum;
    ~AddAllAtReturn() {
      if (sum) sum->addAll();
    }
  } const addAll{beside};
  if (code.RowCount <= 0) return false;
  const std::size_t rows = static_cast<std::size_t>(code.RowCount);
  // The rows are checked once with their plan; the parameters at each call.
  const bool planned = planRows(code);
  const bool usable = planned ? code.PlannedUsable &&
                                    paramsUsable(code.PlannedParams, ParamValues, ParamIndex)
                              : codeUsable(code, ParamValues, ParamIndex);
  if (!usable || code.BlockValues.size() < (rows + 1) * kFormulaBlock ||
      code.BlockRows.size() < rows + 1 || code.BlockLeafFilled.size() < rows + 1 ||
      code.BlockLeafValue.size() < rows + 1) {
    for (std::size_t p = 0; p < count; ++p) out[p] = 0;
    return true;
  }
  const FormulaRowPlan* const plan = planned ? code.BlockPlan.data() : nullptr;
  double* const base = code.BlockValues.data();
  // Where each row's values lie: its own block, or for x the caller's points, read in place.
  const double** const rowValues = code.BlockRows.data();
  rowValues[0] = base;  // read as the right operand of a one-operand row, never used
  std::uint16_t* const leafFilled = code.BlockLeafFilled.data();
  double* const leafKept = code.BlockLeafValue.data();
  // The root's values go straight into out, unless out overlaps the points, which a failed
  // block reads again.
  const auto outAt = reinterpret_cast<std::uintptr_t>(out);
  const auto xAt = reinterpret_cast<std::uintptr_t>(x);
  const bool rootIntoOut =
      outAt + count * sizeof(double) <= xAt || xAt + count * sizeof(double) <= outAt;
  for (std::size_t first = 0; first < count; first += kFormulaBlock) {
    const std::size_t n = std::min<std::size_t>(kFormulaBlock, count - first);
    const double* xs = x + first;
    bool bad = false;
    // Rows from the last to the first, each over the whole block of points. Each loop also
    // notes a value that is not finite: infinities and NaNs have every exponent bit set, so
    // adding one to the exponent field carries into the sign bit; plain integer adds and ors
    // vectorise on any processor.
    constexpr std::uint64_t kExponentBits = 0x7ff0000000000000u;
    constexpr std::uint64_t kExponentOne = 0x0010000000000000u;
    std::uint64_t carries = 0;
    bool xChecked = false;
    // The pending additions go beside the rows' work: within the scaled exponentials where the
    // formula has some (they take most of the time), else a share before each row.
    const std::size_t sharing =
        !plan ? rows
              : static_cast<std::size_t>(code.PlannedScaledExps > 0 ? code.PlannedScaledExps
                                                                    : code.PlannedWork);
    const std::size_t share = beside ? (beside->left + sharing - 1) / sharing : 0;
    const bool shareInScaledExps = plan && code.PlannedScaledExps > 0;
    // One look at the points' magnitudes serves every scaled exponential of the block.
    const double largestX = shareInScaledExps ? LargestMagnitude(xs, n)
                                              : std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = rows; i >= 1; --i) {
      if (beside && !shareInScaledExps && (!plan || plan[i].scaledExp >= 0)) beside->add(share);
      const auto& r = code.CodeRows[i];
      const std::int16_t op = r[0];
      const bool leaf = (op >= 1 && op <= 10) || op > kOpConstant;
      double* v = i == 1 && rootIntoOut && !leaf && op != kOpX ? out + first
                                                                : base + i * kFormulaBlock;
      rowValues[i] = v;
      if (!leaf) leafFilled[i] = 0;
      if (plan && plan[i].scaledExp != 0) {
        if (plan[i].scaledExp < 0) continue;  // taken by the row above it
        const FormulaRowPlan& h = plan[i];
        const double c = h.scaleRow != 0 ? leafValue(code, code.CodeRows[h.scaleRow][0],
                                                     ParamValues, ParamIndex)
                                         : 1.0;
        const double k = leafValue(code, code.CodeRows[h.rateRow][0], ParamValues, ParamIndex);
        bad |= !finite(c) || !finite(k);
        // A zero divisor fails every point, as the division's row finds.
        if (h.divide && k == 0) {
          bad = true;
        } else {
          bad |= !ScaledExpInto(xs, n, c, k, h.negate, h.divide, v,
                                shareInScaledExps ? beside : nullptr, share, largestX);
        }
        continue;
      }
      const double* a = rowValues[static_cast<std::size_t>(r[1])];
      const double* b = rowValues[static_cast<std::size_t>(r[2])];
      const bool check = !plan || !plan[i].unchecked;
      const auto fill = [&](auto value) {
        if (!check) {
          for (std::size_t p = 0; p < n; ++p) v[p] = value(p);
          return;
        }
        std::uint64_t c = 0;
        for (std::size_t p = 0; p < n; ++p) {
          const double y = value(p);
          v[p] = y;
          c |= (std::bit_cast<std::uint64_t>(y) & kExponentBits) + kExponentOne;
        }
        carries |= c;
      };
      if (op == kOpX) {
        rowValues[i] = xs;
        // Read only by an addition, a subtraction, a product or a dividend, a value of x that
        // is not finite stays so up to a row that is checked.
        if (!xChecked && (!plan || !plan[i].unchecked)) {
          std::uint64_t c = 0;
          for (std::size_t p = 0; p < n; ++p)
            c |= (std::bit_cast<std::uint64_t>(xs[p]) & kExponentBits) + kExponentOne;
          carries |= c;
          xChecked = true;
        }
      } else if (op <= 10 || op > kOpConstant) {
        const double c =
            op <= 10
                ? ParamValues[static_cast<std::size_t>(ParamIndex[static_cast<std::size_t>(op)])]
                : code.Constants[static_cast<std::size_t>(op - kOpConstant)];
        bad |= !finite(c);
        // No other row writes this one: later blocks and later calls find the value in place.
        if (leafFilled[i] < n || std::bit_cast<std::uint64_t>(leafKept[i]) !=
                                     std::bit_cast<std::uint64_t>(c)) {
          for (std::size_t p = 0; p < n; ++p) v[p] = c;
          leafFilled[i] = static_cast<std::uint16_t>(n);
          leafKept[i] = c;
        }
      } else {
        switch (op) {
          case kOpAdd:
            if (r[2] != 0) {
              fill([a, b](std::size_t p) { return a[p] + b[p]; });
            } else {
              fill([a](std::size_t p) { return a[p]; });
            }
            break;
          case kOpSub:
            if (r[2] != 0) {
              fill([a, b](std::size_t p) { return a[p] - b[p]; });
            } else {
              fill([a](std::size_t p) { return -a[p]; });
            }
            break;
          case kOpMul:
            fill([a, b](std::size_t p) { return a[p] * b[p]; });
            break;
          case kOpDiv: {
            // A zero divisor is a failure; divide by 1 there and redo the block point by point.
            bool zero = false;
            for (std::size_t p = 0; p < n; ++p) zero |= b[p] == 0;
            bad |= zero;
            fill([a, b](std::size_t p) { return a[p] / (b[p] == 0 ? 1.0 : b[p]); });
            break;
          }
          case kOpPow: {
            // An exponent that is a constant or a parameter is one value for the whole block.
            const std::int16_t bop = code.CodeRows[static_cast<std::size_t>(r[2])][0];
            const int whole =
                (bop >= 1 && bop <= 10) || bop > kOpConstant ? WholeExponent(b[0]) : -1;
            // The products WholePower takes, in its order, written out for the loop.
            if (whole == 2) {
              fill([a](std::size_t p) { return a[p] * a[p]; });
            } else if (whole == 3) {
              fill([a](std::size_t p) { return a[p] * (a[p] * a[p]); });
            } else if (whole == 4) {
              fill([a](std::size_t p) {
                const double s = a[p] * a[p];
                return s * s;
              });
            } else if (whole >= 0) {
              fill([a, whole](std::size_t p) { return WholePower(a[p], whole); });
            } else {
              fill([a, b](std::size_t p) { return PowerOf(a[p], b[p]); });
            }
            break;
          }
          case kOpExp:
            // Results of arguments within +-708 are finite: only other blocks need the check.
            if (!ExpInto(a, n, v)) fill([v](std::size_t p) { return v[p]; });
            break;
          default:
            fill([a, op](std::size_t p) { return unary(op, a[p]); });
            break;
        }
      }
    }
    bad |= (carries >> 63) != 0;
    if (!bad) {
      if (rowValues[1] != out + first) {
        for (std::size_t p = 0; p < n; ++p) out[first + p] = rowValues[1][p];
      }
    } else {
      std::int16_t failed = 0;
      for (std::size_t p = 0; p < n; ++p) {
        out[first + p] = EvaluateFormula(code, xs[p], ParamValues, ParamIndex, failed);
      }
    }
  }
  return true;
}

}  // namespace fit
