/*
 * Turns a block-structured spectra file into a trace in two stages. ReadTramselHeader decodes the
 * header at fixed byte offsets, rejects layouts the later arithmetic could not handle, and fills a
 * TramselFile with time bases and display texts. The slice functions take that TramselFile, open
 * the file again by its stored path and average pixels, one over a wavelength band in each block,
 * the other over a run of blocks for each pixel. They need a file that was read as Valid, because
 * they use its offsets, step and time bases without checking them again. Blocks, pixels, time
 * bases and trace points count from 1.
 */
#include "io/tramsel_file.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/typed_number.h"
#include "io/file_view.h"

namespace io {

namespace {

constexpr std::uint64_t kDataStart = kTramselHeaderSize;

// Both factors are widened to 64 bits before they are multiplied, so the offset of a late block in
// a large file does not overflow. With NbData = 7 a block takes 28 bytes, and block 2 starts at
// 256 + 28 = 284.
std::uint64_t blockOffset(const TramselHeader& h, std::int64_t b) {
  return kDataStart + static_cast<std::uint64_t>(b - 1) * static_cast<std::uint64_t>(h.NbData) * 4u;
}

// The index counts 4-byte values from 0 within the block: callers pass 0 for the block time, 3 for
// the integration time and 4 for the average count.
std::int32_t blockValue(const FileView& f, const TramselHeader& h, std::int64_t b, int index) {
  return f.i32(blockOffset(h, b) + static_cast<std::uint64_t>(index) * 4u);
}

// Pixels k1..k2 (1-based) of block b.
bool readPixels(const FileView& f, const TramselHeader& h, std::int64_t b, int k1, int k2,
                std::vector<float>& out) {
  // Both ends are included, so k1 must not exceed k2; 3 and 4 give two pixels.
  const std::size_t n = static_cast<std::size_t>(k2 - k1 + 1);
  std::vector<unsigned char> raw(n * 4);
  // The 20 bytes skipped are the five 4-byte values ahead of the pixels. For k1 = 3 the read
  // starts 20 + 8 = 28 bytes into the block.
  const bool ok = f.read(blockOffset(h, b) + 20u + static_cast<std::uint64_t>(k1 - 1) * 4u,
                         raw.data(), raw.size());
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Joining the bytes lowest first makes the result independent of the machine's byte order;
    // bit_cast then takes the 32 bits as a float without converting their value.
    std::uint32_t u = static_cast<std::uint32_t>(raw[i * 4]) |
                      static_cast<std::uint32_t>(raw[i * 4 + 1]) << 8 |
                      static_cast<std::uint32_t>(raw[i * 4 + 2]) << 16 |
                      static_cast<std::uint32_t>(raw[i * 4 + 3]) << 24;
    out[i] = std::bit_cast<float>(u);
  }
  // The output has been resized and filled even after a failed read, so the caller must test this
  // result before using the values.
  return ok;
}

// Groups consecutive blocks with the same integration time and average count, with times relative
// to block 1. It needs at least one block and all blocks inside the file, which ReadTramselHeader
// checks before the call.
void scanTimeBases(const FileView& f, TramselFile& file) {
  const TramselHeader& h = file.Header;
  const std::int32_t time1 = blockValue(f, h, 1, 0);
  TramselTimeBase base;
  base.Start = 0;
  base.Integration = blockValue(f, h, 1, 3);
  base.Average = blockValue(f, h, 1, 4);
  // Microseconds times the count, divided by 100, gives units of 0.1 ms: 5000 us averaged 4 times
  // gives 200, or 20.0 ms. This computed end remains only in a file of one block; otherwise block
  // 2 replaces it with its own time.
  base.End = static_cast<std::int64_t>(core::RoundHalfEven(
      static_cast<double>(base.Integration) * static_cast<double>(base.Average) / 100.0));
  int count = 1;
  file.TimeBases[1] = base;
  for (std::int64_t b = 2; b <= h.NbBlocs; ++b) {
    // Widened before the subtraction, since the difference of two 32-bit times may not fit in 32
    // bits.
    const std::int64_t t = static_cast<std::int64_t>(blockValue(f, h, b, 0)) - time1;
    const std::int32_t integration = blockValue(f, h, b, 3);
    const std::int32_t average = blockValue(f, h, b, 4);
    TramselTimeBase& current = file.TimeBases[static_cast<std::size_t>(count)];
    // The end moves to this block's time before a change is acted on, so a base ends exactly where
    // the next one starts.
    current.End = t;
    const bool changed = integration != current.Integration || average != current.Average;
    // A change in the last block opens no base, which would start and end at the same time. Once
    // four bases exist, the fourth keeps growing whatever changes, and count stays inside the
    // array.
    if (changed && b != h.NbBlocs && count < kMaxTramselTimeBases) {
      ++count;
      TramselTimeBase& next = file.TimeBases[static_cast<std::size_t>(count)];
      next.Start = t;
      next.End = t;
      next.Integration = integration;
      next.Average = average;
    }
  }
  file.TimeBaseCount = static_cast<std::int16_t>(count);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Must run after the wavelength step, the time bases and NormalizationText are set, because the
// texts are built from them.
void fillTexts(TramselFile& file) {
  const TramselHeader& h = file.Header;
  TramselHeaderTexts& t = file.Texts;
  t = TramselHeaderTexts{};
  t.lFormat = h.Format;
  t.lVersion = h.Version;
  t.lCode = TramselCodingText(h.CodingMode);
  t.lNbBlocs = std::to_string(h.NbBlocs);
  t.lNbdata = std::to_string(h.NbData);
  t.lIDSpectro = TramselSpectrometerText(h.SpectrometerId);
  static const char* const names[3] = {"A=", "B=", "C="};
  for (int i = 0; i < 3; ++i)
    t.lCoeffCal[static_cast<std::size_t>(i)] =
        names[i] + core::FormatWithDot(h.Calibration[static_cast<std::size_t>(i)], "0.00000E+00");
  t.lWavelengthRange = core::FormatWithDot(h.FirstWavelength, "0.000") + " nm / " +
                       core::FormatWithDot(h.LastWavelength, "0.000") + " nm, step " +
                       core::FormatWithDot(file.WavelengthStep, "0.000") + " nm";
  t.lNbTimebase = std::to_string(file.TimeBaseCount);
  for (int i = 1; i <= file.TimeBaseCount; ++i) {
    // Start and End are in 0.1 ms and Integration in microseconds, hence the divisors 10 and 1000:
    // an End of 200 is shown as 20.0 ms. The bases count from 1, their texts from 0.
    const TramselTimeBase& b = file.TimeBases[static_cast<std::size_t>(i)];
    t.lTimeBase[static_cast<std::size_t>(i - 1)] =
        core::FormatWithDot(static_cast<double>(b.Start) / 10, "######0.0") + " ms / " +
        core::FormatWithDot(static_cast<double>(b.End) / 10, "######0.0") + " ms, integration " +
        core::FormatWithDot(b.Integration / 1000.0, "######.0") + " ms, average " +
        core::FormatWithDot(b.Average, "######");
  }
  t.lSpectroSN = std::to_string(h.SerialNumber);
  t.lNormalization = file.NormalizationText;
  t.lSpectrumType = TramselSpectrumTypeText(h.SpectrumType);
}

TramselSliceResult failure(const std::string& message, const std::string& title) {
  TramselSliceResult r;
  r.message = message;
  r.title = title;
  return r;
}

// The two boxes of a slice, kept in single precision through the narrowing typed singles take.
struct SliceBoxes {
  float first = 0, width = 0;
  std::string refusal;  // why one of them was refused
};
// One narrowing object takes both boxes, so its refusal is read once, after the second. The slices
// go on only when that text is empty.
SliceBoxes typedBoxes(const std::string& firstText, const std::string& widthText, bool time) {
  core::TypedSingles narrow;
  SliceBoxes b;
  b.first = narrow(data::TypedBoxNumber(firstText),
                   time ? "Time of the slice" : "Wavelength of the slice", firstText);
  b.width = narrow(data::TypedBoxNumber(widthText), time ? "Time window" : "Bandwidth", widthText);
  b.refusal = narrow.refusal();
  return b;
}

// Last step of both slices. PointCount and the X values must already be set, since the header's
// range is taken from X[1] and X[PointCount]. Only here does ok become true, so an earlier return
// counts as a failure.
void finishTrace(const TramselFile& file, TramselSliceResult& r, const std::string& sliceText,
                 const char* xUnit) {
  ImportedTrace& t = r.trace;
  data::DataSetHeader& h = t.Header;
  h.XUnit = xUnit;
  h.YUnit = TramselYUnit(file.NormalizationText);
  h.Comment = "File imported from " + upper(file.Path) + " Tramsel file.\r\n" + sliceText;
  h.FirstX = static_cast<float>(t.X[1]);
  h.LastX = static_cast<float>(t.X[static_cast<std::size_t>(t.PointCount)]);
  h.Decimation = 0;
  h.FileKind = data::kInNoFile;
  h.PointCount = t.PointCount;
  h.XAscending = -1;
  t.FileName = "ImpTramsel";
  r.ok = true;
}

}  // namespace

// Only the low four bits choose the text, here and in the three functions that follow. A code of
// 18 leaves 2 and gives "X-Y".
std::string TramselCodingText(std::uint8_t code) {
  switch (code & 15) {
    case 0:
      return "Y";
    case 1:
      return "X";
    case 2:
      return "X-Y";
    default:
      return "Unknown";
  }
}

std::string TramselSpectrometerText(std::uint8_t code) {
  switch (code & 15) {
    case 0:
      return "QTR";
    case 1:
      return "ORVEX12";
    case 2:
      return "ORVEX16";
    default:
      return "Unknown";
  }
}

std::string TramselNormalizationText(std::uint8_t code) {
  switch (code & 15) {
    case 0:
      return "Counts";
    case 1:
      return "Transmission";
    case 2:
      return "Emission";
    case 3:
      return "Absorbance";
    default:
      return "unknown";
  }
}

std::string TramselSpectrumTypeText(std::uint8_t code) {
  switch (code & 15) {
    case 0:
      return "Dark";
    case 1:
      return "Reference";
    case 2:
      return "Norm";
    case 3:
      return "Wavelengths";
    default:
      return "unknown";
  }
}

// Compares with the exact wording of TramselNormalizationText, so a text changed there must be
// changed here too. Other texts, such as "Counts", become the unit as they are.
std::string TramselYUnit(const std::string& normalization) {
  if (normalization == "Absorbance") return "UA";
  if (normalization == "Transmission") return "T(%)";
  return normalization;
}

std::string TramselSettingText(float value) {
  if (value < 0) return std::string();
  return core::FormatWithDot(value, "");
}

// The reset at the start keeps values of an earlier file from surviving. Unless the result is
// Valid, the time bases and texts are not filled and the structure must not go to the slice
// functions.
TramselRead ReadTramselHeader(const std::string& path, TramselFile& file, std::string& error) {
  file = TramselFile{};
  file.Path = path;
  FileView f;
  if (!f.open(path, error)) return TramselRead::Error;
  TramselHeader& h = file.Header;
  h.Format = f.text(0, 10);
  // Ten characters are read but only the first nine have to match, so the tenth may vary.
  if (h.Format.compare(0, 9, "IP3HEADER") != 0) return TramselRead::NotTramsel;
  h.Version = f.text(10, 16);
  h.CodingMode = f.byte(68);
  h.NbData = f.i16(69);
  h.NbBlocs = f.i32(71);
  h.SpectrometerId = f.byte(100);
  for (int i = 0; i < 3; ++i) h.Calibration[static_cast<std::size_t>(i)] = f.f64(101 + 8 * i);
  h.FirstWavelength = f.f32(125);
  h.LastWavelength = f.f32(129);
  h.SerialNumber = f.i32(133);
  h.Normalization = f.byte(151);
  h.SpectrumType = f.byte(178);

  // A layout that cannot be imported is not taken for a Tramsel file: at least two pixels, one
  // block, every block inside the file, and a usable wavelength step.
  if (h.NbData < 7 || h.NbBlocs < 1) return TramselRead::NotTramsel;
  const std::uint64_t blocks =
      static_cast<std::uint64_t>(h.NbBlocs) * static_cast<std::uint64_t>(h.NbData) * 4u;
  if (!f.contains(kDataStart, blocks)) return TramselRead::NotTramsel;
  // Five of the NbData values are not pixels, which leaves NbData - 5 pixels with NbData - 6 steps
  // between them. The smallest accepted NbData, 7, gives two pixels and one step, so the divisor
  // is at least 1.
  file.WavelengthStep = (h.LastWavelength - h.FirstWavelength) / static_cast<float>(h.NbData - 6);
  // The step is a divisor in TramselTimeSlice, so zero is refused. It is tested for being finite
  // as well, because the difference of two finite floats can still overflow.
  if (!std::isfinite(h.FirstWavelength) || !std::isfinite(h.LastWavelength) ||
      !std::isfinite(file.WavelengthStep) || file.WavelengthStep == 0.0f) {
    return TramselRead::NotTramsel;
  }
  scanTimeBases(f, file);
  file.NormalizationText = TramselNormalizationText(h.Normalization);
  fillTexts(file);
  return TramselRead::Valid;
}

// Averages the band inside each block, which gives one point per block. A refused box returns
// before the settings are touched; a later failure leaves the new settings in place.
TramselSliceResult TramselTimeSlice(const TramselFile& file, const std::string& firstText,
                                    const std::string& widthText, TramselImportSettings& settings) {
  const SliceBoxes typed = typedBoxes(firstText, widthText, false);
  if (!typed.refusal.empty()) return failure(typed.refusal, "Time slice");
  settings.TimeSlice = -1;
  const float first = typed.first;
  const float width = typed.width;
  if (first > 0) settings.WaveStart = first;
  if (width > 0) settings.BandWidth = width;
  const TramselHeader& h = file.Header;
  const float step = file.WavelengthStep;
  const int pixels = h.NbData - 5;
  float lo = settings.WaveStart;
  float hi = settings.WaveStart + settings.BandWidth;
  // A band reaching past the spectrum is clipped to it, and the clipped limits are the ones
  // written in the comment.
  if (lo < h.FirstWavelength) lo = h.FirstWavelength;
  if (hi > h.LastWavelength) hi = h.LastWavelength;
  // The band takes the pixels from the first at or above lo to the last at or below hi. With a
  // first wavelength of 200, a step of 0.5 and a band of 200.7 to 201.7, k1 starts as 2 (200.5
  // nm), is raised to 3 because that lies below lo, and k2 is 4.
  const double k1d = std::floor(static_cast<double>((lo - h.FirstWavelength) / step)) + 1;
  const double k2d = std::floor(static_cast<double>((hi - h.FirstWavelength) / step)) + 1;
  // Pixel indexes stay inside the block whatever the header's wavelengths.
  std::int64_t k1 = static_cast<std::int64_t>(std::clamp(k1d, -1.0, pixels + 2.0));
  // Clamping comes before the conversion because a double too large for the integer type has no
  // defined result. The limits lie just outside the block, so a band beyond either end still
  // arrives at k1 > k2.
  std::int64_t k2 = static_cast<std::int64_t>(std::clamp(k2d, -1.0, pixels + 2.0));
  if (static_cast<float>((k1 - 1) * step + h.FirstWavelength) < lo) ++k1;
  k1 = std::max<std::int64_t>(k1, 1);
  k2 = std::min<std::int64_t>(k2, pixels);
  // Reached when the band lies outside the spectrum or is so narrow that it falls between two
  // pixels.
  if (k1 > k2) return failure(kBadWavelengthText, "Time slice");

  FileView f;
  std::string error;
  if (!f.open(file.Path, error)) return failure(error, "");
  TramselSliceResult r;
  ImportedTrace& t = r.trace;
  const std::int32_t n = h.NbBlocs;
  t.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  t.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  t.PointCount = n;
  const std::int32_t time1 = blockValue(f, h, 1, 0);
  std::vector<float> values;
  for (std::int64_t b = 1; b <= n; ++b) {
    // Block times in 0.1 ms become seconds: a block 25000 units after the first is placed at 2.5
    // s.
    t.X[static_cast<std::size_t>(b)] =
        static_cast<double>(static_cast<std::int64_t>(blockValue(f, h, b, 0)) - time1) / 10000.0;
    // The file was opened afresh and may have changed since its header was read; one unreadable
    // block gives up the whole slice.
    if (!readPixels(f, h, b, static_cast<int>(k1), static_cast<int>(k2), values))
      return failure(kNotTramselText, "");
    double sum = 0;
    for (float v : values) sum += v;
    t.Y[static_cast<std::size_t>(b)] = sum / static_cast<double>(k2 - k1 + 1);
  }
  finishTrace(file, r,
              "Time slice beween " + core::FormatWithDot(lo, "#.0##") + " nm and " +
                  core::FormatWithDot(hi, "#.0##") + " nm.",
              "s");
  return r;
}

// Averages each pixel over the blocks of the window. Unlike in the time slice, a typed zero is
// stored as a value of its own, and a zero width gives the spectrum of a single block.
TramselSliceResult TramselWavelengthSlice(const TramselFile& file, const std::string& firstText,
                                          const std::string& widthText,
                                          TramselImportSettings& settings) {
  const SliceBoxes typed = typedBoxes(firstText, widthText, true);
  if (!typed.refusal.empty()) return failure(typed.refusal, "Wavelength slice");
  settings.TimeSlice = 0;
  const float first = typed.first;
  if (first < 0) return failure(kBadTimeText, "Wavelength slice");
  settings.TimeStart = first;
  const float width = typed.width;
  if (width < 0) return failure(kBadTimeText, "Wavelength slice");
  settings.TimeWindow = width;
  // Typed milliseconds become the 0.1 ms units of the block times, so 15 ms is compared as 150.
  const float t1 = first * 10;
  const float t2 = t1 + width * 10;
  const TramselTimeBase& firstBase = file.TimeBases[1];
  const TramselTimeBase& lastBase = file.TimeBases[static_cast<std::size_t>(file.TimeBaseCount)];
  // The condition is negated as a whole so that a NaN limit, for which both comparisons are false,
  // is refused too.
  if (!(t1 >= static_cast<float>(firstBase.Start) && t2 <= static_cast<float>(lastBase.End)))
    return failure(kBadTimeText, "Wavelength slice");

  FileView f;
  std::string error;
  if (!f.open(file.Path, error)) return failure(error, "");
  const TramselHeader& h = file.Header;
  const std::int32_t time1 = blockValue(f, h, 1, 0);
  std::int64_t b1 = 1, b2 = 1;
  // b1 and b2 become the last blocks starting at or before t1 and t2; stopping early relies on
  // ascending block times. With blocks at 0, 100, 200 and 300, a window from 150 to 250 gives
  // blocks 2 to 3.
  for (std::int64_t b = 1; b <= h.NbBlocs; ++b) {
    const double r = static_cast<double>(static_cast<std::int64_t>(blockValue(f, h, b, 0)) - time1);
    if (t1 >= r) b1 = b;
    if (t2 >= r) b2 = b;
    if (!(t2 > r)) break;
  }
  if (b1 > b2) b1 = b2;
  const int pixels = h.NbData - 5;
  TramselSliceResult r;
  ImportedTrace& t = r.trace;
  t.X.assign(static_cast<std::size_t>(pixels) + 1, 0.0);
  t.Y.assign(static_cast<std::size_t>(pixels) + 1, 0.0);
  t.PointCount = pixels;
  std::vector<double> sums(static_cast<std::size_t>(pixels) + 1, 0.0);
  std::vector<float> values;
  for (std::int64_t b = b1; b <= b2; ++b) {
    if (!readPixels(f, h, b, 1, pixels, values)) return failure(kNotTramselText, "");
    for (int i = 1; i <= pixels; ++i)
      sums[static_cast<std::size_t>(i)] += values[static_cast<std::size_t>(i - 1)];
  }
  for (int i = 1; i <= pixels; ++i) {
    t.X[static_cast<std::size_t>(i)] =
        static_cast<double>((i - 1) * file.WavelengthStep + h.FirstWavelength);
    // b1 is not above b2 here, so the count of blocks is at least 1.
    t.Y[static_cast<std::size_t>(i)] =
        sums[static_cast<std::size_t>(i)] / static_cast<double>(b2 - b1 + 1);
  }
  finishTrace(file, r,
              "Wavelength slice beween " + core::FormatWithDot(t1 / 10, "#.0##") + " ms and " +
                  core::FormatWithDot(t2 / 10, "#.0##") + " ms.",
              "nm");
  return r;
}

}  // namespace io
