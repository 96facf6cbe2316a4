#pragma once
// Import of one trace from plain text (a text file or the clipboard): the rows of the source
// split into X and Y texts, the rows cut off at the top and the bottom, and the kept rows read
// as numbers. Texts are Windows-1252 bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "io/import_exchange.h"

namespace io {

inline constexpr std::int16_t kMaxImportRows = 32767;
inline constexpr std::int32_t kMinImportPoints = 10;
inline constexpr std::int32_t kMaxImportPoints = 8000;
inline constexpr const char* kFileNotWholeText = "Warning : can not hold the integral of file";
inline constexpr const char* kCrossCutText = "Can not cross cut indexes";

enum class ImportLayout { XY, YOnly };

// The rows read from the source, 1-based (index 0 unused).
struct ImportRows {
  std::vector<std::string> X = std::vector<std::string>(1);
  std::vector<std::string> Y = std::vector<std::string>(1);
  std::int16_t LineCount = 0;
  bool Truncated = false;  // the source held more than the rows kept
};

// The separator of the separator box: "Tab" a tab, "Space" a blank, an empty box a blank, any
// other text its first character.
char ColumnSeparator(const std::string& boxText);

// The rows of a text: lines end at CR LF, CR or a lone LF; a final line end adds no row. In a
// file blank lines (empty or only blanks) are skipped; from the clipboard every line is a row.
// At most kMaxImportRows rows are kept (Truncated then set). X-Y layout: the X text is the part
// before the first separator that is not between double quotes, the Y text the rest; Y-only: the
// Y text is the whole line.
ImportRows SplitImportText(const std::string& text, ImportLayout layout, char separator,
                           bool skipBlankLines);
// Reads a text file; false when it cannot be opened (rows then empty). Its text is read as its
// byte-order mark says (UTF-8, UTF-16 of either byte order), else as Windows-1252. A read error
// keeps the rows read so far and sets Truncated.
bool ReadTextFileRows(const std::string& path, ImportLayout layout, char separator,
                      ImportRows& rows);
// The clipboard's warning when its text held more rows than kept.
std::string TooManyRowsText();

// The rows cut at each end: 1..Top and Bottom..LineCount; -1 for no cut.
struct CutRows {
  std::int16_t Top = -1;
  std::int16_t Bottom = -1;
};

// A click on preview label index (0 the titles, 1..15 the rows) with row `firstShown` at index 1:
// the left button sets or (on a title or a row outside the rows) removes the top cut, the right
// button the bottom cut. False, cuts unchanged, when the new cut would cross the other one.
bool ClickCutRow(CutRows& cuts, std::int16_t lineCount, int labelIndex, int firstShown,
                 bool leftButton);
// True when row r of the preview is cut.
bool IsRowCut(const CutRows& cuts, int row);

struct TextImportRequest {
  ImportLayout Layout = ImportLayout::YOnly;
  char Separator = '\t';  // X-Y layout: further columns after the Y text's first one are not read
  bool Clipboard = false;
  std::string UnitX = "s";
  std::string UnitY = "Volt";
  std::string FirstXText = "0";
  std::string StepXText = "0.1";
  std::string FileNameText;  // the name box, the slot's file name for a text file
};

struct TextImportResult {
  bool ok = false;
  std::string message;  // on failure
  std::string notice;   // on success: the fields that held no number, for the dialog to say
  ImportedTrace trace;
};

// Reads the kept rows into the trace (the cleaned texts are stored back into rows, so that they
// read alike again). A field is read by the data files' one reading in the import's form
// (data::NumberForm::Import: an exponent of E or D, "&H" and "&O"): the X text, and the Y text up
// to the next separator that is not between double quotes (its further columns are not read; the
// column is cut before its decimal commas are read, so that "," as the separator is no decimal
// mark), or the whole line in Y-only layout. A field that holds no number, or more than one, is
// NaN, and the notice counts them; a number the form cannot hold (beyond the range of a double,
// "&H" or "&O" beyond 32 bits), in a field or in the First X and X Step of the Y-only layout, or
// an X they put beyond the range of a double, refuses the import with "Incorrect data format".
TextImportResult BuildTextImport(ImportRows& rows, const CutRows& cuts,
                                 const TextImportRequest& request);

}  // namespace io
