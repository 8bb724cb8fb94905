/*
 * Turns command-line arguments into a report on one device image, written to a file or to standard
 * output. RunBatchReport parses the arguments, finds the module by name, opens the image and has
 * BatchReportText collect the rows and format them before anything is written out. Collecting and
 * formatting run while InstalledDevice has the image's services set as the current ones, so such
 * calls must nest and not overlap. A problem ends the run with a message on err and a non-zero
 * exit code.
 */
#include "report/batch_report.h"

#include <ostream>

#include "framework/module_table.h"
#include "framework/suite_services.h"
#include "modules/software/dll_scan.h"
#include "platform/atomic_file.h"
#include "platform/current_device.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

// A module's collected list with whatever keeps its rows alive.
template <class Owner>
class CollectedTable : public ReportTable {
 public:
  // The table reference points into the object that owner holds. Moving the unique_ptr hands on
  // the pointer and leaves that object where it is, so m_table stays valid for as long as this
  // wrapper lives.
  CollectedTable(std::unique_ptr<Owner> owner, const ReportTable& table)
      : m_owner(std::move(owner)), m_table(table) {}
  std::size_t ColumnCount() const override { return m_table.ColumnCount(); }
  std::wstring ColumnTitle(std::size_t c) const override { return m_table.ColumnTitle(c); }
  std::size_t RowCount() const override { return m_table.RowCount(); }
  std::wstring CellText(std::size_t r, std::size_t c) const override {
    return m_table.CellText(r, c);
  }

 private:
  std::unique_ptr<Owner> m_owner;
  const ReportTable& m_table;
};

std::unique_ptr<ReportTable> CollectDlls(ce::DeviceImage& image) {
  std::unique_ptr<DllList> list = CollectDllList(&image.GetRegistry(), image.GetFileSystem());
  // Bound while list still owns the object; once the wrapper has taken it over, list is null.
  const ReportTable& table = list->model;
  return std::make_unique<CollectedTable<DllList>>(std::move(list), table);
}

std::vector<BatchReportModule> MakeModules() {
  std::vector<BatchReportModule> modules;
  modules.push_back({kDlls, kDllReportTitle, kDllRowElement, CollectDlls});
  return modules;
}

// The image's services stand in for the suite's while a report is made,
// as the program's start-up would set them; whatever was current before
// comes back afterwards.
class InstalledDevice {
 public:
  // The initialisers read the current values before the body replaces them, which is what lets the
  // destructor put them back. Only the image's address is kept, so the image must outlive this
  // object.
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
  // Runs on an exception too, so a collector that throws still leaves the former services current.
  ~InstalledDevice() {
    SetDeviceName(m_strName);
    SetSuiteShell(m_pShell);
    SetSuiteRegistry(m_pRegistry);
    ce::SetCurrentDevice(m_pDevice);
  }
  // A copy would restore the same saved values a second time, possibly over services installed
  // since.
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
  bool haveTitle = false;
};

constexpr const char* kUsage =
    "usage: korvane-report [--device DIR] --module NAME --format html|xml [--title TEXT] -o "
    "FILE\n"
    "       korvane-report --list-modules\n";

// Fills `options`; false with the problem in *problem.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string* problem) {
  // Options come in pairs, and the value is taken whatever it looks like: in "--title --module"
  // the title becomes "--module". A repeated option keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
  if (options.module.empty())
    *problem = "--module is required";
  else if (options.format != "html" && options.format != "xml")
    *problem = "--format must be html or xml";
  else if (options.output.empty())
    *problem = "-o is required (a file, or - for standard output)";
  // The caller must pass in an empty string, since an empty *problem is what counts as success
  // here. The chain above names the first failing check alone.
  return problem->empty();
}

std::string KnownNames() {
  std::string names;
  for (const auto& m : BatchReportModules())
    names += (names.empty() ? "" : ", ") + ce::WideToUtf8(BatchReportName(m.moduleId));
  return names.empty() ? std::string("none yet") : names;
}

}  // namespace

