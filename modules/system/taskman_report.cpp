/*
 * Turns a filled process tree into one string of HTML or XML. ProcessReportText writes the head,
 * then one block for each record that has a process node, in the tree's order, then the closing
 * text. No modules are gathered here, so the caller must fill the module lines first; a process
 * without them is still written, only with no modules listed.
 */
#include "modules/system/taskman_report.h"

#include "modules/system/taskman_tree.h"
#include "platform/format.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kDefaultModuleFolder = L"\\windows";

// Works on a copy because the escape functions change their argument in place, which leaves the
// record's own text unescaped.
std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

// A line without a path gets the same folder that ModuleFilePath assumes for it.
std::wstring ModuleLocation(const ModuleLine& line) {
  return line.path ? *line.path : std::wstring(kDefaultModuleFolder);
}

// The head texts are escaped as the list reports escape them.
std::wstring HtmlHead(const std::wstring& title) {
  const std::wstring& device = DeviceName();
  const std::wstring head = ce::Format(
      L"<html>\r\n<head>\r\n<title>%s - %s</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n",
      {Escaped(device, EscapeHtmlEntities), Escaped(title, EscapeHtmlEntities)});
  // The finished head goes in as an argument, not as format text, so a percent sign in a title is
  // not read as a conversion.
  return ce::Format(L"%s<h3>%s - %s</h3>\r\n",
                    {head, Escaped(device, EscapeHtml), Escaped(title, EscapeHtml)});
}

void AppendXmlProcess(std::wstring& text, const ProcessItem& item) {
  // Needs a process node; ProcessReportText skips the records without one.
  const CProcessNode& p = *item.process;
  text += ce::Format(
      L"<process name=\"%s\" location=\"%s\" procid=\"%Xh\" heapid=\"%Xh\" threadcount=\"%d\" "
      L"procpriority=\"%d\">\r\n",
      {Escaped(item.text, EscapeXml), Escaped(p.m_strLocation, EscapeXml), p.m_dwProcessId,
       p.m_dwDefaultHeapId, static_cast<int>(p.m_dwThreadCount), p.m_lBasePriority});
  for (const ModuleLine& line : item.moduleLines) {
    text += ce::Format(L"<module name=\"%s\" location=\"%s\"/>\r\n",
                       {Escaped(line.name, EscapeXml), Escaped(ModuleLocation(line), EscapeXml)});
  }
  text += L"</process>\r\n";
}

void AppendHtmlProcess(std::wstring& text, const ProcessItem& item) {
  const CProcessNode& p = *item.process;
  text += ce::Format(
      L"<p><b>Name: %s<br></b>\r\nLocation: %s<br>\r\nProcess Id: %Xh<br>\r\nHeap Id: "
      L"%Xh<br>\r\nThread Count: %d<br>\r\nProcess's Priority: %d<p>\r\n",
      {Escaped(item.text, EscapeHtml), Escaped(p.m_strLocation, EscapeHtml), p.m_dwProcessId,
       p.m_dwDefaultHeapId, static_cast<int>(p.m_dwThreadCount), p.m_lBasePriority});
  // The table and its header row are written even when the process has no module lines.
  text +=
      L"\r\n<b>Dependency Modules</b><br>\r\n<table cellspacing=\"0\" border=\"1\" "
      L"cellpadding=\"3\">\r\n<thead>\r\n<th>Name</th>\r\n<th>Location</th>";
  for (const ModuleLine& line : item.moduleLines) {
    text += ce::Format(L"\r\n<tr><td>%s</td><td>%s</td></tr>",
                       {Escaped(line.name, EscapeHtml), Escaped(ModuleLocation(line), EscapeHtml)});
  }
  text += L"\r\n</table>\r\n<hr><br>\r\n";
}

}  // namespace

std::wstring ProcessReportText(const ProcessTree& tree, int format, const std::wstring& title) {
  // Any format other than kReportXml gives HTML.
  const bool xml = format == kReportXml;
  std::wstring text;
  if (xml)
    XmlHeader(text);
  else
    text = HtmlHead(title);
  for (const auto& item : tree.processes) {
    if (!item->process) continue;
    if (xml)
      AppendXmlProcess(text, *item);
    else
      AppendHtmlProcess(text, *item);
  }
  if (xml)
    XmlFooter(text);
  else
    text += L"</body>\r\n</html>";
  return text;
}

}  // namespace korvane
