// Any text given to the row reader of the text import, from a file and as the clipboard, in
// both layouts, and any field given to the number rule: no crash; rows stay within their
// limit and an import either refuses with a message or gives its kept rows as points. A field is
// a number or NaN, and what a data file's field holds the import reads alike.

#include <cmath>
#include <cstdint>
#include <string>

#include "data/ascii_text.h"
#include "data/typed_number.h"
#include "fuzz_input.h"
#include "io/text_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::string in = fuzz::WorkFile("in.txt");
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  double value = 0;
  if (!data::ReadTypedNumber(text, value)) fuzz::Check(value == 0);
  double field = 0, imported = 0;
  if (data::ReadDataNumber(text, field)) {
    fuzz::Check(data::ReadDataNumber(text, imported, data::NumberForm::Import));
    fuzz::Check(field == imported || (std::isnan(field) && std::isnan(imported)));
  } else {
    fuzz::Check(std::isnan(field));
  }
  fuzz::WriteInput(in, bytes, size);
  const char separator = size > 0 ? static_cast<char>(bytes[0]) : '\t';
  for (io::ImportLayout layout : {io::ImportLayout::XY, io::ImportLayout::YOnly}) {
    io::ImportRows rows;
    fuzz::Check(io::ReadTextFileRows(in, layout, separator, rows));
    io::ImportRows clip = io::SplitImportText(text, layout, separator, false);
    for (io::ImportRows* r : {&rows, &clip}) {
      fuzz::Check(r->LineCount >= 0 && r->LineCount <= io::kMaxImportRows);
      fuzz::Check(r->Y.size() == static_cast<std::size_t>(r->LineCount) + 1);
      io::CutRows cuts;
      if (r->LineCount > 2) io::ClickCutRow(cuts, r->LineCount, 1, 1, true);
      io::TextImportRequest request;
      request.Layout = layout;
      const io::TextImportResult result = io::BuildTextImport(*r, cuts, request);
      fuzz::Check(result.ok ? result.trace.PointCount >= io::kMinImportPoints &&
                                  result.trace.PointCount <= io::kMaxImportPoints
                            : !result.message.empty());
    }
  }
  return 0;
}
