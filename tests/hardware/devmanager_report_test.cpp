// The Device Manager's report: both documents over a small tree, the codec
// subclass wherever the sort put it, and texts from the device escaped.
#include "modules/hardware/devmanager_report.h"

#include <gtest/gtest.h>

#include "devmanager_fixture.h"
#include "modules/hardware/hardware_modules.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "xml_check.h"

namespace korvane::test {
namespace {

// The device name is set by a free function and not passed to the report, yet it appears in the
// HTML title and as the XML root element. It must therefore be set before a report is written and
// reset afterwards, so that no later test sees it.
class DeviceReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDeviceName(L"Pocket_PC"); }
  void TearDown() override { SetDeviceName(L""); }

  std::wstring Html(const DeviceTree& tree) {
    return DeviceManagerReportText(tree, kReportHtml, L"Device Manager");
  }
  std::wstring Xml(const DeviceTree& tree) {
    return DeviceManagerReportText(tree, kReportXml, L"Device Manager");
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with an empty
  // registry.
  DriverRegistry m_drivers;
};

// A port, a disk with a file system beside its library, one with a file
// system alone, and an external modem.
void AddSmallDevice(DriverRegistry& drivers) {
  // The subkey becomes the device ID, 01 giving 1, and IRQ 22 has to come out in the XML as 22
  // (0x16).
  drivers.AddPrefixed(L"01", L"COM", L"COM1:",
                      {Sz(L"Dll", L"serial.dll"), Sz(L"Tsp", L"unimodem.dll"),
                       Sz(L"FriendlyName", L"Serial Cable"), Dw(L"IRQ", 22)});
  drivers.AddPrefixed(
      L"02", L"DSK", L"DSK1:",
      {Sz(L"Dll", L"sdmemory.dll"), Sz(L"FSD", L"fatfsd.dll"), Sz(L"FriendlyName", L"SD Card")});
  // Without a Dll value the DLL cell of the HTML row holds the file system driver alone; DSK1
  // shows both files with a line break between them.
  drivers.AddPrefixed(L"03", L"DSK", L"DSK2:",
                      {Sz(L"FSD", L"fatfsd.dll"), Sz(L"FriendlyName", L"RAM Disk")});
  drivers.AddExternalModem(L"Hayes", L"Hayes Compatible");
}

// The rows follow the sorted tree: RAM Disk stands before SD Card although its subkey is higher.
// The Type cell shows the class title, so a device under the node Ports is listed as Serial Ports.
TEST_F(DeviceReportTest, HtmlRowsPerDeviceWithDashesForEmptyCells) {
  AddSmallDevice(m_drivers);
  const std::wstring html = Html(m_drivers.Collect());
  // The text a class leaves when it has no device row. The expected page holds it once before the
  // disks, for the audio class, and four times between the disks and the ports.
  const std::wstring noRow = L"</tr>\r\n";
  EXPECT_EQ(html,
            L"<html>\r\n<head><title>Pocket_PC - Device Manager</title></head>\r\n"
            L"<body bgcolor=\"#FFFFFF\">\r\n"
            L"<h3>Device Manager</h3><p>\r\n"
            L"<table border=\"1\" cellpadding=\"5\" cellspacing=\"1\">\r\n<thead>\r\n"
            L"<th>Type</th>\r\n<th>Name</th>\r\n<th>Device ID</th>\r\n<th>DLL</th>\r\n"
            L"<th>TSP</th>\r\n<th>Plug & Play ID</th>\r\n</thead>\r\n" +
                noRow +  // Audio Devices: the empty codec subclass only
                L"<tr>\r\n<td>Disk Drives</td>\r\n<td>RAM Disk (DSK2)</td>\r\n<td>3</td>\r\n"
                L"<td>fatfsd.dll</td>\r\n<td>-</td>\r\n<td>-</td>\r\n</tr>\r\n"
                L"<tr>\r\n<td>Disk Drives</td>\r\n<td>SD Card (DSK1)</td>\r\n<td>2</td>\r\n"
                L"<td>sdmemory.dll<br>fatfsd.dll</td>\r\n<td>-</td>\r\n<td>-</td>\r\n</tr>\r\n" +
                noRow + noRow +  // Infrared Devices, Input Panels
                noRow +          // Modems: the external modem has no row
                noRow +          // Network Adapters
                L"<tr>\r\n<td>Serial Ports</td>\r\n<td>Serial Cable (COM1)</td>\r\n<td>1</td>\r\n"
                L"<td>serial.dll</td>\r\n<td>unimodem.dll</td>\r\n<td>-</td>\r\n</tr>\r\n"
                L"</table></body>\r\n</html>");
}

// Classes without children, such as Input Panels, write no row here, while the audio class does
// because its empty codec subclass counts as a child. Names keep their colon, as in DSK2:, since
// the item carries the registry's values and not the label.
TEST_F(DeviceReportTest, XmlRowPerClassWithEveryValue) {
  AddSmallDevice(m_drivers);
  const std::wstring xml = Xml(m_drivers.Collect());
  EXPECT_EQ(xml,
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC>"
            L"\r\n<row type=\"Audio Devices\">\r\n<item name=\"Audio Compression Codecs\"/>\r\n"
            L"</row>"
            L"\r\n<row type=\"Disk Drives\">\r\n"
            L"<item name=\"DSK2:\" deviceid=\"3\" clientinfo=\"\" plugplayid=\"\" prefix=\"DSK\" "
            L"fsd=\"fatfsd.dll\" friendlyname=\"RAM Disk\"/>\r\n"
            L"<item name=\"DSK1:\" deviceid=\"2\" clientinfo=\"\" plugplayid=\"\" prefix=\"DSK\" "
            L"dll=\"sdmemory.dll\" fsd=\"fatfsd.dll\" friendlyname=\"SD Card\"/>\r\n</row>"
            L"\r\n<row type=\"Modems\">\r\n<item name=\"Hayes Compatible\"/>\r\n</row>"
            L"\r\n<row type=\"Serial Ports\">\r\n"
            L"<item name=\"COM1:\" deviceid=\"1\" clientinfo=\"\" plugplayid=\"\" prefix=\"COM\" "
            L"dll=\"serial.dll\" tsp=\"unimodem.dll\" friendlyname=\"Serial Cable\" "
            L"irq=\"22 (0x16)\"/>\r\n</row>"
            L"\r\n</Pocket_PC>");
  EXPECT_EQ(XmlProblem(xml), "");
}

// A wave device whose label sorts before the subclass must not hide the
// codecs: they come first in both reports, then the class's own devices.
TEST_F(DeviceReportTest, CodecSubclassFirstWhereverItSorts) {
  m_drivers.AddPrefixed(L"01", L"ACM", L"ACM1:", {Sz(L"FriendlyName", L"GSM Codec")});
  m_drivers.AddPrefixed(L"02", L"WAV", L"WAV1:", {Sz(L"FriendlyName", L"AC97 Audio")});
  m_drivers.AddPrefixed(L"03", L"WAM", L"WAM1:");
  const DeviceTree tree = m_drivers.Collect();
  const DeviceNode& audio = *NodeAt(tree, {L"Audio Devices"});
  // Checks the premise first: AC97 sorts before Audio because C comes before u, so the subclass is
  // the second child and a report in plain tree order would put the wave device first.
  ASSERT_EQ(ChildTexts(audio),
            (std::vector<std::wstring>{L"AC97 Audio (WAV1)", L"Audio Compression Codecs",
                                       L"Wave API Manager (WAM1)"}));
  // Group 0 is the subclass's devices, group 1 the class's own without the subclass node. The size
  // checks are fatal since the lines after them index into the groups.
  const auto groups = DeviceReportGroups(audio);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 1u);
  EXPECT_EQ(groups[0][0]->text, L"GSM Codec (ACM1)");
  ASSERT_EQ(groups[1].size(), 2u);
  EXPECT_EQ(groups[1][0]->text, L"AC97 Audio (WAV1)");
  EXPECT_EQ(groups[1][1]->text, L"Wave API Manager (WAM1)");

