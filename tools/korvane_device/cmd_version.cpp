// korvane-device version FILE...: the version resources of host files, one
// tab-separated line per string, for scripts and for comparing with other
// PE tools.
#include <iostream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

void PrintFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::vector<ce::VersionData> versions;
  if (std::optional<ce::PeImage> image = ce::PeImage::Parse(bytes))
    versions = ce::ReadVersionResources(*image);
  if (versions.empty()) {
    std::cout << path << "\t-\t(no StringFileInfo)\n";
    return;
  }
  for (const ce::VersionData& v : versions) {
    bool any = false;
    for (const auto& table : v.string_tables) {
      for (const auto& [key, value] : table.strings) {
        std::cout << path << '\t' << EscapeField(table.key) << '\t' << EscapeField(key) << '\t'
                  << EscapeField(value) << '\n';
        any = true;
      }
    }
    if (!any) std::cout << path << "\t-\t(no StringFileInfo)\n";
    if (v.fixed)
      std::cout << path << "\tFIXED\tFileVersion\t" << ce::WideToUtf8(v.fixed->FileVersionText())
                << '\n';
  }
}

}  // namespace

// cmd_version_raw.cpp: the same lines from the suite's raw reader.
int RunVersionRaw(const std::vector<std::string>& files);

namespace {

int RunVersion(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--raw") return RunVersionRaw({args.begin() + 1, args.end()});
  if (args.empty()) {
    std::cerr
        << "korvane-device version: no FILE given\nusage: korvane-device version [--raw] FILE...\n";
    return kUsageError;
  }
  int rc = 0;
  for (const std::string& path : args) {
    ce::DWORD error = 0;
    const auto bytes = ce::ReadHostFile(path, &error);
    if (!bytes) {
      std::cerr << "korvane-device version: " << path << ": " << SystemErrorText(error) << "\n";
      rc = 1;
      continue;
    }
    PrintFile(path, *bytes);
  }
  return rc;
}

const DeviceCommand kVersion(
    "version",
    "version FILE...\n"
    "      for each string of each version resource: PATH<TAB>LANGID<TAB>KEY<TAB>VALUE,\n"
    "      then PATH<TAB>FIXED<TAB>FileVersion<TAB>a.b.c.d; a file without strings (or not a\n"
    "      PE image) gives PATH<TAB>-<TAB>(no StringFileInfo). Tab, CR, LF and backslash in\n"
    "      keys and values are written as \\t, \\r, \\n and \\\\.\n"
    "  korvane-device version --raw FILE...\n"
    "      the same lines from the suite's own raw version-block reader; LANGID is the\n"
    "      string table's 0-based index, and no FIXED line is written.",
    RunVersion);

}  // namespace
}  // namespace kvtool
