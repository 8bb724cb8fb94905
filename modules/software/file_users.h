// Who uses a file, for the Properties window's "Used by" tab: the
// processes that have it loaded (their module snapshots), the classes
// whose in-process or local server it is, the installed programs whose
// uninstall log lists it, and the vendor its version resource names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ce {
class FileSystem;
class Kernel;
class Registry;
}  // namespace ce

namespace korvane {

enum class FileUserKind { Process, Class, Program };

struct FileUser {
  FileUserKind kind = FileUserKind::Process;
  std::wstring name;    // the process's file, the class's name (its id without one), the program
  std::wstring detail;  // the process id, the class id and its server key, nothing for programs
};

struct FileUsers {
  std::vector<FileUser> users;  // processes, classes, programs, each in the device's order
  std::wstring vendor;          // CompanyName of the version resource, "" without one
};

// Where the facts come from; a missing source adds nothing.
struct FileUserSources {
  ce::Kernel* kernel = nullptr;
  ce::Registry* registry = nullptr;
  ce::FileSystem* fs = nullptr;
};
// The current device's services (nullptr fields without one).
FileUserSources CurrentFileUserSources();

// Everything that uses the file at device path `path` (compared without
// regard to case).
FileUsers FindFileUsers(const FileUserSources& sources, const std::wstring& path);

// The file a class's server value names: the quoted part of a quoted
// value, else the value; a bare file name lies in "\Windows".
std::wstring ServerFilePath(std::wstring_view value);
// Whether a server value names `path`: the file alone, or the file followed
// by a blank and the server's arguments.
bool ServerValueNames(std::wstring_view value, std::wstring_view path);

// "Process", "Class" or "Program".
const wchar_t* FileUserKindText(FileUserKind kind);

}  // namespace korvane