  const std::wstring html = Html(tree);
  const std::size_t codec = html.find(L"<td>GSM Codec (ACM1)</td>");
  const std::size_t wave = html.find(L"<td>AC97 Audio (WAV1)</td>");
  const std::size_t api = html.find(L"<td>Wave API Manager (WAM1)</td>");
  ASSERT_NE(codec, std::wstring::npos);
  EXPECT_LT(codec, wave);
  EXPECT_LT(wave, api);
  EXPECT_NE(html.find(L"<td>Audio Compression Codecs</td>\r\n<td>GSM Codec"), std::wstring::npos);

  const std::wstring xml = Xml(tree);
  EXPECT_EQ(XmlProblem(xml), "");
  const std::size_t codecRow =
      xml.find(L"<row type=\"Audio Compression Codecs\">\r\n<item name=\"ACM1:\"");
  // The pattern begins with a closing tag, so it matches only where the wave devices open a row of
  // their own right after another row.
  const std::size_t waveRow =
      xml.find(L"</row>\r\n<row type=\"Wave Audio Device\">\r\n<item name=\"WAV1:\"");
  ASSERT_NE(codecRow, std::wstring::npos);
  ASSERT_NE(waveRow, std::wstring::npos);
  EXPECT_LT(codecRow, waveRow);
  EXPECT_NE(xml.find(L"<item name=\"WAM1:\""), std::wstring::npos);
  // The bare item stands for a subclass without devices, as in the small tree; with a codec filed
  // it must not appear.
  EXPECT_EQ(xml.find(L"<item name=\"Audio Compression Codecs\"/>"), std::wstring::npos);
}