std::wstring BatchReportName(int moduleId) {
  const ModuleInfo* info = FindModule(moduleId);
  if (!info || !info->reportFileName) return {};
  std::wstring name = info->reportFileName;
  // Cuts at the last dot, so "a.b.htm" would give "a.b".
  if (auto dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
  return ce::ToLower(name);
}

const std::vector<BatchReportModule>& BatchReportModules() {
  // Built once on first use and not changed afterwards, so the pointers FindBatchReport returns
  // stay valid while the program runs.
  static const std::vector<BatchReportModule> modules = MakeModules();
  return modules;
}

const BatchReportModule* FindBatchReport(std::wstring_view name) {
  for (const auto& m : BatchReportModules())
    if (ce::EqualsNoCase(BatchReportName(m.moduleId), name)) return &m;
  return nullptr;
}

std::wstring BatchReportText(const BatchReportModule& module, ce::DeviceImage& image, int format,
                             const std::wstring& title) {
  // Declared before the table so that it is destroyed after it: the rows are collected, formatted
  // and released while the image's services are still current.
  InstalledDevice installed(image);
  std::unique_ptr<ReportTable> table = module.collect(image);
  const std::wstring shownTitle = title.empty() ? module.defaultTitle : title;
  return ListReportText(*table, shownTitle, module.rowElement, format, true);
}

int RunBatchReport(const std::vector<std::string>& args, const DefaultImageFinder& defaultImage,
                   std::ostream& out, std::ostream& err) {
  // Recognised only as the sole argument. As an option among others it reaches ParseArgs, which
  // does not know it, and the run ends as a usage error with code 2.
  if (args.size() == 1 && args[0] == "--list-modules") {
    for (const auto& m : BatchReportModules())
      out << ce::WideToUtf8(BatchReportName(m.moduleId)) << "\n";
    return 0;
  }
  Options options;
  std::string problem;
  if (!ParseArgs(args, options, &problem)) {
    err << "korvane-report: " << problem << "\n" << kUsage;
    return 2;
  }
  // Looked up before the image is opened, so a misspelt name fails without touching the device
  // directory.
  const BatchReportModule* module = FindBatchReport(ce::Utf8ToWide(options.module));
  if (!module) {
    err << "korvane-report: unknown module '" << options.module << "' (known: " << KnownNames()
        << ")\n";
    return 1;
  }
  std::filesystem::path dir = options.device;
  if (dir.empty()) {
    // problem is still empty here because ParseArgs succeeded, so text found in it afterwards
    // comes from the finder. Without a finder, or when it leaves no text, the message falls back
    // to the --device hint.
    dir = defaultImage ? defaultImage(&problem) : std::filesystem::path();
    if (dir.empty()) {
      err << "korvane-report: no device image: "
          << (problem.empty() ? "start with --device DIR" : problem) << "\n";
      return 1;
    }
  }
  ce::ParseError parseError;
  std::unique_ptr<ce::DeviceImage> image = ce::DeviceImage::Open(dir, &parseError);
  if (!image) {
    err << "korvane-report: cannot read the device image " << dir.string() << ": "
        << parseError.ToString() << "\n";
    return 1;
  }
  // ParseArgs lets through only the two formats, so whatever is not xml is html.
  const int format = options.format == "xml" ? kReportXml : kReportHtml;
  const std::string bytes =
      ReportFileBytes(BatchReportText(*module, *image, format, ce::Utf8ToWide(options.title)));
  if (options.output == "-") {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a failed write shows in the stream state tested next
    // instead of passing as exit code 0.
    out.flush();
    if (!out) {
      err << "korvane-report: cannot write to standard output\n";
      return 1;
    }
    return 0;
  }
  // The report is complete in memory by now, so a failure while collecting it cannot disturb a
  // file already at this path.
  if (int e = ce::WriteFileAtomically(options.output, bytes); e != 0) {
    err << "korvane-report: cannot write " << options.output << ": " << ce::ErrnoText(e) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace korvane
