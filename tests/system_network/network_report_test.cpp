// The Network Settings report in both formats, through the module's
// descriptor as the page's Save and korvane-report write it.
#include "modules/system/network_report.h"

#include <gtest/gtest.h>

#include "modules/system/system_modules.h"
#include "report/module_report.h"
#include "report/report_writer.h"

namespace korvane::test {
namespace {

// Two opposite cases: the first connection has most fields filled, with characters that need
// escaping, the second leaves many empty.
NetAdapterList TwoConnections() {
  NetAdapterList list;
  NetAdapter lan;
  lan.displayName = L"Tom & Jerry's <LAN>";
  lan.type = 6;
  lan.speedMbps = 10;
  lan.ipAddress = L"10.0.0.20";
  lan.subnetMask = L"255.255.255.0";
  lan.gateway = L"10.0.0.1";
  // Neither format has a place for the DNS server, so this address must not turn up in the
  // expected texts.
  lan.dnsServer = L"10.0.0.2";
  lan.winsServer = L"10.0.0.4";
  lan.dhcpServer = L"\"dhcp\"";
  lan.macAddress = L"00:80:C8:1D:6C:1A";
  NetAdapter ppp;
  ppp.type = 23;
  ppp.speedMbps = 0;  // a 115,200 bit/s modem
  ppp.ipAddress = L"10.164.22.87";
  list.adapters = {lan, ppp};
  return list;
}

class NetworkReport : public ::testing::Test {
 protected:
  // The angle brackets test both uses of the name: as the XML root element each becomes an
  // underscore, giving Pocket_PC_, while the HTML title and heading escape them.
  void SetUp() override { SetDeviceName(L"Pocket<PC>"); }
  // The name is set outside the fixture and would otherwise carry over into later tests.
  void TearDown() override { SetDeviceName(L""); }
  // An empty title selects the module's default, "Network Settings". The list is read at the call,
  // so a test may change it first.
  std::wstring Text(int format, std::wstring title = L"") {
    return ModuleReportText(NetworkModule().report, m_list, format, title);
  }
  NetAdapterList m_list = TwoConnections();
};

// XML values stand inside quoted attributes, so quotes and apostrophes are escaped here, though
// the HTML report leaves them as they are. Empty values keep their attribute, and the DWORD speed
// of 0 is written as 0Mbps.
TEST_F(NetworkReport, XmlRowsWithEscapedValues) {
  EXPECT_EQ(Text(kReportXml),
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC_>"
            L"\r\n<row type=\"Ethernet\" name=\"Tom &amp; Jerry&apos;s &lt;LAN&gt;\" "
            L"ipaddr=\"10.0.0.20\" "
            L"subnetmask=\"255.255.255.0\" gateway=\"10.0.0.1\" primarywinserver=\"10.0.0.4\" "
            L"dhcpserver=\"&quot;dhcp&quot;\" macaddr=\"00:80:C8:1D:6C:1A\" speed=\"10Mbps\"/>"
            L"\r\n<row type=\"PPP\" name=\"\" ipaddr=\"10.164.22.87\" subnetmask=\"\" gateway=\"\" "
            L"primarywinserver=\"\" dhcpserver=\"\" macaddr=\"\" speed=\"0Mbps\"/>"
            L"\r\n</Pocket_PC_>");
}

TEST_F(NetworkReport, HtmlTablePerConnectionUnderTheDefaultTitle) {
  const std::wstring row = L"<tr>\r\n<td>%</td><td>:</td><td>%</td></tr>\r\n";
  // Fills the row's two percent signs from left to right. The name goes in first, so it must not
  // contain a percent sign itself, or the value would land inside it; the value may contain one.
  auto cells = [&](const wchar_t* name, const std::wstring& value) {
    std::wstring r = row;
    r.replace(r.find(L'%'), 1, name);
    r.replace(r.find(L'%'), 1, value);
    return r;
  };
  const std::wstring table = L"\r\n<table border=\"0\" cellpadding=\"3\" cellspacing=\"0\">\r\n";
  // The paragraph tag stands between the two tables and not after the last.
  const std::wstring expected =
      L"<html>\r\n<head>\r\n<title>Pocket&lt;PC&gt; - Network Settings</title>\r\n</head>\r\n"
      L"<body bgcolor=\"#FFFFFF\">\r\n<h3>Pocket&lt;PC&gt; - Network Settings</h3>" +
      table + cells(L"Name", L"Tom &amp; Jerry's &lt;LAN&gt;") + cells(L"Type", L"Ethernet") +
      cells(L"Speed", L"10Mbps") + cells(L"IP Address", L"10.0.0.20") +
      cells(L"Subnet mask", L"255.255.255.0") + cells(L"Gateway", L"10.0.0.1") +
      cells(L"Primary Win Server", L"10.0.0.4") + cells(L"DHCP Server", L"\"dhcp\"") +
      cells(L"MAC Address", L"00:80:C8:1D:6C:1A") + L"</table><p>" + table + cells(L"Name", L"") +
      cells(L"Type", L"PPP") + cells(L"Speed", L"0Mbps") + cells(L"IP Address", L"10.164.22.87") +
      cells(L"Subnet mask", L"") + cells(L"Gateway", L"") + cells(L"Primary Win Server", L"") +
      cells(L"DHCP Server", L"") + cells(L"MAC Address", L"") + L"</table></body>\r\n</html>";
  EXPECT_EQ(Text(kReportHtml), expected);
}

TEST_F(NetworkReport, GivenTitleAndNoConnections) {
  m_list.adapters.clear();
  // The line break stays as it is in the document title but becomes a break tag in the heading.
  // Without connections no table is written, only the frame of the page.
  EXPECT_EQ(Text(kReportHtml, L"Line\nbreak"),
            L"<html>\r\n<head>\r\n<title>Pocket&lt;PC&gt; - Line\nbreak</title>\r\n</head>\r\n"
            L"<body bgcolor=\"#FFFFFF\">\r\n<h3>Pocket&lt;PC&gt; - Line<br>break</h3>"
            L"</body>\r\n</html>");
  EXPECT_EQ(Text(kReportXml),
            L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Pocket_PC_>\r\n</Pocket_PC_>");
}

}  // namespace
}  // namespace korvane::test