TEST_F(DeviceReportTest, DeviceTextsAreEscapedAndAttributeNamesStayDistinct) {
  // Values chosen to collide as XML attributes: Name meets the item's own name attribute and
  // becomes name_2, Io Base and IoBase both reduce to iobase so the second becomes iobase_2, and
  // the unnamed value becomes an underscore.
  m_drivers.Add(
      {L"01", L"Drivers\\BuiltIn\\Odd", L"COM1:", L"PNP&1"},
      {Sz(L"Prefix", L"COM"), Sz(L"Dll", L"a<b>.dll"), Sz(L"FriendlyName", L"Tom & Jerry <TJ>"),
       Sz(L"Name", L"Say \"hi\""), Sz(L"Io Base", L"1"), Sz(L"IoBase", L"2"), Sz(L"", L"default")});
  m_drivers.AddExternalModem(L"Ext", L"Modem & <Co>");
  const DeviceTree tree = m_drivers.Collect();

  const std::wstring html = Html(tree);
  EXPECT_NE(html.find(L"<td>Tom &amp; Jerry &lt;TJ&gt; (COM1)</td>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>a&lt;b&gt;.dll</td>"), std::wstring::npos);
  EXPECT_NE(html.find(L"<td>PNP&amp;1</td>"), std::wstring::npos);
  EXPECT_EQ(html.find(L"<TJ>"), std::wstring::npos);

  const std::wstring xml = Xml(tree);
  EXPECT_EQ(XmlProblem(xml), "");
  EXPECT_NE(xml.find(L"plugplayid=\"PNP&amp;1\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"friendlyname=\"Tom &amp; Jerry &lt;TJ&gt;\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"name_2=\"Say &quot;hi&quot;\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"iobase=\"1\" iobase_2=\"2\" _=\"default\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<item name=\"Modem &amp; &lt;Co&gt;\"/>"), std::wstring::npos);
}

TEST_F(DeviceReportTest, TheDescriptorWritesUnderItsDefaultTitle) {
  AddSmallDevice(m_drivers);
  const DeviceTree tree = m_drivers.Collect();
  const ModuleReport& report = DeviceManagerModule().report;
  ASSERT_TRUE(report.IsBuilt());
  // The title goes in and out: empty, it is filled with the module's default; set, as further
  // down, it is used as given and escaped.
  std::wstring title;
  const std::wstring html = ModuleReportText(report, tree, kReportHtml, title);
  EXPECT_EQ(title, L"Device Manager");
  EXPECT_EQ(html, Html(tree));
  title = L"Drivers & more";
  EXPECT_NE(ModuleReportText(report, tree, kReportHtml, title)
                .find(L"<title>Pocket_PC - Drivers &amp; more</title>"),
            std::wstring::npos);
}

}  // namespace
}  // namespace korvane::test
