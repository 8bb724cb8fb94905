// Programs the cabinet installer put on the sample device: their keys
// under "Software\Apps", their uninstall logs "\Windows\<name>.unload" and
// the data files and registry keys those logs list (some since removed).
#pragma once

#include <string>
#include <vector>

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteInstalledApps(SampleContext& ctx);

// One record of an uninstall log: the type code and its lines.
struct UnloadRecord {
  std::wstring code;
  std::vector<std::wstring> lines;
};
// The log's bytes: UTF-16LE without byte-order mark, CR LF line ends.
std::vector<std::uint8_t> UnloadLog(const std::vector<UnloadRecord>& records);

}  // namespace kvgen::sample
