/*
 * Checks the export of a spectrum to a Dicroprot text file in its two steps. CheckDicroprotForm
 * turns the typed texts into DicroprotParams and a concentration in micromolar, or refuses them
 * with a message. DicroprotFileText then converts each ellipticity with those values and writes
 * the file's text. The expected numbers follow MRE = y * 1e6 / (uM * mm * residues). Point arrays
 * are 1-based, so their element 0 is a filler that must not be written.
 */
#include "io/dicroprot_export.h"

#include <gtest/gtest.h>

#include "core/app_state.h"

namespace {

// A form that passes every check, so that a test changes only the field it is about. The blanks
// around the name are deliberate: the file must show it trimmed.
io::DicroprotForm form() {
  io::DicroprotForm f;
  f.FileName = "cd1.dic";
  f.Name = "  Lysozyme ";
  f.LightPath = "1";
  f.Residues = "100";
  f.Concentration = "10";
  f.MolecularWeight = "10000";
  f.MgPerMl = false;
  return f;
}

TEST(DicroprotChecks, NamesAndValues) {
  struct Case {
    void (*change)(io::DicroprotForm&);
    const char* message;
  };
  // Each entry spoils the valid form in one respect, so the message can come from that field
  // alone. The extension is compared exactly: .DIC in capitals is refused like .txt.
  const Case cases[] = {
      {[](io::DicroprotForm& f) { f.FileName = "cd*.dic"; }, "Incorrect file name."},
      {[](io::DicroprotForm& f) { f.FileName = "a;b"; }, "Incorrect file name."},
      {[](io::DicroprotForm& f) { f.FileName = "cd1.txt"; }, "Dicroprot files must be *.dic files"},
      {[](io::DicroprotForm& f) { f.FileName = "x.di"; }, "Dicroprot files must be *.dic files"},
      {[](io::DicroprotForm& f) { f.FileName = "cd1.DIC"; }, "Dicroprot files must be *.dic files"},
      {[](io::DicroprotForm& f) { f.Name = "   "; }, "Incorrect protein name."},
      {[](io::DicroprotForm& f) { f.LightPath = ""; }, "Incorrect light path."},
      {[](io::DicroprotForm& f) { f.Residues = "0.5"; }, "Incorrect residues number."},
      {[](io::DicroprotForm& f) { f.Concentration = "0"; }, "Incorrect concentration value."},
      {[](io::DicroprotForm& f) {
         // The weight matters when the concentration is in mg/ml, where it is the divisor of the
         // conversion to micromolar.
         f.MgPerMl = true;
         f.MolecularWeight = "0";
       },
       "Incorrect molecular weight."},
      // Kept in single precision, which cannot hold them: 1e-50 was refused as "Incorrect", 1e39
      // written as an infinity.
      {[](io::DicroprotForm& f) { f.LightPath = "1e-50"; },
       "The value 1e-50 of Light path (mm) is too small for single precision, which would keep it "
       "as 0."},
      {[](io::DicroprotForm& f) { f.Concentration = "1e39"; },
       "The value 1e39 of Concentration lies beyond the range of single-precision numbers."},
      // Beyond the range of a double: refused alike, where it read as no light path.
      {[](io::DicroprotForm& f) { f.LightPath = "1e400"; },
       "The value 1e400 of Light path (mm) lies beyond the range of single-precision numbers."},
      {[](io::DicroprotForm& f) {
         f.MgPerMl = true;
         f.MolecularWeight = "1e39";
       },
       "The value 1e39 of Molecular weight (Da) lies beyond the range of single-precision "
       "numbers."},
  };
  // Form and params are made anew for each case, so nothing carries over from the one before.
  for (const Case& c : cases) {
    io::DicroprotForm f = form();
    c.change(f);
    io::DicroprotParams params;
    const io::DicroprotCheck check = io::CheckDicroprotForm(f, params);
    EXPECT_FALSE(check.ok) << c.message;
    EXPECT_EQ(check.message, c.message);
  }
  io::DicroprotParams params;
  io::DicroprotForm f = form();
  // A name without an extension is accepted and gets .dic added; the result comes back in
  // check.fileName while the form keeps what was typed.
  f.FileName = "cd1";
  f.LightPath = "-1";  // only 0 is refused
  io::DicroprotCheck check = io::CheckDicroprotForm(f, params);
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.fileName, "cd1.dic");
  f.FileName = "a.dic";
  EXPECT_TRUE(io::CheckDicroprotForm(f, params).ok);
  // The extension is looked for in the file name, not in the folders before it.
  f.FileName = "/tmp/run.2/cd1";
  check = io::CheckDicroprotForm(f, params);
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.fileName, "/tmp/run.2/cd1.dic");
  f.FileName = "/tmp/run.2/cd1.txt";
  EXPECT_EQ(io::CheckDicroprotForm(f, params).message, "Dicroprot files must be *.dic files");
  // An extension with no name before it is not a *.dic file either.
  f.FileName = "/tmp/run.2/.dic";
  EXPECT_EQ(io::CheckDicroprotForm(f, params).message, "Dicroprot files must be *.dic files");

  // A later refusal keeps what was read before it.
  f = form();
  f.Name = "Myoglobin";
  // Name and residues are read before the concentration, so they are stored although the check
  // fails. The name differs from the earlier one because params still holds the values of the
  // calls above.
  f.Concentration = "0";
  io::CheckDicroprotForm(f, params);
  EXPECT_EQ(params.ProteinName, "Myoglobin");
  EXPECT_EQ(params.ResidueCount, 100);
}

