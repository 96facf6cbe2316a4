/*
 * Decodes Jasco spectra files by fixed byte offsets and turns them into traces, an information
 * text and a preview. ReadJascoHeader comes first: it picks one of two layouts by the format word,
 * checks the declared sizes against the file and fills the JascoRecord that the unit, text and
 * trace functions read. LoadJascoTraces then opens the file again for the values, and
 * ImportJascoFile puts its traces in the plot exchange before it opens the window. Failures travel
 * back as false with a message, which only ImportJascoFile shows.
 */
#include "io/jasco_import.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <ctime>
#include <utility>
#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/trace_data.h"
#include "graph/graph_window.h"
#include "graph/recent_files.h"
#include "graph/recent_files_menu.h"
#include "graph/window_registry.h"
#include "io/file_view.h"
#include "platform/msgbox.h"

namespace io {

namespace {

// Family bits of a unit code: 259 (nm) carries 256, 515 (sec) carries 512.
constexpr std::int32_t kWavelengthUnitBit = 256;
constexpr std::int32_t kTimeUnitBit = 512;

// File offsets of the two header blocks. In both layouts the measurement block begins 512 bytes
// after the text block, and layout B lies 72 bytes behind A, as its data start does (1856 against
// 1784).
struct Layout {
  std::uint64_t textBlock;
  std::uint64_t measurementBlock;
};
constexpr Layout kLayoutA{248, 760};
constexpr Layout kLayoutB{320, 832};

// The fields keep their distance from the start of their block in both layouts, so only the two
// starts differ: the measurement date is at 248 + 384 = 632 in layout A and at 320 + 384 = 704 in
// B.
void readBlocks(const FileView& f, const Layout& l, JascoRecord& r) {
  const std::uint64_t t = l.textBlock;
  r.Model = f.text(t, 32);
  r.SerialNo = f.text(t + 32, 32);
  r.SampleName = f.text(t + 64, 64);
  r.SampleComment = f.text(t + 128, 128);
  r.Operator = f.text(t + 256, 32);
  r.MeasurementDate = f.i32(t + 384);
  r.InstrumentKind = f.i16(t + 394);
  const std::uint64_t m = l.measurementBlock;
  r.Bandwidth = f.text(m + 20, 16);
  r.Detection = f.text(m + 36, 16);
  r.Sensitivity = f.text(m + 52, 16);
  r.Response = f.text(m + 68, 16);
  r.ScanningSpeed = f.text(m + 84, 16);
  r.HTVolt = f.text(m + 148, 16);
  r.Accumulation = f.i32(m + 164);
}

// Each listed field keeps its length: seven characters holding "ABC", a NUL and "xyz" become "ABC"
// and four blanks, which trimmed takes off again for display.
void cutTexts(JascoRecord& r) {
  for (std::string* s :
       {&r.Model, &r.SerialNo, &r.SampleName, &r.SampleComment, &r.Operator, &r.Bandwidth,
        &r.Detection, &r.Sensitivity, &r.Response, &r.ScanningSpeed, &r.HTVolt}) {
    // The rest of the field after its NUL becomes blanks.
    const std::size_t width = s->size();
    *s = CutAtNul(*s);
    s->resize(width, ' ');
  }
}

// Strips blanks only, at both ends. A text of nothing but blanks has to return early, because
// substr throws when it is given npos as its start.
std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The factor that turns a time unit into seconds (1 for any other unit).
float timeFactor(std::int32_t unit) {
  // The mask drops bit 14 and those above it, as JascoUnitText does, so both see the same unit:
  // 16898 and 514 are both milliseconds. Seconds (515) need no case, their factor being the
  // default 1.
  switch (unit & 0x3FFF) {
    case 512:
      return 1e-9f;
    case 513:
      return 1e-6f;
    case 514:
      return 0.001f;
    case 516:
      return 60;
    case 517:
      return 3600;
    case 518:
      return 86400;
    default:
      return 1;
  }
}

}  // namespace

std::string CutAtNul(const std::string& text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

// The checks run from the signature to the revision to the sizes, since the offsets used later
// hold only for a file that passed the earlier ones. A refused file leaves record in its default
// state and channelCount 0.
bool ReadJascoHeader(const std::string& path, JascoRecord& record, std::int32_t& channelCount,
                     std::string& message) {
  record = JascoRecord{};
  channelCount = 0;
  FileView f;
  if (!f.open(path, message)) return false;
  if (f.text(0, 3) != "L~S") {
    message = kNotJascoText;
    return false;
  }
  JascoRecord& r = record;
  r.FormatWord = f.i32(4);
  r.szRevision = f.text(32, 16);
  // Only the first two characters are compared, so any revision that begins with "R2" is accepted.
  if (r.szRevision.compare(0, 2, "R2") != 0) {
    message = "Can not read files with JWHEADER.szRevision=" + r.szRevision;
    record = JascoRecord{};
    return false;
  }
  // Every format word other than kJascoFormatA is read as layout B. There the array type is 16
  // bits wide; a 32-bit read would mix the next two bytes into it.
  const bool layoutA = r.FormatWord == kJascoFormatA;
  r.DataArrayType = layoutA ? f.i32(128) : f.i16(128);
  r.DataPoints = f.i32(132);
  r.StartX = f.f64(136);
  r.EndX = f.f64(144);
  r.Pitch = f.f64(152);
  r.UnitCode0 = f.i32(160);
  r.UnitCode1 = f.i32(164);
  r.UnitCode2 = f.i32(168);
  r.ChannelBytes = f.i32(180);
  r.TrailerBytes1 = f.i32(184);
  r.TrailerBytes2 = f.i32(188);
  readBlocks(f, layoutA ? kLayoutA : kLayoutB, r);
  const std::int32_t start = layoutA ? kJascoDataStartA : kJascoDataStartB;
  r.DataStart = start;

  // Counts come from the file: they must describe data that the file holds.
  const auto damaged = [&] {
    message = kJascoDamagedText;
    record = JascoRecord{};
    channelCount = 0;
    return false;
  };
  // The fields above were read before the length was known; they count only if the file reaches
  // the start of its values.
  if (!f.contains(0, static_cast<std::uint64_t>(start))) return damaged();
  std::int64_t channels = 1;
  if (r.DataArrayType == 2) {
    if (r.ChannelBytes <= 0) return damaged();
    // The number of channels is worked out from the space they fill: a file of 13984 bytes with
    // data from 1784, two trailers of 100 and 4000 bytes a channel gives 12000 / 4000 = 3.
    // Rounding absorbs a small mismatch, and a result outside 2 to 4 is taken as 2. In double
    // precision the subtraction cannot overflow as 32-bit integers could.
    const double q = (static_cast<double>(f.size()) - start - static_cast<double>(r.TrailerBytes1) -
                      static_cast<double>(r.TrailerBytes2)) /
                     static_cast<double>(r.ChannelBytes);
    const double n = core::RoundHalfEven(q);
    channels = (n >= 2 && n <= 4) ? static_cast<std::int64_t>(n) : 2;
  }
  // Has to come before the cast to unsigned below, where a negative count would turn into a huge
  // one.
  if (r.DataPoints < 1) return damaged();
  // Variable pitch data has one channel but stores two arrays, X and then Y: 1000 points need 1000
  // * 4 * 2 = 8000 bytes. The product is formed in 64 bits, so a large count from the file cannot
  // wrap round and pass the check.
  const std::int64_t arrays = r.DataArrayType == 1 ? 2 : channels;
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(r.DataPoints) * 4u * static_cast<std::uint64_t>(arrays);
  if (!f.contains(static_cast<std::uint64_t>(start), bytes)) return damaged();
  channelCount = static_cast<std::int32_t>(channels);
  cutTexts(r);
  message.clear();
  return true;
}

// Variable pitch files keep the X unit in UnitCode1 and the Y unit in UnitCode2, and UnitCode0 is
// not used; they have a single Y channel, so Y2 merely repeats Y1.
JascoUnitCodes GetJascoUnitCodes(const JascoRecord& record) {
  if (record.DataArrayType == 1) return {record.UnitCode1, record.UnitCode2, record.UnitCode2};
  return {record.UnitCode0, record.UnitCode1, record.UnitCode2};
}

std::string JascoUnitText(std::int32_t code) {
  switch (code & 0x3FFF) {
    case 0:
      return "%T";
    case 1:
      return "%A";
    case 2:
      return "%R";
    case 3:
      return "Abs";
    case 4:
      return "Intensity";
    case 5:
      return "K/K";
    case 6:
      return "K/M";
    case 7:
      return "A.U.";
    case 8:
      return "Single beam";
    case 9:
      return "Single beam(Reference)";
    case 10:
      return "Single beam(Sample)";
    case 11:
      return "T";
    case 12:
      return "A";
    case 13:
      return "R";
    case 14:
      return "Intensity[A.U.]";
    case 256:
      return "Wavenumber[cm-1]";
    case 257:
      return "Raman shift[cm-1]";
    case 258:
      return "Angstrom";
    case 259:
      return "nm";
    case 260:
      // Byte B5 is the micro sign in Windows-1252. The hex escape ends at the "m" because that is
      // no hex digit; a letter from a to f there would be read as part of it.
      return "\xB5m";
    case 261:
      return "mm";
    case 262:
      return "cm";
    case 263:
      return "inch";
    case 264:
      return "m";
    case 512:
      return "nsec";
    case 513:
      return core::gEastAsianLocale ? "usec" : "\xB5sec";
    case 514:
      return "msec";
    case 515:
      return "sec";
    case 516:
      return "min";
    case 517:
      return "hour";
    case 518:
      return "day";
    case 768:
      return "Kelvin[k]";
    case 769:
      return "Celsius[C]";
    case 1024:
      return "eV";
    case 1025:
      return "V";
    case 4097:
      return "CD[mdeg]";
    case 4098:
      return "ORD";
    case 4099:
      return "LD";
    case 4100:
      return "%T";
    case 4101:
      return "Abs";
    case 4102:
      return "DC[V]";
    case 4103:
      return "Molar ellipticity";
    case 4104:
      return "Molar CD";
    case 4105:
      return "Specific ellipticity";
    case 4106:
      return "Molar rotation";
    case 4107:
      return "Specific rotation";
    case 4108:
      return "Specific Abs";
    case 4109:
      return "Molar Abs";
    case 8193:
      return "HT[V]";
    case 8194:
      return "Abs";
    case 8195:
      return "DC[V]";
    case 8196:
      return "External signal";
    default:
      return std::string();
  }
}

std::string JascoDateText(std::int32_t seconds) {
  // Widened before the hour is added, so that with a 64-bit time_t a stamp near the 32-bit limit
  // does not overflow. gmtime_r keeps the computer's time zone out of the result: 0 gives
  // "01/01/70 01:00AM", and 82800 gives "02/01/70 12:00AM".
  const std::time_t t = static_cast<std::time_t>(seconds) + 3600;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::string();
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d%s", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year % 100, hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
  return text;
}

bool IsJascoWavelengthUnit(std::int32_t code) {
  return (code & kWavelengthUnitBit) != 0;
}

bool IsJascoTimeUnit(std::int32_t code) {
  return (code & kTimeUnitBit) != 0;
}

std::string JascoInformationText(const JascoRecord& r) {
  const bool two = r.InstrumentKind == 12289;
  std::string line1 = "Instrument = " + trimmed(r.Model);
  if (r.InstrumentKind == 16385 || r.InstrumentKind == 8193)
    line1 += "  Bandwidth = " + trimmed(r.Bandwidth);
  if (two)
    line1 += "  Illumination : " + trimmed(r.Bandwidth) + " Detection : " + trimmed(r.Detection);
  const std::string line2 =
      "Response = " + trimmed(r.Response) + "  Sensitivity = " + trimmed(r.Sensitivity);
  // A count that is not negative gets a leading blank in place of the sign, so 4 appears after two
  // blanks.
  std::string line3 = "Accumulation = " + (r.Accumulation >= 0 ? std::string(" ") : std::string()) +
                      std::to_string(r.Accumulation) +
                      "  Scanning speed = " + trimmed(r.ScanningSpeed);
  if (two) line3 += "  HT volt = " + trimmed(r.HTVolt);
  std::string comment = r.SampleComment;
  // The comment always fills 128 characters, whatever length the record holds.
  comment.resize(128, ' ');
  return line1 + "\r\n" + line2 + "\r\n" + line3 + "\r\n" + comment;
}

// The values lie one array after another from DataStart: n X values and n Y values for variable
// pitch, otherwise one Y array per channel. traces stays empty on every refusal, as the first
// trace is added only after all X values have passed.
bool LoadJascoTraces(const std::string& path, std::vector<ImportedTrace>& traces,
                     std::string& message) {
  traces.clear();
  JascoRecord r;
  std::int32_t channels = 0;
  if (!ReadJascoHeader(path, r, channels, message)) return false;
  FileView f;
  if (!f.open(path, message)) return false;
  const JascoUnitCodes units = GetJascoUnitCodes(r);
  const float factor = timeFactor(units.X);
  const std::int32_t n = r.DataPoints;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  std::uint64_t at = static_cast<std::uint64_t>(r.DataStart);
  // Reads the value at the cursor and steps 4 bytes on; the loops below share this cursor and must
  // therefore run in file order.
  auto next = [&] {
    const float v = f.f32(at);
    at += 4;
    return static_cast<double>(v);
  };

  ImportedTrace first;
  first.X.assign(size, 0.0);
  first.Y.assign(size, 0.0);
  first.PointCount = n;
  // The X the start, the pitch or the file and the unit's factor give go into single-precision
  // fields (the X range of the header, the zoom's limits): one that precision cannot hold refuses
  // the file, said as that product (of singles it would be Inf, or a neighbour kept unsaid).
  auto unheldX = [&](double x, std::int32_t i) {
    if (!core::SingleLoses(x) && !std::isinf(x)) return false;
    message = core::SingleRefusalText(core::FormatSignificant(x, 7, false),
                                      "the X of point " + std::to_string(i), x);
    return true;
  };
  if (r.DataArrayType == 1) {
    for (std::int32_t i = 1; i <= n; ++i) {
      const float x = static_cast<float>(next());
      if (unheldX(static_cast<double>(factor) * x, i)) return false;
      first.X[static_cast<std::size_t>(i)] = factor * x;
    }
  } else {
    for (std::int32_t i = 1; i <= n; ++i) {
      // Each X is computed from its index, not by adding the pitch repeatedly, so rounding errors
      // do not pile up. With start 260, pitch -0.5 and factor 1, point 3 is 2 * -0.5 + 260 = 259.
      const double x = static_cast<double>(factor) * ((i - 1) * r.Pitch + r.StartX);
      if (unheldX(x, i)) return false;
      first.X[static_cast<std::size_t>(i)] = x;
    }
  }
  for (std::int32_t i = 1; i <= n; ++i) first.Y[static_cast<std::size_t>(i)] = next();

  data::DataSetHeader& h = first.Header;
  h.Comment = JascoInformationText(r);
  // The X range from the smallest X to the largest: a scan runs downwards as often as not (a
  // negative pitch), and the axis ranges are taken from these two.
  const auto [lowX, highX] = std::minmax_element(
      first.X.begin() + 1, first.X.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  // Element 0 is left out of the search, as its filler 0.0 would count as the smallest X. A scan
  // from 260 down to 190 gives FirstX 190 and LastX 260.
  h.FirstX = static_cast<float>(*lowX);
  h.LastX = static_cast<float>(*highX);
  h.FileKind = data::kInNoFile;
  h.Decimation = 0;
  h.PointCount = n;
  h.XAscending = -1;
  // Time values were scaled to seconds above, so the label has to be "s" whatever unit the file
  // names.
  h.XUnit = IsJascoTimeUnit(units.X) ? std::string("s") : JascoUnitText(units.X);
  h.YUnit = JascoUnitText(units.Y1);
  first.FileName = channels == 1 ? path : path + " - 1";
  traces.push_back(std::move(first));
  // first has been moved from by now, so X and the header are copied from traces.front(). Channels
  // 3 and 4 also get the unit Y2.
  for (std::int32_t k = 2; k <= channels; ++k) {
    ImportedTrace t;
    t.X = traces.front().X;
    t.Y.assign(size, 0.0);
    for (std::int32_t i = 1; i <= n; ++i) t.Y[static_cast<std::size_t>(i)] = next();
    t.PointCount = n;
    t.Header = traces.front().Header;
    t.Header.YUnit = JascoUnitText(units.Y2);
    t.FileName = path + " - " + std::to_string(k);
    traces.push_back(std::move(t));
  }
  return true;
}

void ImportJascoFile(const std::string& path) {
  std::vector<ImportedTrace> traces;
  std::string message;
  if (!LoadJascoTraces(path, traces, message)) {
    if (!message.empty())
      platform::MsgBox(message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return;
  }
  PutInPlotExchange(std::move(traces));
  OpenImportWindow();
  graph::RecentFilesMenuHost* menu = nullptr;
  // The window list is used from index 1, hence the test for more than one element. The cast
  // leaves menu null when that window hosts no recent-file menu. A refused file has returned
  // earlier and never reaches the list.
  if (graph::gAnalysisWindows.size() > 1)
    menu = dynamic_cast<graph::RecentFilesMenuHost*>(graph::gAnalysisWindows[1]);
  graph::AddRecentFile(path, data::gLastFiles, menu);
}

std::optional<std::string> JascoFilePreview(const std::string& path) {
  JascoRecord record;
  std::int32_t channels = 0;
  std::string message;
  if (!ReadJascoHeader(path, record, channels, message)) return std::nullopt;
  return JascoPreviewText(record);
}

// Start, end and pitch appear in the file's own unit, unscaled: a start of 5 msec is shown as 5
// here, while LoadJascoTraces makes it 0.005 s.
std::string JascoPreviewText(const JascoRecord& r) {
  std::string text;
  const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  const JascoUnitCodes units = GetJascoUnitCodes(r);
  const std::string xUnit = JascoUnitText(units.X);

  line("[Comment information]");
  line("Sample name : " + trimmed(r.SampleName));
  line("Operator : " + trimmed(r.Operator));
  line("Comment : " + trimmed(r.SampleComment));
  line("");
  line("[Spectra information]");
  line("Measurement date : " + JascoDateText(r.MeasurementDate));
  std::string kind;
  switch (r.DataArrayType) {
    case 0:
      kind = "Linear data array";
      break;
    case 1:
      kind = "Variable pitch data";
      break;
    case 2:
      kind = "Linear data array * 2";
      break;
    default:
      kind = std::to_string(r.DataArrayType);
  }
  line("Data array type : " + kind);
  line("Start : " + core::VbDoubleText(r.StartX) + " " + xUnit);
  line("End : " + core::VbDoubleText(r.EndX) + " " + xUnit);
  // The pitch loses its sign, as start and end already show the direction; variable pitch data has
  // no single pitch to show.
  if (r.DataArrayType != 1)
    line("Data pitch : " + core::VbDoubleText(std::fabs(r.Pitch)) + " " + xUnit);
  line("Data points : " + std::to_string(r.DataPoints));
  line("");
  line("[Measurement information]");
  line("Model : " + trimmed(r.Model));
  line("Serial No. : " + trimmed(r.SerialNo));
  const std::string accumulation = std::to_string(r.Accumulation);
  // An instrument kind not tested here gets only its model and serial number in this section.
  if (r.InstrumentKind == 8193 || r.InstrumentKind == 16385) {
    line("Band width : " + trimmed(r.Bandwidth));
    line("Response : " + trimmed(r.Response));
    line("Sensitivity : " + trimmed(r.Sensitivity));
    line("Accumulation : " + accumulation);
  } else if (r.InstrumentKind == 12289) {
    line("Band width : Illumination : " + trimmed(r.Bandwidth) +
         " Detection : " + trimmed(r.Detection));
    line("Response : " + trimmed(r.Response));
    line("Sensitivity : " + trimmed(r.Sensitivity));
    line("Accumulation : " + accumulation);
    line("HT volt :" + trimmed(r.HTVolt));
  }
  // Added without line, so a preview that ends with the scanning speed has no CR LF after it.
  if (IsJascoWavelengthUnit(units.X)) text += "Scanning speed : " + trimmed(r.ScanningSpeed);
  return text;
}

}  // namespace io
