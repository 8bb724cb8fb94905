/*
 * Builds the connection report as one string, in HTML or in XML. NetworkReportText picks the
 * format and walks the adapter list in order, and the helpers append one row or one table for each
 * adapter to that same string. Text from the device passes through Xml, Html or the head's own
 * escaping before it is put between the tags.
 */
#include "modules/system/network_report.h"

#include "platform/format.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kSpeedUnit = L"Mbps";

// Takes the text by value because the escape functions change their argument in place; the
// adapter's own strings stay unescaped.
std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

std::wstring Xml(const std::wstring& text) { return Escaped(text, EscapeXml); }
std::wstring Html(const std::wstring& text) { return Escaped(text, EscapeHtml); }

// A speedMbps of 100 gives "100Mbps", with no space, the same form the XML row writes.
std::wstring SpeedText(const NetAdapter& a) {
  return ce::Format(L"%d%s", {a.speedMbps, kSpeedUnit});
}

void AppendXmlRow(std::wstring& text, const NetAdapter& a) {
  text += ce::Format(
      L"\r\n<row type=\"%s\" name=\"%s\" ipaddr=\"%s\" subnetmask=\"%s\" gateway=\"%s\" "
      L"primarywinserver=\"%s\" dhcpserver=\"%s\" macaddr=\"%s\" speed=\"%d%s\"/>",
      {Xml(NetTypeName(a.type)), Xml(a.displayName), Xml(a.ipAddress), Xml(a.subnetMask),
       Xml(a.gateway), Xml(a.winsServer), Xml(a.dhcpServer), Xml(a.macAddress), a.speedMbps,
       kSpeedUnit});
}

// The head texts are escaped as the other reports escape them.
std::wstring HtmlHead(const std::wstring& title) {
  const std::wstring& device = DeviceName();
  const std::wstring head = ce::Format(
      L"<html>\r\n<head>\r\n<title>%s - %s</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n",
      {Escaped(device, EscapeHtmlEntities), Escaped(title, EscapeHtmlEntities)});
  // The finished head goes in as an argument, not as part of the format string, so a percent sign
  // in the device name is not read as a placeholder.
  return ce::Format(L"%s<h3>%s - %s</h3>", {head, Html(device), Html(title)});
}

void AppendHtmlConnection(std::wstring& text, const NetAdapter& a) {
  text += L"\r\n<table border=\"0\" cellpadding=\"3\" cellspacing=\"0\">\r\n";
  // The values are still raw here; the loop below escapes each one once, so escaping them here too
  // would double it.
  const std::pair<const wchar_t*, std::wstring> rows[] = {
      {L"Name", a.displayName},
      {L"Type", NetTypeName(a.type)},
      {L"Speed", SpeedText(a)},
      {L"IP Address", a.ipAddress},
      {L"Subnet mask", a.subnetMask},
      {L"Gateway", a.gateway},
      {L"Primary Win Server", a.winsServer},
      {L"DHCP Server", a.dhcpServer},
      {L"MAC Address", a.macAddress},
  };
  for (const auto& [name, value] : rows)
    text += ce::Format(L"<tr>\r\n<td>%s</td><td>:</td><td>%s</td></tr>\r\n", {name, Html(value)});
  text += L"</table>";
}

}  // namespace

std::wstring NetworkReportText(const NetAdapterList& list, int format, const std::wstring& title) {
  std::wstring text;
  // Any format other than kReportXml gives HTML. The XML branch makes no use of `title`.
  if (format == kReportXml) {
    XmlHeader(text);
    for (const auto& adapter : list.adapters) AppendXmlRow(text, adapter);
    XmlFooter(text);
    return text;
  }
  text = HtmlHead(title);
  for (std::size_t i = 0; i < list.adapters.size(); ++i) {
    // Separates tables only: three connections get two separators. An empty list leaves just the
    // head and the closing tags.
    if (i > 0) text += L"<p>";
    AppendHtmlConnection(text, list.adapters[i]);
  }
  text += L"</body>\r\n</html>";
  return text;
}

}  // namespace korvane