TEST(DicroprotFile, BytesInMicromolarAndMgPerMl) {
  const std::vector<double> x = {0, 250, 251, 252.5};
  const std::vector<double> y = {0, 10, -5, 0};
  // The file must have a point in 252.5 whatever the decimal separator in force, because the comma
  // already separates X from Y. At 10 uM, 1 mm and 100 residues the factor is 1000, so 10 mdeg
  // becomes 10000.
  for (const char* mark : {".", ","}) {
    core::gDecimalSeparator = mark;
    io::DicroprotParams params;
    const io::DicroprotCheck check = io::CheckDicroprotForm(form(), params);
    ASSERT_TRUE(check.ok);
    EXPECT_EQ(io::DicroprotFileText(params, check.concentrationUM, x, y, 3),
              "Lysozyme\r\n 3 \r\nEllipticities\r\n250,10000\r\n251,-5000\r\n252.5,0\r\n")
        << mark;
  }
  // The separator is a global that outlives this test, so it is put back for the ones that follow.
  core::gDecimalSeparator = ".";

  io::DicroprotForm f = form();
  f.MgPerMl = true;
  // 0.5 mg/ml at 10000 Da is 0.5 * 1e6 / 10000 = 50 uM. The converted value is returned beside
  // params, which is why DicroprotFileText takes the concentration as an argument of its own.
  f.Concentration = "0.5";
  io::DicroprotParams params;
  const io::DicroprotCheck check = io::CheckDicroprotForm(f, params);
  ASSERT_TRUE(check.ok);
  EXPECT_FLOAT_EQ(check.concentrationUM, 50);
  EXPECT_FLOAT_EQ(params.Concentration, 0.5f);  // kept as entered
  EXPECT_EQ(params.ConcentrationIsMgPerMl, -1);
  // 10 mdeg at 50 uM, 1 mm, 100 residues: 2000.
  EXPECT_EQ(io::DicroprotFileText(params, check.concentrationUM, x, y, 1),
            "Lysozyme\r\n 1 \r\nEllipticities\r\n250,2000\r\n");
}

TEST(DicroprotFile, RoundingAndHeldPoints) {
  // 1 uM, 1 mm, 1e6 residues: MRE = y.
  EXPECT_EQ(io::DicroprotMre(2.5, 1, 1, 1000000), 2);
  // Halves go to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
  EXPECT_EQ(io::DicroprotMre(3.5, 1, 1, 1000000), 4);
  EXPECT_EQ(io::DicroprotMre(-0.4, 1, 1, 1000000), 0);
  io::DicroprotParams params;
  params.ProteinName = "P";
  params.LightPathMm = 1;
  params.ResidueCount = 1000000;
  // A header count beyond the points held writes only the points held.
  const std::string text = io::DicroprotFileText(params, 1, {0, 1, 2}, {0, 5, 6}, 8000);
  // The arrays have three elements, the first a filler, so two points are held. The count line
  // must say 2 as well, not the 8000 asked for, or it would disagree with the lines below it.
  EXPECT_EQ(text, "P\r\n 2 \r\nEllipticities\r\n1,5\r\n2,6\r\n");
  // 7 significant digits, then the exponent form.
  EXPECT_EQ(io::DicroprotFileText(params, 1, {0, 1}, {0, 12345678}, 1),
            "P\r\n 1 \r\nEllipticities\r\n1,1.234568E+07\r\n");
}

}  // namespace
