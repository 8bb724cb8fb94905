// korvane-device version FILE...: the version resources of host files, one
// tab-separated line per string, for scripts and for comparing with other
// PE tools.
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/ordered_work.h"
#include "platform/pe_image.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "tools/korvane_device/command.h"

namespace kvtool {
namespace {

void AddLine(std::string& out, const std::string& path, std::string_view rest) {
  out += path;
  out += '\t';
  out += rest;
  out += '\n';
}

void FileLines(const std::string& path, const std::vector<ce::VersionData>& versions,
               std::string& out) {
  if (versions.empty()) {
    AddLine(out, path, "-\t(no StringFileInfo)");
    return;
  }
  for (const ce::VersionData& v : versions) {
    bool any = false;
    for (const auto& table : v.string_tables) {
      const std::string language = EscapeField(table.key);
      for (const auto& [key, value] : table.strings) {
        AddLine(out, path, language + '\t' + EscapeField(key) + '\t' + EscapeField(value));
        any = true;
      }
    }
    if (!any) AddLine(out, path, "-\t(no StringFileInfo)");
    if (v.fixed)
      AddLine(out, path, "FIXED\tFileVersion\t" + ce::WideToUtf8(v.fixed->FileVersionText()));
  }
}

// On a worker: the file opened as a whole read opens it (the same
// refusals), its version resources read from as much of its start as they
// need rather than from all of it.
void ReadLines(FileOutput& file) {
  const std::unique_ptr<ce::FileReader> reader = OpenFileReader(file);
  if (file.error != 0) return;
  if (!reader) {
    file.error = ce::GetLastError();
    return;
  }
  // Refused as too large to read whole, whatever its start holds.
  if (reader->Size() > ce::kMaxHostFileSize) {
    file.error = ce::ERROR_NOT_ENOUGH_MEMORY;
    return;
  }
  const auto versions = ce::VersionResourcesOfFile(*reader);
  if (!versions) {
    file.error = ce::GetLastError();
    return;
  }
  FileLines(file.path, *versions, file.out);
}

}  // namespace

std::unique_ptr<ce::FileReader> OpenFileReader(FileOutput& file) {
  const int fd = ce::OpenHostFile(file.path, &file.error);
  // OpenHostFile gives regular files only, so the reader takes it.
  return fd < 0 ? nullptr : ce::ReaderOfDescriptor(fd);
}

// cmd_version_raw.cpp: the same lines from the suite's raw reader.
int RunVersionRaw(const std::vector<std::string>& files);

int PrintInOrder(const std::vector<std::string>& files, const std::string& command,
                 const std::function<void(FileOutput&)>& read) {
  int rc = 0;
  const unsigned workers = files.size() > 1 ? ce::DefaultReadWorkers() : 0;
  ce::OrderedWork<FileOutput> work(
      read,
      [&](FileOutput& file) {
        if (file.error != 0) {
          std::cerr << command << ": " << file.path << ": " << SystemErrorText(file.error) << "\n";
          rc = 1;
          return;
        }
        std::cout.write(file.out.data(), static_cast<std::streamsize>(file.out.size()));
      },
      workers);
  for (const std::string& path : files) work.Add(FileOutput{path, {}, 0});
  work.Finish();
  return rc;
}

namespace {

int RunVersion(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--raw") return RunVersionRaw({args.begin() + 1, args.end()});
  if (args.empty()) {
    std::cerr
        << "korvane-device version: no FILE given\nusage: korvane-device version [--raw] FILE...\n";
    return kUsageError;
  }
  return PrintInOrder(args, "korvane-device version", ReadLines);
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
