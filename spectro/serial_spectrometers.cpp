// Without the instrument drivers a reply is taken as it came: any text is accepted, an empty
// buffer is a bad reply. The J-810 link stays down, so nothing is measured.

#include "spectro/serial_spectrometers.h"

#include "app/app_state.h"
#include "app/spectrometer_port.h"

namespace spectro {
namespace {

void takeReply() {
  app::SpectrometerPort* port = app::CurrentSpectrometerPort();
  std::string reply = port ? port->MSComm.Input() : std::string();
  app::gSerialStatus = reply.empty() ? app::kSerialBadReply : app::kSerialAccepted;
  app::gSerialReply = std::move(reply);
}

}  // namespace

void ParseZel250Reply() {
  takeReply();
}

void ParseJ810Reply() {
  takeReply();
}

void InitJ810() {}

void StartJ810Measurement() {}

}  // namespace spectro
