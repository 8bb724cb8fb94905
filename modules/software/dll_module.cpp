/*
 * Describes the DLL module to the framework: its menu texts, toolbar commands, columns, search and
 * report functions. The framework passes the collected records around as ModuleRecords, and the
 * report functions here cast them back to the DllList that CollectReportRecords creates.
 */
#include "framework/column_set.h"
#include "modules/software/dll_scan.h"
#include "modules/software/software_find.h"
#include "modules/software/software_json.h"
#include "modules/software/software_modules.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectDllList(&image.GetRegistry(), image.GetFileSystem());
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // The reference cast throws std::bad_cast when given another module's records, so these
  // callbacks must only be paired with a DllList.
  const auto& list = dynamic_cast<const DllList&>(records);
  return ListReportText(list.model, title, kDllRowElement, format, true);
}

// Writes the same list report as WriteReport, with equal arguments, but into a sink instead of
// returning one string. A change to one belongs in the other too.
void PutReport(const ModuleRecords& records, int format, const std::wstring& title,
               ReportSink& out) {
  const auto& list = dynamic_cast<const DllList&>(records);
  PutListReport(list.model, title, kDllRowElement, format, true, out);
}

}  // namespace

const ModuleDescriptor& DllModule() {
  // Static because the descriptor keeps a pointer to it.
  static const ColumnSet kColumns = {L"dc",
                                     {{kDllName, L"Name", 150},
                                      {kDllLocation, L"Location", 150},
                                      {kDllDescription, L"Description", 150},
                                      {kDllVersion, L"Version", 150},
                                      {kDllVendor, L"Vendor", 150},
                                      {kDllSize, L"Size", 80}}};
  // Built once, on the first call; later calls return the same object, so references and pointers
  // to its parts stay valid.
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kDlls;
    d.menuText = L"DLL's";
    d.launcherText = L"DLL's";
    d.launcherImage = 10;
    d.command = cmd::kDlls;
    d.dialogTemplate = 133;
    d.pageClass = L"CDllPage";
    d.flags = kCachedPage;
    d.toolbarCommands = {cmd::kProperties, cmd::kOptions, cmd::kCustomize, cmd::kSave};
    d.columns = &kColumns;
    d.report = {L"Dll.htm",           L"dll",     kDllReportTitle, kDllRowElement,
                CollectReportRecords, WriteReport};
    d.find = FindDlls;
    d.report.writeJson = WriteDllJson;
    d.report.put = PutReport;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
