#pragma once
// The user-formula list without its editor: the checks a save makes, the message of a failed
// compilation, the formula built from the editor's boxes, and adding and erasing list entries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/user_formula.h"

namespace fit {

// Longest name, formula or comment line the profile gives back unchanged.
inline constexpr std::size_t kProfileValueLength = 254;
// Comment lines the profile keeps.
inline constexpr int kProfileCommentLines = 4;

// What the editor's boxes hold (rows 1..10, index 0 unused).
struct FormulaBoxes {
  std::string Name;
  std::string Formula;  // already trimmed
  std::string Comments;
  int NbParam = 1;
  std::array<std::string, 11> ParamName{};
  std::array<std::string, 11> ParamValue{};
  std::array<bool, 11> ParamLocked{};
};

// The first refusal of a save, or none: empty name, empty formula, a count outside 1..10, a bad
// parameter name (empty, an operator or a function name in any case), and a name or formula
// longer than the profile keeps.
std::optional<std::string> CheckFormulaSave(const FormulaBoxes& b);

// The message of a failed compilation, empty on success: 1 parentheses, 2 unknown token,
// 3 empty, 4 too long or too deep, else a syntax error when syntaxError is set.
std::string CompileErrorMessage(std::int16_t errorCode, std::int16_t syntaxError,
                                const std::string& token);

// True when the comments hold more than the profile keeps (four lines of 254 characters).
bool CommentsBeyondProfile(const std::string& comments);

// The formula the boxes describe: names trimmed, values read with "." or "," as the decimal
// mark (0 without a leading number).
UserFormula FormulaFromBoxes(const FormulaBoxes& b);

// Appends to the 1-based list (the array grows by one), returns the new index.
std::int16_t AppendFormula(std::vector<UserFormula>& list, std::int16_t& count, UserFormula f);
// Removes entry k (later ones move down, the freed last element is blanked, the array keeps its
// size); false when k is outside 1..count.
bool EraseFormula(std::vector<UserFormula>& list, std::int16_t& count, std::int16_t k);

std::string Trimmed(const std::string& s);

}  // namespace fit
