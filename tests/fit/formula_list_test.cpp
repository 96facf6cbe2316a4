// The user-formula list: save checks, compilation messages, comments the profile drops, and
// adding and erasing entries.

#include "fit/formula_list.h"

#include <gtest/gtest.h>

#include "fit/formula_compiler.h"

namespace fit {
namespace {

// Parameter names are numbered from 1: params[0] goes to ParamName[1] and slot 0 keeps its
// default. NbParam follows the list's length, so an empty list gives the zero count that one of
// the refusals needs.
FormulaBoxes Boxes(std::string name, std::string formula, std::vector<std::string> params) {
  FormulaBoxes b;
  b.Name = std::move(name);
  b.Formula = std::move(formula);
  b.NbParam = static_cast<int>(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) b.ParamName[i + 1] = params[i];
  return b;
}

// A null refusal means the save is allowed. The limits are tried on both sides: 254 characters
// pass, 255 do not. The accepted run of 254 letters 'a' is no known variable, which shows that
// this check does not compile the formula.
TEST(FormulaSave, RefusalsInTheirOrder) {
  struct Case {
    FormulaBoxes boxes;
    const char* refusal;
  } cases[] = {
      {Boxes("", "a*x", {"a"}), "Empty formula name !"},
      {Boxes(" ", "a*x", {"a"}), nullptr},  // a blank name is a name
      {Boxes("n", "", {"a"}), "Empty formula !"},
      {Boxes("n", "a", {}), "Wrong number of parameters !"},
      {Boxes("n", "a", {"EXP"}), "Bad Variable Name !"},
      {Boxes("n", "a", {"a", " ^ "}), "Bad Variable Name !"},
      {Boxes("n", "a", {"a", "  "}), "Bad Variable Name !"},
      {Boxes("n", "x", {"x"}), nullptr},
      {Boxes(std::string(255, 'n'), "a", {"a"}),
       "Formula name too long (254 characters at most) !"},
      {Boxes("n", std::string(255, 'a'), {"a"}), "Formula too long (254 characters at most) !"},
      {Boxes(std::string(254, 'n'), std::string(254, 'a'), {"a"}), nullptr},
  };
  for (const Case& c : cases) {
    const auto r = CheckFormulaSave(c.boxes);
    if (c.refusal)
      EXPECT_EQ(r, std::string(c.refusal)) << c.boxes.Name.size();
    else
      EXPECT_EQ(r, std::nullopt) << c.boxes.Name.size();
  }
}

TEST(FormulaSave, CompilationMessages) {
  auto message = [](const std::string& text, std::vector<std::string> names) {
    // The compiler counts names from 1, so a blank goes in front and the count passed on leaves it
    // out: {"a"} becomes {"", "a"} with count 1.
    names.insert(names.begin(), "");
    FormulaCode code;
    std::string token;
    std::int16_t error = 0, syntax = 0;
    CompileFormulaText(text, names, static_cast<std::int16_t>(names.size() - 1), code, token, error,
                       syntax);
    return CompileErrorMessage(error, syntax, token);
  };
  // exp is known as a function, so k is the first unknown word and the one the message names.
  EXPECT_EQ(message("a*exp(-k*x)", {"a"}), "Formula error\r\nk : unknown variable or operateur !");
  EXPECT_EQ(message("(a*x", {"a"}), "Formula wrong number of parenthesis !");
  EXPECT_EQ(message("a*x", {"a"}), "");
  EXPECT_EQ(message("a*-x+x^-2", {"a"}), "");
  // Powers group from the right, so every further "x^" nests one level deeper; 300 of them pass
  // the compiler's bound without a single parenthesis.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "x^";
  deep += "x";
  EXPECT_EQ(message(deep, {"a"}), "Formula too long or too deeply nested !");
  EXPECT_EQ(CompileErrorMessage(0, -1, ""), "Syntax error into current formula !");
}

TEST(FormulaSave, CommentsAndValues) {
  // Lines are split at "\r\n": four fit the profile, a fifth does not, and neither does a single
  // line of 255 characters.
  EXPECT_FALSE(CommentsBeyondProfile("a\r\nb\r\nc\r\nd"));
  EXPECT_TRUE(CommentsBeyondProfile("a\r\nb\r\nc\r\nd\r\ne"));
  EXPECT_TRUE(CommentsBeyondProfile(std::string(255, 'c')));
  FormulaBoxes b = Boxes("n", "a*x+b", {" a ", "b"});
  // A value box takes a decimal comma, so "2,5" reads as 2.5, and text that is no number reads as
  // 0. Locked flags are stored as -1 and 0, not 1 and 0.
  b.ParamValue[1] = "2,5";
  b.ParamValue[2] = "abc";
  b.ParamLocked[2] = true;
  const UserFormula f = FormulaFromBoxes(b);
  EXPECT_EQ(f.ParamName[1], "a");
  EXPECT_EQ(f.ParamValue[1], 2.5);
  EXPECT_EQ(f.ParamValue[2], 0);
  EXPECT_EQ(f.ParamLocked[2], -1);
  EXPECT_EQ(f.ParamLocked[1], 0);
}

TEST(FormulaList, AppendAndErase) {
  // Slot 0 is a placeholder and the formulas occupy 1 to count, so three appends make a list of
  // size 4.
  std::vector<UserFormula> list(1);
  std::int16_t count = 0;
  for (const char* n : {"a", "b", "c"}) {
    UserFormula f;
    f.Name = n;
    AppendFormula(list, count, f);
  }
  ASSERT_EQ(count, 3);
  EXPECT_TRUE(EraseFormula(list, count, 2));
  EXPECT_EQ(count, 2);
  // Erasing entry 2 moves "c" down from slot 3 and blanks the slot it left. The count, not the
  // list's size, therefore tells which entries are valid; index 3 is then past the end and
  // refused.
  EXPECT_EQ(list[2].Name, "c");
  EXPECT_EQ(list.size(), 4u);  // not shrunk
  EXPECT_TRUE(list[3].Name.empty());
  EXPECT_FALSE(EraseFormula(list, count, 3));
  EXPECT_EQ(AppendFormula(list, count, UserFormula{}), 3);
}

}  // namespace
}  // namespace fit
