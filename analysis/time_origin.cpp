#include "analysis/time_origin.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "analysis/line_ranges.h"
#include "core/vb_text.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/le_bytes.h"
#include "graph/plot_slots.h"

namespace analysis {

double ValueBetweenLines(const data::PlotSet& set, bool subtractBaseline, bool asAverage,
                         float slope, float offset, const VertLine& line1, const VertLine& line2,
                         bool linesOn, const data::AxisRange& range, bool& noRange) {
  std::int32_t first = 0, last = 0;
  float step = 0;
  double origin = 0;
  noRange = !RangeBetweenLines(first, last, step, set, line1, line2, origin, linesOn, range);
  if (noRange) return 0;
  const int k = set.ActiveSlot;
  auto X = [&](std::int32_t i) { return graph::SlotPointX(k, i, set); };
  auto Y = [&](std::int32_t i) { return graph::SlotPointY(k, i, set); };
  double s = 0;
  for (std::int32_t i = first; i < last; ++i) s += (X(i + 1) - X(i)) * (Y(i) + Y(i + 1)) / 2;
  const double span = X(last) - X(first);
  if (subtractBaseline) {
    s -= (static_cast<double>(slope) * (X(first) + X(last)) / 2 + offset) * std::fabs(span);
  } else if (asAverage) {
    s /= span;
  }
  return s;
}

std::string ValueCaption(bool asAverage, bool linesOn) {
  return std::string(asAverage ? "Average" : "Integral") + (linesOn ? " (1-2)" : "");
}

namespace {

RewriteResult Failure(const std::string& path, std::int16_t kind) {
  RewriteResult r;
  r.message =
      "Can not open " + path +
      (kind == data::kBinaryTraceFile ? " as Fluxora binary file" : " as Fluxora ascii file");
  return r;
}

constexpr qint64 kBlock = 1 << 20;

// Binary: the bytes copied, the first X (constant step) or every X (pairs) lowered.
bool RewriteBinary(QFile& in, QSaveFile& out, float step, std::int32_t pointCount, double newFirstX,
                   double t0) {
  QByteArray head = in.read(data::fxw::kHeaderSize);
  if (head.size() != data::fxw::kHeaderSize || out.write(head) != head.size()) return false;
  if (step != 0) {
    unsigned char b[4];
    data::StoreF32(b, static_cast<float>(newFirstX));
    if (in.read(4).size() != 4 || out.write(reinterpret_cast<const char*>(b), 4) != 4) return false;
    while (!in.atEnd()) {
      const QByteArray block = in.read(kBlock);
      if (block.isEmpty() || out.write(block) != block.size()) return false;
    }
    return true;
  }
  std::int64_t left = pointCount;
  while (!in.atEnd()) {
    QByteArray block = in.read(kBlock);  // a multiple of 8: pairs never split
    if (block.isEmpty()) return false;
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    const std::int64_t pairs = std::min<std::int64_t>(left, block.size() / 8);
    for (std::int64_t j = 0; j < pairs; ++j) {
      const float x = data::LoadF32(p + 8 * j);
      data::StoreF32(p + 8 * j, static_cast<float>(x - t0));
    }
    left -= pairs;
    if (out.write(block) != block.size()) return false;
  }
  return true;
}

bool StartsWithKey(std::string_view line, std::string_view key) {
  return line.size() >= key.size() + 2 && line[0] == '"' && line.substr(1, key.size()) == key &&
         line[key.size() + 1] == '"';
}

// The line's end (CR LF, LF or nothing at the end of the file).
std::string_view LineEnd(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") return "\r\n";
  if (!line.empty() && line.back() == '\n') return "\n";
  return "";
}

bool RewriteAscii(QFile& in, QSaveFile& out, double newFirstX, double t0) {
  bool inData = false, stepSeen = false, firstXDone = false;
  float step = 0;
  std::string eol = "\r\n";
  auto put = [&out](std::string_view s) {
    return out.write(s.data(), static_cast<qint64>(s.size())) == static_cast<qint64>(s.size());
  };
  auto firstXLine = [&] { return "\"_FIRSTX\"\t" + data::AsciiNumberText(newFirstX) + eol; };
  while (!in.atEnd()) {
    const QByteArray raw = in.readLine();
    const std::string_view line(raw.constData(), static_cast<std::size_t>(raw.size()));
    const std::string_view end = LineEnd(line);
    const std::string_view body = line.substr(0, line.size() - end.size());
    if (!inData) {
      if (StartsWithKey(body, "_DELTAX") || StartsWithKey(body, "_DELTAT")) {
        stepSeen = true;
        if (!end.empty()) eol = std::string(end);
        std::string number(body.substr(9));
        for (char& c : number)
          if (c == ',') c = '.';
        step = static_cast<float>(core::ParseDoubleC(number.c_str()));
        if (!put(line)) return false;
        continue;
      }
      if (StartsWithKey(body, "_FIRSTX")) {
        firstXDone = true;
        if (step != 0 && newFirstX != 0 && !put(firstXLine())) return false;
        if (step == 0 && !put(line)) return false;
        continue;
      }
      if (StartsWithKey(body, "_DATA")) {
        if (stepSeen && step != 0 && !firstXDone && newFirstX != 0 && !put(firstXLine()))
          return false;
        inData = true;
        if (!put(line)) return false;
        continue;
      }
      if (!put(line)) return false;
      continue;
    }
    if (step != 0 || body.empty()) {
      if (!put(line)) return false;
      continue;
    }
    // X per point: only the X field changes.
    const std::size_t cut = body.find_first_of("\t ");
    const std::string xText(body.substr(0, cut));
    std::string fixed = xText;
    for (char& c : fixed)
      if (c == ',') c = '.';
    const char* stop = nullptr;
    const double x = core::ParseDoubleC(fixed.c_str(), &stop);
    if (stop == fixed.c_str()) {
      if (!put(line)) return false;
      continue;
    }
    const std::string rest =
        cut == std::string_view::npos ? std::string() : std::string(body.substr(cut));
    if (!put(data::AsciiNumberText(x - t0) + rest + std::string(end))) return false;
  }
  return true;
}

}  // namespace

RewriteResult RewriteTimeOrigin(const std::string& path, std::int16_t fileKind,
                                std::int32_t pointCount, double newFirstX, double t0) {
  float step = 0;
  if (fileKind == data::kBinaryTraceFile) {
    data::BinaryTraceFile probe;
    if (probe.open(path) != data::TraceFileError::None) return Failure(path, fileKind);
    step = probe.step();
  }
  QFile in(QString::fromStdString(path));
  if (!in.open(QIODevice::ReadOnly)) return Failure(path, fileKind);
  QSaveFile out(QString::fromStdString(path));
  if (!out.open(QIODevice::WriteOnly)) return Failure(path, fileKind);
  const bool ok = fileKind == data::kBinaryTraceFile
                      ? RewriteBinary(in, out, step, pointCount, newFirstX, t0)
                      : RewriteAscii(in, out, newFirstX, t0);
  in.close();
  if (!ok || !out.commit()) {
    out.cancelWriting();
    RewriteResult r;
    r.message = std::string(data::kSaveFailureText);
    return r;
  }
  RewriteResult r;
  r.ok = true;
  return r;
}

}  // namespace analysis
