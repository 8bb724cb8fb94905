/*
 * Gathers the categories' rows into a report and renders it as XML or HTML text.
 * CollectSysInfoReport asks the collector for one block per writable category, in table order, and
 * SysInfoReportText then works from those stored blocks alone. CollectSysInfoReportOf does the
 * gathering for a device image without a page, building its own collector and folder list first.
 */
#include "modules/system/sysinfo_report.h"

#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

// The text is taken by value because the escape functions edit in place; the report's own rows
// stay unchanged.
std::wstring Escaped(std::wstring text, void (*escape)(std::wstring&)) {
  escape(text);
  return text;
}

// "ownerinformation" from "Owner Information", as XML names are made.
std::wstring BlockElement(SysInfoCategory category) {
  std::wstring name;
  for (const wchar_t* c = SysInfoCategoryOf(category).text; *c; ++c)
    if (*c != L' ') name += *c;
  return XmlName(ce::ToLower(name));
}

std::wstring XmlText(const SysInfoReport& report) {
  std::wstring text;
  XmlHeader(text);
  text += L"\r\n";
  // Blocks are written side by side: Memory follows Device Information as a sibling element,
  // although the tree nests it below.
  for (const SysInfoBlock& block : report.blocks) {
    const std::wstring element = BlockElement(block.category);
    text += L"<" + element + L">\r\n";
    for (const SysInfoItem& row : block.rows) {
      text += L"\t<row name=\"" + Escaped(row.name, EscapeXml) + L"\" value=\"" +
              Escaped(row.value, EscapeXml) + L"\"/>\r\n";
    }
    text += L"</" + element + L">\r\n";
  }
  XmlFooter(text);
  return text;
}

std::wstring HtmlText(const SysInfoReport& report, const std::wstring& title) {
  const std::wstring& device = DeviceName();
  std::wstring text = L"<html>\r\n<head>\r\n<title>" + Escaped(device, EscapeHtmlEntities) +
                      L" - " + Escaped(title, EscapeHtmlEntities) +
                      L"</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
  text +=
      L"<h3>" + Escaped(device, EscapeHtml) + L" - " + Escaped(title, EscapeHtml) + L"</h3>\r\n";
  for (const SysInfoBlock& block : report.blocks) {
    // The heading goes in unescaped because it comes from the fixed category table, whose texts
    // hold no markup characters.
    text += L"<H4><u>" + std::wstring(SysInfoCategoryOf(block.category).text) + L"</u></H4>\r\n";
    text +=
        L"<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">\r\n<thead>\r\n"
        L"<th>Name</th><th>Value</th>\r\n</thead>\r\n";
    for (const SysInfoItem& row : block.rows) {
      // The placeholder is markup already; only real text is escaped.
      const std::wstring value = row.value.empty() ? L"&nbsp;" : Escaped(row.value, EscapeHtml);
      text += L"<tr>\r\n<td>" + Escaped(row.name, EscapeHtml) + L"</td>\r\n<td>" + value +
              L"</td>\r\n</tr>\r\n";
    }
    text += L"</table>\r\n<br>\r\n";
  }
  text += L"</body>\r\n</html>";
  return text;
}

}  // namespace

bool SysInfoWritesBlock(SysInfoCategory category) {
  // There is no default label, so a compiler that checks enum switches can point here when a
  // category is added. A number outside the enum also ends at false.
  switch (category) {
    case kSysInfoOwner:
    case kSysInfoMemory:
    case kSysInfoDisplay:
    case kSysInfoDevice:
    case kSysInfoFolders:
      return true;
    case kSysInfoRoot:
    case kSysInfoAutoStart:
    case kSysInfoTaskSwitch:
      break;
  }
  return false;
}

void CollectSysInfoReport(SysInfoCollector& collector, const FolderList& folders, bool withFolders,
                          SysInfoReport& report) {
  // Clearing first lets a report be filled again without doubling its blocks.
  report.blocks.clear();
  // Which entries the tree has beyond System Folders changes nothing here:
  // the task switch list writes no block.
  for (const SysInfoCategoryInfo& item : SysInfoTreeItems(withFolders, false)) {
    // The root and Auto Start Programs are still among the items and are dropped here. What
    // remains is Owner, Device, Memory, Display and, when requested, System Folders.
    if (!SysInfoWritesBlock(item.category)) continue;
    report.blocks.push_back(
        {item.category, collector.Gather(item.category, SysInfoUse::Report, folders).items});
  }
}

std::unique_ptr<SysInfoReport> CollectSysInfoReportOf(ce::DeviceImage& image) {
  SysInfoCollector collector(SysInfoSourceOf(&image));
  // The folder list must exist before gathering, since it is handed to each Gather call and its
  // being empty decides that the System Folders block is left out.
  const FolderList folders = collector.BuildFolderList();
  auto report = std::make_unique<SysInfoReport>();
  CollectSysInfoReport(collector, folders, !folders.Empty(), *report);
  return report;
}

std::wstring SysInfoReportText(const SysInfoReport& report, int format, const std::wstring& title) {
  // Any format other than kReportXml gives HTML; the title is used only there.
  return format == kReportXml ? XmlText(report) : HtmlText(report, title);
}

}  // namespace korvane
