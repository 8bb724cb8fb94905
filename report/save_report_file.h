// Writing a finished report into the device's file system, with the replace
// question, and the rules of the Save flow (file name, type, folder, the
// two "open" check boxes, the folder chooser's paths) kept apart from the
// dialogs that show them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ce {
class FileSystem;
class Registry;
class Shell;
struct LocaleInfo;
struct SYSTEMTIME;
struct TimeZoneInfo;
struct WIN32_FIND_DATA;
}  // namespace ce

namespace korvane {

struct ModuleDescriptor;

// ---- The device the Save flow works on ----

// The suite's registry and shell when the program installed them, else
// those of the current device; nullptr when there is neither.
ce::Registry* ReportSettingsRegistry();
ce::Shell* ReportShell();
// The current device's file system, or nullptr.
ce::FileSystem* ReportFileSystem();
// The shell's small-icon index of an existing path, or -1.
int ReportFileIcon(const std::wstring& path);

// ---- Writing the file ----

// Asked before an existing file is replaced.
class ReplaceQuestion {
 public:
  virtual ~ReplaceQuestion() = default;
  // True to replace the file at `path` (described by `existing`) with a
  // report of `newSize` characters.
  virtual bool ConfirmReplace(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                              std::size_t newSize) = 0;
};
// The question SaveReportFile asks; owned by the caller. nullptr restores
// the default, a yes/no message box (which the default message sink
// answers No, so nothing is replaced unasked).
void SetReplaceQuestion(ReplaceQuestion* question);
ReplaceQuestion& CurrentReplaceQuestion();

// Writes `text` as single-byte text to the device path `path`: asks before
// replacing an existing file (false, file untouched, when refused); a file
// that cannot be written shows the system's reason under "Error Save File"
// and gives false; otherwise "Save completed." is shown and true returned.
// An empty text leaves an empty file, without a message.
bool SaveReportFile(const std::wstring& text, const std::wstring& path, ce::FileSystem& fs,
                    ReplaceQuestion& question);
// The same on the current device's file system with the current question.
bool SaveReportFile(const std::wstring& text, const std::wstring& path);

// ---- The replace question's texts ----

struct ReplaceDetails {
  std::wstring message;       // "A file named 'x' already exists."
  std::wstring existingText;  // size, line break, long date, line break, time
  std::wstring newText;       // the same for the new report, dated now
};
// `nowLocal` is the device's current local time.
ReplaceDetails MakeReplaceDetails(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                                  std::size_t newSize, const ce::LocaleInfo& locale,
                                  const ce::TimeZoneInfo& zone, const ce::SYSTEMTIME& nowLocal);
// The same with the current device's locale, zone and clock.
ReplaceDetails MakeReplaceDetails(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                                  std::size_t newSize);

// ---- The Save dialog's rules ----

inline constexpr const wchar_t* kReportFolderValue = L"sp";

// The folder the dialog starts with: "sp" of the settings key when it holds
// text, else the personal documents folder, else "\".
std::wstring InitialReportFolder(ce::Registry* registry, const ce::Shell* shell);
// Keeps the folder in "sp" for the next save.
bool StoreReportFolder(ce::Registry* registry, const std::wstring& folder);

// "Save as Type:" changed to `format`: "Dll.htm" / "x.html" become "Dll.xml"
// / "x.xml" for XML and "Dll.xml" becomes "Dll.htm" for HTML (the last four
// characters compared without regard to case). Other names are kept.
std::wstring RenameForFormat(const std::wstring& fileName, int format);

// What the dialog hands to the Save flow.
struct SaveReportChoice {
  std::wstring fileName;
  std::wstring folder;
  std::wstring header;
  int format = 0;
  bool openFolderChecked = false;   // 1055 "Open Containing Folder"
  bool openBrowserChecked = false;  // 1056 "Open with Internet Explorer"
  bool openAfter = false;
  bool openWithBrowser = false;
  bool redact = false;  // "Hide personal data": owner, serial numbers, addresses

  std::wstring FullPath() const { return folder + fileName; }
};
// "OK": false (and the message to show) for an empty file name. Otherwise
// adds the type's extension to a name without a dot, ends the folder with
// "\" ("\" for none) and sets the open flags from the check boxes.
bool CompleteSaveChoice(SaveReportChoice& choice, std::wstring* message);

// The two exclusive check boxes: checking one clears and disables the
// other, clearing it enables the other again.
class OpenAfterBoxes {
 public:
  void Set(int boxId, bool checked);
  bool Checked(int boxId) const;
  bool Enabled(int boxId) const;

 private:
  bool m_bChecked[2] = {false, false};
  bool m_bEnabled[2] = {true, true};
};
inline constexpr int kOpenFolderBox = 1055;
inline constexpr int kOpenBrowserBox = 1056;

// After a report was written: opens the browser on the file or the file
// explorer on the folder when asked to. True when something was opened.
bool OpenSavedReport(const SaveReportChoice& choice);

// Steps 3 and 5 of the Save flow once the dialog ended with OK: the page's
// report for modules that have one, then the opening. True when written.
using PageSaveReport =
    std::function<bool(int moduleId, int format, const std::wstring& path, std::wstring& title)>;
bool SaveChosenReport(const SaveReportChoice& choice, const ModuleDescriptor& module,
                      const PageSaveReport& save);

// ---- The folder chooser ----

// The sub-folders of a device folder ("\" for the root), in name order.
std::vector<std::wstring> SubfolderNames(ce::FileSystem& fs, const std::wstring& folder);
bool HasSubfolder(ce::FileSystem& fs, const std::wstring& folder);
// "\" for the root, else "\" and the item texts below the root joined by "\".
std::wstring FolderPathOf(const std::vector<std::wstring>& textsBelowRoot);
// The chooser's result for a selected path: its last part dropped when the
// shell does not call it a "Folder", ending in "\".
std::wstring ChosenFolder(const std::wstring& path, ce::Shell* shell);
// The names of the folders along a device path, root first
// ("\Windows\Start Menu\" gives Windows, Start Menu).
std::vector<std::wstring> FolderPathParts(const std::wstring& path);

}  // namespace korvane
