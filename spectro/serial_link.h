#pragma once
// Helpers the two serial spectrometer drivers share: one exchange on the spectrometer port, the
// chunk waiting on it, and the instruments' number forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spectro::link {

// True while a command waits for its reply, or for the port to drain before it goes: a new one
// must not start.
bool exchangeWaiting();
// gSerialExpectedReply := replyId, gSerialCommand := text + CR, then SendSerialCommand; refused
// (kSerialPortBusy, the globals untouched) while another command waits.
std::int16_t exchange(const std::string& text, std::int16_t replyId, std::int32_t timeoutMs,
                      std::int16_t threshold = 1, std::int32_t overallMs = 0);
// Every byte waiting on the port, taken out of its buffer.
std::string takeInput();
// The text read as a decimal number ("." as the mark, blanks around allowed); nothing otherwise.
std::optional<double> readNumber(std::string_view text);
// A whole number with a blank in front when not negative: " 5020", "-3".
std::string signedText(long long v);
// The shortest text of a number with "." as the decimal mark: "0.0005", "40", "520.5".
std::string dotText(double v);
// What the user is told of a command that did not go through, for every caller that tells it:
// refused because another command holds the port (kSerialPortBusy: nothing went out, the
// instrument is as it was), or sent and not answered. `instrument` as the program names it
// ("ZEL-250"), `what` the setting left unchanged ("excitation slit").
std::string FailureText(std::int16_t status, const std::string& instrument,
                        const std::string& what);
// The same of several settings that did not go, named in one message in the order given ("the
// bandwidth, wavelength and lamp are unchanged").
std::string FailureText(std::int16_t status, const std::string& instrument,
                        const std::vector<std::string>& what);
// FailureText in a message box.
void SayFailure(std::int16_t status, const std::string& instrument, const std::string& what);
void SayFailure(std::int16_t status, const std::string& instrument,
                const std::vector<std::string>& what);
// Opens the current port with the settings text; false when there is none, a command waits on it
// (opening closes it first) or it will not open.
bool openPort(std::int16_t comNumber, const char* settings);

}  // namespace spectro::link
