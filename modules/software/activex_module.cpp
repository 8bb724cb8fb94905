/*
 * Builds the descriptor through which the ActiveX module offers its menu and toolbar data, its
 * columns, its report and its search. The descriptor is made on the first call and the same object
 * is returned afterwards. WriteReport takes plain ModuleRecords but works only with an
 * ActiveXList, which is what CollectReportRecords produces.
 */
#include "framework/column_set.h"
#include "modules/software/activex_scan.h"
#include "modules/software/software_find.h"
#include "modules/software/software_json.h"
#include "modules/software/software_modules.h"
#include "platform/device_image.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectActiveXList(&image.GetRegistry(), &image.GetFileSystem());
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  // Records of another type make this reference cast throw std::bad_cast.
  const auto& list = dynamic_cast<const ActiveXList&>(records);
  return ListReportText(list.model, title, kActiveXRowElement, format, true);
}

}  // namespace

const ModuleDescriptor& ActiveXModule() {
  // Static because the descriptor keeps a pointer to it. The first member of each entry is the
  // ActiveXField number that CellTexts and CompareActiveX also follow.
  static const ColumnSet kColumns = {L"ac",
                                     {{kActiveXName, L"Name", 200},
                                      {kActiveXProgId, L"ProgID", 200},
                                      {kActiveXClassId, L"ClassID", 200},
                                      {kActiveXLocation, L"Location", 200},
                                      {kActiveXVersion, L"Version", 200},
                                      {kActiveXSize, L"Size", 200}}};
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kActiveX;
    d.menuText = L"Registered ActiveX Control";
    d.launcherText = L"Registered ActiveX Controls";
    d.launcherImage = 11;
    d.command = cmd::kActiveX;
    d.dialogTemplate = 135;
    d.pageClass = L"CActiveXPage";
    d.flags = 0;
    d.toolbarCommands = {cmd::kProperties, cmd::kCustomize, cmd::kSave};
    d.columns = &kColumns;
    d.report = {L"ActiveX.htm",     L"activex",           kActiveXReportTitle,
                kActiveXRowElement, CollectReportRecords, WriteReport};
    d.find = FindControls;
    // Set after the braced assignment to d.report, which replaces the whole structure and would
    // reset it.
    d.report.writeJson = WriteActiveXJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
