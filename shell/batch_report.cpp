/*
 * Runs the korvane-report command from its arguments to the exit code. RunBatchReport answers the
 * short requests itself, then has ParseArgs fill Options and ChosenReports pick the reports, and
 * opens one device for all of them. Making a report means installing that device as the suite's
 * current one, collecting records, turning them into text and putting the former services back.
 * The result goes to standard output, one file or a folder. Apart from diff, exit codes are 0 for
 * success, 2 for wrong usage and 1 for the rest, an unknown module name among them.
 */
#include "shell/batch_report.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "common/suite_services.h"
#include "korvane_version.h"
#include "platform/atomic_file.h"
#include "platform/current_device.h"
#include "platform/host/host_options.h"
#include "platform/program_exit.h"
#include "platform/text.h"
#include "report/json_report.h"
#include "report/module_report.h"
#include "report/report_writer.h"
#include "shell/batch_output.h"
#include "shell/module_list.h"
#include "shell/personal_data.h"
#include "shell/report_diff.h"

namespace korvane {
namespace {

// The image's services stand in for the suite's while a report is made,
// as the program's start-up would set them; whatever was current before
// comes back afterwards.
class InstalledDevice {
 public:
  // The initialisers save the old services before the body replaces them. Pointers to the image
  // and its parts are handed on, so it must outlive this object.
  explicit InstalledDevice(ce::DeviceImage& image)
      : m_pDevice(ce::CurrentDevice()),
        m_pRegistry(SuiteRegistry()),
        m_pShell(SuiteShell()),
        m_strName(DeviceName()) {
    ce::SetCurrentDevice(&image);
    SetSuiteRegistry(&image.GetRegistry());
    SetSuiteShell(&image.GetShell());
    SetDeviceName(ReadDeviceName(image.GetRegistry()));
  }
  // Undone in the reverse order. As a destructor it also runs when collecting or writing a report
  // throws.
  ~InstalledDevice() {
    SetDeviceName(m_strName);
    SetSuiteShell(m_pShell);
    SetSuiteRegistry(m_pRegistry);
    ce::SetCurrentDevice(m_pDevice);
  }
  // A copy would put the old services back a second time, perhaps over a device installed since.
  InstalledDevice(const InstalledDevice&) = delete;
  InstalledDevice& operator=(const InstalledDevice&) = delete;

