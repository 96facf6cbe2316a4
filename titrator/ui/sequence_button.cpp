/*
 * Puts the caption SequenceButtonCaption() gives, read as Latin-1, on the main panel control named
 * "bsequence".
 */
#include "titrator/ui/sequence_button.h"

#include "graph/ui/main_window_link.h"
#include "titrator/titrator_startup.h"

namespace titrator {

void ShowSequenceButtonCaption() {
  graph::SetMainPanelText("bsequence", QString::fromLatin1(SequenceButtonCaption().c_str()));
}

}  // namespace titrator
