// Status texts, information and version; the shared library's exports.

#include <QLibrary>

#include "libs/orvex/texts.h"
#include "scripted_fixture.h"
#include "test_paths.h"

namespace orvextest {
namespace {

// The loaded language and the decoded bits are shared by the whole process, so English is loaded
// before and after each test; otherwise the German table would carry over into whatever runs next.
class StatusTexts : public ::testing::Test {
 protected:
  void SetUp() override { orvex::loadTexts(false); }
  void TearDown() override { orvex::loadTexts(false); }
  // Each call also steps the cycle on, so the order and number of calls in a test matter. The
  // std::string makes the comparisons go by content and not by pointer.
  static std::string error() { return SPC_GetErrorString(); }
  static std::string state() { return SPC_GetStatusString(); }
};

TEST_F(StatusTexts, ErrorBitsCycleFromTheLowest) {
  EXPECT_EQ(SPC_GetErrorCode(0x4000), 1);
  // With a single bit set the cycle has one entry and gives the same text each time.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(error(), "Subsystem connection lost. Reinitialisation of system required.");
  // 0x6 sets bits 1 and 2: two texts, lowest bit first, and the third call is back at bit 1.
  EXPECT_EQ(SPC_GetErrorCode(0x6), 2);
  EXPECT_EQ(error(), "Trigger command not available in this function call");
  EXPECT_EQ(error(), "Wrong number of data for function call (<> pixel!)");
  EXPECT_EQ(error(), "Trigger command not available in this function call");
  EXPECT_EQ(SPC_GetErrorCode(0x8000), 1);
  EXPECT_EQ(error(), "Unknown status/error") << "bit 15 has no text of its own";
  // No bit set gives a count of 0, and asking for a text still yields the fallback text.
  EXPECT_EQ(SPC_GetErrorCode(0), 0);
  EXPECT_EQ(error(), "Unknown status/error");
}

TEST_F(StatusTexts, StatusBitsIncludingTheHighest) {
  // Status bits are the upper half of the word, 16 to 31. Bits 17 and 24 give two texts, and the
  // third call wraps round to bit 17.
  EXPECT_EQ(SPC_GetStatusCode((1 << 17) | (1 << 24)), 2);
  EXPECT_EQ(state(), "Wait for trigger");
  EXPECT_EQ(state(), "Dark current measured and stored in memory");
  EXPECT_EQ(state(), "Wait for trigger");
  // Bit 31 makes the value negative; it must still be counted as one bit, though it has only the
  // fallback text.
  EXPECT_EQ(SPC_GetStatusCode(int32_t(0x80000000u)), 1);
  EXPECT_EQ(state(), "Unknown status/error");
  // With all 32 bits set, each decode counts just its own half, 16 bits. The first status text is
  // then that of bit 16.
  EXPECT_EQ(SPC_GetErrorCode(-1), 16);
  EXPECT_EQ(SPC_GetStatusCode(-1), 16);
  EXPECT_EQ(state(), "Shutter is opening/closing.");
}

TEST_F(StatusTexts, EitherDecodeRestartsBothCycles) {
  SPC_GetErrorCode(0x3);
  EXPECT_EQ(error(), "Invalid parameter in function call");
  // Without this call the next error text would be that of bit 1. Decoding a status puts the error
  // cycle back to bit 0 but keeps the error bits decoded before, 0x3.
  SPC_GetStatusCode(1 << 16);
  EXPECT_EQ(error(), "Invalid parameter in function call");
}

TEST_F(StatusTexts, GermanTableIsWindows1252) {
  orvex::loadTexts(true);
  // 0x9 sets bits 0 and 3, so the two texts follow each other although the bits between them are
  // clear.
  SPC_GetErrorCode(0x9);
  EXPECT_EQ(error(), "Ung\xFCltiger Parameter in Aufruf");
  // The literal is split after \xDC because a hex escape takes in every hex digit that follows,
  // and the b and e of the next letters would count as such. The same holds for \xF6 before ffnet
  // below; \xFC before l or r needs no split.
  EXPECT_EQ(error(),
            "PXB: \xDC"
            "berlauf des internen Zwischenspeichers");
  SPC_GetStatusCode((1 << 16) | (1 << 25));
  EXPECT_EQ(state(),
            "Shutter wird ge\xF6"
            "ffnet/geschlossen");
  EXPECT_EQ(state(), "Referenzspektrum gemessen und im Speicher abgelegt ")
      << "trailing blank kept";
  // The fallback text comes from the loaded language too, as does the library information below.
  SPC_GetErrorCode(0);
  EXPECT_EQ(error(), "Unbekanner Status/Fehler");
  EXPECT_STREQ(SPC_GetOrvexDLLInfo(),
               "ORVEX.DLL f\xFCr Windows 98/ME, NT4/2000. Unterst\xFCtze Schnittstellen: ISA, "
               "PCI, Seriell, Ethernet");
}

TEST_F(StatusTexts, InformationAndVersion) {
  EXPECT_STREQ(SPC_GetOrvexDLLInfo(),
               "ORVEX.DLL for Windows 98/ME, NT4/2000. Suppored Interfaces: ISA, PCI, Serial, "
               "Ethernet");
  EXPECT_FLOAT_EQ(SPC_GetOrvexDLLVersion(), 1.94f);
}

// Works on the built shared library, where the other tests call the functions directly: a function
// missing from the exports would go unnoticed there.
TEST(OrvexLibrary, LoadsByNameAndExportsOnlyItsInterface) {
  QLibrary library(QString::fromStdString(fxtest::BinPath("orvex")));
  // Must stop the test on failure: with no library loaded every resolve gives null, and the check
  // of the internal names would pass for nothing.
  ASSERT_TRUE(library.load()) << library.errorString().toStdString();
  for (const char* name : {"OpenInterface",
                           "CloseInterface",
                           "CloseAllInterfaces",
                           "SPC_ResetTransputer",
                           "SPC_InitSpecPipe",
                           "SPC_InitSpecPipeExt",
                           "SPC_FindInstrument",
                           "SPC_GetHardwareInfo",
                           "MakeDetectorStr",
                           "JulianToDate",
                           "SPC_CalcLambdas",
                           "SPC_GetVersionStr",
                           "SPC_SetSpecPara",
                           "SPC_GetSpecPara",
                           "SPC_SetTriggerPara",
                           "SPC_GetTriggerPara",
                           "SPC_Shutter",
                           "SPC_Trigger",
                           "SPC_ResetDark",
                           "SPC_SetReferenceBuffer",
                           "SPC_GetReferenceBuffer",
                           "SPC_SetReferSpec",
                           "SPC_DIOWrite",
                           "SPC_DIORead",
                           "SPC_DACWrite",
                           "SPC_DACRead",
                           "SPC_SetMPC",
                           "SPC_GetMPC",
                           "SPC_SetFlashPara",
                           "SPC_GetFlashPara",
                           "SPC_SetAD16Mode",
                           "SPC_SetResetMode",
                           "T8_StartFastScan",
                           "T8_SetRecPara",
                           "T8_HandleFastScan",
                           "T8_GetRecInfo",
                           "T8_GetRecSpec",
                           "T8_GetRecVersionString",
                           "SPC_GetErrorCode",
                           "SPC_GetErrorString",
                           "SPC_GetStatusCode",
                           "SPC_GetStatusString",
                           "SPC_GetOrvexDLLInfo",
                           "SPC_GetOrvexDLLVersion"})
    EXPECT_NE(library.resolve(name), nullptr) << name;
  // None of these may be visible from outside. The last is the mangled C++ name of orvex::link(),
  // the table of link functions that the tests replace.
  for (const char* internal :
       {"PixelToWavelength", "SmoothSpectrum", "DecodeBitList", "_ZN5orvex4linkEv"})
    EXPECT_EQ(library.resolve(internal), nullptr) << internal;
  // The cast must match the exported function exactly, float without parameters, because resolve
  // returns an untyped pointer and the compiler cannot check it.
  auto version = reinterpret_cast<float (*)()>(library.resolve("SPC_GetOrvexDLLVersion"));
  // Stops here on null, since the next line calls through the pointer.
  ASSERT_NE(version, nullptr);
  EXPECT_FLOAT_EQ(version(), 1.94f);
}

}  // namespace
}  // namespace orvextest
