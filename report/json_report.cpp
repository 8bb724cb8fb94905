/*
 * Turns a module's records into its JSON report: the module's own writer fills a JsonRows, and the
 * rows are wrapped with the report's heading fields and written as text.
 */
#include "report/json_report.h"

#include "framework/row_model.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {

// The reference points into m_rows and is good only until the next Add, which may move the rows.
// The third row named "a" gets the id "a #3".
Json& JsonRows::Add(std::wstring_view id) {
  m_rows.push_back(Json::object());
  Json& row = m_rows.back();
  std::string name = ce::WideToUtf8(id);
  if (const int uses = ++m_uses[name]; uses > 1) name += " #" + std::to_string(uses);
  row["id"] = name;
  return row;
}

Json JsonText(std::wstring_view text) { return ce::WideToUtf8(text); }

void AddListFields(Json& row, const RowModel& model, std::size_t index,
                   std::initializer_list<const char*> keys) {
  std::size_t field = 0;
  for (const char* key : keys) {
    // A row with fewer fields than `keys` still gets every key, with empty text for the rest.
    row[key] = field < model.FieldCount() ? JsonText(model.FieldText(index, field)) : Json("");
    ++field;
  }
}

std::string JsonReportText(const ModuleReport& report, const ModuleRecords& records,
                           const std::wstring& title) {
  if (!report.writeJson || !report.cliName) return {};
  JsonRows rows;
  report.writeJson(records, rows);
  Json document = Json::object();
  document["module"] = JsonText(report.cliName);
  document["title"] = JsonText(report.TitleOr(title));
  document["device"] = JsonText(DeviceName());
  document["rows"] = rows.Array();
  if (!rows.Summary().empty()) document["summary"] = rows.Summary();
  return JsonDocumentText(document);
}

std::string JsonDocumentText(const Json& document) {
  // Text that is no valid UTF-8 (a lone surrogate from the device) becomes
  // U+FFFD instead of failing the whole report.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace korvane
