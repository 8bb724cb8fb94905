// The batch form of the Save flow: a module's report written from a device
// image without a window, byte for byte what the Save flow writes.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_table.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// One module the batch program can report: what its page's first refresh
// collects (with the image's stored column order and options) and what its
// SaveReport passes to the list writer.
struct BatchReportModule {
  int moduleId = -1;
  std::wstring defaultTitle;  // used when no title is given
  std::wstring rowElement;    // the XML row element
  std::function<std::unique_ptr<ReportTable>(ce::DeviceImage&)> collect;
};

// The module's name on the command line: its default report file name
// without the extension, lower-cased ("Dll.htm" -> "dll"); empty for a
// module without a report.
std::wstring BatchReportName(int moduleId);
// The modules the batch program knows, in module order.
const std::vector<BatchReportModule>& BatchReportModules();
const BatchReportModule* FindBatchReport(std::wstring_view name);

// The report text of `module` on `image`; an empty title takes the
// module's default title.
std::wstring BatchReportText(const BatchReportModule& module, ce::DeviceImage& image, int format,
                             const std::wstring& title);

// korvane-report [--device DIR] --module NAME --format html|xml
//                [--title TEXT] -o FILE|-
// korvane-report --list-modules   (the NAMEs, one a line)
// `defaultImage` finds the image when --device is not given (empty path
// and *error filled when there is none). Returns the exit code: 0 done,
// 1 unknown module, unreadable image or unwritable output, 2 usage.
using DefaultImageFinder = std::function<std::filesystem::path(std::string* error)>;
int RunBatchReport(const std::vector<std::string>& args, const DefaultImageFinder& defaultImage,
                   std::ostream& out, std::ostream& err);

}  // namespace korvane
