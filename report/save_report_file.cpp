/*
 * Writes report texts to the device and holds the save decisions that need no dialog. A
 * SaveReportChoice has to pass CompleteSaveChoice first, which makes folder and name joinable and
 * sets the open flags; SaveChosenReport then gives the full path to the page's save function and
 * opens the result. SaveReportFile does the writing: it puts an existing file to the current
 * ReplaceQuestion, converts the text and reports the outcome in a message box. The question is
 * shared by the whole program through g_question.
 */
#include "report/save_report_file.h"

#include <span>

#include "common/format_helpers.h"
#include "common/message_box.h"
#include "common/settings_store.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "framework/module_descriptor.h"
#include "platform/current_device.h"
#include "platform/filesystem.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "report/report_redaction.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

constexpr const wchar_t* kSaveErrorCaption = L"Error Save File";
constexpr const wchar_t* kSaveCompleted = L"Save completed.";

// Without a window to ask in, the question goes to the message sink.
class MessageBoxQuestion : public ReplaceQuestion {
 public:
  // Any answer other than IDYES counts as a refusal, so SaveReportFile stops before it has written
  // anything.
  bool ConfirmReplace(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                      std::size_t newSize) override {
    const ReplaceDetails d = MakeReplaceDetails(path, existing, newSize);
    const std::wstring text = d.message + L"\nWould you like to replace the existing file\n" +
                              d.existingText + L"\nwith this one ?\n" + d.newText;
    return SuiteMessageBox(text, L"Confirm File Replace", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
};

// Not owned. The object must outlive its use here, so its owner calls SetReplaceQuestion(nullptr)
// before destroying it.
ReplaceQuestion* g_question = nullptr;

std::wstring FileNamePart(const std::wstring& path) {
  // For "\Temp\Dll.htm" the last backslash is at 5, so the text from 6 on, "Dll.htm", is returned.
  const auto slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// "long date\ntime" of a local time; empty when the locale cannot format it.
std::wstring DateAndTime(const ce::LocaleInfo& locale, const ce::SYSTEMTIME& st) {
  // A part that cannot be formatted becomes empty text, but the line break between the two stays,
  // so the question keeps its line layout.
  const auto date = ce::GetDateFormat(locale, ce::DATE_LONGDATE, st);
  const auto time = ce::GetTimeFormat(locale, 0, st);
  return date.value_or(L"") + L"\n" + time.value_or(L"");
}

std::wstring SizeText(std::uint64_t size) { return FormatSize(size, 1); }

}  // namespace

// The result may be null; InitialReportFolder and StoreReportFolder both accept that.
ce::Registry* ReportSettingsRegistry() {
  if (ce::Registry* registry = SuiteRegistry()) return registry;
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetRegistry() : nullptr;
}

ce::Shell* ReportShell() {
  if (ce::Shell* shell = SuiteShell()) return shell;
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetShell() : nullptr;
}

ce::FileSystem* ReportFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

int ReportFileIcon(const std::wstring& path) {
  ce::Shell* shell = ReportShell();
  if (!shell) return -1;
  auto info = shell->GetFileInfo(path);
  return info ? info->icon_index : -1;
}

void SetReplaceQuestion(ReplaceQuestion* question) { g_question = question; }

ReplaceQuestion& CurrentReplaceQuestion() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static MessageBoxQuestion fallback;
  return g_question ? *g_question : fallback;
}

bool SaveReportFile(const std::wstring& text, const std::wstring& path, ce::FileSystem& fs,
                    ReplaceQuestion& question) {
  // Asked before the conversion and the write, so a refusal has nothing to undo. The size passed
  // on is the number of characters in the text, not of converted bytes.
  if (auto existing = fs.GetFileData(path)) {
    if (!question.ConfirmReplace(path, *existing, text.size())) return false;
  }
  std::string bytes;
  const bool converted = ToAnsi(text, bytes);
  // The file ends before the first NUL: with one at index 2 of five bytes, two bytes are written.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  // Created and written in one go: a file that cannot be written is
  // reported, never a half-written one as saved.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!fs.WriteFile(path, std::span<const std::uint8_t>(data, bytes.size()))) {
    // The error code is read straight after the failed write, because a later call could replace
    // it.
    SuiteMessageBox(ce::SystemMessageText(ce::GetLastError()), kSaveErrorCaption,
                    MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The conversion result decides only whether the message appears. The file is written by now, so
  // the function returns true either way.
  if (converted) SuiteMessageBox(kSaveCompleted, L"", MB_OK | MB_ICONINFORMATION);
  return true;
}

bool SaveReportFile(const std::wstring& text, const std::wstring& path) {
  ce::FileSystem* fs = ReportFileSystem();
  if (!fs) {
    // Leaves the same code as the last error, so a caller that looks there finds the reason, as
    // after a failed write.
    ce::SetLastError(ce::ERROR_PATH_NOT_FOUND);
    SuiteMessageBox(ce::SystemMessageText(ce::ERROR_PATH_NOT_FOUND), kSaveErrorCaption,
                    MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return SaveReportFile(text, path, *fs, CurrentReplaceQuestion());
}

ReplaceDetails MakeReplaceDetails(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                                  std::size_t newSize, const ce::LocaleInfo& locale,
                                  const ce::TimeZoneInfo& zone, const ce::SYSTEMTIME& nowLocal) {
  ReplaceDetails d;
  d.message = L"A file named '" + FileNamePart(path) + L"' already exists.";
  // Stands in for date and time when the file's time cannot be converted: two empty lines, so the
  // text still has its three lines.
  std::wstring written = L"\n";
  // File times are UTC, so the zone is applied before the split into date and time. nowLocal is
  // local already and skips this step.
  if (auto local = ce::FileTimeToLocalFileTime(zone, existing.ftLastWriteTime))
    if (auto st = ce::FileTimeToSystemTime(*local)) written = DateAndTime(locale, *st);
  d.existingText = SizeText(existing.FileSize()) + L"\n" + written;
  d.newText = SizeText(newSize) + L"\n" + DateAndTime(locale, nowLocal);
  return d;
}

ReplaceDetails MakeReplaceDetails(const std::wstring& path, const ce::WIN32_FIND_DATA& existing,
                                  std::size_t newSize) {
  if (ce::DeviceImage* device = ce::CurrentDevice()) {
    ce::TimeZoneInfo zone;
    device->GetKernel().GetTimeZoneInformation(zone);
    return MakeReplaceDetails(path, existing, newSize, device->Locale(), zone,
                              device->GetKernel().GetLocalTime());
  }
  // Without a device there is no locale, zone or clock, so the question shows the sizes alone.
  ReplaceDetails d;
  d.message = L"A file named '" + FileNamePart(path) + L"' already exists.";
  d.existingText = SizeText(existing.FileSize());
  d.newText = SizeText(newSize);
  return d;
}

std::wstring InitialReportFolder(ce::Registry* registry, const ce::Shell* shell) {
  std::wstring folder;
  if (registry) {
    SettingsStore store(*registry);
    ce::RegKey key = store.OpenSettingsKey(true);
    if (key) store.ReadString(key, kReportFolderValue, folder);
  }
  // A missing registry, key or value leaves the folder empty, and each of these falls through to
  // the next source.
  if (!folder.empty()) return folder;
  if (shell) folder = shell->GetSpecialFolderPath(ce::CSIDL_PERSONAL).value_or(L"");
  return folder.empty() ? std::wstring(L"\\") : folder;
}

bool StoreReportFolder(ce::Registry* registry, const std::wstring& folder) {
  if (!registry) return false;
  SettingsStore store(*registry);
  ce::RegKey key = store.OpenSettingsKey(true);
  return key && store.WriteString(key, kReportFolderValue, folder);
}

std::wstring RenameForFormat(const std::wstring& fileName, int format) {
  // Guards the subtraction below: size() is unsigned, so a shorter name would wrap to a huge start
  // position and substr would throw.
  if (fileName.size() < 4) return fileName;
  const std::wstring last4 = ce::ToLower(fileName.substr(fileName.size() - 4));
  const auto dot = fileName.rfind(L'.');
  // A name without a dot keeps its text; OK adds the extension later.
  if (dot == std::wstring::npos) return fileName;
  // "html" is compared without its dot because just four characters are taken. The cut is made at
  // the last dot, so "x.html" gives "x" and then "x.xml".
  if (format == kReportXml && (last4 == L".htm" || last4 == L"html"))
    return fileName.substr(0, dot) + L".xml";
  if (format == kReportHtml && last4 == L".xml") return fileName.substr(0, dot) + L".htm";
  return fileName;
}

// The message pointer may be null. On failure the choice is left as it was, so the dialog can stay
// open with it.
bool CompleteSaveChoice(SaveReportChoice& choice, std::wstring* message) {
  if (choice.fileName.empty()) {
    if (message) *message = L"File name cannot be empty.";
    return false;
  }
  // A dot anywhere counts as an extension: "Dll" becomes "Dll.xml" for XML, while "v1.2" is kept.
  if (choice.fileName.find(L'.') == std::wstring::npos)
    choice.fileName += choice.format == kReportXml ? L".xml" : L".htm";
  // FullPath joins folder and name without a separator, so the folder must end in a backslash from
  // here on.
  if (choice.folder.empty())
    choice.folder = L"\\";
  else
    EnsureTrailingBackslash(choice.folder);
  choice.openAfter = choice.openFolderChecked || choice.openBrowserChecked;
  choice.openWithBrowser = choice.openBrowserChecked;
  return true;
}

void OpenAfterBoxes::Set(int boxId, bool checked) {
  // Index 1 is the browser box; any other id falls on index 0, the folder box.
  const int me = boxId == kOpenBrowserBox ? 1 : 0;
  const int other = 1 - me;
  m_bChecked[me] = checked;
  if (checked) m_bChecked[other] = false;
  // Set(1056, true) leaves the folder box cleared and disabled; Set(1056, false) enables it again
  // but does not restore an earlier check.
  m_bEnabled[other] = !checked;
}

bool OpenAfterBoxes::Checked(int boxId) const {
  return m_bChecked[boxId == kOpenBrowserBox ? 1 : 0];
}

bool OpenAfterBoxes::Enabled(int boxId) const {
  return m_bEnabled[boxId == kOpenBrowserBox ? 1 : 0];
}

bool OpenSavedReport(const SaveReportChoice& choice) {
  // Relies on the flags CompleteSaveChoice derived; the check boxes themselves are not looked at.
  // The browser wins if both flags are set.
  if (!choice.openAfter) return false;
  if (choice.openWithBrowser) return ShellOpen(kBrowserProgram, choice.FullPath(), false);
  return ShellOpen(kFileExplorerProgram, choice.folder, false);
}

bool SaveChosenReport(const SaveReportChoice& choice, const ModuleDescriptor& module,
                      const PageSaveReport& save) {
  if (!module.HasReport() || !save) return false;
  // A copy, because the save function takes the title by reference and may change it while the
  // choice is const.
  std::wstring title = choice.header;
  // Must be a named object: a temporary would be destroyed at the end of this line, before save
  // runs.
  const ScopedRedaction redaction(choice.redact);
  if (!save(module.id, choice.format, choice.FullPath(), title)) return false;
  // The result is dropped on purpose of the contract: true means written, even if nothing could be
  // opened.
  OpenSavedReport(choice);
  return true;
}

std::vector<std::wstring> SubfolderNames(ce::FileSystem& fs, const std::wstring& folder) {
  std::vector<std::wstring> names;
  // The root becomes empty text so that the pattern is "\*.*" and not "\\*.*". Other folders must
  // come without a trailing backslash, as FolderPathOf builds them.
  const std::wstring base = folder == L"\\" ? std::wstring() : folder;
  ce::WIN32_FIND_DATA data;
  ce::FindHandle find = fs.FindFirstFile(base + L"\\*.*", data);
  if (!find) return names;
  // FindFirstFile has already filled the first entry, so it is examined before the next one is
  // fetched.
  do {
    if (data.IsDirectory()) names.push_back(data.cFileName);
  } while (ce::FindNextFile(find, data));
  return names;
}

bool HasSubfolder(ce::FileSystem& fs, const std::wstring& folder) {
  // Lists the whole folder to answer, so the cost grows with the number of entries.
  return !SubfolderNames(fs, folder).empty();
}

std::wstring FolderPathOf(const std::vector<std::wstring>& textsBelowRoot) {
  if (textsBelowRoot.empty()) return L"\\";
  std::wstring path;
  for (const auto& text : textsBelowRoot) path += L"\\" + text;
  return path;
}

std::wstring ChosenFolder(const std::wstring& path, ce::Shell* shell) {
  std::wstring folder = path;
  std::wstring typeName;
  if (shell)
    if (auto info = shell->GetFileInfo(folder)) typeName = info->type_name;
  // Without a shell the type stays empty, so the last part is dropped then too. "\Temp\a.txt" is
  // cut to "\Temp" and ends as "\Temp\"; "\a.txt" is cut to nothing and becomes the root.
  if (typeName != L"Folder" && folder != L"\\") {
    const auto slash = folder.rfind(L'\\');
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    if (folder.empty()) folder = L"\\";
  }
  EnsureTrailingBackslash(folder);
  return folder;
}

std::vector<std::wstring> FolderPathParts(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  // The added backslash closes the last name, which would otherwise never be stored. Empty parts
  // are skipped, so leading, doubled or trailing backslashes give no names and "\" gives an empty
  // list.
  for (wchar_t ch : path + L'\\') {
    if (ch != L'\\') {
      part += ch;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

}  // namespace korvane
