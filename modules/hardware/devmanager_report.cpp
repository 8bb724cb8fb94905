/*
 * Turns a collected device tree into report text, as an HTML table or as XML. Both writers walk
 * the root's class nodes and let DeviceReportGroups order the items of each: HTML runs the groups
 * together into one table, while XML makes a row element of each group. Items without a record
 * have no HTML row but keep a short XML item.
 */
#include "modules/hardware/devmanager_report.h"

#include <set>

#include "platform/format.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

// Every text from the device goes through an escaper: a friendly name with
// '&' or '<' must neither break the XML nor turn into markup.
std::wstring Html(std::wstring text) {
  EscapeHtml(text);
  return text;
}

std::wstring HtmlEntities(std::wstring text) {
  EscapeHtmlEntities(text);
  return text;
}

std::wstring Xml(std::wstring text) {
  EscapeXml(text);
  return text;
}

// A cell's text; an empty one reads "-".
std::wstring Cell(const std::wstring& text) { return text.empty() ? L"-" : Html(text); }

// With an "fsd" value the cell shows both files, dll first, on two lines; if the dll is empty it
// shows just the fsd, and without either it reads "-".
std::wstring DllCell(const DeviceRecord& r) {
  const std::wstring dll = r.mainValues.Text(L"dll");
  if (!r.mainValues.Has(L"fsd")) return Cell(dll);
  const std::wstring fsd = r.mainValues.Text(L"fsd");
  return dll.empty() ? Cell(fsd) : Cell(dll) + L"<br>" + Cell(fsd);
}

void AppendHtmlRow(std::wstring& text, const DeviceNode& item) {
  const DeviceRecord& r = *item.record;
  text += L"<tr>\r\n<td>" + Cell(r.classTitle ? r.classTitle : L"") + L"</td>\r\n";
  text += L"<td>" + Cell(item.text) + L"</td>\r\n";
  // An id of -1 is shown as "-" here, while the XML keeps the number.
  text += L"<td>" + (r.id == -1 ? std::wstring(L"-") : ce::Format(L"%d", {r.id})) + L"</td>\r\n";
  text += L"<td>" + DllCell(r) + L"</td>\r\n";
  text += L"<td>" + Cell(r.mainValues.Text(L"tsp")) + L"</td>\r\n";
  text += L"<td>" + Cell(r.pnpId) + L"</td>\r\n</tr>\r\n";
}

std::wstring HtmlReport(const DeviceTree& tree, const std::wstring& title) {
  std::wstring text = L"<html>\r\n<head><title>" + HtmlEntities(DeviceName()) + L" - " +
                      HtmlEntities(title) + L"</title></head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
  text += L"<h3>" + Html(title) +
          L"</h3><p>\r\n<table border=\"1\" cellpadding=\"5\" cellspacing=\"1\">\r\n"
          L"<thead>\r\n<th>Type</th>\r\n<th>Name</th>\r\n<th>Device ID</th>\r\n<th>DLL</th>\r\n"
          L"<th>TSP</th>\r\n<th>Plug & Play ID</th>\r\n</thead>\r\n";
  for (const auto& classNode : tree.root.children) {
    int rows = 0;
    for (const auto& group : DeviceReportGroups(*classNode)) {
      for (const DeviceNode* item : group) {
        // An external modem has no record and no row; the items after it
        // still have theirs.
        if (!item->record) continue;
        AppendHtmlRow(text, *item);
        ++rows;
      }
    }
    if (rows == 0) text += L"</tr>\r\n";
  }
  text += L"</table></body>\r\n</html>";
  return text;
}

// The value names as attributes: blanks removed, nothing that would end
// the name, and each name once in its element (a driver value called
// "Name" must not repeat the item's own name attribute).
class AttributeNames {
 public:
  // The four names AppendXmlItem writes itself are taken from the start, so a driver value cannot
  // produce them again.
  AttributeNames() : m_used{L"name", L"deviceid", L"clientinfo", L"plugplayid"} {}

  // Makes one attribute name that is free in this element. The scan stores names in lower case, so
  // a value "Client Info" arrives as "client info", loses its blank, collides with the reserved
  // clientinfo and becomes clientinfo_2; a further collision would give clientinfo_3. Each element
  // needs its own AttributeNames.
  std::wstring Take(const std::wstring& valueName) {
    std::wstring base;
    for (wchar_t ch : valueName)
      if (ch != L' ') base += ch;
    base = XmlName(base);
    if (base.empty()) base = L"_";
    std::wstring name = base;
    for (int n = 2; m_used.contains(name); ++n) name = base + ce::Format(L"_%d", {n});
    m_used.insert(name);
    return name;
  }

 private:
  std::set<std::wstring> m_used;
};

void AppendXmlItem(std::wstring& text, const DeviceNode& item) {
  if (!item.record) {
    text += L"<item name=\"" + Xml(item.text) + L"\"/>\r\n";
    return;
  }
  const DeviceRecord& r = *item.record;
  text += L"<item name=\"" + Xml(r.name) + L"\" deviceid=\"" + ce::Format(L"%d", {r.id}) +
          L"\" clientinfo=\"" + Xml(r.clientInfo) + L"\" plugplayid=\"" + Xml(r.pnpId) + L"\"";
  AttributeNames names;
  for (const DeviceValueMap* map : {&r.mainValues, &r.otherValues})
    for (const auto& [name, value] : map->Entries())
      text += L" " + names.Take(name) + L"=\"" + Xml(value) + L"\"";
  text += L"/>\r\n";
}

std::wstring XmlReport(const DeviceTree& tree) {
  std::wstring text;
  XmlHeader(text);
  for (const auto& classNode : tree.root.children) {
    for (const auto& group : DeviceReportGroups(*classNode)) {
      // DeviceReportGroups returns no empty group, so front is valid.
      const DeviceNode& first = *group.front();
      // The first device's class title names the row, which lets the codec group differ from its
      // parent class; a group led by an item without a record takes the class node's text.
      const std::wstring type =
          first.record && first.record->classTitle ? first.record->classTitle : classNode->text;
      text += L"\r\n<row type=\"" + Xml(type) + L"\">\r\n";
      for (const DeviceNode* item : group) AppendXmlItem(text, *item);
      text += L"</row>";
    }
  }
  XmlFooter(text);
  return text;
}

}  // namespace

std::vector<std::vector<const DeviceNode*>> DeviceReportGroups(const DeviceNode& classNode) {
  const DeviceNode* subclass = nullptr;
  for (const auto& child : classNode.children) {
    if (child->HasChildren()) {
      subclass = child.get();
      break;
    }
  }
  std::vector<std::vector<const DeviceNode*>> groups;
  if (subclass) {
    // The reference into `groups` is used up before the second group is pushed, which could move
    // the elements.
    std::vector<const DeviceNode*>& devices = groups.emplace_back();
    for (const auto& child : subclass->children) devices.push_back(child.get());
  }
  std::vector<const DeviceNode*> rest;
  for (const auto& child : classNode.children)
    if (child.get() != subclass) rest.push_back(child.get());
  if (!rest.empty()) groups.push_back(std::move(rest));
  return groups;
}

std::wstring DeviceManagerReportText(const DeviceTree& tree, int format,
                                     const std::wstring& title) {
  // A format other than kReportXml gives HTML.
  return format == kReportXml ? XmlReport(tree) : HtmlReport(tree, title);
}

}  // namespace korvane
