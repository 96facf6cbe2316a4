/*
 * Holds the process's single ProgramEvents object and the titrator pointer set through
 * SetTitratorPeer, which is not owned here; while it is null, both titrator queries answer false.
 */
#include "programs/program_events.h"

#include "programs/titrator_peer.h"

namespace programs {

namespace {

TitratorPeer*& titratorPeer() {
  static TitratorPeer* peer = nullptr;
  return peer;
}

}  // namespace

ProgramEvents& Events() {
  static ProgramEvents events;
  return events;
}

void SetTitratorPeer(TitratorPeer* peer) {
  titratorPeer() = peer;
}

TitratorPeer* Titrator() {
  return titratorPeer();
}

bool TitratorModeOn() {
  return titratorPeer() && titratorPeer()->modeOn();
}

bool TitratorLoaded() {
  return titratorPeer() && titratorPeer()->loaded();
}

}  // namespace programs
