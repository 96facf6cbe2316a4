#pragma once
// Compilation of the current user formula into code rows, and their evaluation.
//
// A formula is a text in the variable x and the formula's named parameters, with + - * / ^,
// signs, parentheses, numbers and the functions exp, log, log10, sqr, sqrt and sqrt3. Binary
// operators are left-associative except ^, which binds tightest and is right-associative
// (2^3^2 = 2^(3^2)). A sign binds tighter than + - * / and looser than ^ (-2^2 = -4); a sign
// that opens a term covers the whole product that follows it (-k*x = -(k*x)).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fit {

// Opcodes of the code rows.
enum FormulaOpcode : std::int16_t {
  kOpX = 0,  // 1..10: parameter k
  kOpAdd = 100,
  kOpSub = 101,
  kOpMul = 102,
  kOpDiv = 103,
  kOpPow = 104,
  kOpExp = 105,
  kOpLog = 106,
  kOpLog10 = 107,
  kOpSqr = 108,       // the platform's square root
  kOpSqrt = 109,      // power 0.5
  kOpSqrt3 = 110,     // power 1/3
  kOpConstant = 199,  // 200 and up: Constants[Opcode - 199]
};

// Points evaluated together by EvaluateFormulaPoints.
inline constexpr int kFormulaBlock = 256;
// Bounds of what the compiler takes: characters of the text and nesting of parentheses and signs.
inline constexpr std::size_t kMaxFormulaLength = 32767;
inline constexpr int kMaxFormulaDepth = 200;

// How the point-block evaluation takes one row, worked out from the rows at each evaluation.
struct FormulaRowPlan {
  // A row whose values go only into an addition, a subtraction, a product or a dividend: a value
  // that is not finite stays so there, and its parent's check finds it.
  bool unchecked = false;
  // 1: the row is c * exp(+-(k * x)) or c * exp(+-(x / k)) (c and k parameters or numbers, or
  // the bare exponential, c = 1), its rows below taken in one pass; -1: one of those rows.
  std::int8_t scaledExp = 0;
  bool negate = false, divide = false;
  std::int16_t scaleRow = 0;  // 0: c = 1
  std::int16_t rateRow = 0;
  std::int16_t parent = 0;
};

// The compiled current formula. Rows and constants are 1-based (index 0 unused).
struct FormulaCode {
  std::vector<std::array<std::int16_t, 3>> CodeRows;  // Opcode, Left, Right
  std::int16_t RowCount = 0;                          // 0: nothing compiled
  std::int16_t NextRow = 0;
  std::vector<double> Constants;
  std::int16_t ConstantCount = 0;
  std::vector<double> NodeValues;
  // Work space of the point-block evaluation: kFormulaBlock values per row, sized at compilation.
  std::vector<double> BlockValues;
  // Where each row's values lie during a block evaluation, sized at compilation.
  std::vector<const double*> BlockRows;
  // The points of a parameter's or a number's row that hold its value (BlockLeafValue), kept
  // from one evaluation to the next (no other row writes them); 0 for any other row.
  std::vector<std::uint16_t> BlockLeafFilled;
  std::vector<double> BlockLeafValue;
  // The rows' plan for a block evaluation, made at compilation, and the rows it was made from
  // (made again where they differ).
  std::vector<FormulaRowPlan> BlockPlan;
  std::vector<std::array<std::int16_t, 3>> PlannedRows;
  // Rows the plan evaluates, and of those the scaled exponentials.
  std::int16_t PlannedWork = 0, PlannedScaledExps = 0;
  // Whether the planned rows are usable, the parameters they read (bit k: parameter k), and the
  // constants they were planned with.
  bool PlannedUsable = false;
  std::uint16_t PlannedParams = 0;
  std::int16_t PlannedConstants = 0;
  std::size_t PlannedConstantsSize = 0;
};

// Compiles gFormulas(gCurrentFormula).Formula into gFormulaCode. errorCode: 0 tokens accepted,
// 1 unbalanced parentheses, 2 unknown word (returned in token), 3 no current formula or an empty
// formula, 4 formula too long (over kMaxFormulaLength characters) or nested deeper than
// kMaxFormulaDepth. syntaxError is -1 when the tokens do not form a formula. After any error
// nothing is compiled (RowCount 0).
void CompileFormula(std::string& token, std::int16_t& errorCode, std::int16_t& syntaxError);

// Compiles a formula text with the given parameter names (1-based, index 0 unused) into code,
// with the same results as CompileFormula.
void CompileFormulaText(const std::string& formula, const std::vector<std::string>& paramNames,
                        std::int16_t paramCount, FormulaCode& code, std::string& token,
                        std::int16_t& errorCode, std::int16_t& syntaxError);

// Value of the compiled current formula at x. Parameter k reads ParamValues[ParamIndex[k]]
// (both 1-based). Failed becomes 0 on success, -1 on a failure (result 0): a division by zero,
// an overflow, a logarithm or root outside its domain, a power without a real value, a parameter
// missing from the maps. With nothing compiled the result is 0 and Failed is left as it was.
// Allocates nothing.
double EvaluateFormula(double x, const std::vector<double>& ParamValues,
                       const std::vector<std::int16_t>& ParamIndex, std::int16_t& Failed);
double EvaluateFormula(FormulaCode& code, double x, std::span<const double> ParamValues,
                       std::span<const std::int16_t> ParamIndex, std::int16_t& Failed);

struct OrderedSum;

// Values of the compiled formula at x[0..count-1] into out[0..count-1], a block of rows at a
// time. A point whose evaluation fails gets 0, as EvaluateFormula gives it. Returns false when
// nothing is compiled (out untouched). Allocates nothing. `beside` (when given) adds its values
// a few after each row, beside the rows' work, and all of them by the return.
bool EvaluateFormulaPoints(FormulaCode& code, const double* x, std::size_t count,
                           std::span<const double> ParamValues,
                           std::span<const std::int16_t> ParamIndex, double* out,
                           OrderedSum* beside = nullptr);

}  // namespace fit