 private:
  ce::DeviceImage* m_pDevice;
  ce::Registry* m_pRegistry;
  ce::Shell* m_pShell;
  std::wstring m_strName;
};

struct Options {
  std::string device;
  std::string module;
  std::string format;
  std::string title;
  std::string output;
  std::string variant;  // a module's second-report option ("--mounted")
  bool haveTitle = false;
  bool redact = false;
  bool host = false;  // --host: the running machine instead of an image
};

// Compared before module names are looked up, so a module with this as its command-line name could
// not be asked for alone.
constexpr const char* kAllModules = "all";

constexpr const char* kUsage =
    "usage: korvane-report [--device DIR | --host] --module NAME|all [--mounted|--detailed]\n"
    "                      --format html|xml|json [--title TEXT] [--redact] -o FILE|DIR\n"
    "       korvane-report diff OLD NEW [--module NAME] [--format text|json] [-o FILE]\n"
    "       korvane-report --list-modules\n"
    "       korvane-report --help | --version\n"
    "       (--mounted: the database module's mounted volumes;\n"
    "        --detailed: the installed software's detailed report;\n"
    "        --module all: every report under its default name in the folder DIR;\n"
    "        --redact: personal data replaced by placeholders)\n";

// Whether `arg` asks some module for its second report.
bool IsReportVariantOption(const std::string& arg) {
  // Looks through all the modules, since --module may still follow on the command line;
  // ChosenReport later checks that the option fits the module.
  for (const ModuleDescriptor* module : AllModules())
    if (module->reportVariantOption && arg == module->reportVariantOption) return true;
  return false;
}

// The report `options` ask of `module`: its own, or the second one its
// option names; null when the option is not the module's.
const ModuleReport* ChosenReport(const ModuleDescriptor& module, const Options& options) {
  if (options.variant.empty()) return &module.report;
  const bool own = module.reportVariantOption && options.variant == module.reportVariantOption;
  // A second report that is not built counts the same as one the module does not have.
  return own && module.reportVariant && module.reportVariant->IsBuilt() ? module.reportVariant
                                                                        : nullptr;
}

// Fills `options`; false with the problem in *problem.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string* problem) {
  // An option's value is consumed together with it and is not looked at as an option: --title
  // --redact makes --redact the title and leaves redaction off. When an option is repeated, the
  // last one counts.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsReportVariantOption(arg)) {
      options.variant = arg;
      continue;
    }
    if (arg == "--redact") {
      options.redact = true;
      continue;
    }
    if (arg == "--host") {
      options.host = true;
      continue;
    }
    std::string* target = nullptr;
    if (arg == "--device")
      target = &options.device;
    else if (arg == "--module")
      target = &options.module;
    else if (arg == "--format")
      target = &options.format;
    else if (arg == "--title")
      target = &options.title, options.haveTitle = true;
    else if (arg == "-o")
      target = &options.output;
    if (!target) {
      *problem = "unknown argument '" + arg + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      *problem = arg + " needs a value";
      return false;
    }
    *target = args[++i];
  }
  // One chain, so only the first problem found is told. An empty string means the option was
  // absent or was given an empty value.
  if (options.host && !options.device.empty())
    *problem = "--host and --device name two devices: give one";
  else if (options.module.empty())
    *problem = "--module is required";
  else if (options.format != "html" && options.format != "xml" && options.format != "json")
    *problem = "--format must be html, xml or json";
  else if (options.output.empty())
    *problem = "-o is required (a file, or - for standard output)";
  else if (options.module == kAllModules && options.output == "-")
    *problem = "--module all writes files: -o names their folder";
  // The result is read from the text, so the caller must pass in an empty string.
  return problem->empty();
}

// An image's reports show a clock stopped at a fact of the image (see
// StopReportClock), so the same image gives the same bytes.
std::unique_ptr<ce::DeviceImage> OpenImage(const Options& options,
                                           const DefaultImageFinder& defaultImage,
                                           std::ostream& err) {
  std::string problem;
  std::filesystem::path dir = options.device;
  if (dir.empty()) {
    // The finder itself may be empty, and it may give no folder without a reason; the message
    // below then suggests --device.
    dir = defaultImage ? defaultImage(&problem) : std::filesystem::path();
    if (dir.empty()) {
      err << "korvane-report: no device image: "
          << (problem.empty() ? "start with --device DIR" : problem) << "\n";
      return nullptr;
    }
  }
  ce::ParseError parseError;
  std::unique_ptr<ce::DeviceImage> image = ce::DeviceImage::Open(dir, &parseError);
  if (!image) {
    err << "korvane-report: cannot read the device image " << dir.string() << ": "
        << parseError.ToString() << "\n";
    return nullptr;
  }
  // Has to happen before a report is collected, or the report could show a clock that is still
  // running.
  StopReportClock(*image, dir);
  return image;
}

// A report only reads, so the host device opens with actions off; its
// clock is the machine's own, as the report is of the machine now.
std::unique_ptr<ce::DeviceImage> OpenHostDevice(std::ostream& err) {
  std::unique_ptr<ce::DeviceImage> image = ce::DeviceImage::OpenHost(ce::HostOptions{});
  if (!image) err << "korvane-report: cannot open the host device (its root folder)\n";
  return image;
}

std::string KnownNames() {
  std::string names;
  for (const ModuleDescriptor* m : BatchReportModules())
    names += (names.empty() ? "" : ", ") + ce::WideToUtf8(m->report.cliName);
  return names.empty() ? std::string("none yet") : names;
}

int FormatOf(const Options& options) {
  return options.format == "json" ? kBatchJson : options.format == "xml" ? kReportXml : kReportHtml;
}

