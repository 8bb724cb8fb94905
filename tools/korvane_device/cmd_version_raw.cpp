// korvane-device version --raw FILE...: the strings the suite's own raw
// version-block reader finds, in the version command's line format, with
// the string table's 0-based index in the LANGID column, so the raw
// scanner can be compared with the platform's parser.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "modules/software/version_info.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// The open host file read window by window, as the scanner asks for it.
korvane::VersionInfo::RangeReader HostFileReader(int fd) {
  return
      [fd](std::uint64_t offset, std::size_t length) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes(length);
        std::size_t got = 0;
        while (got < length) {
          const ssize_t n =
              ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return std::nullopt;
          if (n == 0) break;
          got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
      };
}

void PrintStrings(const std::string& path, int fd) {
  korvane::VersionInfo info;
  bool any = false;
  if (info.LoadFrom(HostFileReader(fd))) {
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
    PrintStrings(path, fd);
    ::close(fd);
  }
  return rc;
}

}  // namespace kvtool
