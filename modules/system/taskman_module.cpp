/*
 * Describes the Task Manager module: its launcher entry, page, toolbar commands, report and Find
 * function. CollectReportRecords makes the records that WriteReport casts back to ProcessTree, so
 * the two must stay in step: records of another type throw std::bad_cast.
 */
#include "modules/system/system_find.h"
#include "modules/system/system_json.h"
#include "modules/system/system_modules.h"
#include "modules/system/taskman_report.h"
#include "modules/system/taskman_tree.h"
#include "resources/command_ids.h"

namespace korvane {
namespace {

std::unique_ptr<ModuleRecords> CollectReportRecords(ce::DeviceImage& image) {
  return CollectProcessReport(image);
}

std::wstring WriteReport(const ModuleRecords& records, int format, const std::wstring& title) {
  return ProcessReportText(dynamic_cast<const ProcessTree&>(records), format, title);
}

}  // namespace

const ModuleDescriptor& TaskManagerModule() {
  // The lambda runs once, on the first call. Later calls return the same object, so callers may
  // keep the reference for the whole run.
  static const ModuleDescriptor kDescriptor = [] {
    ModuleDescriptor d;
    d.id = kTaskManager;
    d.menuText = L"Task Manager";
    d.launcherText = L"Task Manager";
    d.launcherImage = 1;
    d.command = cmd::kTaskManager;
    d.dialogTemplate = 129;
    d.pageClass = L"CTaskManagerPage";
    d.flags = 0;
    d.toolbarCommands = {cmd::kProperties, cmd::kSave};
    d.report.fileName = L"Process.htm";
    d.report.cliName = L"process";
    d.report.title = kProcessReportTitle;
    d.report.collect = CollectReportRecords;
    d.report.write = WriteReport;
    d.find = FindProcesses;
    d.report.writeJson = WriteProcessJson;
    return d;
  }();
  return kDescriptor;
}

}  // namespace korvane
