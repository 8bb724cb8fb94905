// korvane-device ls DIR DEVICEPATH [PATTERN]: a device folder of the image at
// DIR as the device's find functions list it, one entry per line:
// ATTRIBUTES<TAB>SIZE<TAB>LASTWRITE<TAB>NAME. With --host in place of DIR:
// a folder of the host device, as its file-walking modules see it.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device_image.h"
#include "platform/device_json.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/host/host_options.h"
#include "platform/image_file.h"
#include "platform/parse_error.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

// "YYYY-MM-DD hh:mm:ss" in UTC; days to civil date after H. Hinnant.
std::string FormatFileTime(const ce::FILETIME& ft) {
  const std::int64_t secs = static_cast<std::int64_t>(ft.Value() / 10000000ULL) -
                            static_cast<std::int64_t>(ce::kFileTimeUnixEpochSeconds);
  std::int64_t days = secs / 86400;
  std::int64_t rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rem / 3600),
                static_cast<long long>(rem / 60 % 60), static_cast<long long>(rem % 60));
  return text;
}

// Lists `folder` (a device path) of `fs` on stdout.
int List(ce::FileSystem& fs, const std::string& folder_arg, const std::string& pattern_arg) {
  std::wstring folder = ce::Utf8ToWide(folder_arg);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  const std::wstring pattern = folder + ce::Utf8ToWide(pattern_arg);

  ce::WIN32_FIND_DATA data;
  ce::FindHandle handle = fs.FindFirstFile(pattern, data);
  if (!handle) {
    const ce::DWORD error = ce::GetLastError();
    // Nothing matching in an existing folder is an empty listing.
    if (error == ce::ERROR_FILE_NOT_FOUND) return 0;
    std::cerr << "korvane-device ls: " << ce::Excerpt(ce::WideToUtf8(pattern)) << ": "
              << SystemErrorText(error) << "\n";
    return 1;
  }
  std::string out;
  do {
    char attributes[16];
    std::snprintf(attributes, sizeof attributes, "%08x", data.dwFileAttributes);
    out += attributes;
    out += '\t' + std::to_string(data.FileSize()) + '\t' + FormatFileTime(data.ftLastWriteTime) +
           '\t' + ce::WideToUtf8(data.cFileName) + '\n';
  } while (ce::FindNextFile(handle, data));
  std::cout << out;
  return 0;
}

int ListHost(const std::vector<std::string>& args) {
  auto host = ce::DeviceImage::OpenHost(ce::HostOptions{});
  if (!host) {
    std::cerr << "korvane-device ls: the host device cannot be opened\n";
    return 1;
  }
  return List(host->GetFileSystem(), args[1], args.size() == 3 ? args[2] : "*.*");
}

int Ls(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::cerr << "usage: korvane-device ls DIR|--host DEVICEPATH [PATTERN]\n";
    return kvtool::kUsageError;
  }
  if (args[0] == "--host") return ListHost(args);
  const std::filesystem::path dir(args[0]);
  const std::filesystem::path root = dir / "fs";
  // The attribute table of device.json; an image without the file has none.
  ce::FileOverrideTable table;
  const std::filesystem::path json = dir / "device.json";
  std::error_code ec;
  if (std::filesystem::exists(json, ec)) {
    std::vector<ce::ParseError> errors;
    auto desc = ce::LoadDeviceJson(json, &errors);
    if (!desc) {
      for (const auto& e : errors) std::cerr << "korvane-device ls: " << e.ToString() << "\n";
      if (errors.empty()) std::cerr << "korvane-device ls: " << json.string() << ": unreadable\n";
      return 1;
    }
    table = std::move(desc->files);
  }
  std::string why;
  const int root_fd = ce::OpenImageFolder(dir, "fs", &why);
  if (root_fd < 0) {
    std::cerr << "korvane-device ls: " << root.string() << ": "
              << (std::filesystem::exists(root, ec) ? why : "no such image folder") << "\n";
    return 1;
  }
  ce::HostFileSystem fs(root_fd, root, table);
  return List(fs, args[1], args.size() == 3 ? args[2] : "*.*");
}

const DeviceCommand kLs("ls", "ls DIR|--host DEVICEPATH [PATTERN]", Ls);

}  // namespace
}  // namespace kvtool