// The reports `options` ask for: one module's, or with "all" each
// module's own (its second one when the option given is that module's).
// Empty with the exit code and message in *code and err otherwise.
std::vector<const ModuleReport*> ChosenReports(const Options& options, std::ostream& err,
                                               int* code) {
  std::vector<const ModuleReport*> reports;
  if (options.module == kAllModules) {
    for (const ModuleDescriptor* module : BatchReportModules()) {
      const ModuleReport* report = ChosenReport(*module, options);
      reports.push_back(report ? report : &module->report);
    }
    return reports;
  }
  const ModuleDescriptor* module = FindModuleByCliName(ce::Utf8ToWide(options.module));
  // A module that exists without a built report is answered like a misspelt name, with the names
  // that would work.
  if (!module || !module->report.IsBuilt()) {
    err << "korvane-report: unknown module '" << options.module << "' (known: " << KnownNames()
        << ")\n";
    *code = 1;
    return reports;
  }
  const ModuleReport* report = ChosenReport(*module, options);
  if (!report) {
    err << "korvane-report: " << options.variant << " does not apply to module '" << options.module
        << "'\n"
        << kUsage;
    *code = 2;
    return reports;
  }
  reports.push_back(report);
  return reports;
}

int WriteOutput(const std::string& bytes, const std::filesystem::path& file, std::ostream& out,
                std::ostream& err) {
  if (file == "-") {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test, since a buffered stream may only fail once the bytes leave the
    // buffer.
    out.flush();
    if (!out) {
      err << "korvane-report: cannot write to standard output\n";
      return 1;
    }
    return 0;
  }
  if (int e = ce::WriteFileAtomically(file, bytes); e != 0) {
    err << "korvane-report: cannot write " << file.string() << ": " << ce::ErrnoText(e) << "\n";
    return 1;
  }
  return 0;
}

// An HTML or XML report without redaction goes out as it is made, never
// held whole.
int StreamToStandardOutput(const ModuleReport& report, ce::DeviceImage& image, int format,
                           const std::wstring& title, std::ostream& out, std::ostream& err) {
  // The stream's state goes back after each block, so the report writer can learn of a failed
  // output before the report is complete.
  const bool written =
      WriteBatchReportBytes(report, image, format, title, [&out](std::string_view block) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return static_cast<bool>(out);
      });
  out.flush();
  if (!written || !out) {
    err << "korvane-report: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

// Every report into the folder `dir` under its default name.
int WriteAllReports(const std::vector<const ModuleReport*>& reports, ce::DeviceImage& image,
                    const Options& options, const ReportRedactor* redactor, std::ostream& out,
                    std::ostream& err) {
  const std::filesystem::path dir = options.output;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    err << "korvane-report: cannot make the folder " << dir.string() << ": " << error.message()
        << "\n";
    return 1;
  }
  const int format = FormatOf(options);
  for (const ModuleReport* report : reports) {
    const std::string bytes =
        BatchReportBytes(*report, image, format, ce::Utf8ToWide(options.title), redactor);
    // Reports must have different default names, as a later one would replace an earlier file of
    // the same name.
    const std::filesystem::path file = dir / ce::WideToUtf8(BatchReportFileName(*report, format));
    // The first failure ends the run; files already written stay in the folder.
    if (int code = WriteOutput(bytes, file, out, err); code != 0) return code;
  }
  return 0;
}

}  // namespace

std::vector<const ModuleDescriptor*> BatchReportModules() {
  std::vector<const ModuleDescriptor*> modules;
  // The order of AllModules is kept, and this same list serves --list-modules, the known names in
  // the error message and --module all.
  for (const ModuleDescriptor* module : AllModules())
    if (module->HasReport() && module->report.IsBuilt()) modules.push_back(module);
  return modules;
}

// Makes the module's own report; a second one has to be passed to the overload that takes a
// ModuleReport.
std::wstring BatchReportText(const ModuleDescriptor& module, ce::DeviceImage& image, int format,
                             const std::wstring& title) {
  return BatchReportText(module.report, image, format, title);
}

std::wstring BatchReportText(const ModuleReport& report, ce::DeviceImage& image, int format,
                             const std::wstring& title) {
  if (!report.IsBuilt()) return {};
  // Must stand before the collect call, and lasts until the return so that both collecting and
  // writing see the image's services.
  InstalledDevice installed(image);
  std::unique_ptr<ModuleRecords> records = report.collect(image);
  // ModuleReportText is given a copy, which leaves the caller's title alone whatever is done to
  // it.
  std::wstring shownTitle = title;
  std::wstring text = ModuleReportText(report, *records, format, shownTitle);
  // The records are given up here, so the text must be finished first.
  ce::ReleaseAtEnd(std::move(records));
  return text;
}

