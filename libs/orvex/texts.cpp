// Status texts of the instrument's status word, the library information and the version.
// Both tables are Windows-1252; the German one is chosen at load when the locale asks for it.

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "libs/orvex/frame.h"
#include "libs/orvex/texts.h"

namespace orvex {

namespace {

// Rows with a bit are copied into the slots by loadTexts; rows with -1 are reached only through
// their id.
struct TextRow {
  int id;
  int bit;  // -1: no bit of its own
  const char* english;
  const char* german;
};

// clang-format off
constexpr TextRow kTexts[] = {
    {5000, -1, "Unknown status/error",
     "Unbekanner Status/Fehler"},
    {5001, 0, "Invalid parameter in function call",
     "Ung\374ltiger Parameter in Aufruf"},
    {5002, 1, "Trigger command not available in this function call",
     "Triggerbefehl f\374r diese Funktion nicht verf\374gbar"},
    {5003, 2, "Wrong number of data for function call (<> pixel!)",
     "Falsche Anzahl von Daten f\374r dieses Funktion (<> Pixel!)"},
    {5018, 3, "PXB: Overflow in internal spectra buffer",
     "PXB: \334berlauf des internen Zwischenspeichers"},
    {5019, 7, "Error in configuration eeprom",
     "Fehler im Konfigurationseeprom"},
    {5006, 8, "External I/O board configured but not found.",
     "Externe I/O-Karte konnte nicht gefunden werden"},
    {5020, 9, "Error at sample changer",
     "Fehler bei Probenwechsler"},
    {5021, 10, "Cover not closed",
     "Deckel nicht geschlossen"},
    {5004, 13, "Error in parameter for function call",
     "Fehlerhafter oder falscher Parameter f\374r diesen Aufruf"},
    {5005, 14, "Subsystem connection lost. Reinitialisation of system required.",
     "Verbindung zum System unterbrochen. Neuinitialisierung erforderlich"},
    {5007, 16, "Shutter is opening/closing.",
     "Shutter wird ge\366ffnet/geschlossen"},
    {5008, 17, "Wait for trigger",
     "Warte auf Trigger"},
    {5009, 18, "Data is averaged",
     "Daten sind gemittelt"},
    {5014, 19, "Raw data mode is activated (16Bit)",
     "System ist im Rohdatenmode (16Bit)"},
    {5015, 21, "Scan is triggered external (LUVEN-4 only)",
     "Scan extern getriggert (nur LUVEN-4)"},
    {5016, 22, "Auxilary reset mode for diodearray selected",
     "Alternativer Zeilenreset gesetzt"},
    {5017, 23, "Auxilary scanmode selected",
     "Alternativer Scanmode gesetzt"},
    {5010, 24, "Dark current measured and stored in memory",
     "Dunkelstromspektrum gemessen und im Speicher abgelegt"},
    {5011, 25, "Refernce spectrum measured and stored in memory",
     "Referenzspektrum gemessen und im Speicher abgelegt "},
    {5012, 26, "Normalized spectrum measured and stored in memory",
     "Normiertes Spektrum gemessen und im Speicher abgelegt"},
    {5013, 27, "Reference spectrum was downloaded and stored to memory",
     "Referenzspektrum vom Host geladen und im Speicher abgelegt"},
    {5022, -1, "ORVEX.DLL for Windows 98/ME, NT4/2000. Suppored Interfaces: ISA, PCI, Serial, Ethernet",
     "ORVEX.DLL f\374r Windows 98/ME, NT4/2000. Unterst\374tze Schnittstellen: ISA, PCI, Seriell, Ethernet"},
};
// clang-format on

constexpr int kSlots = 32;
constexpr int kSlotSize = 128;

// Result of one decoding plus the place of the walk through it. Sixteen positions are enough
// because half a status word is decoded at a time.
struct BitList {
  int count = 0;
  int positions[16] = {};
  int cursor = 0;
};

// Slot 0 holds the text for an unknown status, and slot b + 1 belongs to status bit b. The error
// and status lists share these slots.
struct Texts {
  char slots[kSlots][kSlotSize] = {};
  char info[kSlotSize] = {};
  bool german = false;
  BitList errors, statuses;
};

// A static inside the function is built on first use, so the load-time constructor can call this
// whatever the order in which other statics are set up.
Texts& texts() {
  static Texts t;
  return t;
}

// strncpy adds no terminator when the text fills the slot, so the last byte is set by hand; longer
// texts are cut to 127 characters.
void copySlot(char* slot, const char* text) {
  std::strncpy(slot, text, kSlotSize - 1);
  slot[kSlotSize - 1] = 0;
}

const char* textOf(int id) {
  for (const TextRow& row : kTexts)
    if (row.id == id) return texts().german ? row.german : row.english;
  return "";
}

// Set bits of a 16-bit value as 1-based positions, lowest first.
void decodeBitList(uint32_t value, int offset, BitList& list) {
  // The offset moves the upper half to its own slots: status bit 16 arrives here as bit 0 and
  // becomes position 17. A value of 5 with offset 0 gives positions 1 and 3.
  list.count = 0;
  for (int b = 0; b < 16; ++b)
    if (value & (1u << b)) list.positions[list.count++] = b + 1 + offset;
}

// Each call hands out one text and moves on. With two positions the calls give the first, the
// second and then the first again; an empty list gives slot 0 each time.
const char* nextText(BitList& list) {
  Texts& t = texts();
  ++list.cursor;
  const char* text = t.slots[0];
  if (list.count > 0) {
    const int position = list.positions[list.cursor - 1];
    // Status bit 31 becomes position 32, just past the last slot, and falls back to the text in
    // slot 0.
    if (position >= 0 && position < kSlots) text = t.slots[position];
  }
  if (list.cursor >= list.count) list.cursor = 0;
  return text;
}

bool germanLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C gives English even when
    // LANG is de_DE.
    if (v && *v) return std::strncmp(v, "de", 2) == 0;
  }
  return false;
}

