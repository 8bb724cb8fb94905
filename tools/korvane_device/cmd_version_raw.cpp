// korvane-device version --raw FILE...: the strings the suite's own raw
// version-block reader finds, in the version command's line format, with
// the string table's 0-based index in the LANGID column, so the raw
// scanner can be compared with the platform's parser.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// On a worker: the file opened as the plain listing reads it (the same
// refusals, the same words) and its strings read through the one open
// file, whose windows come from large reads of it.
void ReadStrings(FileOutput& file) {
  const std::unique_ptr<ce::FileReader> reader = OpenFileReader(file);
  if (file.error != 0) return;
  korvane::VersionInfo info;
  bool any = false;
  if (reader && info.LoadFromFile(*reader)) {
    const auto& tables = info.Tables();
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (const auto& [key, value] : tables[t].pairs) {
        file.out += file.path + '\t' + std::to_string(t) + '\t' + EscapeField(key) + '\t' +
                    EscapeField(value) + '\n';
        any = true;
      }
    }
  }
  if (!any) file.out += file.path + "\t-\t(no StringFileInfo)\n";
}

}  // namespace

int RunVersionRaw(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::cerr << "korvane-device version --raw: no FILE given\n"
                 "usage: korvane-device version [--raw] FILE...\n";
    return kUsageError;
  }
  return PrintInOrder(files, "korvane-device version --raw", ReadStrings);
}

}  // namespace kvtool
