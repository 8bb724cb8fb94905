#include "shell/report_diff.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "shell/batch_output.h"
#include "shell/batch_report.h"

namespace korvane {
namespace {

// Reports nest a few levels; a document nested deeper is no report, and
// refusing it early keeps the parser's recursion bounded.
constexpr int kMaxReportDepth = 32;
struct TooDeep {};

bool ParseReport(const std::string& text, Json& document) {
  const auto watch = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxReportDepth)
      throw TooDeep{};
    return true;
  };
  try {
    document = Json::parse(text, watch, false);
  } catch (const TooDeep&) {
    return false;
  }
  return !document.is_discarded();
}

bool ReadReportFile(const std::filesystem::path& file, std::vector<Json>& documents,
                    std::string* problem) {
  std::string text;
  if (int e = ce::ReadWholeFile(file, text); e != 0) {
    *problem = "cannot read " + file.string() + ": " + ce::ErrnoText(e);
    return false;
  }
  Json document;
  if (!ParseReport(text, document)) {
    *problem = file.string() + " is no JSON text";
    return false;
  }
  std::string why;
  if (!IsModuleReportDocument(document, &why)) {
    *problem = file.string() + " is no module report: " + why;
    return false;
  }
  documents.push_back(std::move(document));
  return true;
}

bool IsImage(const std::filesystem::path& dir) {
  std::error_code error;
  return std::filesystem::is_regular_file(dir / "registry.reg", error) ||
         std::filesystem::is_regular_file(dir / "device.json", error);
}

bool ReadImageReports(const std::filesystem::path& dir, const std::string& module,
                      std::vector<Json>& documents, std::string* problem) {
  ce::ParseError parseError;
  std::unique_ptr<ce::DeviceImage> image = ce::DeviceImage::Open(dir, &parseError);
  if (!image) {
    *problem = "cannot read the device image " + dir.string() + ": " + parseError.ToString();
    return false;
  }
  StopReportClock(*image, dir);
  for (const ModuleDescriptor* descriptor : BatchReportModules()) {
    const std::string name = ce::WideToUtf8(descriptor->report.cliName);
    if (!descriptor->report.writeJson ||
        (!module.empty() && !ce::EqualsNoCase(ce::Utf8ToWide(name), ce::Utf8ToWide(module))))
      continue;
    Json document;
    if (ParseReport(BatchReportJson(descriptor->report, *image, L""), document))
      documents.push_back(std::move(document));
  }
  return true;
}

bool ReadReportFolder(const std::filesystem::path& dir, std::vector<Json>& documents,
                      std::string* problem) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.path().extension() == ".json" && entry.is_regular_file())
      files.push_back(entry.path());
  if (error) {
    *problem = "cannot list " + dir.string() + ": " + error.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    if (!ReadReportFile(file, documents, problem)) return false;
  return true;
}

bool SameModule(const Json& document, const std::string& module) {
  return module.empty() || ce::EqualsNoCase(ce::Utf8ToWide(document["module"].get<std::string>()),
                                            ce::Utf8ToWide(module));
}

const Json* FindModule(const std::vector<Json>& documents, const std::string& module) {
  for (const Json& document : documents)
    if (document["module"] == module) return &document;
  return nullptr;
}

const Json* FindRow(const Json& rows, const Json& id) {
  for (const Json& row : rows)
    if (row["id"] == id) return &row;
  return nullptr;
}

// {name: {"old", "new"}} for every field whose value differs.
Json ChangedFields(const Json& oldObject, const Json& newObject) {
  Json fields = Json::object();
  const auto compare = [&](const std::string& key) {
    const Json before = oldObject.contains(key) ? oldObject[key] : Json();
    const Json after = newObject.contains(key) ? newObject[key] : Json();
    if (before != after && !fields.contains(key)) fields[key] = {{"old", before}, {"new", after}};
  };
  for (const auto& item : oldObject.items()) compare(item.key());
  for (const auto& item : newObject.items()) compare(item.key());
  return fields;
}