// Library entry: the texts exist from load to unload.
__attribute__((constructor)) void loadAtStart() {
  loadTexts(germanLocale());
}

}  // namespace

void loadTexts(bool german) {
  Texts& t = texts();
  // The reset also empties both lists and their cursors, so codes have to be decoded again
  // afterwards. The language is set straight after it because textOf reads it from here.
  t = Texts{};
  t.german = german;
  // Filling every slot with the unknown text first gives bits without a row of their own an answer
  // too.
  for (auto& slot : t.slots) copySlot(slot, textOf(5000));
  for (const TextRow& row : kTexts)
    if (row.bit >= 0) copySlot(t.slots[row.bit + 1], german ? row.german : row.english);
}

}  // namespace orvex

using namespace orvex;

extern "C" {

int16_t SPC_GetErrorCode(int32_t status) {
  Texts& t = texts();
  decodeBitList(uint32_t(status) & 0xFFFF, 0, t.errors);
  // Both walks start over, whichever list was decoded. Call this before SPC_GetErrorString, which
  // then yields one text per call, as many as the count returned.
  t.errors.cursor = t.statuses.cursor = 0;
  return int16_t(t.errors.count);
}

const char* SPC_GetErrorString(void) {
  // The pointer leads into the shared slots: the caller must not free it, and a later loadTexts
  // changes the text behind it.
  return nextText(texts().errors);
}

int16_t SPC_GetStatusCode(int32_t status) {
  Texts& t = texts();
  // The upper half is shifted down to bits 0 to 15, and the offset of 16 restores its slot
  // numbers.
  decodeBitList(uint32_t(status) >> 16, 16, t.statuses);
  t.errors.cursor = t.statuses.cursor = 0;
  return int16_t(t.statuses.count);
}

const char* SPC_GetStatusString(void) {
  return nextText(texts().statuses);
}

const char* SPC_GetOrvexDLLInfo(void) {
  copySlot(texts().info, textOf(5022));
  return texts().info;
}

float SPC_GetOrvexDLLVersion(void) {
  return 1.94f;
}

}  // extern "C"
