// What the suite knows of one module, in one place: its texts and image,
// the command and template that open it, how the host treats its page,
// the fields of its list and its report. Each module declares its own
// descriptor beside its logic; the module list gathers the fifteen, and
// the host, the launcher, the Save flow and korvane-report read them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/module_ids.h"
#include "framework/module_find.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

struct ColumnSet;
class JsonRows;
class ReportSink;

// The records a module's report walks (a list, a category set, a tree):
// its page keeps them as its last refresh collected them, and the batch
// program collects them from an image through the same code.
class ModuleRecords {
 public:
  virtual ~ModuleRecords() = default;
};

struct ModuleReport {
  const wchar_t* fileName = nullptr;    // the default report file name ("Dll.htm")
  const wchar_t* cliName = nullptr;     // korvane-report --module NAME ("dll")
  const wchar_t* title = nullptr;       // the title when the user gives none
  const wchar_t* rowElement = nullptr;  // the XML row element of list reports
  // The records as the page's first refresh collects them from `image`
  // (with the image's stored settings; nothing is written to the image).
  // Null while the module's report is not built.
  std::unique_ptr<ModuleRecords> (*collect)(ce::DeviceImage& image) = nullptr;
  // The report text of `records` in `format` under `title` (never empty:
  // the caller has put the default title in place).
  std::wstring (*write)(const ModuleRecords& records, int format,
                        const std::wstring& title) = nullptr;

  bool IsBuilt() const { return collect && write; }
  // `title`, or the module's own title when it is empty.
  std::wstring TitleOr(const std::wstring& given) const {
    return given.empty() && title ? std::wstring(title) : given;
  }

  // The records as JSON rows (every field the page shows and the stable
  // identifiers that name a row across two reports); null without JSON.
  void (*writeJson)(const ModuleRecords& records, JsonRows& rows) = nullptr;
  // The text `write` makes, handed to `out` piece by piece, for reports too
  // large to be held whole on their way to a file; null: `write`'s text.
  void (*put)(const ModuleRecords& records, int format, const std::wstring& title,
              ReportSink& out) = nullptr;
};

// How the host treats a module's page.
enum ModuleFlag : unsigned {
  kCachedPage = 1u << 0,             // kept with its data when the launcher shows
  kAutoRefresh = 1u << 1,            // refreshed by host timer 9999 while current
  kDeviceChangeRefresh = 1u << 2,    // refreshed by the device-change listener while current
  kDevicesChangedRefresh = 1u << 3,  // refreshed, cached, on WM_FRAME_DEVICES_CHANGED
  kHostTabs = 1u << 4,               // shown inside the host's tab strip (one tab a connection)
  kPageView = 1u << 5,               // has a view of keys, values or both
};

struct ModuleDescriptor {
  ModuleId id = kNoModule;
  const wchar_t* menuText = nullptr;      // the Window menu's text
  const wchar_t* launcherText = nullptr;  // the launcher entry's text
  int launcherImage = -1;                 // index into both launcher image lists
  int command = 0;                        // the Window menu command that opens it
  int dialogTemplate = 0;
  const wchar_t* pageClass = nullptr;
  unsigned flags = 0;
  // Toolbar commands the host shows (enabled) before the page is activated;
  // the page then enables or disables them as its state says.
  std::vector<int> toolbarCommands;
  const ColumnSet* columns = nullptr;  // the user-ordered list, if any
  ModuleReport report;                 // fileName null: no report
  // A second report of the module's other list, which korvane-report
  // writes when given the option (Databases: "--mounted", the mounted
  // volumes); null for modules with one report.
  const char* reportVariantOption = nullptr;
  const ModuleReport* reportVariant = nullptr;
  // Find across the modules: the items of the collected records whose
  // names match; null for modules with nothing to find.
  FindHook find = nullptr;

  bool Has(ModuleFlag flag) const { return (flags & flag) != 0; }
  bool HasReport() const { return report.fileName != nullptr; }
};

}  // namespace korvane
