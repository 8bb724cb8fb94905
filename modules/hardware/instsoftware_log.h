// The cabinet installer's uninstall log, "\Windows\<program>.unload": one
// UTF-16LE text per installed program listing the files, shared files,
// folders, self-registered DLLs and registry keys it put on the device.
// Read whole, then taken three ways: the size scan (the program's disk
// space), the entries a detailed report lists, and the tree the Installed
// Files window shows. No display needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace ce {
class FileSystem;
class Shell;
}  // namespace ce

namespace korvane {

// "\Windows\<name>.unload".
std::wstring UninstallLogPath(const std::wstring& programName);

// A log as read from the device.
struct UninstallLogText {
  bool opened = false;  // false: it could not be opened (`error` says why)
  ce::DWORD error = ce::ERROR_SUCCESS;
  std::uint32_t byteLength = 0;  // of the file, also when its text was too large to hold
  std::wstring text;             // one character per UTF-16 unit; an odd last byte is dropped
};
// Reads the log at `path` whole. A log too large to hold opens with its
// length and no text, so it lists nothing but still counts its own bytes.
UninstallLogText ReadUninstallLogText(ce::FileSystem& fs, const std::wstring& path);
// The box a log that does not open gets: its failure text, caption "Error".
void ShowLogOpenFailure(ce::DWORD error);

// A line of the log without its leading and trailing white space (a CR
// before the LF and any indentation).
std::wstring TrimLogLine(std::wstring_view line);

// ---- The size scan ----

// The paths the size scan looks up: for every "0" line followed by two
// more lines, directory + "\" + file name (a directory ending in "\" gets
// a second one, as the installer's own scan joins them).
std::vector<std::wstring> InstalledFileScanPaths(std::wstring_view text);
// The size of the regular file at `path` (low 32 bits), if there is one.
// The path is looked up as written: wildcards in a log name no file.
bool InstalledFileSize(ce::FileSystem& fs, const std::wstring& path, std::uint32_t& size);
// The program's disk space: its log's length plus the sizes of the
// installed files ("0" records) that still exist, 32-bit as on the device.
// A log that does not open shows the failure box and measures 0.
std::uint32_t MeasureInstalledSize(ce::FileSystem& fs, const std::wstring& programName);

// ---- The records ----

// One record of the log as the details parse reads it: the code line and
// the one or two lines after it, each trimmed.
struct UninstallRecord {
  std::wstring code;
  std::wstring second;
  std::wstring third;     // file name of "0" and "1" records
  bool cutShort = false;  // a "0"/"1" record whose file-name line is missing
  bool isDll = false;     // its file name ends in ".dll"
};
// The records in file order. The parse ends at an empty or blank code
// line, at a code line with no line after it, and after a cut-short
// record (which is the last one returned).
std::vector<UninstallRecord> ParseUninstallRecords(std::wstring_view text);
// The records counted in the "item(s) found" line: all but a cut-short one.
std::size_t CountedRecords(const std::vector<UninstallRecord>& records);

// A registry line: one root letter, a blank, the key path.
struct RegistryLine {
  std::wstring rootName;  // "HKEY_CURRENT_USER" ... or empty for another letter
  std::wstring keyPath;   // from the third character on
};
RegistryLine SplitRegistryLine(const std::wstring& line);

// ---- Entries, for the detailed report ----

enum class UninstallEntryType : int {
  Other = -1,
  File = 0,
  SharedFile = 1,
  Directory = 2,
  SelfRegisterDll = 3,
  Registry = 4,
};
// "File", "Shared File", "Directory", "Self-Register DLL", "Registry"; ""
// for Other.
const wchar_t* UninstallTypeWord(UninstallEntryType type);

struct UninstallEntry {
  UninstallEntryType type = UninstallEntryType::Other;
  std::wstring size;      // formatted size of an installed file that exists
  std::wstring name;      // file name, folder, DLL path or key path
  std::wstring location;  // folder of a file, root of a key; else empty
};
std::vector<UninstallEntry> UninstallEntriesOf(ce::FileSystem& fs,
                                               const std::vector<UninstallRecord>& records);
// The entries of the log at `path`; a log that does not open shows the
// failure box and lists nothing.
std::vector<UninstallEntry> ReadUninstallEntries(ce::FileSystem& fs, const std::wstring& path);

// ---- The tree of the Installed Files window ----

// Images of the system small-icon list and extra icons of the shared small
// images that the tree uses.
inline constexpr int kUninstallNodeImage = 0;      // root and groups
inline constexpr int kUninstallFallbackImage = 2;  // a leaf whose lookup fails
inline constexpr int kUninstallProgramIcon = 6;    // the root's extra icon
inline constexpr int kUninstallDllIcon = 0;        // a DLL file leaf
inline constexpr int kUninstallRegistryIcon = 8;   // a registry leaf

struct UninstallTreeNode {
  enum Kind { Root, Group, RegistryRoot, Leaf };
  Kind kind = Leaf;
  std::wstring text;
  int image = kUninstallNodeImage;  // system small icon
  int extraIcon = -1;               // shared small image, -1 for none
  bool fileLeaf = false;            // a file or shared file: Properties opens it
  std::vector<UninstallTreeNode> children;

  const UninstallTreeNode* Child(std::wstring_view childText) const;
};
struct UninstallTree {
  UninstallTreeNode root;
  std::size_t count = 0;  // records read
};
// The group nodes ("Files", "Shared Files", "Directories", "DLL
// Self-Register", "Registry") come in the order their kinds first appear,
// each sorted, as are the registry roots below "Registry"; records of
// other codes sit directly under the root, keys with another root letter
// directly under "Registry". `shell` gives the leaves' images (none: the
// fallback image).
UninstallTree BuildUninstallTree(const std::wstring& programName,
                                 const std::vector<UninstallRecord>& records, ce::Shell* shell);

}  // namespace korvane
