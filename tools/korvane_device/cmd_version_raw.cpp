// korvane-device version --raw FILE...: the strings the suite's own raw
// version-block reader finds, in the version command's line format, with
// the string table's 0-based index in the LANGID column, so the raw
// scanner can be compared with the platform's parser.
#include <iostream>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/filesystem.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// Reads through the open file: its windows come from large reads of it.
void PrintStrings(const std::string& path, ce::FileReader* file) {
  korvane::VersionInfo info;
  bool any = false;
  if (file && info.LoadFromFile(*file)) {
    const auto& tables = info.Tables();
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (const auto& [key, value] : tables[t].pairs) {
        std::cout << path << '\t' << t << '\t' << EscapeField(key) << '\t' << EscapeField(value)
                  << '\n';
        any = true;
      }
    }
  }
  if (!any) std::cout << path << "\t-\t(no StringFileInfo)\n";
}

}  // namespace

int RunVersionRaw(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::cerr << "korvane-device version --raw: no FILE given\n"
                 "usage: korvane-device version [--raw] FILE...\n";
    return kUsageError;
  }
  int rc = 0;
  for (const std::string& path : files) {
    // Opened as the plain listing reads: the same refusals, the same words.
    std::uint32_t error = 0;
    const int fd = ce::OpenHostFile(path, &error);
    if (fd < 0) {
      std::cerr << "korvane-device version --raw: " << path << ": " << SystemErrorText(error)
                << "\n";
      rc = 1;
      continue;
    }
    // OpenHostFile gives regular files only, so the reader takes it.
    PrintStrings(path, ce::ReaderOfDescriptor(fd).get());
  }
  return rc;
}

}  // namespace kvtool
