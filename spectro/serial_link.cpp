/*
 * Connects the drivers to the current serial port: it sends commands, takes received text,
 * converts numbers without regard to locale, words failures and opens the port. A command reaches
 * the sender through two process globals, so only one exchange may use them at a time; sending and
 * opening therefore both give way while an exchange waits. The port is looked up afresh on each
 * call, and its absence counts as not waiting.
 */
#include "spectro/serial_link.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "platform/msgbox.h"
#include "spectro/spectrometer_port.h"

namespace spectro::link {

bool exchangeWaiting() {
  const spectro::SpectrometerPort* port = spectro::CurrentSpectrometerPort();
  return port && port->exchangeWaiting();
}

std::int16_t exchange(const std::string& text, std::int16_t replyId, std::int32_t timeoutMs,
                      std::int16_t threshold, std::int32_t overallMs) {
  // Refused before the globals are written: they belong to the command that waits.
  if (exchangeWaiting()) return core::kSerialPortBusy;
  // Both globals must be set before the send, which receives only the timing and threshold values
  // as arguments.
  core::gSerialExpectedReply = replyId;
  core::gSerialCommand = text + '\r';
  return spectro::SendSerialCommand(timeoutMs, threshold, overallMs);
}

std::string takeInput() {
  spectro::SpectrometerPort* port = spectro::CurrentSpectrometerPort();
  return port ? port->MSComm.Input() : std::string();
}

// from_chars accepts a minus but neither leading spaces nor a plus, hence the trimming: " +12.5 "
// gives 12.5.
std::optional<double> readNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "12.5nm" gives nothing; "inf" and "nan" do parse and are
  // turned away by the finiteness test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// The space stands in the place of the sign: 5 gives " 5" and -5 gives "-5".
std::string signedText(long long v) {
  return (v < 0 ? std::string() : std::string(" ")) + std::to_string(v);
}

std::string dotText(double v) {
  char buffer[64];
  // Gives the shortest digits that read back as the same value, never with an exponent: 0.0005
  // stays "0.0005". A number too long for the buffer, such as 1e100, comes out as "0".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string FailureText(std::int16_t status, const std::string& instrument,
                        const std::string& what) {
  return FailureText(status, instrument, std::vector<std::string>{what});
}

std::string FailureText(std::int16_t status, const std::string& instrument,
                        const std::vector<std::string>& what) {
  std::string names;
  for (std::size_t i = 0; i < what.size(); ++i) {
    // Three names read "a, b and c", two read "a and b".
    if (i > 0) names += i + 1 == what.size() ? " and " : ", ";
    names += what[i];
  }
  const std::string unchanged = what.size() > 1 ? " are unchanged." : " is unchanged.";
  if (status == core::kSerialPortBusy) {
    return "The " + instrument + " is busy with another command: the " + names + unchanged;
  }
  return "The " + instrument + " did not answer: the " + names + unchanged;
}

void SayFailure(std::int16_t status, const std::string& instrument, const std::string& what) {
  SayFailure(status, instrument, std::vector<std::string>{what});
}

void SayFailure(std::int16_t status, const std::string& instrument,
                const std::vector<std::string>& what) {
  platform::MsgBox(
      FailureText(status, instrument, what), platform::MsgButtons::Ok,
      status == core::kSerialPortBusy ? platform::MsgIcon::Exclamation : platform::MsgIcon::None);
}

bool openPort(std::int16_t comNumber, const char* settings) {
  spectro::SpectrometerPort* port = spectro::CurrentSpectrometerPort();
  // Opening closes the port first: never under a command that waits on it.
  if (!port || exchangeWaiting()) return false;
  platform::SerialPort& com = port->MSComm;
  com.close();
  com.setCommPort(comNumber);
  com.setRThreshold(1);
  // The port is already closed here, so a failure from this point leaves no link, whereas the
  // refusal above leaves the port as it was.
  if (!com.setSettings(settings)) return false;
  return com.open();
}

}  // namespace spectro::link
