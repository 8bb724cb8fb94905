// The System Information report: the categories of the tree in tree order,
// one block of name/value rows each for Owner Information, Device
// Information, Memory, Display and System Folders, as HTML or XML.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/module_descriptor.h"
#include "modules/system/sysinfo_collect.h"

namespace korvane {

inline constexpr const wchar_t* kSysInfoReportTitle = L"System Information";
inline constexpr const wchar_t* kSysInfoRowElement = L"row";

struct SysInfoBlock {
  SysInfoCategory category = kSysInfoRoot;
  std::vector<SysInfoItem> rows;
};

// What the report writes: the blocks gathered when it is made.
struct SysInfoReport : ModuleRecords {
  std::vector<SysInfoBlock> blocks;
};

// Whether the report writes a block for `category` (the root, Auto Start
// Programs and Task Switch List write none).
bool SysInfoWritesBlock(SysInfoCategory category);

// The module's one collector of report records, for the page's Save and
// korvane-report: walks the tree (System Folders only when the tree has it)
// and gathers each block's rows now; System Folders lists `folders` as the
// page built them last.
void CollectSysInfoReport(SysInfoCollector& collector, const FolderList& folders, bool withFolders,
                          SysInfoReport& report);
// The report as a page opened on `image` would write it at once: the folder
// list and the tree built as at the page's start. Nothing is written.
std::unique_ptr<SysInfoReport> CollectSysInfoReportOf(ce::DeviceImage& image);

// The text of the report in `format` (0 HTML, 1 XML) under `title`.
std::wstring SysInfoReportText(const SysInfoReport& report, int format, const std::wstring& title);

}  // namespace korvane
