/*
 * Compares two sets of module reports and gives the difference as JSON or as text. Outside text
 * must pass ParseReportJson and then IsModuleReportDocument before it reaches DiffModuleReports,
 * because the comparison reads "module", "rows" and "id" without checking that they are there.
 * Modules are matched by name and rows by id, and DiffText renders the finished difference without
 * looking at the reports again.
 */
#include "report/json_diff.h"

#include <algorithm>
#include <map>
#include <string>

namespace korvane {
namespace {

// Reports nest a few levels; a document nested deeper is no report, and
// refusing it early keeps the parser's recursion bounded.
constexpr int kMaxReportDepth = 32;
// Thrown out of the parser callback to end the parse at once; a callback that returns false only
// drops the value and parsing goes on.
struct TooDeep {};

const Json* FindModule(const std::vector<Json>& documents, const std::string& module) {
  for (const Json& document : documents)
    if (document["module"] == module) return &document;
  return nullptr;
}

// The rows by id, rows that share an id in their order, so that large
// reports compare in n log n and the k-th row of an id on one side pairs
// with the k-th of that id on the other.
using RowIndex = std::map<std::string, std::vector<const Json*>>;
// The index holds pointers into `rows`, so the array must outlive it and stay unchanged meanwhile.
RowIndex IndexRows(const Json& rows) {
  RowIndex index;
  for (const Json& row : rows) index[row["id"].get<std::string>()].push_back(&row);
  return index;
}

// Walks one side's rows, each with its partner on the other side (nullptr
// when there is none).
template <typename Visit>
void PairRows(const Json& rows, const RowIndex& other, Visit visit) {
  std::map<std::string, std::size_t> seen;
  for (const Json& row : rows) {
    const std::string& id = row["id"].get_ref<const std::string&>();
    // Counts from 0. If NEW has "a" twice and OLD once, the first "a" pairs (0 < 1) and the second
    // does not (1 < 1 fails), so it counts as added.
    const std::size_t occurrence = seen[id]++;
    const auto found = other.find(id);
    const bool paired = found != other.end() && occurrence < found->second.size();
    visit(row, paired ? found->second[occurrence] : nullptr);
  }
}

// {name: {"old", "new"}} for every field whose value differs.
Json ChangedFields(const Json& oldObject, const Json& newObject) {
  Json fields = Json::object();
  const auto compare = [&](const std::string& key) {
    const Json before = oldObject.contains(key) ? oldObject[key] : Json();
    const Json after = newObject.contains(key) ? newObject[key] : Json();
    // A key on both sides is visited twice, so the second visit is skipped once it is recorded.
    // Old {size: 1, time: 2} against new {size: 3} gives size 1 to 3 and time 2 to null.
    if (before != after && !fields.contains(key)) fields[key] = {{"old", before}, {"new", after}};
  };
  for (const auto& item : oldObject.items()) compare(item.key());
  for (const auto& item : newObject.items()) compare(item.key());
  return fields;
}

Json DiffModule(const std::string& module, const Json* before, const Json* after) {
  static const Json kNoRows = Json::array();
  // A module that one side lacks is compared with an empty array, so all its rows count as added
  // or removed. The static array lets both sides stay references, without copying any rows.
  const Json& oldRows = before ? (*before)["rows"] : kNoRows;
  const Json& newRows = after ? (*after)["rows"] : kNoRows;
  const RowIndex oldIndex = IndexRows(oldRows), newIndex = IndexRows(newRows);
  Json added = Json::array(), removed = Json::array(), changed = Json::array();
  PairRows(newRows, oldIndex, [&](const Json& row, const Json* old) {
    if (!old) {
      added.push_back(row);
    } else if (Json fields = ChangedFields(*old, row); !fields.empty()) {
      changed.push_back({{"id", row["id"]}, {"fields", std::move(fields)}});
    }
  });
  // Pairs were compared in the first pass, so this one only looks for rows without a partner.
  PairRows(oldRows, newIndex, [&](const Json& row, const Json* partner) {
    if (!partner) removed.push_back(row);
  });
  const Json noSummary = Json::object();
  const Json& oldSummary = before && before->contains("summary") ? (*before)["summary"] : noSummary;
  const Json& newSummary = after && after->contains("summary") ? (*after)["summary"] : noSummary;
  return {{"module", module},
          {"added", std::move(added)},
          {"removed", std::move(removed)},
          {"changed", std::move(changed)},
          {"summary", ChangedFields(oldSummary, newSummary)}};
}

// Compact, on one line; strings keep their quotes, so the text "1" and the number 1 stay apart.
std::string ValueText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendFieldLines(const Json& fields, std::string& text) {
  for (const auto& field : fields.items())
    text += "    " + field.key() + ": " + ValueText(field.value()["old"]) + " -> " +
            ValueText(field.value()["new"]) + "\n";
}

}  // namespace

bool ParseReportJson(const std::string& text, Json& document) {
  // Depth is 0 for the outermost value, so 32 nested levels pass and the 33rd throws.
  const auto watch = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxReportDepth)
      throw TooDeep{};
    return true;
  };
  try {
    // With exceptions off, malformed text gives a discarded value instead of a throw. After
    // TooDeep the assignment has not happened and `document` keeps its earlier value.
    document = Json::parse(text, watch, false);
  } catch (const TooDeep&) {
    return false;
  }
  return !document.is_discarded();
}

// *problem must be empty on entry, as the result is read from it. The tests run in order, each
// relying on the ones before, so no absent key is looked up.
bool IsModuleReportDocument(const Json& document, std::string* problem) {
  if (!document.is_object() || !document.contains("module") || !document["module"].is_string())
    *problem = "no \"module\" text";
  else if (!document.contains("rows") || !document["rows"].is_array())
    *problem = "no \"rows\" array";
  else if (document.contains("summary") && !document["summary"].is_object())
    *problem = "\"summary\" is no object";
  else
    for (const Json& row : document["rows"])
      if (!row.is_object() || !row.contains("id") || !row["id"].is_string()) {
        *problem = "a row without an \"id\" text";
        break;
      }
  return problem->empty();
}

Json DiffModuleReports(const std::vector<Json>& oldReports, const std::vector<Json>& newReports) {
  std::vector<std::string> modules;
  for (const auto* side : {&oldReports, &newReports})
    for (const Json& document : *side) {
      const std::string name = document["module"].get<std::string>();
      // A name is listed once however often it occurs; FindModule then takes each side's first
      // document of that name.
      if (std::find(modules.begin(), modules.end(), name) == modules.end()) modules.push_back(name);
    }
  Json diff = {{"modules", Json::array()}};
  for (const std::string& module : modules)
    diff["modules"].push_back(
        DiffModule(module, FindModule(oldReports, module), FindModule(newReports, module)));
  return diff;
}

std::string DiffText(const Json& diff) {
  std::string text;
  for (const Json& module : diff["modules"]) {
    text += module["module"].get<std::string>() + ": " + std::to_string(module["added"].size()) +
            " added, " + std::to_string(module["removed"].size()) + " removed, " +
            std::to_string(module["changed"].size()) + " changed\n";
    for (const Json& row : module["added"]) text += "+ " + row["id"].get<std::string>() + "\n";
    for (const Json& row : module["removed"]) text += "- " + row["id"].get<std::string>() + "\n";
    for (const Json& row : module["changed"]) {
      text += "~ " + row["id"].get<std::string>() + "\n";
      AppendFieldLines(row["fields"], text);
    }
    if (!module["summary"].empty()) {
      text += "~ (summary)\n";
      AppendFieldLines(module["summary"], text);
    }
  }
  return text;
}

}  // namespace korvane
