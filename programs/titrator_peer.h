#pragma once
// The titrator as the mixing-program windows need it: a peer window library that the program
// sets at start-up. While none is set, there is no titrator: its mode is off and its window is
// not loaded.

#include <string>

#include "platform/safe_write.h"

namespace ucn {
class ShotController;
}

namespace programs {

class TitratorPeer {
 public:
  virtual ~TitratorPeer() = default;
  virtual bool modeOn() const = 0;
  virtual bool loaded() const = 0;
  // The Mixing Sequence command in titrator mode (isNew: the Titrator's New), over the program's
  // syringe controller (null: none).
  virtual void showEditor(bool isNew, ucn::ShotController* shots) = 0;
  // The lines into path, replacing there only what `agreed` lets them (a Save As's answer).
  virtual bool saveFile(const std::string& path, const platform::MayReplace& agreed) = 0;
  virtual void print() = 0;
  // Before close() closes the editor: lines changed since they were read, saved or made are
  // asked about as the editor's own close asks. False when the user keeps them.
  virtual bool mayClose() = 0;
  virtual void close() = 0;
  // The configuration dialog's OK: titrator mode on or off (setSyringes: the model changed or
  // the mode was just switched on), then its settings saved and the sequence button captioned.
  virtual void applyMode(bool on, bool setSyringes) = 0;
  virtual void saveSettings() = 0;
  virtual void showSequenceButtonCaption() = 0;
};

void SetTitratorPeer(TitratorPeer* peer);
// The peer set, or null.
TitratorPeer* Titrator();
bool TitratorModeOn();
bool TitratorLoaded();

}  // namespace programs
