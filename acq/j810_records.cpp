/*
 * Cuts the J-810's serial text into records at each carriage return and stores their readings in
 * the curves. ConsumeJ810Records collects the text in pending and acts on the first letter of each
 * record; a data point goes to StorePoint, which reads its fields and has J810PointValue convert
 * them. An incomplete record waits in pending for the next call.
 */
#include "acq/j810_records.h"

#include <optional>

#include "acq/daq_names.h"
#include "daq/signal_conversion.h"
#include "spectro/j810_fields.h"

namespace acq {

namespace {

// A record of fewer characters, its CR included, carries nothing worth reading.
constexpr std::size_t kMinRecordLength = 4;
constexpr double kDcVoltsDivisor = 16384.0;
constexpr int kPointField = 1;
constexpr int kCdField = 2;
constexpr int kDcField = 3;
constexpr int kDivisorField = 5;

// Stores one "W" record; false when it is unreadable or its point lies outside the curve.
bool StorePoint(std::string_view body, KineticsAcquisition& k, data::PlotSet& set) {
  const std::optional<std::uint32_t> number = spectro::ReadJ810HexField(body, kPointField);
  const std::optional<std::uint32_t> cd = spectro::ReadJ810HexField(body, kCdField);
  const std::optional<std::uint32_t> dc = spectro::ReadJ810HexField(body, kDcField);
  if (!number || !cd || !dc) return false;

  const std::int16_t mode1 = k.ScopeCopy.Mode1;
  data::DataSet& curve = set.Slot[mode1 == kSignalCD ? 1 : 2];
  // Curves are filled from index 1, so point number 0 goes to Y[1]. The 64-bit sum keeps the
  // largest 32-bit number from wrapping to 0.
  const std::int64_t point = std::int64_t{*number} + 1;
  // The last valid index of Y; it is -1 for an empty curve, which then refuses every point.
  const auto held = static_cast<std::int64_t>(curve.Y.size()) - 1;
  if (point > curve.PointCount || point > held) return false;

  curve.Y[static_cast<std::size_t>(point)] =
      J810PointValue(static_cast<float>(*cd), static_cast<float>(*dc),
                     spectro::GetJ810HexField(body, kDivisorField), mode1);
  k.NextPoint = static_cast<std::int32_t>(point);
  return true;
}

}  // namespace

double J810PointValue(float cd, float dc, float divisor, std::int16_t mode1) {
  // A divisor of 0 leaves both readings undivided.
  if (divisor != 0) {
    cd /= divisor;
    dc /= divisor;
  }
  cd = spectro::RemoveJ810Offset(cd);
  dc = spectro::RemoveJ810Offset(dc);
  if (mode1 == kSignalCD) return spectro::ComputeJ810CD(cd, dc);
  return dc / kDcVoltsDivisor;
}

J810Reception ConsumeJ810Records(std::string& pending, std::string_view received,
                                 KineticsAcquisition& k, data::PlotSet& set) {
  J810Reception out;
  pending.append(received);
  std::size_t start = 0;
  while (true) {
    const std::size_t cr = pending.find('\r', start);
    if (cr == std::string::npos) break;
    const std::size_t length = cr - start + 1;
    const std::string_view record(pending.data() + start, length);
    start = cr + 1;
    if (length < kMinRecordLength) continue;

    // Leaves out the letter and the carriage return: a "Z00" record has length 4 and the body
    // "00".
    const std::string_view body = record.substr(1, length - 2);
    switch (record[0]) {
      case 'Y':
        if (k.ScopeCopy.Trigger) out.TriggerSeen = true;
        break;
      case 'W':
        if (StorePoint(body, k, set)) {
          out.PointStored = true;
        } else {
          ++out.Dropped;
        }
        break;
      case 'Z':
        out.End = body == "00" ? J810ShotEnd::Normal : J810ShotEnd::Error;
        break;
      default:
        break;
    }
    if (out.End != J810ShotEnd::None) break;
  }
  // Done only after the loop, because the record views point into this string.
  pending.erase(0, start);
  return out;
}

}  // namespace acq
