/*
 * Turns the installed program list into report text. The short report passes the model to the
 * shared list writer. The detailed one first gathers a ProgramDetail for each named row that has a
 * log, reading the logs through list.fs, and then formats them as XML or HTML. Values are escaped
 * just before they go into a template, so the ProgramDetail records hold plain text.
 */
#include "modules/hardware/instsoftware_report.h"

#include <vector>

#include "modules/hardware/instsoftware_list.h"
#include "modules/hardware/instsoftware_log.h"
#include "platform/filesystem.h"
#include "platform/format.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kHtmlHead =
    L"<html>\r\n<head>\r\n<title>%s - %s</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
    L"<font face=\"Tahoma\" size=\"1\">\r\n";
constexpr const wchar_t* kHtmlHeading = L"%s<h3>%s - %s</h3>";
constexpr const wchar_t* kHtmlProgram =
    L"<table cellspacing=\"0\" cellpadding=\"2\" border=\"0\" bordercolor=\"#003399\">\r\n"
    L"<tr><td><b>Name:</b></td><td>%s</td></tr>\r\n"
    L"<tr><td><b>Size:</b></td><td>%s</td></tr></table>";
constexpr const wchar_t* kHtmlFilesHead =
    L"<h3>Installed Files</h3><table cellspacing=\"0\" cellpadding=\"2\" border=\"1\" "
    L"bordercolor=\"#003399\">\r\n<thead><th>Type</th><th>Name</th><th>Location</th>"
    L"<th>Size</th></thead>";
constexpr const wchar_t* kHtmlEntry = L"\r\n<tr><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>";
constexpr const wchar_t* kHtmlProgramEnd = L"\r\n</table><p>\r\n<hr><p>\r\n";
constexpr const wchar_t* kHtmlEnd = L"\r\n</font>\r\n</body>\r\n</html>";
constexpr const wchar_t* kHtmlEmptyCell = L"&nbsp;";

constexpr const wchar_t* kXmlProgram = L"<row name=\"%s\" size=\"%s\">\r\n";
constexpr const wchar_t* kXmlEntry =
    L"<item type=\"%s\" name=\"%s\" location=\"%s\" size=\"%s\"/>\r\n";
constexpr const wchar_t* kXmlProgramEnd = L"</row>";

// One program of the detailed report.
struct ProgramDetail {
  std::wstring name;
  std::wstring sizeText;  // as the list shows it
  std::vector<UninstallEntry> entries;
};

// The rows in list order that have a name and a log, each with the
// entries its log lists now.
std::vector<ProgramDetail> ProgramDetails(const InstalledSoftwareList& list) {
  std::vector<ProgramDetail> details;
  // Without a file system there are no logs to read, so the detailed report comes out with its
  // head and end but no programs.
  if (!list.fs) return details;
  for (std::size_t row = 0; row < list.model.RowCount(); ++row) {
    const InstalledApp* app = list.model.RecordAt(row);
    if (!app || app->name.empty()) continue;
    const std::wstring path = UninstallLogPath(app->name);
    // The attribute query serves as an existence test. A program without a log is left out,
    // whereas one whose log yields no entries stays, with an empty table.
    if (list.fs->GetFileAttributes(path) == ce::INVALID_FILE_ATTRIBUTES) continue;
    details.push_back({app->name, list.model.FieldText(row, kInstalledSize),
                       ReadUninstallEntries(*list.fs, path)});
  }
  return details;
}

std::wstring Html(std::wstring text) {
  EscapeHtml(text);
  return text;
}

std::wstring HtmlEntities(std::wstring text) {
  EscapeHtmlEntities(text);
  return text;
}

std::wstring HtmlCell(const std::wstring& text) {
  // The placeholder is markup itself and must not go through Html. It keeps an empty location or
  // size from leaving a bare cell, which some browsers draw without a border.
  return text.empty() ? std::wstring(kHtmlEmptyCell) : Html(text);
}

std::wstring Xml(std::wstring text) {
  EscapeXml(text);
  return text;
}

// The device name and the title are escaped in the head as every report
// escapes them: either may hold markup characters.
std::wstring HtmlReport(const std::vector<ProgramDetail>& details, const std::wstring& title) {
  const std::wstring& device = DeviceName();
  const std::wstring head = ce::Format(kHtmlHead, {HtmlEntities(device), HtmlEntities(title)});
  // The head is finished markup and fills the first %s as it stands; device and title are escaped
  // afresh from their raw text.
  std::wstring text = ce::Format(kHtmlHeading, {head, Html(device), Html(title)});
  for (const ProgramDetail& p : details) {
    text += ce::Format(kHtmlProgram, {Html(p.name), Html(p.sizeText)});
    text += kHtmlFilesHead;
    for (const UninstallEntry& e : p.entries)
      text += ce::Format(kHtmlEntry, {Html(UninstallTypeWord(e.type)), Html(e.name),
                                      HtmlCell(e.location), HtmlCell(e.size)});
    // Closes the table that kHtmlFilesHead opened, so the two must stay paired even when the loop
    // wrote no rows.
    text += kHtmlProgramEnd;
  }
  return text + kHtmlEnd;
}

// Takes no title: XmlHeader and XmlFooter wrap the output, and each program is a row element
// holding one item per log entry. An empty location or size stays an empty attribute, without the
// placeholder the HTML uses.
std::wstring XmlReport(const std::vector<ProgramDetail>& details) {
  std::wstring text;
  XmlHeader(text);
  for (const ProgramDetail& p : details) {
    text += ce::Format(kXmlProgram, {Xml(p.name), Xml(p.sizeText)});
    for (const UninstallEntry& e : p.entries)
      text += ce::Format(
          kXmlEntry, {Xml(UninstallTypeWord(e.type)), Xml(e.name), Xml(e.location), Xml(e.size)});
    text += kXmlProgramEnd;
  }
  XmlFooter(text);
  return text;
}

}  // namespace

std::wstring InstalledShortReport(const InstalledSoftwareList& list, int format,
                                  const std::wstring& title) {
  return ListReportText(list.model, title, kInstalledRowElement, format, true);
}

std::wstring InstalledDetailedReport(const InstalledSoftwareList& list, int format,
                                     const std::wstring& title) {
  const std::vector<ProgramDetail> details = ProgramDetails(list);
  // A format other than kReportXml yields HTML, and the title is used in that branch alone.
  return format == kReportXml ? XmlReport(details) : HtmlReport(details, title);
}

}  // namespace korvane
