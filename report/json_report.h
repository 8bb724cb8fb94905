// The JSON form of a module's report: the module's records as rows, each
// named by an "id" built from the row's stable identifiers (a path, a class
// id, a driver key, a process id and name, ...), so that two reports of
// the same module can be compared row by row.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/module_descriptor.h"

namespace korvane {

class RowModel;

// Keys keep the order they were written in, so the text is the same for
// the same records.
using Json = nlohmann::ordered_json;

class JsonRows {
 public:
  // Appends a row named `id`; the caller adds its other fields. A name
  // given before gets " #2", " #3", ... so that every row's id is unique
  // (two searches may list the same file).
  Json& Add(std::wstring_view id);
  const Json& Array() const { return m_rows; }
  // The figures the page shows under its list (count, totals); written as
  // the document's "summary" when it has any.
  Json& Summary() { return m_summary; }
  const Json& Summary() const { return m_summary; }

 private:
  Json m_rows = Json::array();
  Json m_summary = Json::object();
  std::map<std::string, int> m_uses;
};

// Device text as a JSON string (UTF-8).
Json JsonText(std::wstring_view text);
// Every field of a list row as the page shows it: field i under keys[i].
void AddListFields(Json& row, const RowModel& model, std::size_t index,
                   std::initializer_list<const char*> keys);

// The report document: {"module", "title", "device", "rows"[, "summary"]}, indented by
// two spaces, LF line ends and a final LF. Empty when the module has no
// JSON writer. An empty `title` takes the module's own.
std::string JsonReportText(const ModuleReport& report, const ModuleRecords& records,
                           const std::wstring& title);
// JSON text of any document as the reports write it.
std::string JsonDocumentText(const Json& document);

}  // namespace korvane
