// korvane-device version --raw FILE...: the strings the suite's own raw
// version-block reader finds, in the version command's line format, with
// the string table's 0-based index in the LANGID column, so the raw
// scanner can be compared with the platform's parser.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// The host file read window by window, as the scanner asks for it.
korvane::VersionInfo::RangeReader HostFileReader(std::ifstream& in) {
  return
      [&in](std::uint64_t offset, std::size_t length) -> std::optional<std::vector<std::uint8_t>> {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<std::uint8_t> bytes(length);
        if (in)
          in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (in.bad()) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return bytes;
      };
}

}  // namespace

int RunVersionRaw(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::cerr << "korvane-device version --raw: no FILE given\n";
    return 1;
  }
  int rc = 0;
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "korvane-device version --raw: " << path << ": " << std::strerror(errno) << "\n";
      rc = 1;
      continue;
    }
    korvane::VersionInfo info;
    bool any = false;
    if (info.LoadFrom(HostFileReader(in))) {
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
  return rc;
}

}  // namespace kvtool
