// Without the instrument drivers a reply is taken as it came: any text is accepted, an empty
// buffer is a bad reply. Nothing is measured: no J-810 link is up.

#include "spectro/serial_spectrometers.h"

#include "core/app_state.h"
#include "spectro/spectrometer_port.h"

namespace spectro {
namespace {

void takeReply() {
  spectro::SpectrometerPort* port = spectro::CurrentSpectrometerPort();
  std::string reply = port ? port->MSComm.Input() : std::string();
  core::gSerialStatus = reply.empty() ? core::kSerialBadReply : core::kSerialAccepted;
  core::gSerialReply = std::move(reply);
}

}  // namespace

void ParseZel250Reply() {
  takeReply();
}

void ParseJ810Reply() {
  takeReply();
}

void StartJ810Measurement() {}

}  // namespace spectro