// Takes the same steps as BatchReportText, but the output goes to the caller's sink, which lets a
// long report leave in blocks instead of being held whole.
void BatchReportPut(const ModuleReport& report, ce::DeviceImage& image, int format,
                    const std::wstring& title, ReportSink& out) {
  if (!report.IsBuilt()) return;
  InstalledDevice installed(image);
  std::unique_ptr<ModuleRecords> records = report.collect(image);
  std::wstring shownTitle = title;
  PutModuleReport(report, *records, format, shownTitle, out);
  ce::ReleaseAtEnd(std::move(records));
}

std::string BatchReportJson(const ModuleReport& report, ce::DeviceImage& image,
                            const std::wstring& title) {
  // A report that is not built and one without a JSON writer share the empty result; for a single
  // module RunBatchReport turns it into an error.
  if (!report.IsBuilt() || !report.writeJson) return {};
  InstalledDevice installed(image);
  std::unique_ptr<ModuleRecords> records = report.collect(image);
  std::string text = JsonReportText(report, *records, title);
  ce::ReleaseAtEnd(std::move(records));
  return text;
}

ReportRedactor BatchRedactor(ce::DeviceImage& image) {
  // The device has to be installed while the redactor is made; the returned object is complete
  // before the destructor puts the old services back.
  InstalledDevice installed(image);
  return PersonalDataRedactor(image);
}

int RunBatchReport(const std::vector<std::string>& args, const DefaultImageFinder& defaultImage,
                   std::ostream& out, std::ostream& err) {
  // These requests count only as the sole argument; with others beside it, --help goes on to
  // ParseArgs and is refused as unknown.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "korvane-report " << kProjectVersion << "\n";
    return 0;
  }
  // The word diff is dropped, and the comparison gets the remaining arguments without a device
  // being opened here.
  if (!args.empty() && args[0] == "diff")
    return RunReportDiff(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  if (args.size() == 1 && args[0] == "--list-modules") {
    for (const ModuleDescriptor* m : BatchReportModules())
      out << ce::WideToUtf8(m->report.cliName) << "\n";
    return 0;
  }
  Options options;
  std::string problem;
  if (!ParseArgs(args, options, &problem)) {
    err << "korvane-report: " << problem << "\n" << kUsage;
    return 2;
  }
  int code = 0;
  // Chosen before the device is opened, so a wrong name fails without the cost of reading an
  // image.
  const std::vector<const ModuleReport*> reports = ChosenReports(options, err, &code);
  if (reports.empty()) return code;
  const std::shared_ptr<ce::DeviceImage> image =
      options.host ? OpenHostDevice(err) : OpenImage(options, defaultImage, err);
  if (!image) return 1;
  // Shared, not handed over: this function keeps using the image until it returns.
  ce::ReleaseAtEnd(image);
  std::optional<ReportRedactor> redactor;
  if (options.redact) redactor = BatchRedactor(*image);
  // Points into the optional above, which lives until the function returns; null means no
  // redaction.
  const ReportRedactor* redacting = redactor ? &*redactor : nullptr;
  if (options.module == kAllModules)
    return WriteAllReports(reports, *image, options, redacting, out, err);
  const int format = FormatOf(options);
  const std::wstring title = ce::Utf8ToWide(options.title);
  // Only this case can go out in blocks: JSON is made as one text, and redaction searches the
  // whole of it.
  if (options.output == "-" && format != kBatchJson && !redacting)
    return StreamToStandardOutput(*reports.front(), *image, format, title, out, err);
  const std::string bytes = BatchReportBytes(*reports.front(), *image, format, title, redacting);
  if (bytes.empty() && format == kBatchJson) {
    err << "korvane-report: module '" << options.module << "' has no JSON report\n";
    return 1;
  }
  return WriteOutput(bytes, options.output, out, err);
}

}  // namespace korvane