Json DiffModule(const std::string& module, const Json* before, const Json* after) {
  static const Json kNoRows = Json::array();
  const Json& oldRows = before ? (*before)["rows"] : kNoRows;
  const Json& newRows = after ? (*after)["rows"] : kNoRows;
  Json added = Json::array(), removed = Json::array(), changed = Json::array();
  for (const Json& row : newRows) {
    const Json* old = FindRow(oldRows, row["id"]);
    if (!old) {
      added.push_back(row);
    } else if (Json fields = ChangedFields(*old, row); !fields.empty()) {
      changed.push_back({{"id", row["id"]}, {"fields", std::move(fields)}});
    }
  }
  for (const Json& row : oldRows)
    if (!FindRow(newRows, row["id"])) removed.push_back(row);
  const Json noSummary = Json::object();
  const Json& oldSummary = before && before->contains("summary") ? (*before)["summary"] : noSummary;
  const Json& newSummary = after && after->contains("summary") ? (*after)["summary"] : noSummary;
  return {{"module", module},
          {"added", std::move(added)},
          {"removed", std::move(removed)},
          {"changed", std::move(changed)},
          {"summary", ChangedFields(oldSummary, newSummary)}};
}

std::string ValueText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendFieldLines(const Json& fields, std::string& text) {
  for (const auto& field : fields.items())
    text += "    " + field.key() + ": " + ValueText(field.value()["old"]) + " -> " +
            ValueText(field.value()["new"]) + "\n";
}

struct DiffOptions {
  std::string oldPath, newPath, module, format = "text", output = "-";
};

bool ParseDiffArgs(const std::vector<std::string>& args, DiffOptions& options,
                   std::string* problem) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string* target = args[i] == "--module"   ? &options.module
                          : args[i] == "--format" ? &options.format
                          : args[i] == "-o"       ? &options.output
                                                  : nullptr;
    if (!target && args[i].size() > 1 && args[i][0] == '-') {
      *problem = "unknown argument '" + args[i] + "'";
      return false;
    }
    if (!target) {
      paths.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) {
      *problem = args[i] + " needs a value";
      return false;
    }
    *target = args[++i];
  }
  if (paths.size() != 2)
    *problem = "diff needs OLD and NEW (two images or two JSON reports)";
  else if (options.format != "text" && options.format != "json")
    *problem = "--format of diff must be text or json";
  else
    options.oldPath = paths[0], options.newPath = paths[1];
  return problem->empty();
}

constexpr const char* kDiffUsage =
    "usage: korvane-report diff OLD NEW [--module NAME] [--format text|json] [-o FILE|-]\n"
    "       (OLD and NEW: device images, JSON reports, or folders of JSON reports)\n";

}  // namespace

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

bool LoadModuleReports(const std::filesystem::path& path, const std::string& module,
                       std::vector<Json>& documents, std::string* problem) {
  std::error_code error;
  std::vector<Json> read;
  bool ok = false;
  if (!std::filesystem::exists(path, error))
    *problem = path.string() + " does not exist";
  else if (!std::filesystem::is_directory(path, error))
    ok = ReadReportFile(path, read, problem);
  else if (IsImage(path))
    ok = ReadImageReports(path, module, read, problem);
  else
    ok = ReadReportFolder(path, read, problem);
  if (!ok) return false;
  for (Json& document : read)
    if (SameModule(document, module)) documents.push_back(std::move(document));
  return true;
}

Json DiffModuleReports(const std::vector<Json>& oldReports, const std::vector<Json>& newReports) {
  std::vector<std::string> modules;
  for (const auto* side : {&oldReports, &newReports})
    for (const Json& document : *side) {
      const std::string name = document["module"].get<std::string>();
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

int RunReportDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DiffOptions options;
  std::string problem;
  if (!ParseDiffArgs(args, options, &problem)) {
    err << "korvane-report: " << problem << "\n" << kDiffUsage;
    return 2;
  }
  std::vector<Json> before, after;
  if (!LoadModuleReports(options.oldPath, options.module, before, &problem) ||
      !LoadModuleReports(options.newPath, options.module, after, &problem)) {
    err << "korvane-report: " << problem << "\n";
    return 1;
  }
  if (before.empty() && after.empty()) {
    err << "korvane-report: no report of module '" << options.module << "' in either side\n";
    return 1;
  }
  const Json diff = DiffModuleReports(before, after);
  const std::string bytes = options.format == "json" ? JsonDocumentText(diff) : DiffText(diff);
  if (options.output == "-") {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return out ? 0 : 1;
  }
  if (int e = ce::WriteFileAtomically(options.output, bytes); e != 0) {
    err << "korvane-report: cannot write " << options.output << ": " << ce::ErrnoText(e) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace korvane
