// The handheld's shell services over the device file system: file type names
// and system small-icon indexes, special folders, shortcut targets, and
// ShellExecuteEx-style open requests.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace ce {

// Folder ids (CSIDL values of the handheld's shell).
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_FAVORITES = 0x0006;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_RECENT = 0x0008;
inline constexpr int CSIDL_STARTMENU = 0x000B;
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_FONTS = 0x0014;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;

// CSIDL number -> device folder. An empty folder means "not available".
using SpecialFolderTable = std::map<int, std::wstring>;
// The folders of a Pocket PC 2003 handheld.
const SpecialFolderTable& DefaultSpecialFolders();
// "desktop", "programs", "personal", "startup", "fonts", "appdata", ... (any
// case) or a number ("5", "0x1A") -> CSIDL; for reading an image's table.
std::optional<int> CsidlFromName(std::wstring_view name);

// The system small-icon list: fixed kinds at stable indexes. UIs build their
// image list from SystemSmallIcons() in this order.
enum class SystemIcon : int {
  File = 0,  // generic file
  Folder = 1,
  Application = 2,  // .exe
  Library = 3,      // .dll, .cpl and other program extensions
  Text = 4,         // .txt, .log, .ini ...
  Html = 5,         // .htm, .html, .xml
  Sound = 6,        // .wav, .mp3, .wma, .mid
  Image = 7,        // .jpg, .gif, .bmp, .png
  Video = 8,        // .avi, .wmv, .asf, .mpg
  Shortcut = 9,     // .lnk
  Document = 10,    // .pwd, .psw, .doc, .xls, .pdf
  Archive = 11,     // .cab, .zip
};
struct SystemIconKind {
  SystemIcon kind;
  const char* name;        // short English name ("Folder")
  const char* theme_icon;  // freedesktop icon name to draw it with
};
const std::vector<SystemIconKind>& SystemSmallIcons();
inline int SystemSmallIconCount() { return static_cast<int>(SystemSmallIcons().size()); }

// What SHGetFileInfo reports for a path.
struct ShellFileInfo {
  std::wstring type_name;  // "Folder", "Application", "Text Document", "XYZ File", "File"
  int icon_index = 0;      // into SystemSmallIcons()
};
// The type name and icon of a name alone, without looking at the disk (as
// SHGFI_USEFILEATTRIBUTES does).
ShellFileInfo FileInfoForName(std::wstring_view name, bool is_folder);
// What Shell::GetFileInfo reports for an entry a listing gave, without
// looking its path up again.
inline std::optional<ShellFileInfo> FileInfoOfEntry(const WIN32_FIND_DATA& entry) {
  return FileInfoForName(entry.cFileName, entry.IsDirectory());
}

// A shortcut's target split into program and arguments: a quoted program
// ends at its closing quote (quotes removed), an unquoted one at the first
// space; the arguments are the rest with leading spaces removed.
struct CommandLine {
  std::wstring program;
  std::wstring arguments;
};
CommandLine SplitCommandLine(std::wstring_view target);
// Parses shortcut file content "<count>#<target>": the target as stored
// after '#', at most `count` characters and never beyond the data. Anything
// else is not a shortcut (nullopt).
std::optional<std::wstring> ParseShortcut(std::string_view content);

// A ShellExecuteEx request.
struct ShellExecuteInfo {
  std::wstring verb;  // "open" (also when empty) or "explore"
  std::wstring file;
  std::wstring parameters;
};

enum class OpenOutcome {
  Launched,      // handed to the desktop
  RecordedOnly,  // valid on the handheld, nothing to run here (or no desktop)
  Failed,        // error says why; also the thread's last error
};
struct OpenResult {
  OpenOutcome outcome = OpenOutcome::Failed;
  DWORD error = ERROR_SUCCESS;
  std::wstring message;               // what the handheld would run, or why not here
  std::filesystem::path host_target;  // what was (or would be) handed to the desktop
  bool ok() const { return outcome != OpenOutcome::Failed; }
};

class Shell {
 public:
  // Starts a desktop program with an argument vector; returns false when it
  // could not be started. The default runs the program without a shell.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  // `folders` overrides DefaultSpecialFolders() entry by entry.
  explicit Shell(FileSystem& fs, const SpecialFolderTable& folders = {});

  // SHGetFileInfo for an existing device path; nullopt (and the last error)
  // when it does not exist.
  std::optional<ShellFileInfo> GetFileInfo(std::wstring_view path);

  // SHGetSpecialFolderPath; nullopt with ERROR_FILE_NOT_FOUND for an unknown
  // or unavailable id.
  std::optional<std::wstring> GetSpecialFolderPath(int csidl) const;

  // SHGetShortcutTarget: the target of a shortcut file, cut to max_chars
  // characters. Fails for missing files and files that are not shortcuts.
  std::optional<std::wstring> GetShortcutTarget(std::wstring_view path,
                                                std::size_t max_chars = 259);

  // ShellExecuteEx. Every request is recorded first. Device files and
  // folders go to the desktop (xdg-open with their host path) when a
  // desktop exists (DISPLAY or WAYLAND_DISPLAY set, KORVANE_NO_LAUNCH unset);
  // "\windows\iexplore.exe FILE" opens FILE, "\windows\fexplore.exe FOLDER"
  // opens FOLDER; other programs are recorded only.
  OpenResult ShellExecuteEx(const ShellExecuteInfo& info);
  std::vector<ShellExecuteInfo> Requests() const;
  void ClearRequests();

  void SetLauncher(Launcher launcher);
  // True when a desktop is there to open files with.
  static bool DesktopAvailable();

 private:
  OpenResult OpenDeviceTarget(std::wstring_view path, bool explore);
  OpenResult OpenProgram(std::wstring_view program, std::wstring_view parameters, int depth);
  OpenResult HandToDesktop(const std::filesystem::path& host, const std::wstring& what);

  FileSystem& fs_;
  SpecialFolderTable folders_;
  mutable std::mutex mutex_;  // guards requests_
  std::vector<ShellExecuteInfo> requests_;
  Launcher launcher_;
};

}  // namespace ce
