// The Load dialog's preview of a Jasco file header.

#include "io/jasco_import.h"

#include <gtest/gtest.h>

#include <string>

namespace io {
namespace {

JascoRecord spectrum() {
  JascoRecord r;
  r.SampleName = "  lysozyme ";
  r.Operator = "ann";
  r.SampleComment = "pH 7";
  r.DataArrayType = 0;
  r.DataPoints = 401;
  r.StartX = 250;
  r.EndX = 200;
  r.Pitch = -0.125;
  r.UnitCode0 = 259;  // a wavelength unit
  r.Model = "J-810";
  r.SerialNo = "A1";
  r.InstrumentKind = 12289;
  r.Bandwidth = "1 nm";
  r.Detection = "2 nm";
  r.Response = "1 sec";
  r.Sensitivity = "Standard";
  r.HTVolt = "600 V";
  r.Accumulation = 4;
  r.ScanningSpeed = "50 nm/min";
  return r;
}

TEST(JascoPreview, ShowsTheHeaderLineByLine) {
  const std::string nm = JascoUnitText(259);
  const std::string text = JascoPreviewText(spectrum());
  EXPECT_EQ(text,
            "[Comment information]\r\nSample name : lysozyme\r\nOperator : ann\r\n"
            "Comment : pH 7\r\n\r\n[Spectra information]\r\nMeasurement date : " +
                JascoDateText(0) + "\r\nData array type : Linear data array\r\nStart : 250 " + nm +
                "\r\nEnd : 200 " + nm + "\r\nData pitch : 0.125 " + nm +
                "\r\nData points : 401\r\n\r\n[Measurement information]\r\nModel : J-810\r\n"
                "Serial No. : A1\r\n"
                "Band width : Illumination : 1 nm Detection : 2 nm\r\nResponse : 1 sec\r\n"
                "Sensitivity : Standard\r\nAccumulation : 4\r\nHT volt :600 V\r\n"
                "Scanning speed : 50 nm/min");
}

TEST(JascoPreview, VariablePitchAndOtherInstrumentsLeaveLinesOut) {
  JascoRecord r = spectrum();
  r.DataArrayType = 1;  // X from the second unit code, a time unit here
  r.UnitCode1 = 515;
  r.InstrumentKind = 1;
  const std::string text = JascoPreviewText(r);
  EXPECT_EQ(text.find("Data pitch"), std::string::npos);
  EXPECT_NE(text.find("Data array type : Variable pitch data\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Band width"), std::string::npos);
  EXPECT_EQ(text.find("Scanning speed"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 17), "Serial No. : A1\r\n");

  r.InstrumentKind = 8193;
  EXPECT_NE(JascoPreviewText(r).find("Band width : 1 nm\r\nResponse : 1 sec\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace io
