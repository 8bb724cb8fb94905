// The batch form of the Save flow: a module's report written from a device
// image without a window, byte for byte what the Save flow writes.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/default_image_finder.h"
#include "framework/module_descriptor.h"
#include "report/report_redaction.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// The modules the batch program can report (those whose report is built),
// in module order.
std::vector<const ModuleDescriptor*> BatchReportModules();
// The report text of `module` on `image`: its records collected as the
// page's first refresh collects them, written by its report function; an
// empty title takes the module's default title.
std::wstring BatchReportText(const ModuleDescriptor& module, ce::DeviceImage& image, int format,
                             const std::wstring& title);
// The same for one of a module's reports (its own or its second one).
std::wstring BatchReportText(const ModuleReport& report, ce::DeviceImage& image, int format,
                             const std::wstring& title);

// The same text handed to `out` in pieces as it is made.
void BatchReportPut(const ModuleReport& report, ce::DeviceImage& image, int format,
                    const std::wstring& title, ReportSink& out);

// The JSON report of `report` on `image` (empty without a JSON writer).
std::string BatchReportJson(const ModuleReport& report, ce::DeviceImage& image,
                            const std::wstring& title);
// The image's personal values (see PersonalDataRedactor), gathered with the
// image's services installed.
ReportRedactor BatchRedactor(ce::DeviceImage& image);

// korvane-report [--device DIR | --host] --module NAME|all [--mounted|--detailed]
//                --format html|xml|json [--title TEXT] [--redact] -o FILE|DIR|-
// (all: every module's report, each under its default name in the
// folder DIR, which is made when missing)
// (--mounted, --detailed, or whichever option a module names for its second report,
// writes that report; the option of another module is a usage error)
// korvane-report diff ...   (see RunReportDiff)
// korvane-report --list-modules   (the NAMEs, one a line)
// korvane-report --help | --version
// `defaultImage` finds the image when --device is not given (empty path
// and *error filled when there is none). Returns the exit code: 0 done,
// 1 unknown module, unreadable image or unwritable output, 2 usage.
int RunBatchReport(const std::vector<std::string>& args, const DefaultImageFinder& defaultImage,
                   std::ostream& out, std::ostream& err);

}  // namespace korvane
