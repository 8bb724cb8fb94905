// What a System Information row opens: the program behind an Auto Start
// Programs or Task Switch List row (a shortcut followed, arguments cut off,
// a bare name looked up in \Windows), and the folder behind a System
// Folders row.
#pragma once

#include <string>

namespace ce {
class FileSystem;
class Shell;
}  // namespace ce

namespace korvane {

inline constexpr const wchar_t* kPathDoesNotExist = L"The path does not exist.";

struct ResolvedProgram {
  std::wstring path;     // empty when there is nothing to open
  bool missing = false;  // a program was named but neither it nor \Windows has it
};

// Starting from a row's value: a ".lnk" that reads as a shortcut becomes
// its target (quotes and line breaks removed, trailing white space cut);
// after the last ".exe" (not at the start) the first "/" starts the
// arguments, and the text is cut before the character ahead of it; a path
// that does not exist is tried under \Windows. Extensions match in any case.
ResolvedProgram ResolveRowProgram(const std::wstring& value, ce::FileSystem* fs, ce::Shell* shell);

// The folder a System Folders row opens: "Desktop", "Application Data" and
// "Fonts" (any case) as the shell knows them, any other row its own path.
// Empty when the shell does not know the folder.
std::wstring SystemFolderPath(const std::wstring& name, const std::wstring& value,
                              const ce::Shell* shell);

}  // namespace korvane
