// The rules of the Load and save dialogs that need no window: proposed and completed names, the
// Jasco files of a selection, the multi-column check and the Jasco header preview.

#include "data/file_dialog_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace data {
namespace {

using ::testing::ElementsAre;

struct NameCase {
  const char* in;
  bool text;
  const char* out;
};

class JWStoFXTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(JWStoFXTest, ProposesATraceFileName) {
  EXPECT_EQ(JWStoFX(GetParam().in, GetParam().text), GetParam().out);
}

// The .jws ending is found in either case, and the rest of the name keeps its own. With " - 2"
// behind it the number becomes the last character of the extension, giving .fx2 whatever the text
// flag says. A name that is nothing but ".jws", or whose " - " has no number after it, comes back
// as it was.
INSTANTIATE_TEST_SUITE_P(SaveDialog, JWStoFXTest,
                         ::testing::Values(NameCase{"spectrum.jws", true, "spectrum.fxa"},
                                           NameCase{"/d/SPECTRUM.JWS", false, "/d/SPECTRUM.fxw"},
                                           NameCase{"spectrum.jws - 2", false, "spectrum.fx2"},
                                           NameCase{"spectrum.JWS - 3", true, "spectrum.fx3"},
                                           NameCase{".jws", true, ".jws"},
                                           NameCase{"trace.fxw", true, "trace.fxw"},
                                           NameCase{"a.jws - ", true, "a.jws - "}));

struct CompleteCase {
  const char* typed;
  bool threeD;
  bool text;
  const char* out;
};

class CompleteSaveNameTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteSaveNameTest, CompletesTheTypedName) {
  const CompleteCase& c = GetParam();
  EXPECT_EQ(CompleteSaveName(c.typed, c.threeD, c.text), c.out);
}

// An extension is added only when the last part of the path has no dot: .fxa or .fxw for traces,
// .fx3a or .dat for 3-D data, depending on the text flag. A dot at the end asks for no extension
// and is itself removed. An extension already typed stays, even where it disagrees with the flag.
INSTANTIATE_TEST_SUITE_P(
    SaveDialog, CompleteSaveNameTest,
    ::testing::Values(CompleteCase{"result", false, true, "result.fxa"},
                      CompleteCase{"result", false, false, "result.fxw"},
                      CompleteCase{"result.", false, true, "result"},
                      CompleteCase{"my data", false, false, "my_data.fxw"},
                      CompleteCase{"a.b", false, false, "a.b"},
                      CompleteCase{"k.fxw_2", false, true, "k.fxw_2"},
                      CompleteCase{"cube", true, false, "cube.dat"},
                      CompleteCase{"cube", true, true, "cube.fx3a"},
                      // A folder typed with the name keeps its blanks and dots.
                      CompleteCase{"/home/u/My data.v2/run 1", false, true,
                                   "/home/u/My data.v2/run_1.fxa"}));

// The extension is recognised in any case and written in lower case; one that is neither fxw nor
// fxa is left alone.
TEST(SaveDialogRules, TheTextOptionSwitchesOnlyTraceExtensions) {
  EXPECT_EQ(SwitchTraceExtension("a.FXW", true), "a.fxa");
  EXPECT_EQ(SwitchTraceExtension("a.fxa", false), "a.fxw");
  EXPECT_EQ(SwitchTraceExtension("a.fxa", true), "a.fxa");
  EXPECT_EQ(SwitchTraceExtension("a.dat", true), "a.dat");
}

TEST(LoadDialogRules, JascoFilesAreTakenOutInOrder) {
  std::vector<std::string> names{"a.jws", "t.fxw", "my spectrum.JWS", "u.fxa", "jws"};
  // The call edits names in place, so the remaining names can only be checked after it. "jws"
  // stays behind because it has no dot and so no extension.
  EXPECT_THAT(TakeOutJascoFiles(names), ElementsAre("a.jws", "my spectrum.JWS"));
  EXPECT_THAT(names, ElementsAre("t.fxw", "u.fxa", "jws"));
}

TEST(LoadDialogRules, TheTemporaryFilesTypeBeginsWithBothLetters) {
  EXPECT_EQ(LoadFileTypes(false, "q")[3], "Fluxora Temporary files (q *.tmp)");
  EXPECT_EQ(SaveFileTypes(false, "ab").back(), "All Files (*.*)");
  EXPECT_EQ(SaveFileTypes(true, "ab").size(), 3u);
}

// Legend positions 1..4 hold slots 4, 1, 2, 3: two traces of 5 points on X 0..4, one of 5
// points starting at 1e-5, one of 9000 points.
class MultiYCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set.PlotCount = 4;
    // Index 0 is unused. Positions differ from slot numbers on purpose: positions 1 and 2 are
    // slots 4 and 1, which agree, whereas slots 1 and 2 differ in their first X, so mixing up the
    // two numberings would fail the first check.
    set.SlotOrder = {0, 4, 1, 2, 3};
    auto put = [this](int k, std::int32_t n, float first, float last) {
      DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
      h.PointCount = n;
      h.FirstX = first;
      h.LastX = last;
    };
    put(4, 5, 0, 4);
    // Near 4 a float moves in steps of about 4.8e-7, so this is stored one step above 4 and stays
    // inside the 1e-6 tolerance. The 1e-5 start of slot 2 is ten times outside it.
    put(1, 5, 0, 4.0000005f);
    put(2, 5, 1e-5f, 4);
    put(3, 9000, 0, 4);
  }
  // Builds the selection by legend position, with -1 for a chosen entry and 0 for the others. An
  // empty result means that the selection is allowed.
  std::string check(std::initializer_list<int> positions) {
    std::array<std::int16_t, data::kMaxSlots + 1> selected{};
    for (int p : positions) selected[static_cast<std::size_t>(p)] = -1;
    return CheckMultiYSelection(set, selected);
  }
  data::PlotSet set;
};

TEST_F(MultiYCheckTest, TracesShareOneXAxisAndNoneIsHuge) {
  EXPECT_EQ(check({1, 2}), "");  // within 1e-6
  EXPECT_EQ(check({1, 3}), kMultiYSameXText);
  EXPECT_EQ(check({2, 3}), kMultiYSameXText);
  EXPECT_EQ(check({1, 3, 4}), kMultiYHugeText);  // refused whatever the others
  EXPECT_EQ(check({1, 2, 4}), kMultiYHugeText);
  // Slot 1 is legend position 2. Its end values still match those of position 1, so the refusal
  // that follows comes from the count alone, 6 points against 5.
  set.Slot[1].Header.PointCount = 6;
  EXPECT_EQ(check({1, 2}), kMultiYSameXText);
}

}  // namespace
}  // namespace data
