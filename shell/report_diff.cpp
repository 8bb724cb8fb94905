/*
 * Loads two sides as lists of JSON module reports, compares them and writes the differences as
 * text or JSON. LoadModuleReports picks a reader by what the path is, then filters by module. The
 * readers and the argument parser print nothing: they return false with a message in *problem,
 * which RunReportDiff writes to err and turns into its exit code.
 */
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

// The document is appended only after it has been read, parsed and accepted as a module report, so
// a failure leaves `documents` as it was.
bool ReadReportFile(const std::filesystem::path& file, std::vector<Json>& documents,
                    std::string* problem) {
  std::string text;
  if (int e = ce::ReadWholeFile(file, text); e != 0) {
    *problem = "cannot read " + file.string() + ": " + ce::ErrnoText(e);
    return false;
  }
  Json document;
  if (!ParseReportJson(text, document)) {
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
    // Filtered before the report is built, so naming one module spares building the others.
    if (!descriptor->report.writeJson ||
        (!module.empty() && !ce::EqualsNoCase(ce::Utf8ToWide(name), ce::Utf8ToWide(module))))
      continue;
    Json document;
    if (ParseReportJson(BatchReportJson(descriptor->report, *image, L""), document))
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
  // If the folder cannot be opened, the iterator starts at its end and the loop runs zero times;
  // this check tells that from a folder without reports.
  if (error) {
    *problem = "cannot list " + dir.string() + ": " + error.message();
    return false;
  }
  // Directory order is unspecified; sorting makes the documents come in the same order each run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    if (!ReadReportFile(file, documents, problem)) return false;
  return true;
}

bool SameModule(const Json& document, const std::string& module) {
  return module.empty() || ce::EqualsNoCase(ce::Utf8ToWide(document["module"].get<std::string>()),
                                            ce::Utf8ToWide(module));
}

struct DiffOptions {
  std::string oldPath, newPath, module, format = "text", output = "-";
};

bool ParseDiffArgs(const std::vector<std::string>& args, DiffOptions& options,
                   std::string* problem) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Points at the field the option fills, or is null for a path. With OLD NEW --format json, the
    // first two go to `paths`, then args[++i] consumes json so the loop does not take it for a
    // third path.
    std::string* target = args[i] == "--module"   ? &options.module
                          : args[i] == "--format" ? &options.format
                          : args[i] == "-o"       ? &options.output
                                                  : nullptr;
    // A lone "-" is not refused here: its size is 1, so it counts as a path.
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
  // Success is read from the message itself, so the caller must pass in an empty string.
  return problem->empty();
}

constexpr const char* kDiffUsage =
    "usage: korvane-report diff OLD NEW [--module NAME] [--format text|json] [-o FILE|-]\n"
    "       (OLD and NEW: device images, JSON reports, or folders of JSON reports)\n";

}  // namespace

bool LoadModuleReports(const std::filesystem::path& path, const std::string& module,
                       std::vector<Json>& documents, std::string* problem) {
  std::error_code error;
  // Collected apart from `documents`, so a reader that fails halfway through a folder adds nothing
  // to the caller's list.
  std::vector<Json> read;
  bool ok = false;
  // The image test comes before the plain folder one: a folder with device.json is read as an
  // image even if other JSON files lie beside it.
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
  // One empty side is no error: it still goes to the comparison, as when a module has a report on
  // one side only.
  if (before.empty() && after.empty()) {
    err << "korvane-report: no report of module '" << options.module << "' in either side\n";
    return 1;
  }
  const Json diff = DiffModuleReports(before, after);
  const std::string bytes = options.format == "json" ? JsonDocumentText(diff) : DiffText(diff);
  if (options.output == "-") {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the stream is tested, so a write that fails only when the buffer is emptied
    // still returns 1.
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
