/*
 * Keeps gConductimetrySettings in step with the settings file, opens and closes the potentiostat
 * link, and turns the settings into the records a protocol load takes. LoadConductimetrySettings
 * sets the path that reading and saving share, so it comes before either. The two Fill functions
 * build the named tables in global state from the current settings, and ToProtocolParams packs
 * such a table into fixed-size records. The link functions return nothing and leave their outcome
 * in the two state globals.
 */
#include "cond/cond_settings.h"

#include <algorithm>
#include <cstring>

#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "platform/process_reset.h"

namespace cond {

namespace {

constexpr const char* kSection = "CMI";

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  // Text of blanks and tabs alone gives an empty string; without this exit substr would start at
  // npos and throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Builds one table row. The resize pads a short name with blanks to 256 characters and would cut a
// longer one. Both number fields are filled, but ToProtocolParams reads just the one that the kind
// selects.
ParamEntry Entry(const char* name, ParamEntry::Kind kind, std::int32_t i, float f = 0) {
  ParamEntry e;
  e.Name = name;
  e.Name.resize(256, ' ');
  e.VarKind = kind;
  e.IntValue = i;
  e.SingleValue = f;
  return e;
}
ParamEntry Long(const char* name, std::int32_t v) {
  return Entry(name, ParamEntry::Kind::Long, v);
}
// The 16-bit form, used here for z.nfft alone; ToProtocolParams then writes two value bytes
// instead of four.
ParamEntry Int(const char* name, std::int16_t v) {
  return Entry(name, ParamEntry::Kind::Integer, v);
}
ParamEntry Single(const char* name, float v) {
  return Entry(name, ParamEntry::Kind::Single, 0, v);
}

}  // namespace

// SettingsPath becomes empty as well, so a save before the next load writes nothing.
void ResetCondState() {
  gConductimetrySettings = ConductimetrySettings{};
  gConductimeterConnected = 0;
  gConductimeterChannelState = 0;
  gZpotParams = {};
  gVorlexParams = {};
}

void LoadConductimetrySettings() {
  gConductimeterConnected = 0;
  gConductimetrySettings.SettingsPath = core::gSettingsFolder + "/fxcond.ini";
  ReadConductimetrySettings();
}

// Fills the saved fields key by key, each with its own default. Protocol values without a key,
// such as ZpotOCi, ZpotEi and Zpot2Bw, keep what they hold until StoreZpotInputs or
// StoreVorlexInputs sets them. Integer keys pass through 16 bits even where the field has 32.
void ReadConductimetrySettings() {
  ConductimetrySettings& s = gConductimetrySettings;
  const std::string& p = s.SettingsPath;
  auto i16 = [&](const char* key, std::int16_t def) {
    return core::ReadIniInt16(kSection, key, def, p);
  };
  auto single = [&](const char* key, float def) {
    return core::ReadIniSingle(kSection, key, def, p);
  };
  s.IP = Trim(core::ReadIniText(kSection, "IP", kDefaultAddress, p));
  // The channel indexes the firmware selection: a stored value out of 0..7 reads as 0.
  const std::int16_t channel = i16("Channel", 0);
  // The range is tested before the narrowing: 257 cast straight to 8 bits would pass as channel 1.
  s.Channel = static_cast<std::uint8_t>(channel >= 0 && channel <= 7 ? channel : 0);
  s.ZpotInitFreq = single("ZpotInitFreq", 100000);
  s.ZpotFinalFreq = single("ZpotFinalFreq", 10);
  s.ZpotAmplitude = single("ZpotAmplitude", 10);
  s.ZpotAverage = i16("ZpotAverage", 1);
  // Bandwidths count from 0 here, while the header texts show them from 1: this 4 appears as 5.
  s.ZpotBandwidth = i16("ZpotBandwidth", 4);
  s.ZpotIrange = i16("ZpotIrange", 0);
  s.ZpotLinearSpacing = i16("ZpotLinearSpacing", 0);
  s.Zpotnbpoints = i16("Zpotnbpoints", 50);
  s.VorlexSinFreq = single("VorlexSinFreq", 10000);
  s.VorlexSinAmplitude = single("VorlexSinAmplitude", 100);
  s.Vorlexrepeat = i16("Vorlexrepeat", 100);
  s.VorlexFFT = i16("VorlexFFT", 16);
  // A range code as CurrentRangeName reads it, so 3 is 100nA.
  s.VorlexIrange = i16("VorlexIrange", 3);
  s.VorlexNSC = i16("VorlexNSC", 0);
  s.Vorlexbandwidth = i16("Vorlexbandwidth", 4);
  s.scm_display = i16("scm_display", 0);
  s.scm_k = i16("scm_k", 1);
  s.zpot_file = core::ReadIniText(kSection, "zpot_file", kDefaultZpotFile, p);
  s.vorlex_file = core::ReadIniText(kSection, "vorlex_file", kDefaultVorlexFile, p);
}

void SaveConductimetrySettings() {
  const ConductimetrySettings& s = gConductimetrySettings;
  const std::string& p = s.SettingsPath;
  if (p.empty()) return;  // never read: nothing of the user's to keep
  auto put = [&](const char* key, const core::IniValue& v) {
    core::WriteIniValue(kSection, key, v, p);
  };
  put("IP", s.IP);
  put("Channel", static_cast<int>(s.Channel));
  put("ZpotInitFreq", s.ZpotInitFreq);
  put("ZpotFinalFreq", s.ZpotFinalFreq);
  put("ZpotAmplitude", s.ZpotAmplitude);
  put("ZpotAverage", s.ZpotAverage);
  put("ZpotBandwidth", s.ZpotBandwidth);
  put("ZpotIrange", s.ZpotIrange);
  put("ZpotLinearSpacing", s.ZpotLinearSpacing);
  put("Zpotnbpoints", s.Zpotnbpoints);
  put("VorlexSinFreq", s.VorlexSinFreq);
  put("VorlexSinAmplitude", s.VorlexSinAmplitude);
  put("Vorlexrepeat", s.Vorlexrepeat);
  put("VorlexFFT", static_cast<int>(s.VorlexFFT));
  put("VorlexIrange", s.VorlexIrange);
  put("VorlexNSC", s.VorlexNSC);
  put("Vorlexbandwidth", s.Vorlexbandwidth);
  put("scm_display", static_cast<int>(s.scm_display));
  put("scm_k", static_cast<int>(s.scm_k));
  put("zpot_file", s.zpot_file);
  put("vorlex_file", s.vorlex_file);
}

// With the link already up, only the channel is checked again. A failed connection returns early
// and leaves the channel state as it was; an unplugged channel leaves the link state at 1.
void ConnectPotentiostat() {
  ConductimetrySettings& s = gConductimetrySettings;
  // State 2 passes this test as 0 does, so a call after a failed attempt tries again.
  if (gConductimeterConnected != 1) {
    // The address goes in as at most 255 single-byte characters with its length.
    const std::string address = s.IP.substr(0, 255);
    std::uint8_t kind = 0;
    if (Ptx2_Connect(address.c_str(), static_cast<std::uint8_t>(address.size()), &kind) != 0) {
      gConductimeterConnected = 2;
      return;
    }
    gConductimeterConnected = 1;
  }
  if (cond::Ptx2_ChannelPlugged(s.Channel) != 1) {
    gConductimeterChannelState = 2;
    return;
  }
  // Stays 0 when the query below fails or reports a State other than 5, so those two cases look
  // the same to a caller.
  gConductimeterChannelState = 0;
  PtxChannelInfo info{};
  if (cond::Ptx2_GetChannelInfos(s.Channel, &info) == 0 && info.State == 5)
    gConductimeterChannelState = 1;
}

void DisconnectPotentiostat() {
  // A stop still due (a run that went, its stop waiting for the events) goes first; while a
  // library call waits, both go as soon as it returns.
  DisconnectWhenFree();
  // Reads 0 at once, even when the disconnect itself still waits for a library call to return.
  gConductimeterConnected = 0;
}

std::string CurrentRangeName(std::int32_t code) {
  // The micro sign is the single Latin-1 byte B5, so these names are not UTF-8. Each literal is
  // split after it because A is a hex digit and would otherwise be read as part of the escape.
  static const char* const kNames[] = {"auto range",
                                       "1nA",
                                       "10nA",
                                       "100nA",
                                       "1\xB5"
                                       "A",
                                       "10\xB5"
                                       "A",
                                       "100\xB5"
                                       "A",
                                       "1mA",
                                       "10mA",
                                       "100mA",
                                       "1A"};
  if (code >= 0 && code <= 10) return kNames[code];
  // 12 is the code StoreZpotInputs keeps for the automatic range; 11 and negative codes fall
  // through to the empty name.
  if (code == 12) return kNames[0];
  return {};
}

std::string TechniqueFilePath(const std::string& stored) {
  // A drive letter or a backslash anywhere marks a Windows path, and this is decided before the
  // leading "/" is looked at.
  const bool windows =
      (stored.size() >= 2 && stored[1] == ':') || stored.find('\\') != std::string::npos;
  if (!windows && !stored.empty() && stored[0] == '/') return stored;
  std::string name = stored;
  // Cuts after the last separator of either kind or a colon: C:\fxqtr\eisp.ecc becomes eisp.ecc in
  // the settings folder, and so does C:eisp.ecc. A relative path such as a/eisp.ecc loses its
  // folder too.
  if (const auto cut = name.find_last_of("\\/:"); cut != std::string::npos)
    name = name.substr(cut + 1);
  return core::gSettingsFolder + "/" + name;
}

// Needs StoreZpotInputs to have run, since values such as 1_Ei and 2_bw are not in the settings
// file. The list must have kZpotParamCount entries: a shorter one still compiles and leaves
// nameless entries at the end.
void FillZpotParams() {
  const ConductimetrySettings& s = gConductimetrySettings;
  gZpotParams = {Long("1_OCi", s.ZpotOCi),
                 Single("1_Ei", s.ZpotEi),
                 Single("1_Ts", s.ZpotTs),
                 Single("1_dIr_lim", s.ZpotdIrLim),
                 Single("1_dTr", s.ZpotdTr),
                 Single("z.fi", s.ZpotInitFreq),
                 Long("1_sweep", s.ZpotLinearSpacing),
                 Single("z.ff", s.ZpotFinalFreq),
                 Long("z.ns", s.Zpotnbpoints),
                 Single("z.ampl", s.ZpotAmplitude),
                 Long("z.nr", s.ZpotAverage),
                 Long("1_ir", s.ZpotIrange),
                 Long("1_bw", s.ZpotBandwidth),
                 Long("1_nstcor", s.ZpotNstcor),
                 Long("1_zautorg", s.ZpotZautorg),
                 Long("2_bw", s.Zpot2Bw)};
}

// The same rule on the number of entries holds here, with kVorlexParamCount. z.nfft carries the
// count of points, for example 16, and not its exponent 4.
void FillVorlexParams() {
  const ConductimetrySettings& s = gConductimetrySettings;
  gVorlexParams = {Long("1_bw", s.Vorlexbandwidth),
                   Long("1_ir", s.VorlexIrange),
                   Long("1_OCi", s.VorlexOCi),
                   Single("1_Ei", s.VorlexEi),
                   Single("1_Ts", s.VorlexTs),
                   Single("1_dTr", s.VorlexdTr),
                   Single("1_dIr_lim", s.VorlexdIrLim),
                   Single("z.fi", s.VorlexSinFreq),
                   Single("z.ampl", s.VorlexSinAmplitude),
                   Long("z.ns", s.Vorlexrepeat),
                   Long("z.nstcor", s.VorlexNSC),
                   Int("z.nfft", s.VorlexFFT)};
}

// Copies each entry into a raw record, with the number in the machine's own byte order. A zero or
// negative count gives an empty vector and entries is not read; otherwise entries must hold at
// least count elements.
std::vector<ProtocolParam> ToProtocolParams(const ParamEntry* entries, int count) {
  std::vector<ProtocolParam> out(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    const ParamEntry& e = entries[i];
    ProtocolParam& p = out[static_cast<std::size_t>(i)];
    // Clears the whole record first, so the value bytes that a 2-byte or 4-byte number does not
    // cover are 0.
    std::memset(&p, 0, sizeof p);
    std::memset(p.Name, ' ', sizeof p.Name);
    std::memcpy(p.Name, e.Name.data(), std::min(e.Name.size(), sizeof p.Name));
    // The enumerators' own numbers, 2, 3 and 4, are what goes into the record, so they cannot be
    // renumbered freely.
    p.VarType = static_cast<std::uint16_t>(e.VarKind);
    switch (e.VarKind) {
      case ParamEntry::Kind::Integer: {
        const auto v = static_cast<std::int16_t>(e.IntValue);
        std::memcpy(p.Value, &v, sizeof v);
        break;
      }
      case ParamEntry::Kind::Long:
        std::memcpy(p.Value, &e.IntValue, sizeof e.IntValue);
        break;
      case ParamEntry::Kind::Single:
        std::memcpy(p.Value, &e.SingleValue, sizeof e.SingleValue);
        break;
    }
  }
  return out;
}

}  // namespace cond

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_cond = [] {
  // Runs while statics are initialized. The extern "C" on this single declaration also gives the
  // constant external linkage, which a namespace-level const would otherwise lack, so another
  // object can refer to it.
  platform::RegisterResettable("cond state", platform::kResetModes, &cond::ResetCondState);
  return true;
}();
